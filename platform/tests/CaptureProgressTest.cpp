// The window's mouse capture and the loading dialog, as the headless backend records them.
#include <gtest/gtest.h>

#include "platform/capture.h"
#include "platform/constants.h"
#include "platform/headless.h"
#include "platform/progress.h"
#include "platform/window.h"

namespace plat {
namespace {

// Answers 0 to every message and makes no capture call, so the capture changes only through what
// the tests themselves do.
intptr_t Quiet(HWND, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        WndClass wc;
        wc.proc = Quiet;
        wc.className = "CaptureTest";
        RegisterClass(wc);
    }
    void TearDown() override {
        ReleaseCapture();
        headless::Reset();
    }
    HWND Make() { return CreateWindowEx(0, "CaptureTest", "", WS_POPUP, 0, 0, 64, 48, 0); }
};

TEST_F(CaptureTest, OneWindowHoldsItUntilReleasedOrGone) {
    HWND first = Make(), second = Make();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SetCapture(first), nullptr);
    EXPECT_EQ(SetCapture(second), first); // taken over, the previous holder answered
    EXPECT_EQ(GetCapture(), second);
    EXPECT_EQ(SetCapture(nullptr), second); // nothing to capture to: unchanged
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(ReleaseCapture()); // releasing twice is harmless

    SetCapture(first);
    // The first window holds the capture again at this point, so the null that follows comes from
    // its destruction and not from the earlier ReleaseCapture.
    DestroyWindow(first);
    EXPECT_EQ(GetCapture(), nullptr); // a destroyed window holds nothing
    // The handle is stale now. Null here only means there was no previous holder, so the next
    // check is what proves the capture was refused.
    EXPECT_EQ(SetCapture(first), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closing comes before clearing because a close is itself recorded as a step. With no
        // dialog open the handle is 0, which the close ignores.
        CloseProgressDialog(OpenedProgressDialog());
        headless::ClearProgressSteps();
    }
};

TEST_F(ProgressTest, StepsOfOneDialogAreRecordedWithTheBarKeptInRange) {
    using Step = headless::ProgressStep;
    const ProgressDialog dialog = OpenProgressDialog(nullptr, "Loading Files...");
    ASSERT_NE(dialog, 0);
    EXPECT_EQ(OpenedProgressDialog(), dialog);
    SetProgressCaption(dialog, "Loading Game Files...");
    SetProgressPosition(dialog, 40);
    SetProgressPosition(dialog, 40); // unchanged: no step
    // Out-of-range positions are clamped before they are recorded: 250 becomes 100 and -3 becomes
    // 0. Each differs from the position before it, so each adds a step.
    SetProgressPosition(dialog, 250);
    SetProgressPosition(dialog, -3);
    SetProgressCaption(dialog, nullptr);
    CloseProgressDialog(dialog);
    EXPECT_EQ(OpenedProgressDialog(), 0);

    const std::vector<Step> steps = headless::ProgressSteps();
    // Each row is the dialog's whole state after a step, so position steps repeat the current
    // caption. The eight calls above give seven rows, as the repeated 40 adds none.
    const struct {
        Step::Kind kind;
        const char* caption;
        int position;
    } expected[] = {
        {Step::Open, "Loading Files...", 0},
        {Step::Caption, "Loading Game Files...", 0},
        {Step::Position, "Loading Game Files...", 40},
        {Step::Position, "Loading Game Files...", 100},
        {Step::Position, "Loading Game Files...", 0},
        {Step::Caption, "", 0},
        {Step::Close, "", 0},
    };
    // Stops the test on a mismatch, since the loop would otherwise index past the end of the
    // expected rows.
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].kind, expected[i].kind) << i;
        EXPECT_EQ(steps[i].caption, expected[i].caption) << i;
        EXPECT_EQ(steps[i].position, expected[i].position) << i;
    }
}

TEST_F(ProgressTest, ADialogThatIsNotOpenIgnoresEveryCall) {
    const ProgressDialog old = OpenProgressDialog(nullptr, "old");
    // Opening a second dialog makes the first handle stale without an explicit close.
    const ProgressDialog current = OpenProgressDialog(nullptr, "new");
    EXPECT_NE(old, current);
    // Drops the steps of the two opens, so that the list stays empty only if the stale calls
    // record nothing.
    headless::ClearProgressSteps();
    for (ProgressDialog stale : {0, old}) {
        SetProgressCaption(stale, "x");
        SetProgressPosition(stale, 50);
        CloseProgressDialog(stale);
    }
    EXPECT_TRUE(headless::ProgressSteps().empty());
    EXPECT_EQ(OpenedProgressDialog(), current);
    CloseProgressDialog(current);
    // The second close finds the dialog gone and records nothing, leaving the single step counted
    // below.
    CloseProgressDialog(current);
    EXPECT_EQ(headless::ProgressSteps().size(), 1u);
}

} // namespace
} // namespace plat

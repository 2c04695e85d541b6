/*
 * Drives MessageBox against the headless service, where a box is put on a record and answered by
 * code, with no user present. A test raises boxes, then reads their text, caption and style back
 * through headless::MessageBoxes(). The return value comes from the handler if one is set, and
 * otherwise from the button bits of the style. Record and handler are state shared through the
 * service, so the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include "platform/constants.h"
#include "platform/headless.h"
#include "platform/msgbox.h"

namespace plat {
namespace {

class MsgBox : public ::testing::Test {
protected:
    void SetUp() override { headless::Reset(); }
};

TEST_F(MsgBox, EveryBoxIsRecorded) {
    MessageBox(nullptr, "Out of memory", "", MB_OK);
    MessageBox(nullptr, "Quit?", "VESK", MB_YESNO | MB_ICONQUESTION);
    auto boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Out of memory");
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].style, MB_OK);
    EXPECT_EQ(boxes[1].caption, "VESK");
    EXPECT_EQ(boxes[1].style, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(MsgBox, WithoutHandlerTheFirstButtonAnswers) {
    EXPECT_EQ(MessageBox(nullptr, "a", "", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "a", "", MB_OKCANCEL), IDOK);
    // Icon bits share the style word with the button bits, so the default answer must look at the
    // buttons alone: still IDYES with MB_ICONWARNING added.
    EXPECT_EQ(MessageBox(nullptr, "a", "", MB_YESNO | MB_ICONWARNING), IDYES);
}

TEST_F(MsgBox, HandlerAnswers) {
    headless::SetMessageBoxHandler([](const headless::BoxRecord& b) { return b.text == "no" ? IDNO : IDYES; });
    EXPECT_EQ(MessageBox(nullptr, "no", "", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "yes", "", MB_YESNO), IDYES);
}

TEST_F(MsgBox, NestedBoxesThroughTheHandlerAreRecordedOuterFirst) {
    int depth = 0;
    // The handler is entered again while its first call is still running. The order outer, inner
    // shows that a box goes on the record before its handler is asked; recorded after the answer,
    // the inner one would come first.
    headless::SetMessageBoxHandler([&](const headless::BoxRecord& b) {
        if (b.text == "outer" && depth++ == 0) {
            EXPECT_EQ(MessageBox(nullptr, "inner", "", MB_OK), IDCANCEL);
        }
        return b.text == "inner" ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(MessageBox(nullptr, "outer", "", MB_OK), IDOK);
    auto boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "outer");
    EXPECT_EQ(boxes[1].text, "inner");
}

TEST_F(MsgBox, ClearForgetsTheRecord) {
    MessageBox(nullptr, "a", nullptr, MB_OK);
    headless::ClearMessageBoxes();
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST_F(MsgBox, ResetForgetsRecordAndHandler) {
    headless::SetMessageBoxHandler([](const headless::BoxRecord&) { return IDNO; });
    MessageBox(nullptr, "a", "", MB_YESNO);
    headless::Reset();
    EXPECT_TRUE(headless::MessageBoxes().empty());
    // IDYES is the answer without a handler; IDNO would mean that the one set above had survived
    // the reset.
    EXPECT_EQ(MessageBox(nullptr, "a", "", MB_YESNO), IDYES);
}

} // namespace
} // namespace plat

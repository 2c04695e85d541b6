/*
 * Checks the bond between a parent operation and the children it tracks, all stepped by one
 * container that the test pumps. A child's end travels through the pump to the parent's hook,
 * together with the number it was tracked under. In the other direction, the parent's end kills
 * the children still running and reports none of them. The fixture starts the parent before each
 * test, because reports only arrive while it runs.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "online/core/AsyncOpContainer.h"
#include "online/core/AsyncOpWithTracker.h"
#include "online/core/tests/TestOps.h"

namespace QenAPI {
namespace {

using test::RecordingCompletion;
using test::TestOp;

class RecordingParent : public AsyncOpWithTracker {
public:
    bool OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t param) override {
        std::lock_guard<std::mutex> lock(mutex);
        // The raw pointer serves only for comparison and keeps no child alive.
        done.emplace_back(child.get(), param);
        return true;
    }
    std::mutex mutex;
    std::vector<std::pair<AsyncOp*, uint32_t>> done;
};

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = new RecordingParent;
        parent->SetContainer(&queue);
        parent->SetCompletion(parentDone);
        parent->RunAsync(AsyncOp::NoTimeout);
    }
    // Several tests leave the parent or a child pending, so whatever is still queued is ended
    // while the fixture's members exist.
    void TearDown() override { queue.KillAll(); }

    SmartPtr<TestOp> StartChild(uint32_t param) {
        SmartPtr<TestOp> child(new TestOp);
        child->SetContainer(&queue);
        // Tracking comes before the start, so that a child cannot end before the parent knows
        // about it.
        parent->Track(child, param);
        child->RunAsync(AsyncOp::NoTimeout);
        return child;
    }

    AsyncOpContainer queue;
    SmartPtr<RecordingCompletion> parentDone{new RecordingCompletion};
    SmartPtr<RecordingParent> parent;
};

TEST_F(TrackerTest, KillingTheParentEndsItsChildrenWithKilledAndReportsNone) {
    auto first = StartChild(1);
    auto second = StartChild(2);
    queue.Pump(0, 0);
    ASSERT_EQ(first->GetStatus(), WS_Pending);

    parent->Kill(true);
    // This single pump carries the kill from the parent's cleanup down to both children.
    queue.Pump(0, 0);

    EXPECT_EQ(first->GetStatus(), WS_Killed);
    EXPECT_EQ(second->GetStatus(), WS_Killed);
    EXPECT_TRUE(parent->done.empty());
    EXPECT_EQ(parent->TrackedCount(), 0u);
    ASSERT_EQ(parentDone->Count(), 1u);
    EXPECT_EQ(parentDone->Calls()[0].status, WS_Killed);
}

TEST_F(TrackerTest, AChildEndingWhileTheParentRunsIsReportedOnceWithItsParameter) {
    auto child = StartChild(7);
    queue.Pump(0, 0);
    child->Finish(WS_Success);
    queue.Pump(0, 0);

    ASSERT_EQ(parent->done.size(), 1u);
    EXPECT_EQ(parent->done[0], std::make_pair(static_cast<AsyncOp*>(child.get()), 7u));
    EXPECT_EQ(parent->TrackedCount(), 0u);
    // A child's end does not finish its parent.
    EXPECT_EQ(parent->GetStatus(), WS_Pending);
}

TEST_F(TrackerTest, AChildEndingAfterTheParentFinishedIsIgnored) {
    auto child = StartChild(3);
    queue.Pump(0, 0);
    // Both are finished before the pump runs. The child keeps its success because the later kill
    // finds it settled, and it goes unreported because the parent no longer runs.
    parent->Finish(WS_Success);
    child->Finish(WS_Success); // before the parent's cleanup could kill it
    queue.Pump(0, 0);

    EXPECT_TRUE(parent->done.empty());
    EXPECT_EQ(child->GetStatus(), WS_Success);
}

TEST_F(TrackerTest, ChildrenMayShareAParameterButAChildIsFiledOnce) {
    SmartPtr<TestOp> a(new TestOp), b(new TestOp);
    parent->AddTracked(a, 5);
    parent->AddTracked(b, 5);
    // Adding the same child again under another number makes no second entry, so the count stays
    // at two.
    parent->AddTracked(a, 6);
    EXPECT_EQ(parent->TrackedCount(), 2u);

    EXPECT_TRUE(parent->RemoveTracked(a));
    EXPECT_FALSE(parent->RemoveTracked(a));
    EXPECT_EQ(parent->TrackedCount(), 1u);
}

TEST_F(TrackerTest, KillTrackedSparesChildrenThatHaveFinished) {
    auto running = StartChild(1);
    auto finished = StartChild(2);
    queue.Pump(0, 0);
    // The status is settled but its completion is still waiting when the tracked children are
    // killed.
    finished->Finish(-4);

    parent->KillTracked();
    queue.Pump(0, 0);

    EXPECT_EQ(running->GetStatus(), WS_Killed);
    EXPECT_EQ(finished->GetStatus(), -4);
    EXPECT_TRUE(parent->done.empty()); // both were untracked before their completions ran
}

TEST_F(TrackerTest, AnUnrunChildDroppedByKillTrackedIsFreedSafely) {
    SmartPtr<TestOp> child(new TestOp);
    parent->Track(child, 9);
    child = nullptr; // the tracker holds the only reference
    // Dropping the entry releases the last reference, so this destroys an operation that was never
    // started.
    parent->KillTracked();
    EXPECT_EQ(parent->TrackedCount(), 0u);
}

} // namespace
} // namespace QenAPI

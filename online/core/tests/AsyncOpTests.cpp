/*
 * Drives single operations by hand and records what comes out. Starting an operation
 * asynchronously only queues it on the fixture's container, so its run hook, cleanup hook and
 * completion wait until the test calls Pump. Finish, Kill and ForceFinish can settle the status
 * earlier, but delivery still belongs to the next pump. Blocking runs are the exception: they go
 * through the whole sequence on the calling thread and need no pump. The last fixture freezes the
 * platform clock so that remaining times can be compared exactly.
 */
#include <gtest/gtest.h>

#include "online/core/AsyncOp.h"
#include "online/core/AsyncOpContainer.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/TestOps.h"
#include "platform/headless.h"

namespace QenAPI {
namespace {

using test::RecordingCompletion;
using test::TestOp;

// Operations that queue on a container of the test's own, pumped by the test.
class AsyncOpTest : public ::testing::Test {
protected:
    // Without an argument the operation reports to the shared recorder. Tests that loop over cases
    // pass a recorder of their own, so that each round counts its completions from zero.
    SmartPtr<TestOp> MakeOp(SmartPtr<RecordingCompletion> completion = nullptr) {
        SmartPtr<TestOp> op(new TestOp);
        op->SetContainer(&queue);
        op->SetCompletion(completion ? completion : done);
        return op;
    }

    // These members outlive the operations a test holds in local variables, which matters because
    // an operation is given the plain address of the queue.
    SmartPtr<RecordingCompletion> done{new RecordingCompletion};
    AsyncOpContainer queue;
};

TEST_F(AsyncOpTest, NewOperationHasNotRunAndIsAsynchronousWithoutLimit) {
    auto op = MakeOp();
    EXPECT_EQ(op->GetStatus(), WS_None);
    EXPECT_EQ(op->GetMode(), AsyncOp::ModeAsync);
    EXPECT_EQ(op->GetTimeout(), AsyncOp::NoTimeout);
    EXPECT_FALSE(op->IsCompletionDue());
}

TEST_F(AsyncOpTest, TimeoutZeroTimesOutInTheSameStepAsItsHook) {
    auto op = MakeOp();
    // Even a limit of zero gives pending here, because the limit is only looked at once the
    // container steps the operation.
    EXPECT_EQ(op->RunAsync(0), WS_Pending);
    EXPECT_EQ(op->runHooks, 0);

    queue.Pump(0, 1);

    EXPECT_EQ(op->runHooks, 1);
    EXPECT_EQ(op->GetStatus(), WS_TimedOut);
    auto calls = done->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].status, WS_TimedOut);
    // The cleanup hook had already run once when the completion was called.
    EXPECT_EQ(calls[0].cleanupsBefore, 1);
    EXPECT_EQ(queue.Count(), 0u);
}

TEST_F(AsyncOpTest, CompletionWaitsForThePumpAndFollowsTheCleanupHook) {
    auto op = MakeOp();
    op->RunAsync(AsyncOp::NoTimeout);
    queue.Pump(0, 0);
    // The hook has run but finished nothing, so the operation stays pending until somebody calls
    // Finish.
    EXPECT_EQ(op->GetStatus(), WS_Pending);

    // Finish settles the status and marks the completion as due. It calls nothing itself, which is
    // why the recorder is still empty afterwards.
    op->Finish(WS_Success);
    EXPECT_TRUE(op->IsCompletionDue());
    EXPECT_EQ(done->Count(), 0u);

    queue.Pump(0, 0);
    auto calls = done->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, op.get());
    EXPECT_EQ(calls[0].status, WS_Success);
    EXPECT_EQ(calls[0].cleanupsBefore, 1);
    EXPECT_FALSE(op->IsCompletionDue());
}

TEST_F(AsyncOpTest, RunWhileRunningGivesPendingAndWithACompletionDueAwaitingCompletion) {
    auto op = MakeOp();
    EXPECT_EQ(op->RunAsync(AsyncOp::NoTimeout), WS_Pending);
    // A second start while pending is harmless: it gives the same answer and does not queue
    // another run, as the single hook call below shows.
    EXPECT_EQ(op->RunAsync(AsyncOp::NoTimeout), WS_Pending);
    queue.Pump(0, 0);
    EXPECT_EQ(op->runHooks, 1);

    op->Finish(WS_Success);
    // Between Finish and the pump the operation can be restarted in neither mode. A restart here
    // would lose the result that has not been delivered yet.
    EXPECT_EQ(op->RunAsync(AsyncOp::NoTimeout), WS_AwaitingCompletion);
    EXPECT_EQ(op->Run(AsyncOp::ModeBlock, 100), WS_AwaitingCompletion);
    queue.Pump(0, 0);
    EXPECT_EQ(done->Count(), 1u);
    EXPECT_EQ(op->GetStatus(), WS_Success);
}

TEST_F(AsyncOpTest, FinishedDuringItsHookIsCompletedOnceByThatStep) {
    for (bool fromOtherThread : {false, true}) {
        SCOPED_TRACE(fromOtherThread ? "finished by another thread" : "finished by the hook");
        SmartPtr<RecordingCompletion> completion(new RecordingCompletion);
        auto op = MakeOp(completion);
        op->onRun = [fromOtherThread](TestOp& self) {
            if (!fromOtherThread) {
                self.Finish(WS_Success);
                return;
            }
            // Joining inside the hook makes the other thread's Finish land before the hook
            // returns. If the step held a lock across the hook that Finish also needs, this join
            // would never come back.
            plat::Thread finisher;
            finisher.Start([&self] { self.Finish(WS_Success); });
            finisher.Join();
        };
        op->RunAsync(AsyncOp::NoTimeout);
        queue.Pump(0, 1);

        // One pump must both deliver the completion and take the operation off the container. A
        // second delivery would show up as a count of two.
        EXPECT_EQ(queue.Count(), 0u);
        ASSERT_EQ(completion->Count(), 1u);
        EXPECT_EQ(completion->Calls()[0].status, WS_Success);
    }
}

TEST_F(AsyncOpTest, FirstFinishWins) {
    auto op = MakeOp();
    op->RunAsync(AsyncOp::NoTimeout);
    op->Finish(-4);
    // The status is already settled at -4, so this later success is dropped.
    op->Finish(WS_Success);
    queue.Pump(0, 0);
    ASSERT_EQ(done->Count(), 1u);
    EXPECT_EQ(done->Calls()[0].status, -4);
}

TEST_F(AsyncOpTest, KillWithFinishEndsARunningOperationWithKilled) {
    auto op = MakeOp();
    op->RunAsync(AsyncOp::NoTimeout);
    op->Kill(true);
    EXPECT_TRUE(op->IsKilled());
    queue.Pump(0, 0);
    EXPECT_EQ(op->runHooks, 0); // it was finished before its start came up
    ASSERT_EQ(done->Count(), 1u);
    EXPECT_EQ(done->Calls()[0].status, WS_Killed);
}

TEST_F(AsyncOpTest, KillWithoutFinishOnlyMarksTheOperation) {
    auto op = MakeOp();
    op->RunAsync(AsyncOp::NoTimeout);
    // The killed mark and the status are separate: without finishing, the mark is set and the
    // operation goes on as pending.
    op->Kill(false);
    EXPECT_TRUE(op->IsKilled());
    EXPECT_EQ(op->GetStatus(), WS_Pending);
}

TEST_F(AsyncOpTest, KillingAFinishedOperationKeepsItsStatus) {
    auto op = MakeOp();
    op->RunAsync(AsyncOp::NoTimeout);
    op->Finish(WS_Success);
    op->Kill(true);
    queue.Pump(0, 0);
    EXPECT_EQ(op->GetStatus(), WS_Success);
    ASSERT_EQ(done->Count(), 1u);
}

TEST_F(AsyncOpTest, RunAgainAfterItsCompletionStartsAfresh) {
    auto op = MakeOp();
    op->onRun = [](TestOp& self) { self.Finish(WS_Success); };
    op->RunAsync(AsyncOp::NoTimeout);
    // The mark is set without ending the run, so the hook still finishes normally. That leaves a
    // stale mark for the second run to clear.
    op->Kill(false);
    queue.Pump(0, 0);

    EXPECT_EQ(op->RunAsync(AsyncOp::NoTimeout), WS_Pending);
    EXPECT_FALSE(op->IsKilled());
    queue.Pump(0, 0);
    EXPECT_EQ(op->runHooks, 2);
    EXPECT_EQ(done->Count(), 2u);
}

TEST_F(AsyncOpTest, ForceFinishCompletesAnOperationThatNeverRan) {
    auto op = MakeOp();
    // The operation has never been started, yet it reaches the container and gets its completion
    // from the pump, with the run hook skipped.
    op->ForceFinish(-7);
    queue.Pump(0, 0);
    EXPECT_EQ(op->runHooks, 0);
    ASSERT_EQ(done->Count(), 1u);
    EXPECT_EQ(done->Calls()[0].status, -7);
}

TEST_F(AsyncOpTest, ForceFinishLeavesADueCompletionAlone) {
    auto op = MakeOp();
    op->RunAsync(AsyncOp::NoTimeout);
    op->Finish(WS_Success);
    // A completion is already due with success, so even the forced status does not replace it.
    op->ForceFinish(-7);
    queue.Pump(0, 0);
    ASSERT_EQ(done->Count(), 1u);
    EXPECT_EQ(done->Calls()[0].status, WS_Success);
}

TEST_F(AsyncOpTest, BlockingRunDeliversItsCompletionOnTheCallerBeforeReturning) {
    struct Case {
        WSStatus finishWith;
        bool result;
    };
    for (const Case& c : {Case{WS_Success, true}, Case{10060, false}}) {
        SCOPED_TRACE(c.finishWith);
        SmartPtr<RecordingCompletion> completion(new RecordingCompletion);
        auto op = MakeOp(completion);
        op->onRun = [&c](TestOp& self) { self.Finish(c.finishWith); };

        // No pump follows: the blocking run itself delivers the completion. It returns true for
        // success and false for the other status, here 10060, which the recorder still receives
        // unchanged.
        EXPECT_EQ(op->RunBlock(1000), c.result);

        auto calls = completion->Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].status, c.finishWith);
        EXPECT_EQ(calls[0].threadId, plat::GetCurrentThreadId());
        EXPECT_EQ(queue.Count(), 0u);
    }
}

TEST_F(AsyncOpTest, ModeAndTimeoutCannotChangeWhileRunning) {
    auto op = MakeOp();
    op->SetTimeout(250);
    op->SetMode(AsyncOp::ModeBlock);
    EXPECT_EQ(op->GetTimeout(), 250u);
    EXPECT_EQ(op->GetMode(), AsyncOp::ModeBlock);

    // Starting the run replaces both earlier settings with its own, asynchronous and without
    // limit. The two setters after it are ignored because the operation is now running.
    op->RunAsync(AsyncOp::NoTimeout);
    op->SetTimeout(5);
    op->SetMode(AsyncOp::ModeBlock);
    EXPECT_EQ(op->GetTimeout(), AsyncOp::NoTimeout);
    EXPECT_EQ(op->GetMode(), AsyncOp::ModeAsync);
}

TEST_F(AsyncOpTest, FiniteTimeoutWithoutARunningCoreKillsTheOperation) {
    // The outcome depends on there being no core, so a core left running by another test must stop
    // this one here.
    ASSERT_FALSE(QenAPICore::IsRunning());
    auto op = MakeOp();
    op->RunAsync(500);
    queue.Pump(0, 1);
    // The hook still gets its turn before the operation is ended in the same pump. The status is
    // killed, unlike the timed-out status that a limit of zero gives.
    EXPECT_EQ(op->runHooks, 1);
    ASSERT_EQ(done->Count(), 1u);
    EXPECT_EQ(done->Calls()[0].status, WS_Killed);
}

TEST_F(AsyncOpTest, WithoutACoreOrContainerAnOperationIsNeitherStartedNorCompleted) {
    ASSERT_FALSE(QenAPICore::IsRunning());
    // Built by hand because MakeOp would attach the queue. With nobody to step it, the run stays
    // pending, and even a finished operation never reaches its completion.
    SmartPtr<TestOp> op(new TestOp);
    op->SetCompletion(done);
    EXPECT_EQ(op->RunAsync(AsyncOp::NoTimeout), WS_Pending);
    op->Finish(WS_Success);
    EXPECT_EQ(op->runHooks, 0);
    EXPECT_EQ(done->Count(), 0u);
}

class TimeLeftTest : public AsyncOpTest {
protected:
    // The clock belongs to the whole process, so TearDown has to release it for the tests that
    // follow.
    void SetUp() override { plat::headless::FreezeClock(5000); }
    void TearDown() override { plat::headless::Reset(); }
};

TEST_F(TimeLeftTest, IsZeroInAsynchronousMode) {
    auto op = MakeOp();
    op->RunAsync(1000);
    // The limit of 1000 does not show here: remaining time is only counted for blocking runs.
    EXPECT_EQ(op->TimeLeft(), 0u);
}

TEST_F(TimeLeftTest, CountsDownFromTheStartOfABlockingRun) {
    auto op = MakeOp();
    std::vector<uint32_t> seen;
    // With a limit of 1000 the readings are 1000 at the start, 700 after 300, and 0 after 1000 in
    // total. The last one, at 1050, must stay at 0 and not wrap round to a huge unsigned number.
    op->onRun = [&seen](TestOp& self) {
        seen.push_back(self.TimeLeft());
        plat::headless::AdvanceTime(300);
        seen.push_back(self.TimeLeft());
        plat::headless::AdvanceTime(700);
        seen.push_back(self.TimeLeft());
        plat::headless::AdvanceTime(50);
        seen.push_back(self.TimeLeft());
        self.Finish(WS_Success);
    };
    op->RunBlock(1000);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1000, 700, 0, 0}));
}

TEST_F(TimeLeftTest, WithoutLimitIsAboutFortyNineDays) {
    auto op = MakeOp();
    uint32_t left = 0;
    op->onRun = [&left](TestOp& self) {
        plat::headless::AdvanceTime(10);
        left = self.TimeLeft();
        self.Finish(WS_Success);
    };
    op->RunBlock(AsyncOp::NoTimeout);
    // The value for no limit is counted down like an ordinary one, so 10 ms later exactly 10 are
    // gone. A full 32-bit count of milliseconds is about 49.7 days.
    EXPECT_EQ(left, AsyncOp::NoTimeout - 10);
}

} // namespace
} // namespace QenAPI

/*
 * Checks the life of a QenAPICore: its pump thread starts operations and delivers completions, its
 * timer thread ends late ones, and Stop kills and completes what is left. MakeOp supplies
 * operations that either finish in their run hook or only signal started and stay pending. Tests
 * wait on events rather than fixed sleeps, since the core's threads run beside the test thread. A
 * core built with false as its first argument has no threads and moves only in Pump.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/core/QenAPICore.h"
#include "online/core/tests/TestOps.h"
#include "platform/constants.h"
#include "platform/headless.h"

namespace QenAPI {
namespace {

using test::kLongWaitMs;
using test::RecordingCompletion;
using test::TestOp;

class QenAPICoreTest : public ::testing::Test {
protected:
    void SetUp() override { plat::headless::Reset(); } // real time: the threads sleep on it

    // Builds an operation that reports to done. The pending kind touches the fixture's started
    // event from its hook, so it must not run after the fixture is gone.
    SmartPtr<TestOp> MakeOp(bool finishInHook) {
        SmartPtr<TestOp> op(new TestOp);
        op->SetCompletion(done);
        if (finishInHook)
            op->onRun = [](TestOp& self) { self.Finish(WS_Success); };
        else
            op->onRun = [this](TestOp&) { started.Set(); };
        return op;
    }

    SmartPtr<RecordingCompletion> done{new RecordingCompletion};
    plat::Event started{true, false};
};

TEST_F(QenAPICoreTest, RunsStartsAndCompletionsOnItsPumpThread) {
    QenAPICore core(true, true, false);
    EXPECT_TRUE(QenAPICore::IsRunning());
    auto op = MakeOp(true);
    op->RunAsync(AsyncOp::NoTimeout); // may have finished already when it returns

    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    auto calls = done->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].status, WS_Success);
    EXPECT_NE(calls[0].threadId, plat::GetCurrentThreadId());
}

TEST_F(QenAPICoreTest, TimerThreadTimesOutAnOperationThatDoesNotFinish) {
    QenAPICore core(true, true, false);
    auto op = MakeOp(false);
    // The hook signals started but never finishes, so the timeout is what ends this operation.
    op->RunAsync(5);
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_EQ(op->GetStatus(), WS_TimedOut);
    EXPECT_FALSE(op->HasTimer());
}

TEST_F(QenAPICoreTest, CompletionCancelsTheTimerOfAnOperationFinishedInTime) {
    QenAPICore core(true, true, false);
    auto op = MakeOp(false);
    op->RunAsync(AsyncOp::NoTimeout);
    ASSERT_EQ(started.Wait(kLongWaitMs), plat::WAIT_OBJECT_0);
    QenAPICore::AddTimer(op, 600000); // armed here, so it is surely filed before the finish
    ASSERT_TRUE(op->HasTimer());
    op->Finish(WS_Success);
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_FALSE(op->HasTimer());
    // Clearing the operation's own timer mark is not enough; the entry must also be gone from the
    // core's timer list, or it would sit there for the full 600000.
    EXPECT_TRUE(core.Timers().DueTicks().empty());
}

TEST_F(QenAPICoreTest, StopKillsAnOperationWaitingOnItsTimerAndRunsItsCompletion) {
    QenAPICore core(true, true, false);
    auto op = MakeOp(false);
    op->RunAsync(AsyncOp::NoTimeout);
    ASSERT_EQ(started.Wait(kLongWaitMs), plat::WAIT_OBJECT_0);
    QenAPICore::AddTimer(op, 600000);

    core.Stop();

    EXPECT_FALSE(QenAPICore::IsRunning());
    EXPECT_EQ(op->GetStatus(), WS_Killed);
    auto calls = done->Calls();
    ASSERT_EQ(calls.size(), 1u);
    // By then the pump thread has ended, so the thread that called Stop delivers the completion
    // itself.
    EXPECT_EQ(calls[0].threadId, plat::GetCurrentThreadId());
}

// The pump's last step starts another operation while Stop waits for the pump
// to end: that one is killed and completed with the rest, not dropped.
TEST_F(QenAPICoreTest, StopKillsAnOperationStartedWhileThePumpWindsDown) {
    QenAPICore core(true, true, false);
    SmartPtr<RecordingCompletion> lateDone(new RecordingCompletion);
    SmartPtr<TestOp> late(new TestOp);
    late->SetCompletion(lateDone);
    auto first = MakeOp(false);
    // Holds the pump thread inside this hook until Stop has marked the core as not running. The
    // second operation is thus started after shutdown began but before the pump ended, which is
    // the gap under test.
    first->onRun = [&](TestOp&) {
        started.Set();
        while (QenAPICore::IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        late->RunAsync(600000); // runs, then waits on a timer that can no longer be filed
    };
    first->RunAsync(AsyncOp::NoTimeout);
    ASSERT_EQ(started.Wait(kLongWaitMs), plat::WAIT_OBJECT_0);

    core.Stop();

    // Read right after Stop returns, so the late operation must have been dealt with inside Stop.
    EXPECT_EQ(late->GetStatus(), WS_Killed);
    EXPECT_EQ(lateDone->Count(), 1u);
}

TEST_F(QenAPICoreTest, StoppedCoreTakesNoOperationsAndKillsNewTimers) {
    QenAPICore core(true, true, false);
    core.Stop();
    auto queued = MakeOp(true);
    // A stopped core does not queue the operation and does not kill it either: it stays pending
    // and its hook never runs.
    queued->RunAsync(AsyncOp::NoTimeout);
    EXPECT_EQ(core.Queue().Count(), 0u);
    EXPECT_EQ(queued->GetStatus(), WS_Pending);

    auto timed = MakeOp(false);
    // Run starts the operation directly, without the queue, which gives AddTimer a started
    // operation to turn down.
    timed->Run(AsyncOp::ModeBlock, 100); // a blocking hook that does not finish
    QenAPICore::AddTimer(timed, 10);
    EXPECT_EQ(timed->GetStatus(), WS_Killed);
}

TEST_F(QenAPICoreTest, StartAfterStopRunsTheThreadsAgain) {
    QenAPICore core(true, true, false);
    core.Stop();
    // The same core object is started again, so Stop must leave it in a state from which its
    // threads can be created anew.
    core.Start();
    auto op = MakeOp(true);
    op->RunAsync(AsyncOp::NoTimeout);
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_EQ(op->GetStatus(), WS_Success);
}

TEST_F(QenAPICoreTest, UnthreadedCoreProgressesOnlyInItsPump) {
    QenAPICore core(false, false, false);
    auto op = MakeOp(false);
    op->RunAsync(5);
    // RunAsync has only queued the start; the hook waits for the first Pump.
    EXPECT_EQ(op->runHooks, 0);
    core.Pump(0, 0);
    EXPECT_EQ(op->runHooks, 1);
    // The clock is real here, so the loop pumps until the timeout of 5 has passed, with a bound in
    // case it never fires.
    for (int i = 0; i < 10000 && done->Count() == 0; ++i)
        core.Pump(20, 0);
    EXPECT_EQ(op->GetStatus(), WS_TimedOut);
    EXPECT_EQ(done->Count(), 1u);
}

// A frozen clock never lets the pump's 20 ms pass; stopping must not wait for it.
TEST_F(QenAPICoreTest, StopsUnderAFrozenClock) {
    // Freezes the platform clock but not the standard library's sleep, so the pause below still
    // takes real time. The check is that the inner scope ends at all; SetUp resets the clock for
    // the next test.
    plat::headless::FreezeClock(0);
    {
        QenAPICore core(true, true, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the pump thread is inside its pump
    }
    EXPECT_FALSE(QenAPICore::IsRunning());
}

TEST_F(QenAPICoreTest, DestroyedCoreIsNoLongerRunning) {
    { QenAPICore core(true, true, false); }
    EXPECT_FALSE(QenAPICore::IsRunning());
}

} // namespace
} // namespace QenAPI

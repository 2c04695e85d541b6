/*
 * Checks a timer thread that files timers by 32-bit millisecond ticks in two maps, one for ticks
 * before the counter wraps and one for those after it. Most tests never start the thread: they
 * freeze the clock, move it and call RunDueTimers themselves. The last ones run the real loop and
 * check that it reacts to timers added or cancelled while it waits. In both, a due timer finishes
 * its operation with WS_TimedOut, and the completion arrives at the next Pump of the operation's
 * queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "online/core/AsyncOpContainer.h"
#include "online/core/TimerThread.h"
#include "online/core/tests/TestOps.h"
#include "platform/clock.h"
#include "platform/headless.h"

namespace QenAPI {
namespace {

using test::RecordingCompletion;
using test::TestOp;

// A timer thread driven by the test on a frozen clock, without its OS thread.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { plat::headless::FreezeClock(kStart); }
    // Operations that still have a timer are killed first, then whatever the queue holds. The
    // clock is reset last, so a frozen time does not reach the next test.
    void TearDown() override {
        timers.ClearAll();
        queue.KillAll();
        plat::headless::Reset();
    }

    // Returns an operation that has run its first step and is still pending. It starts with
    // NoTimeout, so a timer it has comes from the test's own AddTimer.
    SmartPtr<TestOp> RunningOp() {
        SmartPtr<TestOp> op(new TestOp);
        op->SetContainer(&queue);
        op->SetCompletion(done);
        op->RunAsync(AsyncOp::NoTimeout);
        queue.Pump(0, 0); // started, waiting
        return op;
    }

    static constexpr uint32_t kStart = 0xFFFFFFFFu - 255; // 256 ms before the wrap
    SmartPtr<RecordingCompletion> done{new RecordingCompletion};
    AsyncOpContainer queue;
    TimerThread timers;
};

TEST_F(TimerTest, TimerPastTheWrapGoesToTheAfterWrapMapAndBecomesDueAtTheWrap) {
    timers.RunDueTimers(); // the loop's last tick: now
    auto early = RunningOp();
    auto late = RunningOp();
    auto wrapped = RunningOp();
    timers.AddTimer(early, 100);
    timers.AddTimer(late, 250);
    // The filed tick is 257: 512 less the 255 ticks from kStart to 0xFFFFFFFF. The delays 100 and
    // 250 stay below 255 and so remain in the first map.
    timers.AddTimer(wrapped, 512);
    EXPECT_EQ(timers.DueTicks(), (std::vector<uint32_t>{kStart + 100, kStart + 250}));
    EXPECT_EQ(timers.AfterWrapTicks(), (std::vector<uint32_t>{257}));

    // A clock value lower than that of the last run tells the loop that the counter has wrapped.
    // All timers left in the first map are then due, and the after-wrap timers move into it.
    plat::headless::SetTime(5); // the counter has passed zero
    timers.RunDueTimers();

    EXPECT_EQ(early->GetStatus(), WS_TimedOut);
    EXPECT_EQ(late->GetStatus(), WS_TimedOut);
    EXPECT_EQ(wrapped->GetStatus(), WS_Pending);
    EXPECT_EQ(timers.DueTicks(), (std::vector<uint32_t>{257}));
    EXPECT_TRUE(timers.AfterWrapTicks().empty());
    EXPECT_TRUE(wrapped->HasTimer());

    // One tick short of 257, so nothing fires yet; a timer is due once the clock equals its tick.
    plat::headless::SetTime(256);
    timers.RunDueTimers();
    EXPECT_EQ(wrapped->GetStatus(), WS_Pending);
    plat::headless::SetTime(257);
    timers.RunDueTimers();
    EXPECT_EQ(wrapped->GetStatus(), WS_TimedOut);
    EXPECT_FALSE(wrapped->HasTimer());

    queue.Pump(0, 0);
    EXPECT_EQ(done->Count(), 3u);
}

TEST_F(TimerTest, MovedTimerCanStillBeCancelled) {
    timers.RunDueTimers();
    auto op = RunningOp();
    // Filed after the wrap, then moved to the due map by the run at tick 5. Cancelling has to find
    // it in its new place.
    timers.AddTimer(op, 512);
    plat::headless::SetTime(5);
    timers.RunDueTimers();

    timers.CancelTimer(op);
    EXPECT_TRUE(timers.DueTicks().empty());
    EXPECT_FALSE(op->HasTimer());
}

TEST_F(TimerTest, ZeroMsTimerIsDueAtTheNextRun) {
    timers.RunDueTimers();
    auto op = RunningOp();
    // The tick equals the current time, so this fails if the due check leaves out equality.
    timers.AddTimer(op, 0);
    timers.RunDueTimers();
    EXPECT_EQ(op->GetStatus(), WS_TimedOut);
}

TEST_F(TimerTest, CancelledTimerNeverFires) {
    timers.RunDueTimers();
    auto op = RunningOp();
    auto untimed = RunningOp();
    timers.AddTimer(op, 10);
    timers.CancelTimer(op);
    timers.CancelTimer(untimed); // has none: nothing happens
    // 50 ms is past the timer's 10 but still before the wrap, so a timer left behind would have
    // fired.
    plat::headless::AdvanceTime(50);
    timers.RunDueTimers();
    EXPECT_EQ(op->GetStatus(), WS_Pending);
    EXPECT_EQ(untimed->GetStatus(), WS_Pending);
    EXPECT_TRUE(timers.DueTicks().empty());
}

TEST_F(TimerTest, AddingATimerAgainReplacesTheFirst) {
    timers.RunDueTimers();
    auto op = RunningOp();
    timers.AddTimer(op, 10);
    // An operation has at most one timer: the entry at kStart + 10 must go, not just be joined by
    // a second.
    timers.AddTimer(op, 40);
    EXPECT_EQ(timers.DueTicks(), (std::vector<uint32_t>{kStart + 40}));
}

TEST_F(TimerTest, WaitTimeRunsToTheFirstDueTimerOrPastTheWrap) {
    timers.RunDueTimers();
    // The wait of 265 ms ends 9 ms past the wrap, when the counter is back at a low value and the
    // loop can see that it wrapped.
    EXPECT_EQ(timers.GetWaitTime(), 256u + 9u); // nothing due: until the wrap
    auto op = RunningOp();
    timers.AddTimer(op, 30);
    EXPECT_EQ(timers.GetWaitTime(), 30u);
    plat::headless::AdvanceTime(40);
    EXPECT_EQ(timers.GetWaitTime(), 30u); // measured from the last run
    // This run fires the overdue timer and moves the last tick on by 40, which leaves 265 - 40 =
    // 225 ms to wait.
    timers.RunDueTimers();
    EXPECT_EQ(timers.GetWaitTime(), 256u + 9u - 40u);
}

TEST_F(TimerTest, ClearAllKillsEveryTimedOperation) {
    timers.RunDueTimers();
    auto due = RunningOp();
    auto wrapped = RunningOp();
    timers.AddTimer(due, 10);
    // 1000 ms reaches past the wrap and 10 ms does not, so each map holds one operation when
    // ClearAll runs.
    timers.AddTimer(wrapped, 1000);
    timers.ClearAll();
    EXPECT_EQ(due->GetStatus(), WS_Killed);
    EXPECT_EQ(wrapped->GetStatus(), WS_Killed);
    EXPECT_FALSE(due->HasTimer());
    EXPECT_TRUE(timers.DueTicks().empty());
    EXPECT_TRUE(timers.AfterWrapTicks().empty());
}

// Counts the waits for its end.
class CountingTimerThread : public TimerThread {
public:
    std::atomic<int> waits{0};

protected:
    void WaitForExitHook() override {
        ++waits;
        TimerThread::WaitForExitHook();
    }
};

TEST(TimerThread, RunningThreadTimesOutAnOperationAndASecondStopDoesNotWait) {
    // The real loop needs a moving clock; on a frozen one the 5 ms would never pass.
    plat::headless::Reset(); // the clock follows real time
    AsyncOpContainer queue;
    CountingTimerThread timers;
    timers.Start();
    SmartPtr<RecordingCompletion> done(new RecordingCompletion);
    SmartPtr<TestOp> op(new TestOp);
    op->SetContainer(&queue);
    op->SetCompletion(done);
    op->RunAsync(AsyncOp::NoTimeout);
    queue.Pump(0, 0);

    timers.AddTimer(op, 5);
    // Woken when the timer thread finishes it; the first wait may end on the
    // signal left by the start.
    for (int attempt = 0; attempt < 3 && done->Count() == 0; ++attempt)
        queue.Pump(test::kLongWaitMs, 1);
    EXPECT_EQ(op->GetStatus(), WS_TimedOut);
    EXPECT_EQ(done->Count(), 1u);

    timers.Stop(true);
    EXPECT_EQ(timers.waits, 1);
    timers.Stop(true);
    EXPECT_EQ(timers.waits, 1);
}

// The running loop against timers added while it already waits for one.
class RunningTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset(); // the clock follows real time
        timers.Start();
    }
    void TearDown() override {
        // The loop is stopped first, so it no longer works on the timers while they are cleared.
        // Operations still pending at the end of a test are killed here.
        timers.Stop(true);
        timers.ClearAll();
        queue.KillAll();
    }

    // Takes the completion as an argument so that each operation can have its own, which shows
    // which of them has finished.
    SmartPtr<TestOp> RunningOp(SmartPtr<RecordingCompletion> completion) {
        SmartPtr<TestOp> op(new TestOp);
        op->SetContainer(&queue);
        op->SetCompletion(std::move(completion));
        op->RunAsync(AsyncOp::NoTimeout);
        queue.Pump(0, 0);
        return op;
    }
    // Pumps until the completion has run or the long wait has passed.
    bool PumpUntil(RecordingCompletion& completion) {
        // A pump can return on a signal without a completion having run, so it is tried up to
        // three times.
        for (int attempt = 0; attempt < 3 && completion.Count() == 0; ++attempt)
            queue.Pump(test::kLongWaitMs, 1);
        return completion.Count() != 0;
    }

    AsyncOpContainer queue;
    TimerThread timers;
};

TEST_F(RunningTimerTest, EarlierTimerFiresBeforeTheOneTheLoopWaitsFor) {
    SmartPtr<RecordingCompletion> lateDone(new RecordingCompletion);
    SmartPtr<RecordingCompletion> earlyDone(new RecordingCompletion);
    auto late = RunningOp(lateDone);
    auto early = RunningOp(earlyDone);
    // Ten minutes, far longer than the test waits. The early timer can fire in time only if adding
    // it makes the loop shorten its wait.
    timers.AddTimer(late, 600000);
    plat::Sleep(20); // the loop now waits for the late one
    timers.AddTimer(early, 5);
    ASSERT_TRUE(PumpUntil(*earlyDone));
    EXPECT_EQ(early->GetStatus(), WS_TimedOut);
    EXPECT_EQ(late->GetStatus(), WS_Pending);
}

TEST_F(RunningTimerTest, LaterTimerStillFiresWhenTheOneWaitedForIsCancelled) {
    SmartPtr<RecordingCompletion> firstDone(new RecordingCompletion);
    SmartPtr<RecordingCompletion> secondDone(new RecordingCompletion);
    auto first = RunningOp(firstDone);
    auto second = RunningOp(secondDone);
    timers.AddTimer(first, 30);
    plat::Sleep(10); // the loop now waits for the first
    // The loop's wait was worked out for the cancelled timer. However that wait ends, the loop
    // must fire nothing for the first operation and go on to the second.
    timers.CancelTimer(first);
    timers.AddTimer(second, 60);
    ASSERT_TRUE(PumpUntil(*secondDone));
    EXPECT_EQ(second->GetStatus(), WS_TimedOut);
    EXPECT_EQ(first->GetStatus(), WS_Pending);
    EXPECT_EQ(firstDone->Count(), 0u);
}

} // namespace
} // namespace QenAPI

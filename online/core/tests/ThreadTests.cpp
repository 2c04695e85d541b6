/*
 * Checks the life of a thread object: Start runs ThreadProc on a new thread, Stop requests its end
 * and can wait for it, and a stopped object can be started again. The test threads report through
 * events and atomic counters, so the test waits for a signal before it reads what the thread
 * recorded.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "online/core/Thread.h"
#include "online/core/tests/TestOps.h"
#include "platform/constants.h"

namespace QenAPI {
namespace {

// Runs until stopped, counting its runs and the waits for its end.
class LoopThread : public Thread {
public:
    std::atomic<int> runs{0};
    std::atomic<int> waits{0};
    std::atomic<bool> sawOwnThread{false};
    plat::Event running{true, false};

protected:
    void ThreadProc() override {
        ++runs;
        // Recorded before the event is set, so a test that has waited for running reads the final
        // value.
        sawOwnThread = IsOwnThread();
        running.Set();
        // The flag is checked again after each wait, so a wait that merely times out does not end
        // the thread.
        while (!StopRequested())
            stopEvent_.Wait(test::kLongWaitMs);
    }
    void WaitForExitHook() override {
        ++waits;
        Thread::WaitForExitHook();
    }
};

TEST(Thread, RunsItsProcOnItsOwnThreadUntilStopped) {
    LoopThread thread;
    // A stop counts as requested until the first Start, which has to clear it or the loop in
    // ThreadProc would end at once.
    EXPECT_TRUE(thread.StopRequested());
    thread.Start();
    ASSERT_EQ(thread.running.Wait(test::kLongWaitMs), plat::WAIT_OBJECT_0);
    EXPECT_TRUE(thread.sawOwnThread);
    EXPECT_FALSE(thread.IsOwnThread());

    thread.Stop(true);
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_EQ(thread.runs, 1);
}

TEST(Thread, SecondStopNeitherWakesNorWaits) {
    LoopThread thread;
    thread.Start();
    thread.Stop(true);
    EXPECT_EQ(thread.waits, 1);
    thread.Stop(true);
    EXPECT_EQ(thread.waits, 1);
}

TEST(Thread, StartWhileStartedDoesNothing) {
    LoopThread thread;
    thread.Start();
    ASSERT_EQ(thread.running.Wait(test::kLongWaitMs), plat::WAIT_OBJECT_0);
    thread.Start();
    thread.Stop(true);
    EXPECT_EQ(thread.runs, 1);
}

TEST(Thread, StopThenStartRunsAFreshThread) {
    LoopThread thread;
    thread.Start();
    thread.Stop(true);
    // The event is still set from the first run; without the reset the wait below would succeed
    // before the second thread has run.
    thread.running.Reset();
    thread.Start();
    ASSERT_EQ(thread.running.Wait(test::kLongWaitMs), plat::WAIT_OBJECT_0);
    thread.Stop(true);
    EXPECT_EQ(thread.runs, 2);
}

// Stops itself, waiting, from its own thread.
class SelfStoppingThread : public Thread {
public:
    plat::Event stopped{true, false};

protected:
    void ThreadProc() override {
        // Waiting here for its own end would block the thread forever, so Stop has to notice the
        // caller and skip the wait.
        Stop(true);
        stopped.Set();
    }
};

TEST(Thread, StopWithWaitOnTheThreadItselfReturnsWithoutWaiting) {
    SelfStoppingThread thread;
    thread.Start();
    ASSERT_EQ(thread.stopped.Wait(test::kLongWaitMs), plat::WAIT_OBJECT_0);
    // The inner Stop did not wait, so the test waits for the thread's end before the object goes
    // out of scope.
    thread.Wait();
    EXPECT_FALSE(thread.IsStarted());
}

class NoThread : public ThreadBase {
protected:
    void ThreadProc() override {}
};

TEST(ThreadBase, StartsNoThreadOfItsOwn) {
    NoThread base;
    base.Start();
    EXPECT_FALSE(base.IsStarted());
    // Unlike Thread, the base does not report a stop request until Stop is called.
    EXPECT_FALSE(base.StopRequested());
    EXPECT_FALSE(base.IsOwnThread());
    base.Stop(true);
    EXPECT_TRUE(base.StopRequested());
}

} // namespace
} // namespace QenAPI

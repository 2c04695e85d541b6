/*
 * Checks threads, the recursive critical section, and events waited on singly or in groups. Zero
 * timeouts probe an event's state without blocking, and the longer ones are upper limits for cases
 * where another thread does the setting. The event tests turn on one difference: a successful wait
 * clears an auto-reset event but leaves a manual-reset one set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/constants.h"
#include "platform/threads.h"
#include "platform/types.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Threads, ThreadRunsItsBodyAndHasAnId) {
    std::atomic<uint32_t> inside{0};
    Thread t;
    ASSERT_TRUE(t.Start([&] { inside = GetCurrentThreadId(); }));
    EXPECT_NE(t.Id(), 0u);
    t.Join();
    // The id remains readable after Join, when the thread has already ended.
    EXPECT_EQ(inside.load(), t.Id());
    EXPECT_NE(t.Id(), GetCurrentThreadId());
    EXPECT_FALSE(t.IsRunning());
}

TEST(Threads, StartingARunningThreadFails) {
    // Declared before the thread so that it is destroyed after it, since the thread's body waits
    // on it.
    Event release(true);
    Thread t;
    ASSERT_TRUE(t.Start([&] { release.Wait(INFINITE); }));
    EXPECT_FALSE(t.Start([] {}));
    release.Set();
}

TEST(Threads, CriticalSectionIsRecursive) {
    CriticalSection cs;
    cs.Enter();
    // The same thread enters a second time without blocking, and each entry needs its own Leave.
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();
}

TEST(Events, AutoResetEventClearsOnAWait) {
    // The first argument selects manual reset and the second sets the initial state.
    Event e(false, true);
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_FALSE(e.IsSet());
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

TEST(Events, ManualResetEventStaysSetUntilReset) {
    Event e(true, false);
    e.Set();
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    e.Reset();
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

TEST(Events, TimedWaitWaitsAboutThatLong) {
    Event e;
    auto start = Clock::now();
    EXPECT_EQ(e.Wait(30), WAIT_TIMEOUT);
    auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(30));
    // The upper bound is loose so that a busy machine does not fail the test.
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(Events, SetFromAnotherThreadWakesTheWaiter) {
    Event e;
    Thread t;
    t.Start([&] { e.Set(); });
    // The order of the two threads does not matter: if Set runs first, the event stays set until
    // this wait takes it.
    EXPECT_EQ(e.Wait(5000), WAIT_OBJECT_0);
}

TEST(Events, AutoResetReleasesOneWaiterPerSet) {
    Event e;
    std::atomic<int> woke{0};
    Thread a, b;
    // Adds 1 when the wait succeeds and 0 when it times out. The single Set serves one thread, so
    // the other runs out its 2000 ms and the test takes about that long.
    a.Start([&] { woke += e.Wait(2000) == WAIT_OBJECT_0; });
    b.Start([&] { woke += e.Wait(2000) == WAIT_OBJECT_0; });
    e.Set();
    a.Join();
    b.Join();
    EXPECT_EQ(woke.load(), 1);
}

TEST(Events, WaitForAnyGivesTheFirstSetIndex) {
    Event a, b(true), c;
    Event* list[] = {&a, &b, &c};
    EXPECT_EQ(WaitForMultipleEvents(list, 3, false, 0), WAIT_TIMEOUT);
    // c is set before b, yet b is reported first: the lowest index wins, not the earliest Set.
    c.Set();
    b.Set();
    EXPECT_EQ(WaitForMultipleEvents(list, 3, false, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(b.IsSet()); // manual
    b.Reset();
    // c is still set because the earlier wait consumed nothing but the event it reported.
    EXPECT_EQ(WaitForMultipleEvents(list, 3, false, 0), WAIT_OBJECT_0 + 2);
    EXPECT_FALSE(c.IsSet()); // auto: consumed
}

TEST(Events, WaitForAllNeedsEveryEvent) {
    Event a, b;
    Event* list[] = {&a, &b};
    a.Set();
    EXPECT_EQ(WaitForMultipleEvents(list, 2, true, 10), WAIT_TIMEOUT);
    EXPECT_TRUE(a.IsSet()); // not consumed by a wait that failed
    b.Set();
    EXPECT_EQ(WaitForMultipleEvents(list, 2, true, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(a.IsSet());
    EXPECT_FALSE(b.IsSet());
}

TEST(Events, WaitForMultipleWakesOnALaterSet) {
    Event a, b;
    Event* list[] = {&a, &b};
    Thread t;
    t.Start([&] { b.Set(); });
    EXPECT_EQ(WaitForMultipleEvents(list, 2, false, 5000), WAIT_OBJECT_0 + 1);
}

TEST(Events, WaitForNoEventsFails) {
    // An empty list is an error and not a timeout, even though the wait time is zero.
    EXPECT_EQ(WaitForMultipleEvents(nullptr, 0, false, 0), WAIT_FAILED);
}

} // namespace
} // namespace plat

/*
 * Checks how AsyncOpContainer pumps queued operations: how many run per call, in what order, and
 * on which thread KillAll completes them. The tests queue operations that finish inside their run
 * hook or later, call Pump or KillAll, and then read what the recording completion noted. The last
 * test finishes operations from a second thread while the pump runs.
 */
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "online/core/AsyncOpContainer.h"
#include "online/core/tests/TestOps.h"
#include "platform/constants.h"

namespace QenAPI {
namespace {

using test::RecordingCompletion;
using test::TestOp;

class AsyncOpContainerTest : public ::testing::Test {
protected:
    // With finishInHook false the operation stays unfinished until something else ends it.
    // RunAsync queues it here, and the pump starts it.
    SmartPtr<TestOp> QueueOp(bool finishInHook = true) {
        SmartPtr<TestOp> op(new TestOp);
        op->SetContainer(&queue);
        op->SetCompletion(done);
        if (finishInHook) op->onRun = [](TestOp& self) { self.Finish(WS_Success); };
        op->RunAsync(AsyncOp::NoTimeout);
        return op;
    }

    SmartPtr<RecordingCompletion> done{new RecordingCompletion};
    AsyncOpContainer queue;
};

TEST_F(AsyncOpContainerTest, PumpRunsAtMostItsMaximumCount) {
    struct Case {
        int maxCount;
        size_t ran;
    };
    // Of five queued, limits of 3 and 1 run that many; 0 sets no limit, and -1 runs those queued
    // when the pump began, here all five.
    for (const Case& c : {Case{3, 3}, Case{0, 5}, Case{-1, 5}, Case{1, 1}}) {
        SCOPED_TRACE(c.maxCount);
        // A new recorder makes the count start at zero for this case.
        done = new RecordingCompletion;
        std::vector<SmartPtr<TestOp>> ops;
        for (int i = 0; i < 5; ++i)
            ops.push_back(QueueOp());

        queue.Pump(0, c.maxCount);

        EXPECT_EQ(done->Count(), c.ran);
        EXPECT_EQ(queue.Count(), 5 - c.ran);
        // Runs the leftovers, such as 2 after a limit of 3, so the next case starts with an empty
        // queue.
        queue.Pump(0, 0);
    }
}

TEST_F(AsyncOpContainerTest, NegativeMaximumLeavesWhatWasQueuedDuringThePump) {
    std::vector<SmartPtr<TestOp>> later;
    done->then = [this, &later](SmartPtr<AsyncOp>) {
        // The first completion queues a third operation; the pump leaves it, giving 2 done and 1
        // queued.
        if (later.empty()) later.push_back(QueueOp());
    };
    auto first = QueueOp();
    auto second = QueueOp();

    queue.Pump(0, -1);
    EXPECT_EQ(done->Count(), 2u);
    EXPECT_EQ(queue.Count(), 1u);

    queue.Pump(0, 0);
    EXPECT_EQ(done->Count(), 3u);
}

TEST_F(AsyncOpContainerTest, NoLimitAlsoRunsWhatIsQueuedDuringThePump) {
    std::vector<SmartPtr<TestOp>> later;
    done->then = [this, &later](SmartPtr<AsyncOp>) {
        // Completions queue three more, which with the first makes 4.
        if (later.size() < 3) later.push_back(QueueOp());
    };
    auto first = QueueOp();
    queue.Pump(0, 0);
    EXPECT_EQ(done->Count(), 4u);
    EXPECT_EQ(queue.Count(), 0u);
}

TEST_F(AsyncOpContainerTest, StartsAndCompletionsFollowTheQueueOrder) {
    std::vector<std::string> log;
    auto make = [&](const std::string& name, bool finishInHook) {
        auto op = SmartPtr<TestOp>(new TestOp);
        op->SetContainer(&queue);
        op->onRun = [&log, name, finishInHook](TestOp& self) {
            log.push_back("start " + name);
            if (finishInHook) self.Finish(WS_Success);
        };
        SmartPtr<RecordingCompletion> completion(new RecordingCompletion);
        completion->then = [&log, name](SmartPtr<AsyncOp>) { log.push_back("done " + name); };
        op->SetCompletion(completion);
        return op;
    };
    auto a = make("a", true);
    auto b = make("b", false);
    auto c = make("c", true);
    a->RunAsync(AsyncOp::NoTimeout);
    b->RunAsync(AsyncOp::NoTimeout);
    c->RunAsync(AsyncOp::NoTimeout);
    queue.Pump(0, 0);
    // b started in the first pump but ends here, so its completion comes last, in the second pump.
    b->Finish(WS_Success);
    queue.Pump(0, 0);

    EXPECT_EQ(log, (std::vector<std::string>{"start a", "done a", "start b", "start c", "done c", "done b"}));
}

TEST_F(AsyncOpContainerTest, WaitingPumpWakesForAnOperationQueuedByAnotherThread) {
    SmartPtr<TestOp> op(new TestOp);
    op->SetContainer(&queue);
    op->SetCompletion(done);
    op->onRun = [](TestOp& self) { self.Finish(WS_Success); };
    plat::Thread producer;
    producer.Start([op] { op->RunAsync(AsyncOp::NoTimeout); });

    // The producer may queue before or during this wait; both orders must give one completion.
    queue.Pump(test::kLongWaitMs, 1);
    producer.Join();
    EXPECT_EQ(done->Count(), 1u);
}

TEST_F(AsyncOpContainerTest, EmptyPumpWithoutWaitReturnsAtOnce) {
    queue.Pump(0, 0);
    queue.Pump(0, -1);
    EXPECT_EQ(done->Count(), 0u);
}

TEST_F(AsyncOpContainerTest, KillAllKillsRunningOperationsAndCompletesThemOnTheCaller) {
    auto running = QueueOp(false);
    auto finished = QueueOp(false);
    // Neither operation was pumped. This one already has a status, which KillAll must keep, while
    // the other gets WS_Killed.
    finished->Finish(-3);

    queue.KillAll();

    EXPECT_EQ(running->GetStatus(), WS_Killed);
    EXPECT_EQ(finished->GetStatus(), -3);
    auto calls = done->Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls)
        EXPECT_EQ(call.threadId, plat::GetCurrentThreadId());
    EXPECT_EQ(queue.Count(), 0u);
}

TEST_F(AsyncOpContainerTest, DestroyingTheQueueKillsWhatItHolds) {
    SmartPtr<TestOp> op(new TestOp);
    {
        AsyncOpContainer ownQueue;
        op->SetContainer(&ownQueue);
        op->SetCompletion(done);
        // The operation is still queued when ownQueue goes out of scope, so the queue's destructor
        // has to end it.
        op->RunAsync(AsyncOp::NoTimeout);
    }
    ASSERT_EQ(done->Count(), 1u);
    EXPECT_EQ(done->Calls()[0].status, WS_Killed);
}

// Hands every started operation to a worker thread that finishes it, so that
// finishes land at every point of the pump's step.
class Finisher {
public:
    explicit Finisher(int expected) : expected_(expected) {
        thread_.Start([this] { Loop(); });
    }
    // Join returns once Loop has finished expected_ operations, so handing over fewer would block
    // here.
    ~Finisher() { thread_.Join(); }

    void Hand(SmartPtr<AsyncOp> op) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ops_.push_back(std::move(op));
        }
        work_.Set();
    }
    plat::Event allFinished{true, false};

private:
    void Loop() {
        // The loop ends by count, so a wait that times out just leads to another look at the
        // queue.
        for (int finished = 0; finished < expected_;) {
            work_.Wait(test::kLongWaitMs);
            // Several Set calls may give one wake-up, so the queue is emptied each time.
            for (;;) {
                SmartPtr<AsyncOp> op;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (ops_.empty()) break;
                    op = std::move(ops_.front());
                    ops_.pop_front();
                }
                op->Finish(WS_Success);
                ++finished;
            }
        }
        allFinished.Set();
    }

    const int expected_;
    std::mutex mutex_;
    std::deque<SmartPtr<AsyncOp>> ops_;
    plat::Event work_{false, false};
    plat::Thread thread_;
};

TEST_F(AsyncOpContainerTest, FinishFromAnotherThreadDuringOrAfterTheStepIsNeverLost) {
    constexpr int kOps = 20000;
    Finisher finisher(kOps);
    std::vector<SmartPtr<TestOp>> ops;
    for (int i = 0; i < kOps; ++i) {
        ops.push_back(QueueOp(false));
        // The hook can be set after QueueOp because operations start in the pump, which this
        // thread calls below.
        ops.back()->onRun = [&finisher](TestOp& self) { finisher.Hand(&self); };
    }
    // The short wait lets the loop look at allFinished again.
    while (!finisher.allFinished.IsSet())
        queue.Pump(50, 0);
    // The last operations may finish after the loop's final pump; this call runs the completions
    // still queued.
    queue.Pump(0, 0);

    EXPECT_EQ(done->Count(), size_t(kOps));
    for (const auto& op : ops)
        EXPECT_FALSE(op->IsCompletionDue());
}

} // namespace
} // namespace QenAPI

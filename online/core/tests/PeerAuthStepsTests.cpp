/*
 * Runs the PeerAuthSteps functions against small substitutes for the handshake, the authentication
 * context and its certificate waiter. A handshake's RunHook calls the step under test on the pump
 * thread; the step starts a child operation that the handshake tracks, and the child's end comes
 * back through OnTrackedOpDone. The test thread follows this through the ran and childDone events
 * and a shared EventLog, whose entries also prove the order. The handshakes never finish by
 * themselves, so each test kills its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "online/core/AsyncOpWithTracker.h"
#include "online/core/PeerAuthSteps.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"

namespace QenAPI {
namespace {

using test::EventLog;
using test::GateOp;
using test::kLongWaitMs;
using test::LoggingCompletion;
using test::StreamPair;

// Stand-ins for the online-service classes the steps work with: the
// certificate waiter, the authentication context and the handshake.

class StandInWaiter : public AsyncOp {
public:
    int peerData = 0; // what the refresh produced
};

// Keeps waiters and runs at most one certificate request, which the test ends.
class StandInAuthContext : public RefCount {
public:
    // Files the waiter first, then either joins the request in flight or starts one, all under one
    // lock so that two callers cannot both start a request. The mutex is not recursive, so this
    // relies on RunAsync not calling OnRefreshDone on the same thread before it returns.
    void RefreshAsync(SmartPtr<AsyncOp> waiter, uint32_t timeoutMs) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (waiter) {
            waiters_.push_back(waiter);
            waiter->RunAsync(timeoutMs);
        }
        if (refresh_) return;
        refresh_ = new AsyncOp; // runs until the test finishes it
        refresh_->SetCompletion(new AsyncOpParamCompletion(&OnRefreshDone, this));
        refresh_->RunAsync(60000);
        ++requests_;
    }
    // Finish runs outside the lock because it leads to OnRefreshDone, which takes the same mutex.
    // A request must be in flight, since refresh_ is used without a null check.
    void EndRefresh(WSStatus status) {
        SmartPtr<AsyncOp> refresh;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            refresh = refresh_;
        }
        refresh->Finish(status);
    }
    int Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // Returns a copy, so a test can still inspect the waiters after OnRefreshDone has emptied the
    // list.
    std::vector<SmartPtr<AsyncOp>> Waiters() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiters_;
    }

private:
    static void OnRefreshDone(SmartPtr<AsyncOp> op, SmartPtr<RefCount> param) {
        auto* context = static_cast<StandInAuthContext*>(param.get());
        std::lock_guard<std::mutex> lock(context->mutex_);
        // Ignores a request that is no longer the current one, so it cannot complete waiters that
        // belong to a later request.
        if (op != context->refresh_) return;
        for (auto& waiter : context->waiters_) {
            // Stored before Finish, because finishing the waiter is what lets the handshake read
            // peerData in OnTrackedOpDone.
            static_cast<StandInWaiter*>(waiter.get())->peerData = 42;
            waiter->Finish(op->GetStatus()); // one already killed keeps its status
        }
        context->waiters_.clear();
        // With this cleared, the next RefreshAsync starts a new request instead of joining a
        // finished one.
        context->refresh_ = nullptr;
    }

    std::mutex mutex_;
    std::vector<SmartPtr<AsyncOp>> waiters_;
    SmartPtr<AsyncOp> refresh_;
    int requests_ = 0;
};

class StandInHandshake : public AsyncOpWithTracker {
public:
    using CertWaiter = StandInWaiter;

    StandInHandshake(EventLog& log, std::string name) : log_(log), name_(std::move(name)) {}

    uint32_t GetConnectTimeout() const { return connectTimeout; }
    const IPAddr& GetServerAddress() const { return server; }
    SmartPtr<QueueSocket> GetSocket() const { return socket; }
    SmartPtr<StandInAuthContext> GetAuthContext() const { return context; }
    void SetCertRefreshStatus(WSStatus status) { certRefreshStatus = status; }

    // Copies the child's result, then logs, then signals. childDone has to come last so that a
    // test woken by it finds the status, peerData and log entry in place. The cast to
    // StandInWaiter holds only for the certificate step, hence the check on the step number.
    bool OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) override {
        if (step == PeerAuthSteps::kCertStep) {
            certRefreshStatus = child->GetStatus();
            peerData = static_cast<StandInWaiter*>(child.get())->peerData;
        }
        log_.Add(name_ + " step " + std::to_string(step) + ":" + std::to_string(child->GetStatus()));
        childDone.Set();
        return true;
    }

    // The steps run where the handshake's hooks run: on the pump thread.
    std::function<void(StandInHandshake&)> onRun;
    plat::Event ran{true, false};
    Event childDone;

    SmartPtr<QueueSocket> socket;
    SmartPtr<StandInAuthContext> context;
    IPAddr server;
    uint32_t connectTimeout = 60000;
    // Atomic because the pump thread writes these while the test thread reads them.
    std::atomic<WSStatus> certRefreshStatus{WS_None};
    std::atomic<int> peerData{0};

protected:
    // Signals ran only after the step has returned, so what the step set up is visible to whoever
    // waited. It does not call Finish, which leaves the handshake pending with its child tracked.
    void RunHook() override {
        if (onRun) onRun(*this);
        ran.Set();
    }

private:
    EventLog& log_;
    std::string name_;
};

class PeerAuthStepsTest : public ::testing::Test {
protected:
    SmartPtr<StandInHandshake> Handshake(const std::string& name, std::function<void(StandInHandshake&)> step) {
        SmartPtr<StandInHandshake> handshake(new StandInHandshake(log, name));
        handshake->context = context;
        handshake->onRun = std::move(step);
        handshake->SetCompletion(new LoggingCompletion(log, name));
        return handshake;
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void Run(const SmartPtr<StandInHandshake>& handshake) {
        handshake->RunAsync(AsyncOp::NoTimeout);
        ASSERT_EQ(handshake->ran.Wait(kLongWaitMs), 0u);
    }
    static void Refresh(StandInHandshake& h) { PeerAuthSteps::StartCertRefresh(h); }

    test::RealTimeClock clock;
    // Declared before core and so destroyed after it: completions delivered while the core stops
    // still have a log to write to.
    EventLog log;
    QenAPICore core{true, true, false};
    SmartPtr<StandInAuthContext> context{new StandInAuthContext};
};

TEST_F(PeerAuthStepsTest, ConnectQueuedBehindAnotherOperationStartsAfterThatOneDelivered) {
    StreamPair pair;
    SmartPtr<QueueSocket> socket(new QueueSocket(AsyncSocket::Stream));
    ASSERT_EQ(socket->Open(), WS_Success); // open, not yet connected
    // Stays pending until its result is set below, which keeps it at the head of the socket's
    // queue.
    SmartPtr<GateOp> first(new GateOp(nullptr, false, false, false));
    SmartPtr<LoggingCompletion> firstDone(new LoggingCompletion(log, "first"));
    auto connectedEarly = std::make_shared<std::atomic<bool>>(false);
    // Samples the connection inside the first operation's completion, the last moment at which the
    // connect must not have happened yet.
    firstDone->inspect = [connectedEarly, socket = socket.get()](const SmartPtr<AsyncOp>&) {
        *connectedEarly = socket->IsConnected();
    };
    first->SetCompletion(firstDone);
    socket->QueueOp(first, AsyncOp::NoTimeout);

    auto handshake = Handshake("auth", [](StandInHandshake& h) { PeerAuthSteps::QueueConnect(h); });
    handshake->socket = socket;
    handshake->server = test::Loopback(pair.port());
    Run(handshake);
    // The running operation is not counted: one is queued, and GetCurrentOp still returns the
    // first.
    EXPECT_EQ(socket->QueuedCount(), 1u); // the connect waits its turn
    EXPECT_EQ(socket->GetCurrentOp(), first);
    EXPECT_EQ(handshake->TrackedCount(), 1u);

    first->result = WS_Success;
    ASSERT_TRUE(handshake->childDone.Wait(kLongWaitMs));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"first:0", "auth step 1:0"}));
    EXPECT_FALSE(*connectedEarly);
    EXPECT_TRUE(socket->IsConnected());
    EXPECT_EQ(socket->GetDestAddr(), handshake->server);
    handshake->Kill(true);
    socket->CloseAndRelease();
}

TEST_F(PeerAuthStepsTest, RefreshDuringARefreshStartsNoSecondRequest) {
    auto a = Handshake("a", Refresh);
    auto b = Handshake("b", Refresh);
    Run(a);
    Run(b);
    EXPECT_EQ(context->Requests(), 1);
    // The step marks the status as pending before any answer is there, which tells a running
    // refresh from one never started.
    EXPECT_EQ(a->certRefreshStatus, WS_Pending);
    EXPECT_EQ(b->certRefreshStatus, WS_Pending);
    EXPECT_EQ(context->Waiters().size(), 2u);

    // One finished request must reach both waiters with its status unchanged, failures included.
    context->EndRefresh(-7);
    ASSERT_TRUE(a->childDone.Wait(kLongWaitMs));
    ASSERT_TRUE(b->childDone.Wait(kLongWaitMs));
    EXPECT_EQ(a->certRefreshStatus, -7);
    EXPECT_EQ(b->certRefreshStatus, -7);
    EXPECT_EQ(b->peerData, 42);
    EXPECT_EQ(context->Requests(), 1);
    a->Kill(true);
    b->Kill(true);
}

TEST_F(PeerAuthStepsTest, HandshakeKilledDuringTheRefreshEndsItsWaiterWithKilled) {
    auto killed = Handshake("killed", Refresh);
    auto other = Handshake("other", Refresh);
    Run(killed);
    Run(other);
    // Taken before the refresh ends, because ending it empties the context's list.
    const std::vector<SmartPtr<AsyncOp>> waiters = context->Waiters();
    ASSERT_EQ(waiters.size(), 2u);
    // Replaces the completion set by Handshake with one the test can hold on to and wait for.
    SmartPtr<LoggingCompletion> killedDone(new LoggingCompletion(log, "killed"));
    killed->SetCompletion(killedDone);

    killed->Kill(true);
    ASSERT_TRUE(killedDone->called.Wait(kLongWaitMs));
    EXPECT_EQ(waiters[0]->GetStatus(), WS_Killed);
    EXPECT_EQ(killed->TrackedCount(), 0u);

    context->EndRefresh(WS_Success); // goes on for the context and its other waiter
    ASSERT_TRUE(other->childDone.Wait(kLongWaitMs));
    EXPECT_EQ(other->certRefreshStatus, WS_Success);
    EXPECT_EQ(waiters[0]->GetStatus(), WS_Killed); // finishing it again changes nothing
    EXPECT_EQ(killed->certRefreshStatus, WS_Pending);
    // There is no "killed step 2" entry: a waiter that ends because its handshake was killed is
    // not reported to OnTrackedOpDone.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"killed:100002", "other step 2:0"}));
    other->Kill(true);
}

} // namespace
} // namespace QenAPI

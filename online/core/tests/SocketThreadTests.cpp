/*
 * Drives the core's socket thread by hand and checks when operations register, get stepped, finish
 * and leave. An operation starts with RunAsync, a Pump of the queue runs its first step and
 * registers it, PollSockets steps it once its socket is ready, and a further Pump delivers the
 * completion. Both core and completion recorder live in the fixture, so the order of these calls
 * decides what a test sees. The first suite runs against two implementations; the second looks
 * into the arrays that SocketThreadEx keeps for each kind of wait.
 */
#include <gtest/gtest.h>

#include <vector>

#include "online/core/QenAPICore.h"
#include "online/core/RecvMsgOp.h"
#include "online/core/SocketThreadEx.h"
#include "online/core/SocketThreadSimple.h"
#include "online/core/tests/SocketTestUtil.h"
#include "platform/constants.h"
#include "platform/headless.h"

namespace QenAPI {
namespace {

using test::GateOp;
using test::kLongWaitMs;
using test::RecordingCompletion;
using test::StreamPair;

// An unthreaded core: its socket thread polls only when the test says.
class SocketThreadTest : public ::testing::TestWithParam<bool> {
protected:
    test::RealTimeClock clock;
    // The third argument picks the implementation: true gives the select-based thread, false the
    // simple one.
    QenAPICore core{false, false, GetParam()};
    SmartPtr<RecordingCompletion> done{new RecordingCompletion};
};

TEST_P(SocketThreadTest, ReceiveRegisteredBeforeItsDataIsFinishedByTheNextPoll) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<RecvMsgOp> op(new RecvMsgOp(socket));
    op->SetCompletion(done);
    op->RunAsync(AsyncOp::NoTimeout);
    core.Queue().Pump(0, 0); // the first step finds nothing and registers
    ASSERT_TRUE(op->IsRegistered());

    test::SendAllRaw(pair.peer(), test::Framed("hello"));
    // Nine bytes are the five of "hello" and four more added by Framed. The wait is needed because
    // PollSockets(0) does not block and would miss data still on its way.
    ASSERT_TRUE(test::WaitForBytes(socket->GetHandle(), 9));
    core.Sockets().PollSockets(0);
    EXPECT_EQ(op->GetStatus(), WS_Success);
    EXPECT_FALSE(op->IsRegistered());
    EXPECT_EQ(test::Text(op->GetMsg()), "hello");
    // The poll has already set the status, but the completion is delivered by the queue, so it
    // takes one more pump before the count is 1.
    core.Queue().Pump(0, 0);
    EXPECT_EQ(done->Count(), 1u);
    socket->Close();
}

TEST_P(SocketThreadTest, CleanupOfAFinishedOperationLeavesTheThread) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<GateOp> op(new GateOp(socket, true, false, false));
    op->SetCompletion(done);
    op->RunAsync(AsyncOp::NoTimeout);
    core.Queue().Pump(0, 0);
    ASSERT_TRUE(op->IsRegistered());
    op->Finish(WS_Success); // finished by someone else, as a timer would
    core.Queue().Pump(0, 0);
    EXPECT_FALSE(op->IsRegistered());
    // The count is taken after the pump, so a later difference could only come from the poll
    // stepping an operation that has left.
    const int steps = op->steps;
    core.Sockets().PollSockets(0);
    EXPECT_EQ(op->steps, steps);
    socket->Close();
}

TEST_P(SocketThreadTest, KillAllEndsEveryRegisteredOperationWithKilled) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<GateOp> reader(new GateOp(socket, true, false, false));
    SmartPtr<GateOp> writer(new GateOp(socket, false, true, false));
    // The two wait for different kinds on one socket, so neither ends the other. They share one
    // completion, hence the count of 2 at the end.
    for (auto* op : {reader.get(), writer.get()}) {
        op->SetCompletion(done);
        op->RunAsync(AsyncOp::NoTimeout);
    }
    core.Queue().Pump(0, 0);
    core.Sockets().KillAllSocketOps();
    EXPECT_EQ(reader->GetStatus(), WS_Killed);
    EXPECT_EQ(writer->GetStatus(), WS_Killed);
    EXPECT_FALSE(reader->IsRegistered());
    core.Queue().Pump(0, 0);
    EXPECT_EQ(done->Count(), 2u);
    socket->Close();
}

// Bool() supplies false and true, so each TEST_P above runs once as "Simple" and once as "Select".
INSTANTIATE_TEST_SUITE_P(SimpleAndSelect, SocketThreadTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Select" : "Simple"; });

class SelectThreadTest : public ::testing::Test {
protected:
    // Starts the operation; its first step registers it.
    void Register(const SmartPtr<GateOp>& op) {
        op->SetCompletion(done);
        op->RunAsync(AsyncOp::NoTimeout);
        core.Queue().Pump(0, 0);
    }
    // The cast is unchecked. It holds because the core below is built with true as its third
    // argument; changing that flag would make this undefined behaviour.
    SocketThreadEx& Thread() { return static_cast<SocketThreadEx&>(core.Sockets()); }

    test::RealTimeClock clock;
    QenAPICore core{false, false, true};
    SmartPtr<RecordingCompletion> done{new RecordingCompletion};
};

TEST_F(SelectThreadTest, SecondOperationWaitingForTheSameKindOnASocketEndsTheFirst) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    // The flags after the socket stand for read, write and except. The two operations clash on
    // read alone, yet the first must give up its write entry as well.
    SmartPtr<GateOp> first(new GateOp(socket, true, true, false));
    SmartPtr<GateOp> second(new GateOp(socket, true, false, false));
    Register(first);
    Register(second);
    EXPECT_EQ(first->GetStatus(), WS_Killed);
    EXPECT_FALSE(first->IsRegistered());
    // The first left the write array too; the second holds the read entry.
    EXPECT_EQ(first->GetPosition(SocketOp::KindWrite), -1);
    EXPECT_EQ(Thread().FiledOps(SocketOp::KindWrite).size(), 0u);
    // The read array begins with an entry that has no operation, so the second operation sits at
    // index 1. The write and except arrays have no such entry.
    EXPECT_EQ(Thread().FiledOps(SocketOp::KindRead), (std::vector<SocketOp*>{nullptr, second.get()}));
    EXPECT_TRUE(second->IsRegistered());
    socket->Close();
}

TEST_F(SelectThreadTest, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace) {
    StreamPair pair;
    std::vector<SmartPtr<AsyncSocket>> sockets;
    std::vector<SmartPtr<GateOp>> ops;
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(pair.Connect());
        ops.push_back(new GateOp(sockets.back(), false, false, true));
        Register(ops.back());
    }
    ASSERT_EQ(Thread().FiledOps(SocketOp::KindExcept),
              (std::vector<SocketOp*>{ops[0].get(), ops[1].get(), ops[2].get()}));

    // The result is 1 when an operation was removed and 0 when it was not filed. Removing index 0
    // turns [0, 1, 2] into [2, 1], and the moved operation's stored position must change from 2 to
    // 0, or its own removal would later hit the wrong slot.
    EXPECT_EQ(Thread().RemoveSocketOp(ops[0].get()), 1);
    EXPECT_EQ(Thread().FiledOps(SocketOp::KindExcept), (std::vector<SocketOp*>{ops[2].get(), ops[1].get()}));
    EXPECT_EQ(ops[2]->GetPosition(SocketOp::KindExcept), 0);
    EXPECT_EQ(ops[0]->GetPosition(SocketOp::KindExcept), -1);
    EXPECT_FALSE(ops[0]->IsRegistered());
    EXPECT_EQ(Thread().RemoveSocketOp(ops[0].get()), 0);
    for (auto& s : sockets)
        s->Close();
    core.Stop();
}

TEST_F(SelectThreadTest, ReadyOperationIsSteppedAndOthersAreLeftAlone) {
    StreamPair pair;
    SmartPtr<AsyncSocket> quiet = pair.Connect();
    // The byte sent through peer() below arrives at the socket connected last, so busy has to be
    // connected after quiet.
    SmartPtr<AsyncSocket> busy = pair.Connect();
    SmartPtr<GateOp> waiting(new GateOp(quiet, true, false, false));
    SmartPtr<GateOp> ready(new GateOp(busy, true, false, false));
    Register(waiting);
    Register(ready);
    const int quietSteps = waiting->steps;
    test::SendAllRaw(pair.peer(), "x");
    ASSERT_TRUE(test::WaitForBytes(busy->GetHandle(), 1));
    // Set after registration: the first step had to leave the operation pending, and the step made
    // by the poll is the one that finishes it.
    ready->result = WS_Success;
    core.Sockets().PollSockets(kLongWaitMs);
    EXPECT_EQ(ready->GetStatus(), WS_Success);
    EXPECT_EQ(waiting->steps, quietSteps);
    EXPECT_EQ(waiting->GetStatus(), WS_Pending);
    quiet->Close();
    busy->Close();
}

TEST_F(SelectThreadTest, WakeUpsMetBesideAReadySocketAreTakenUpAndTheNextPollWaits) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<GateOp> ready(new GateOp(socket, true, false, false));
    Register(ready); // leaves a wake-up behind
    test::SendAllRaw(pair.peer(), "x");
    ASSERT_TRUE(test::WaitForBytes(socket->GetHandle(), 1));
    ready->result = WS_Success;
    // This poll has to take up both the ready socket and the pending wake-up. A wake-up left
    // unread would end the next poll at once.
    core.Sockets().PollSockets(kLongWaitMs);
    ASSERT_EQ(ready->GetStatus(), WS_Success);

    // Only the wake-up socket is left to wait on, and it holds nothing.
    plat::Event returned(true, false);
    plat::Thread poller;
    poller.Start([&] {
        core.Sockets().PollSockets(3 * kLongWaitMs);
        returned.Set();
    });
    // A timeout is the wanted outcome here: the poller must still be waiting after 100 ms.
    EXPECT_EQ(returned.Wait(100), plat::WAIT_TIMEOUT);
    SmartPtr<GateOp> next(new GateOp(socket, true, false, false));
    Register(next); // its wake-up ends the wait
    EXPECT_EQ(returned.Wait(kLongWaitMs), plat::WAIT_OBJECT_0);
    // The poller is joined before the socket is closed, so no poll is using the socket at that
    // moment.
    poller.Join();
    socket->Close();
}

// Stop wakes a thread through WakeHook; this calls it as Stop does.
class WakeableSelectThread : public SocketThreadEx {
public:
    using SocketThreadEx::WakeHook;
};

TEST(SelectThreadWakeTest, WakeUpEndsAWaitInSelect) {
    WakeableSelectThread thread;
    plat::Event returned(true, false);
    plat::Thread poller;
    // Longer than the test waits: only the wake-up byte ends it in time.
    poller.Start([&] {
        thread.PollSockets(3 * kLongWaitMs);
        returned.Set();
    });
    // The poller may not have reached select yet. The test does not synchronise the two, since a
    // wake-up sent early must still end the wait that follows.
    thread.WakeHook();
    EXPECT_EQ(returned.Wait(kLongWaitMs), plat::WAIT_OBJECT_0);
    poller.Join();
}

} // namespace
} // namespace QenAPI

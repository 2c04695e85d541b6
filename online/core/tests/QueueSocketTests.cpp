/*
 * Checks the rules of QueueSocket: queued operations run one at a time, each after the previous
 * completion was delivered, while a repeating receive runs beside the queue. When an operation
 * fails on a stream socket, its own completion comes first, then the others are killed, then the
 * close completion gets the same status; a datagram socket just goes on. Operations are created
 * with a null socket and work on the one whose queue they join. Expected orders are read from an
 * EventLog of name and status entries, and GateOp holds the queue until its result is set.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online/core/ConnectOp.h"
#include "online/core/QenAPICore.h"
#include "online/core/QueueSocket.h"
#include "online/core/RecvMsgOp.h"
#include "online/core/SendOps.h"
#include "online/core/tests/SocketTestUtil.h"
#include "platform/headless.h"

namespace QenAPI {
namespace {

using test::Bytes;
using test::EventLog;
using test::GateOp;
using test::kLongWaitMs;
using test::LoggingCompletion;
using test::StreamPair;
using test::Text;

// A send that logs when it starts.
class LoggedSend : public SendBytesOp {
public:
    LoggedSend(EventLog& log, std::string name, SmartPtr<ByteBuffer> bytes)
        : SendBytesOp(nullptr, std::move(bytes)), log_(log), name_(std::move(name)) {}

protected:
    // Logs before the base class starts sending, so the start entry cannot land behind the
    // operation's own completion.
    WSStatus Start() override {
        log_.Add("start " + name_);
        return SendBytesOp::Start();
    }

private:
    EventLog& log_;
    std::string name_;
};

class QueueSocketTest : public ::testing::Test {
protected:
    void SetUp() override { socket = pair.Connect<QueueSocket>(); }
    // Runs before the members are destroyed, so the socket closes while the core is still there to
    // deliver what that causes.
    void TearDown() override { socket->CloseAndRelease(); }

    SmartPtr<LoggingCompletion> Logger(const std::string& name) {
        return SmartPtr<LoggingCompletion>(new LoggingCompletion(log, name));
    }

    test::RealTimeClock clock;
    // The log outlives the core, whose Stop delivers what is still due.
    EventLog log;
    QenAPICore core{true, true, false};
    StreamPair pair;
    SmartPtr<QueueSocket> socket;
};

TEST_F(QueueSocketTest, QueuedSendsGoOutInOrderEachAfterThePreviousDelivered) {
    SmartPtr<LoggingCompletion> last;
    for (const char* name : {"a", "b", "c"}) {
        SmartPtr<LoggedSend> send(new LoggedSend(log, name, Bytes(std::string(1000, name[0]))));
        last = Logger(std::string("done ") + name);
        send->SetCompletion(last);
        socket->QueueOp(send, kLongWaitMs);
    }
    // Waiting for the last completion is enough, because the queue runs in order.
    ASSERT_TRUE(last->called.Wait(kLongWaitMs));
    // "start b" must follow "done a:0": the next send waits for the previous completion, not
    // merely for its bytes to be written.
    EXPECT_EQ(log.Entries(),
              (std::vector<std::string>{"start a", "done a:0", "start b", "done b:0", "start c", "done c:0"}));
    EXPECT_EQ(test::RecvRaw(pair.peer(), 3000),
              std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
    EXPECT_EQ(socket->QueuedCount(), 0u);
    EXPECT_EQ(socket->GetCurrentOp(), nullptr);
}

TEST_F(QueueSocketTest, MessageArrivingDuringASendIsDeliveredWithAFreshReceiveStarted) {
    // Has no result, so it stays the current operation for the whole test. Any message that
    // arrives must get past it.
    SmartPtr<GateOp> busy(new GateOp(nullptr, false, false, false)); // a send that is still going on
    socket->QueueOp(busy, AsyncOp::NoTimeout);

    SmartPtr<LoggingCompletion> messages = Logger("message");
    struct Seen {
        std::vector<std::string> bodies;
        bool renewedFirst = true;
    };
    // Shared: the completion also sees the receive killed when the socket closes.
    auto seen = std::make_shared<Seen>();
    // Runs while a message is being delivered and asks the socket for its receive at that moment.
    // It must already be a different, pending operation; otherwise nothing would be listening
    // while the completion works.
    messages->inspect = [seen](const SmartPtr<AsyncOp>& op) {
        auto* received = dynamic_cast<RecvMsgOp*>(op.get());
        if (!received || op->GetStatus() != WS_Success) return;
        seen->bodies.push_back(Text(received->GetMsg()));
        SmartPtr<SocketOp> next = static_cast<QueueSocket*>(received->GetSocket().get())->GetRepeatRecvOp();
        seen->renewedFirst = seen->renewedFirst && next && next.get() != received && next->GetStatus() == WS_Pending;
    };
    // Set before the receive is installed, so that even the first message has a completion to go
    // to.
    socket->SetRepeatRecvCompletion(messages);
    socket->SetRepeatRecvOp(new RecvMsgOp(socket));

    test::SendAllRaw(pair.peer(), test::Framed("one"));
    ASSERT_TRUE(messages->called.Wait(kLongWaitMs));
    // This one can only be read by the renewed receive, since the first ended with "one".
    test::SendAllRaw(pair.peer(), test::Framed("two"));
    ASSERT_TRUE(messages->called.Wait(kLongWaitMs));
    EXPECT_EQ(seen->bodies, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(seen->renewedFirst);
    // The send is untouched by both deliveries: receives neither wait for the queue nor advance
    // it.
    EXPECT_EQ(busy->GetStatus(), WS_Pending);
    EXPECT_EQ(socket->GetCurrentOp(), busy);
}

TEST_F(QueueSocketTest, PeerCloseDeliversTheFailureThenKillsTheRestThenSendsTheCloseNotice) {
    SmartPtr<GateOp> current(new GateOp(nullptr, false, false, false));
    current->SetCompletion(Logger("current"));
    socket->QueueOp(current, AsyncOp::NoTimeout);
    SmartPtr<SendBytesOp> queued(new SendBytesOp(nullptr, Bytes("never sent")));
    queued->SetCompletion(Logger("queued"));
    socket->QueueOp(queued, AsyncOp::NoTimeout);

    SmartPtr<LoggingCompletion> closed = Logger("close");
    auto closeOp = std::make_shared<bool>(false);
    // Records the type of operation the close completion is given: it must be a CloseOp, not the
    // receive that failed.
    closed->inspect = [closeOp](const SmartPtr<AsyncOp>& op) {
        *closeOp = dynamic_cast<CloseOp*>(op.get()) != nullptr;
    };
    socket->SetCloseCompletion(closed);
    socket->SetRepeatRecvCompletion(Logger("receive"));
    socket->SetRepeatRecvOp(new RecvMsgOp(socket));

    // The pending receive notices this. Its status, 100018, appears again in the close notice,
    // while the current and the queued operation end with the killed status 100002.
    pair.ClosePeer();
    ASSERT_TRUE(closed->called.Wait(kLongWaitMs));
    EXPECT_EQ(log.Entries(),
              (std::vector<std::string>{"receive:100018", "current:100002", "queued:100002", "close:100018"}));
    EXPECT_TRUE(*closeOp);
    EXPECT_FALSE(socket->IsValid());
    // Unlike after a message, the receive is not renewed once it has failed.
    EXPECT_EQ(socket->GetRepeatRecvOp(), nullptr);
    EXPECT_EQ(socket->QueuedCount(), 0u);
}

TEST_F(QueueSocketTest, FailedStreamOperationClosesTheSocketAfterItsOwnCompletion) {
    SmartPtr<GateOp> failing(new GateOp(nullptr, false, false, false));
    failing->SetCompletion(Logger("failing"));
    SmartPtr<SendBytesOp> behind(new SendBytesOp(nullptr, Bytes("x")));
    behind->SetCompletion(Logger("behind"));
    SmartPtr<LoggingCompletion> closed = Logger("close");
    socket->SetCloseCompletion(closed);
    // Without a result yet, this holds the queue so that the second operation is surely behind it
    // when the failure comes.
    socket->QueueOp(failing, AsyncOp::NoTimeout);
    socket->QueueOp(behind, AsyncOp::NoTimeout);
    failing->result = plat::WSAECONNRESET; // once both are queued
    ASSERT_TRUE(closed->called.Wait(kLongWaitMs));
    // The close notice repeats 10054, the WSAECONNRESET of the operation that failed; the one
    // behind it never ran and reports killed.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"failing:10054", "behind:100002", "close:10054"}));
}

TEST_F(QueueSocketTest, CloseWithNothingQueuedOnlyClosesTheSocket) {
    SmartPtr<LoggingCompletion> closed = Logger("close");
    socket->SetCloseCompletion(closed);
    // With no operation to end, a close asked for by the owner is silent: the close completion
    // does not run and nothing is put on the core's queue.
    socket->Close();
    EXPECT_FALSE(socket->IsValid());
    EXPECT_EQ(core.Queue().Count(), 0u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(QueueSocketTest, SocketCanBeConnectedAgainThroughItsQueue) {
    // Close leaves the object usable: the queued connect opens it again.
    socket->Close();
    SmartPtr<ConnectOp> connect(new ConnectOp(nullptr, test::Loopback(pair.port())));
    SmartPtr<LoggingCompletion> connected = Logger("connect");
    connect->SetCompletion(connected);
    socket->QueueOp(connect, kLongWaitMs);
    SmartPtr<SendMsgOp> send(new SendMsgOp(nullptr, Bytes(test::Framed("again"))));
    SmartPtr<LoggingCompletion> sent = Logger("send");
    send->SetCompletion(sent);
    // Queued before the connection exists. It works because the send is not started until the
    // connect has been delivered.
    socket->QueueOp(send, kLongWaitMs);
    ASSERT_TRUE(sent->called.Wait(kLongWaitMs));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"connect:0", "send:0"}));
    // A second connection reaches the listener, so the data is read from a newly accepted socket.
    // Nine bytes are 4 of framing and 5 of "again".
    EXPECT_EQ(test::RecvRaw(pair.AcceptNext(), 9), test::Framed("again"));
}

TEST_F(QueueSocketTest, ConnectQueuedOnAConnectedSocketReconnectsAndWhatFollowsItRuns) {
    SmartPtr<ConnectOp> connect(new ConnectOp(nullptr, test::Loopback(pair.port())));
    connect->SetCompletion(Logger("connect"));
    // The socket is still connected here. Replacing the connection must not count as a failure, or
    // the send behind it would be killed.
    socket->QueueOp(connect, kLongWaitMs);
    SmartPtr<SendMsgOp> send(new SendMsgOp(nullptr, Bytes(test::Framed("new"))));
    SmartPtr<LoggingCompletion> sent = Logger("send");
    send->SetCompletion(sent);
    socket->QueueOp(send, kLongWaitMs);
    ASSERT_TRUE(sent->called.Wait(kLongWaitMs));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"connect:0", "send:0"}));
    // Fetched before AcceptNext so that it is surely the first connection's end.
    const plat::SOCKET oldPeer = pair.peer();
    EXPECT_EQ(test::RecvRaw(pair.AcceptNext(), 7), test::Framed("new"));
    EXPECT_EQ(test::RecvRaw(oldPeer, 1), ""); // the old connection was closed
}

TEST(QueueSocketDatagramTest, FailedSendIsDeliveredAndTheNextOneStillRuns) {
    plat::headless::Reset();
    EventLog log;
    QenAPICore core(true, true, false);
    SmartPtr<QueueSocket> socket(new QueueSocket(AsyncSocket::Datagram));
    ASSERT_EQ(socket->Bind(0, false), WS_Success);
    const plat::SOCKET peer = test::BoundRaw(plat::SOCK_DGRAM);
    const IPAddr to = test::Loopback(test::LocalPort(peer));

    // An IPv4 UDP datagram carries at most 65507 bytes, so 70000 cannot be sent and fails with
    // WSAEMSGSIZE.
    SmartPtr<SendBytesToOp> tooBig(new SendBytesToOp(nullptr, Bytes(std::string(70000, 'x')), to));
    tooBig->SetCompletion(new LoggingCompletion(log, "big"));
    socket->QueueOp(tooBig, kLongWaitMs);
    SmartPtr<SendBytesToOp> fine(new SendBytesToOp(nullptr, Bytes("fine"), to));
    SmartPtr<LoggingCompletion> fineDone(new LoggingCompletion(log, "fine"));
    fine->SetCompletion(fineDone);
    socket->QueueOp(fine, kLongWaitMs);

    ASSERT_TRUE(fineDone->called.Wait(kLongWaitMs));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"big:" + std::to_string(plat::WSAEMSGSIZE), "fine:0"}));
    // On a stream socket such a failure would have closed it. Datagrams do not depend on each
    // other, so the socket stays open and the queue moves on.
    EXPECT_TRUE(socket->IsValid());
    EXPECT_EQ(test::RecvRaw(peer, 4), "fine");
    socket->CloseAndRelease();
    // A raw handle with no owning object, so the test closes it by hand.
    plat::closesocket(peer);
}

} // namespace
} // namespace QenAPI

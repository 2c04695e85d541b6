// Kept-open connections: connect outcomes and keep-alives on the frozen clock.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "online/core/SendOps.h"
#include "online/services/ServerConnection.h"
#include "online/services/tests/OnlineFixture.h"
#include "platform/headless.h"

namespace QenAPI::test {
namespace {

using testservice::Bytes;
using testservice::Role;

// Runs kept-open connections against the loopback service and checks how connects end and when
// keep-alives go out. The connection under test stores each message it receives, and a recording
// completion stores each connect result. A test adds a server, starts the service, makes a
// connection and connects it, then sends pings or moves the frozen clock. Keep-alives are counted
// on the service's side, from what actually arrived there.
class RecordingConnection : public ServerConnection {
public:
    // Returns a copy made under the lock, since messages may be added while a test is looking.
    std::vector<Bytes> Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

protected:
    void OnMsgReceived(const SmartPtr<ByteBuffer>& message) override {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.emplace_back(message->GetData(), message->GetData() + message->GetLength());
    }

private:
    std::mutex mutex_;
    std::vector<Bytes> received_;
};

// Tests call Make before connecting, as it creates both the connection and the completion that
// ConnectAndWait reads.
class Connection : public OnlineTest {
protected:
    // Runs before the base fixture is destroyed, also when an ASSERT has left the test early. A
    // test may have closed the connection already, so a second CloseAndRelease has to be harmless.
    ~Connection() override {
        if (connection) connection->CloseAndRelease();
    }
    void Make(uint8_t lengthField) {
        connection = new RecordingConnection;
        connection->SetLengthFieldSize(lengthField);
        done = new RecordingCompletion;
        connection->SetConnectCompletion(done);
    }
    WSStatus ConnectAndWait(int instance) {
        // Counts first, so that only a result newer than this call ends the wait.
        const size_t before = done->Count();
        connection->Connect(Addr(instance), 30000);
        EXPECT_TRUE(WaitUntil([&] { return done->Count() > before; }));
        return done->Calls().back().status;
    }
    void SendPing(uint8_t lengthField) {
        WriteBuffer ping(lengthField, true);
        // The service answers this message with one whose third byte is 6.
        for (uint8_t b : {3, 1, 5, 0, 0, 0, 0, 0})
            ping.AppendByte(b);
        connection->QueueOp(new SendMsgOp(nullptr, ping.ToByteBuffer(true)), 5000);
    }
    std::vector<testservice::TranscriptEntry> KeepAliveEntries(int instance) {
        std::vector<testservice::TranscriptEntry> out;
        for (auto& entry : service.Transcript(instance)) {
            // Looks at the last three bytes, which works for either length field: a 5-byte entry
            // is read from offset 2, a 7-byte one from offset 4. Entries under three bytes are
            // ruled out by the size test before they are indexed. A ping ends in zeros and cannot
            // match.
            const size_t at = entry.bytes.size() >= 3 ? entry.bytes.size() - 3 : 0;
            if (entry.incoming && entry.bytes.size() >= 3 && entry.bytes[at] == 3 && entry.bytes[at + 1] == 1 &&
                entry.bytes[at + 2] == 7)
                out.push_back(entry);
        }
        return out;
    }

    SmartPtr<RecordingConnection> connection;
    SmartPtr<RecordingCompletion> done;
};

struct KeepAliveCase {
    Role role;
    uint8_t lengthField;
    // The length counts its own field: 2 + 3 = 5 with the short one, 4 + 3 = 7 with the long one.
    Bytes wire;
};

class KeepAlive : public Connection, public ::testing::WithParamInterface<KeepAliveCase> {};

TEST_P(KeepAlive, GoesOutEveryIntervalFromTheConnectWhateverElseIsSent) {
    const int server = Add("server", GetParam().role);
    Start();
    const uint32_t t = plat::timeGetTime();
    // With the clock frozen at t, the ticks in the transcript can be compared exactly.
    plat::headless::FreezeClock(t);
    Make(GetParam().lengthField);
    ASSERT_EQ(ConnectAndWait(server), WS_Success);
    for (uint32_t n = 1; n <= 2; ++n) {
        SendPing(GetParam().lengthField);
        // The ping is answered before the clock moves, so its traffic belongs to the old tick.
        ASSERT_TRUE(WaitUntil([&] { return connection->Received().size() == n; }));
        plat::headless::AdvanceTime(300000);
        WakeTimers();
        // Waits for the arrival before the next jump, so each keep-alive is recorded at its own
        // tick, t + 300000 and then t + 600000.
        ASSERT_TRUE(WaitUntil([&] { return service.KeepAlives(server) == n; }));
    }
    const auto entries = KeepAliveEntries(server);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].bytes, GetParam().wire);
    EXPECT_EQ(entries[0].tick, t + 300000);
    EXPECT_EQ(entries[1].tick, t + 600000);
    EXPECT_EQ(connection->Received()[0].at(2), 6); // the pings' answers came through
}

INSTANTIATE_TEST_SUITE_P(LengthFields, KeepAlive,
                         ::testing::Values(KeepAliveCase{Role::Routing, 2, {0x05, 0x00, 0x03, 0x01, 0x07}},
                                           KeepAliveCase{Role::Request, 4, {0x07, 0, 0, 0, 0x03, 0x01, 0x07}}));

TEST_F(Connection, IntervalZeroOrACloseMeansNoKeepAlive) {
    const int server = Add("chat", Role::Routing);
    Start();
    plat::headless::FreezeClock(plat::timeGetTime());
    // The first pass turns the interval off and stays connected; the second keeps the default
    // interval but closes.
    for (bool close : {false, true}) {
        Make(2);
        if (!close) connection->SetKeepAliveInterval(0);
        ASSERT_EQ(ConnectAndWait(server), WS_Success);
        if (close) connection->Close();
        SendPing(2); // goes nowhere after the close
        plat::headless::AdvanceTime(300000);
        WakeTimers();
        plat::headless::AdvanceTime(300000);
        WakeTimers();
        // Something that must not happen cannot be waited for, so this gives a stray keep-alive
        // real time to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The server is shared by both passes, so the count must still be zero after the second.
        EXPECT_EQ(service.KeepAlives(server), 0u) << close;
        connection->CloseAndRelease();
    }
}

TEST_F(Connection, ConnectDuringAConnectKillsTheFirstWithoutReachingTheConnectStep) {
    const int server = Add("chat", Role::Routing);
    Start();
    Make(2);
    // Keeps the pump busy, so that the first connect has not run when the second comes.
    Event release;
    SmartPtr<TestOp> hold(new TestOp);
    // Blocks inside its run until the event is set, with a time limit so that a failing test
    // cannot hang for good.
    hold->onRun = [&release](TestOp& op) {
        release.Wait(kLongWaitMs);
        op.Finish(WS_Success);
    };
    hold->RunAsync(AsyncOp::NoTimeout);
    connection->Connect(Addr(server), 30000);
    connection->Connect(Addr(server), 30000);
    // Set only after both connects have been asked for, so that the second finds the first still
    // unfinished.
    release.Set();
    ASSERT_TRUE(WaitUntil([&] { return done->Count() == 2; }));
    EXPECT_EQ(done->Calls()[0].status, WS_Killed);
    EXPECT_EQ(done->Calls()[1].status, WS_Success);
    EXPECT_FALSE(connection->IsConnecting());
    SendPing(2);
    // The surviving connection must also carry messages, not just report success.
    EXPECT_TRUE(WaitUntil([&] { return connection->Received().size() == 1; }));
}

TEST_F(Connection, FailedConnectPassesNoMessageOn) {
    const int server = Add("chat", Role::Routing);
    Start();
    Refuse(server);
    Make(2);
    // 10061 is the Windows sockets code for a refused connection.
    EXPECT_EQ(ConnectAndWait(server), 10061);
    SendPing(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(connection->Received().empty());
}

} // namespace
} // namespace QenAPI::test

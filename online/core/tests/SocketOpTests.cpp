/*
 * Runs connect, send and receive operations to their end on the calling thread, over real loopback
 * sockets. StreamPair supplies the far end as a raw platform socket, so a test can send, read or
 * close there independently of the code under test. The usual path is to prepare the peer, build
 * an operation on the connected socket, call RunBlock with a time limit, and then read the status
 * before the bytes or the file. Targets, limits and chunk notices are set before RunBlock.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Memory.h"
#include "online/core/ConnectOp.h"
#include "online/core/RecvBytesFromOp.h"
#include "online/core/RecvBytesOp.h"
#include "online/core/SendOps.h"
#include "online/core/tests/SocketTestUtil.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"
#include "platform/threads.h"

namespace QenAPI {
namespace {

using test::Bytes;
using test::kLongWaitMs;
using test::Loopback;
using test::StreamPair;
using test::Text;

TEST(SocketOpTest, OperationWithoutASocketFails) {
    SmartPtr<RecvBytesOp> op(new RecvBytesOp(10, nullptr));
    op->RunBlock(kLongWaitMs);
    EXPECT_EQ(op->GetStatus(), WS_SocketOp_InvalidSocket);
    EXPECT_EQ(op->GetBytes(), nullptr);
}

TEST(SocketOpTest, ConnectBlockConnectsOrReportsTheRefusal) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket(new AsyncSocket(AsyncSocket::Stream));
    // Nobody accepts this connection. The listener's backlog is enough for the connect to
    // complete.
    EXPECT_EQ(socket->ConnectBlock(Loopback(pair.port()), kLongWaitMs), WS_Success);
    EXPECT_TRUE(socket->IsConnected());
    socket->Close();

    const uint16_t unused = test::UnusedPort();
    ASSERT_NE(unused, 0);
    // The same AsyncSocket is used again after Close, and the platform's own error code comes
    // through as the status.
    EXPECT_EQ(socket->ConnectBlock(Loopback(unused), kLongWaitMs), plat::WSAECONNREFUSED);
    socket->Close();
}

TEST(SocketOpTest, SendBytesGoesOnThroughPartialSends) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    // At 7 bytes a send, the 1000 bytes take 143 sends: 142 full ones and a last one of 6.
    plat::headless::SetSocketSendLimit(socket->GetHandle(), 7);
    std::string bytes;
    // A running alphabet, so that a block sent twice or out of order shows up in the comparison.
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    SmartPtr<SendBytesOp> op(new SendBytesOp(socket, Bytes(bytes)));
    op->RunBlock(kLongWaitMs);
    EXPECT_EQ(op->GetStatus(), WS_Success);
    EXPECT_EQ(op->GetSentCount(), 1000u);
    EXPECT_EQ(test::RecvRaw(pair.peer(), 1000), bytes);
    socket->Close();
}

TEST(SocketOpTest, RecvWithoutACountTakesEverythingUntilThePeerCloses) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    const std::string bytes(5000, 'q');
    test::SendAllRaw(pair.peer(), bytes);
    // A count of 0 means reading until the peer closes, so here the close is the successful end.
    // With a count still unmet, the same close gives WS_AsyncSocket_Shutdown.
    pair.ClosePeer();
    SmartPtr<RecvBytesOp> op(new RecvBytesOp(0, socket));
    op->RunBlock(kLongWaitMs);
    EXPECT_EQ(op->GetStatus(), WS_Success);
    EXPECT_EQ(Text(op->GetBytes()), bytes);
    socket->Close();
}

TEST(SocketOpTest, RecvWithoutACountKeepsAtMostTheCapInMemory) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    // Sends from its own thread, because a blocking send stalls once the socket buffers are full
    // and nobody is reading yet.
    plat::Thread writer;
    writer.Start([&] {
        test::SendAllRaw(pair.peer(), std::string(RecvBytesOp::kMaxUntilClose + 4096, 'z'));
        pair.ClosePeer();
    });
    const size_t before = GetAllocatedBytes();
    SmartPtr<RecvBytesOp> op(new RecvBytesOp(0, socket));
    op->RunBlock(kLongWaitMs);
    // Joined before memory is measured, so the writer's large string is gone by then.
    writer.Join();
    EXPECT_EQ(op->GetStatus(), WS_RecvMsg_InvalidMessageLength);
    EXPECT_EQ(op->GetBytes(), nullptr);
    EXPECT_LT(GetAllocatedBytes(), before + (1u << 20)) << "what it had received is freed";
    // The total may pass the cap by up to 1024 bytes before the operation gives up.
    EXPECT_LE(op->GetBytesReceived(), RecvBytesOp::kMaxUntilClose + 1024);
    socket->Close();
}

TEST(SocketOpTest, RecvWithACountStopsThereAndLeavesTheRest) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    test::SendAllRaw(pair.peer(), "0123456789");
    // With all ten bytes waiting, the first receive could take too many. The second one then shows
    // that nothing beyond the four was consumed.
    ASSERT_TRUE(test::WaitForBytes(socket->GetHandle(), 10));
    SmartPtr<RecvBytesOp> op(new RecvBytesOp(4, socket));
    op->RunBlock(kLongWaitMs);
    EXPECT_EQ(Text(op->GetBytes()), "0123");
    SmartPtr<RecvBytesOp> rest(new RecvBytesOp(6, socket));
    rest->RunBlock(kLongWaitMs);
    EXPECT_EQ(Text(rest->GetBytes()), "456789");
    socket->Close();
}

// Records how far the receive had come at each notice.
class ChunkNotices : public AsyncOpCompletion {
public:
    void Complete(SmartPtr<AsyncOp> op) override {
        // The notice carries a RecvChunkOp, not the receive itself, so the progress is reached
        // through GetRecvOp.
        auto* chunk = dynamic_cast<RecvChunkOp*>(op.get());
        ASSERT_NE(chunk, nullptr);
        at.push_back(chunk->GetRecvOp()->GetBytesReceived());
    }
    std::vector<uint32_t> at;
};

TEST(SocketOpTest, ChunkNoticesComeWhenMoreThanAChunkHasArrived) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    test::SendAllRaw(pair.peer(), std::string(1000, 'c'));
    // Everything must have arrived first, so that the limit of 100 alone decides the size of each
    // receive.
    ASSERT_TRUE(test::WaitForBytes(socket->GetHandle(), 1000));
    plat::headless::SetSocketRecvLimit(socket->GetHandle(), 100); // receives of 100 bytes each

    SmartPtr<ChunkNotices> notices(new ChunkNotices);
    SmartPtr<RecvBytesOp> op(new RecvBytesOp(1000, socket));
    // The expected notices fit marks at multiples of 300: 400 is the first count past 300, 700
    // past 600 and 1000 past 900. Counting afresh from each notice would put the second at 800.
    op->SetChunkCompletion(notices, 300);
    op->RunBlock(kLongWaitMs);
    EXPECT_EQ(op->GetStatus(), WS_Success);
    // After the 4th, 7th and 10th receive: a count equal to the chunk is not yet a notice.
    EXPECT_EQ(notices->at, (std::vector<uint32_t>{400, 700, 1000}));
    socket->Close();
}

TEST(SocketOpTest, RecvIntoAFileWritesItAndSetsItsTime) {
    plat::test::TempDir dir;
    const std::string name = dir / "download.bin";
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    test::SendAllRaw(pair.peer(), std::string(3000, 'f') + "extra");

    SmartPtr<RecvBytesOp> op(new RecvBytesOp(3000, socket));
    // The last argument is the modification time to give the file, in seconds since 1970.
    op->SetTargetFile(name, false, 1000000000);
    op->RunBlock(kLongWaitMs);
    EXPECT_EQ(op->GetStatus(), WS_Success);
    // Bytes that go to a file are not offered in memory as well.
    EXPECT_EQ(op->GetBytes(), nullptr);
    EXPECT_EQ(plat::FileSize(name), 3000);
    // The file clock may count from another epoch, so the time is converted to the system clock
    // before its seconds are compared.
    const auto written = std::filesystem::last_write_time(name);
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch())
            .count(),
        1000000000);
    // What came after the count is still there for the next reader.
    EXPECT_EQ(test::WaitForBytes(socket->GetHandle(), 5), true);
    socket->Close();
}

TEST(SocketOpTest, FailedDownloadKeepsWhatWasWrittenAndClosesTheFile) {
    plat::test::TempDir dir;
    const std::string name = dir / "partial.bin";
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    test::SendAllRaw(pair.peer(), std::string(1500, 'p'));
    pair.ClosePeer();
    SmartPtr<RecvBytesOp> op(new RecvBytesOp(4000, socket));
    op->SetTargetFile(name, false, 0);
    op->RunBlock(kLongWaitMs);
    EXPECT_EQ(op->GetStatus(), WS_AsyncSocket_Shutdown);
    // The failure neither deletes nor shortens the file: all 1500 bytes that arrived are in it.
    EXPECT_EQ(plat::FileSize(name), 1500);

    SmartPtr<RecvBytesOp> unopenable(new RecvBytesOp(10, socket));
    // The folder does not exist and is not created. The connection is already shut down by the
    // peer, yet the status has to name the file.
    unopenable->SetTargetFile(dir / "missing/folder/file.bin", false, 0);
    unopenable->RunBlock(kLongWaitMs);
    EXPECT_EQ(unopenable->GetStatus(), WS_FailedToOpenFile);
    socket->Close();
}

TEST(SocketOpTest, RecvUntilCloseIntoAFileStopsAtItsLimit) {
    plat::test::TempDir dir;
    const std::string name = dir / "endless.bin";
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    test::SendAllRaw(pair.peer(), std::string(3000, 'e'));
    SmartPtr<RecvBytesOp> op(new RecvBytesOp(0, socket));
    EXPECT_EQ(RecvBytesOp::kMaxToFile, 999999999u);
    op->SetTargetFile(name, false, 0);
    // The default limit is far too large to reach in a test. The peer stays open after its 3000
    // bytes, so the limit has to end the receive, not a close.
    op->SetFileLimit(2048);
    op->RunBlock(kLongWaitMs);
    EXPECT_EQ(op->GetStatus(), WS_RecvMsg_InvalidMessageLength);
    // The file may end short of the limit but must not pass it.
    EXPECT_LE(plat::FileSize(name), 2048);
    socket->Close();
}

TEST(SocketOpTest, BlockingRecvRunsOutOfTime) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<RecvBytesOp> op(new RecvBytesOp(1, socket));
    // The peer stays connected and silent, so only the 30 ms limit can end this.
    op->RunBlock(30);
    EXPECT_EQ(op->GetStatus(), WS_TimedOut);
    EXPECT_EQ(op->GetBytes(), nullptr);
    socket->Close();
}

TEST(SocketOpTest, DatagramsGoToTheirAddressAndArriveWithTheirSender) {
    SmartPtr<AsyncSocket> a(new AsyncSocket(AsyncSocket::Datagram));
    SmartPtr<AsyncSocket> b(new AsyncSocket(AsyncSocket::Datagram));
    // Port 0 lets the system choose, and GetLocalPort tells which port it chose.
    ASSERT_EQ(a->Bind(0, false), WS_Success);
    ASSERT_EQ(b->Bind(0, false), WS_Success);
    ASSERT_EQ(a->SendToBlock(Bytes("0123456789"), Loopback(b->GetLocalPort()), kLongWaitMs), WS_Success);

    SmartPtr<ByteBuffer> received;
    IPAddr sender;
    ASSERT_EQ(b->RecvFromBlock(&received, 4, &sender, kLongWaitMs), WS_Success);
    EXPECT_EQ(Text(received), "0123"); // cut to the maximum size
    EXPECT_EQ(sender.GetPort(), a->GetLocalPort());

    // On a connected socket the sender is the peer it is connected to.
    ASSERT_EQ(b->Connect(Loopback(a->GetLocalPort())), WS_Success);
    ASSERT_EQ(a->SendToBlock(Bytes("x"), Loopback(b->GetLocalPort()), kLongWaitMs), WS_Success);
    ASSERT_EQ(b->RecvFromBlock(&received, 512, &sender, kLongWaitMs), WS_Success);
    // The cut-off "456789" of the first datagram is gone. It does not turn up in front of this
    // one.
    EXPECT_EQ(Text(received), "x");
    EXPECT_EQ(sender, Loopback(a->GetLocalPort()));
    a->Close();
    b->Close();
}

TEST(SocketOpTest, DatagramTooLargeForUdpFails) {
    SmartPtr<AsyncSocket> a(new AsyncSocket(AsyncSocket::Datagram));
    // 70000 bytes exceed what a UDP datagram can hold, so the send itself fails and nobody needs
    // to listen on the port.
    EXPECT_EQ(a->SendToBlock(Bytes(std::string(70000, 'x')), Loopback(9), kLongWaitMs), plat::WSAEMSGSIZE);
    a->Close();
}

} // namespace
} // namespace QenAPI

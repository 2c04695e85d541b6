/*
 * Exercises the socket class directly against peers on loopback. Its basic calls answer at once,
 * and WS_TimedOut means that nothing, or not everything, could be done yet. The tests therefore
 * wait for data or for a connection before the call they want to check. Streams and datagrams
 * share the same methods but differ in what counts as a complete transfer, and several tests set
 * the two side by side. The chain of message transforms is checked without any connection.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online/core/AsyncSocket.h"
#include "online/core/tests/SocketTestUtil.h"

namespace QenAPI {
namespace {

using test::Bytes;
using test::kLongWaitMs;
using test::Loopback;
using test::StreamPair;
using test::Text;

// A datagram socket connected to a plain one on loopback.
struct DatagramPair {
    // Both ends are bound here but not connected, so a test that wants connected behaviour calls
    // Connect itself. A fatal assertion cannot be used in a constructor, hence the EXPECT.
    DatagramPair() {
        peer = test::BoundRaw(plat::SOCK_DGRAM);
        ours = new AsyncSocket(AsyncSocket::Datagram);
        EXPECT_EQ(ours->Bind(0, false), WS_Success);
    }
    // Closing here also covers a test that leaves early through a failed assertion.
    ~DatagramPair() {
        ours->Close();
        plat::closesocket(peer);
    }
    IPAddr PeerAddress() const { return Loopback(test::LocalPort(peer)); }
    IPAddr OurAddress() { return Loopback(ours->GetLocalPort()); }
    // A failed assertion in this helper returns from the helper only; the calling test goes on.
    void PeerSendsToUs(const std::string& bytes) {
        const plat::sockaddr_in to = OurAddress().GetSockAddr();
        ASSERT_EQ(plat::sendto(peer, bytes.data(), static_cast<int>(bytes.size()), 0,
                               reinterpret_cast<const plat::sockaddr*>(&to), sizeof to),
                  static_cast<int>(bytes.size()));
        // Waiting here means the caller can read straight away without racing the delivery.
        ours->WaitForRead(kLongWaitMs);
    }

    plat::SOCKET peer;
    SmartPtr<AsyncSocket> ours;
};

TEST(AsyncSocketTest, ClosedSocketRefusesEveryCall) {
    SmartPtr<AsyncSocket> stream(new AsyncSocket(AsyncSocket::Stream));
    SmartPtr<AsyncSocket> datagram(new AsyncSocket(AsyncSocket::Datagram));
    uint8_t byte = 0;
    uint32_t count = 0;
    IPAddr sender;
    EXPECT_FALSE(stream->IsValid());
    EXPECT_EQ(stream->Send(&byte, 1, &count), WS_AsyncSocket_InvalidSocket);
    EXPECT_EQ(stream->Recv(&byte, 1, &count), WS_AsyncSocket_InvalidSocket);
    EXPECT_EQ(stream->Listen(4), WS_AsyncSocket_InvalidSocket);
    EXPECT_EQ(stream->WaitForConnect(0), WS_AsyncSocket_InvalidSocket);
    EXPECT_EQ(datagram->RecvFrom(&byte, 1, &sender, &count), WS_AsyncSocket_InvalidSocket);
    // With no open socket there is no local port, which is reported as 0.
    EXPECT_EQ(stream->GetLocalPort(), 0);
    // The prefix size is a setting of the object, 4 by default, and can be read without an open
    // socket.
    EXPECT_EQ(stream->GetLengthFieldSize(), 4);
}

TEST(AsyncSocketTest, DatagramCallsRefuseStreamsAndListenRefusesDatagrams) {
    SmartPtr<AsyncSocket> stream(new AsyncSocket(AsyncSocket::Stream));
    uint8_t byte = 0;
    uint32_t count = 0;
    IPAddr sender;
    // This stream was never opened, yet the answer names the wrong type and not the invalid
    // socket: for these calls the type is checked first.
    EXPECT_EQ(stream->SendTo(&byte, 1, Loopback(9)), WS_AsyncSocket_StreamNotAllowed);
    EXPECT_EQ(stream->RecvFrom(&byte, 1, &sender, &count), WS_AsyncSocket_StreamNotAllowed);

    SmartPtr<AsyncSocket> datagram(new AsyncSocket(AsyncSocket::Datagram));
    // Opened first, because Listen on a closed socket gives the invalid-socket status, as the
    // stream in the previous test shows.
    ASSERT_EQ(datagram->Open(), WS_Success);
    EXPECT_EQ(datagram->Listen(4), WS_AsyncSocket_DatagramNotAllowed);
}

TEST(AsyncSocketTest, PartialSendIsRetryOnAStreamAndFailureOnADatagram) {
    struct Case {
        uint32_t type;
        WSStatus expected;
    };
    // A stream can send the remaining 40 bytes later, so a short send only asks for another try.
    // The rest of a datagram cannot follow it, so there the same shortfall is an error.
    const Case cases[] = {{AsyncSocket::Stream, WS_TimedOut}, {AsyncSocket::Datagram, WS_AsyncSocket_PartialSendTo}};
    for (const Case& c : cases) {
        StreamPair streams;
        SmartPtr<AsyncSocket> socket;
        plat::SOCKET udpPeer = plat::INVALID_SOCKET;
        if (c.type == AsyncSocket::Stream) {
            socket = streams.Connect();
        } else {
            udpPeer = test::BoundRaw(plat::SOCK_DGRAM);
            socket = new AsyncSocket(AsyncSocket::Datagram);
            // Send takes no address, so the datagram socket gets its destination from Connect.
            ASSERT_EQ(socket->Connect(Loopback(test::LocalPort(udpPeer))), WS_Success);
        }
        plat::headless::SetSocketSendLimit(socket->GetHandle(), 60); // the network takes only 60 bytes
        const std::string hundred(100, 'x');
        uint32_t sent = 0;
        EXPECT_EQ(socket->Send(hundred.data(), 100, &sent), c.expected) << c.type;
        // The count is filled in for both types, although neither call reports success.
        EXPECT_EQ(sent, 60u) << c.type;
        if (c.type == AsyncSocket::Datagram) {
            // Naming the address explicitly, on a socket that is already connected, gives the same
            // error.
            EXPECT_EQ(socket->SendTo(hundred.data(), 100, Loopback(test::LocalPort(udpPeer))),
                      WS_AsyncSocket_PartialSendTo);
        }
        socket->Close();
        // In the stream case this handle was never set, since the peer there belongs to the
        // StreamPair.
        if (udpPeer != plat::INVALID_SOCKET) plat::closesocket(udpPeer);
    }
}

TEST(AsyncSocketTest, RecvReportsShortReadsAndThePeersClose) {
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    uint8_t buffer[16];
    uint32_t received = 0;
    EXPECT_EQ(socket->Recv(buffer, sizeof buffer, &received), WS_TimedOut); // nothing waiting

    test::SendAllRaw(pair.peer(), "abc");
    // Without this wait the read could find only part of the three bytes and the count below would
    // vary.
    ASSERT_TRUE(test::WaitForBytes(socket->GetHandle(), 3));
    // Three of sixteen bytes were delivered although the status is WS_TimedOut. A caller has to
    // look at the count as well, or it loses data that has already left the socket.
    EXPECT_EQ(socket->Recv(buffer, sizeof buffer, &received), WS_TimedOut); // fewer than asked
    EXPECT_EQ(received, 3u);
    test::SendAllRaw(pair.peer(), "de");
    ASSERT_TRUE(test::WaitForBytes(socket->GetHandle(), 2));
    // Exactly two bytes are asked for and two are waiting, so this read is complete.
    EXPECT_EQ(socket->Recv(buffer, 2, &received), WS_Success);

    pair.ClosePeer();
    // The peer's close also makes the socket readable, which is what ends this wait.
    socket->WaitForRead(kLongWaitMs);
    EXPECT_EQ(socket->Recv(buffer, sizeof buffer, &received), WS_AsyncSocket_Shutdown);
    EXPECT_TRUE(socket->IsValid()); // open until somebody closes it
    socket->Close();
    EXPECT_FALSE(socket->IsConnected());
}

TEST(AsyncSocketTest, DatagramRecvReturnsEachDatagramWhole) {
    DatagramPair pair;
    ASSERT_EQ(pair.ours->Connect(pair.PeerAddress()), WS_Success);
    pair.PeerSendsToUs("short");
    uint8_t buffer[64];
    uint32_t received = 0;
    // Five bytes into a buffer of 64 is a success here, where a stream would report WS_TimedOut.
    EXPECT_EQ(pair.ours->Recv(buffer, sizeof buffer, &received), WS_Success);
    EXPECT_EQ(received, 5u);
    // An empty datagram is a datagram, not the end of a connection.
    pair.PeerSendsToUs("");
    // Set to a value the call cannot leave behind by chance, so the zero below must have been
    // written by Recv.
    received = 99;
    EXPECT_EQ(pair.ours->Recv(buffer, sizeof buffer, &received), WS_Success);
    EXPECT_EQ(received, 0u);
}

TEST(AsyncSocketTest, RecvFromNamesTheSender) {
    DatagramPair pair;
    pair.PeerSendsToUs("hello");
    uint8_t buffer[64];
    uint32_t received = 0;
    IPAddr sender;
    // Our socket is not connected in this test, so the sender can only come from the datagram
    // itself.
    ASSERT_EQ(pair.ours->RecvFrom(buffer, sizeof buffer, &sender, &received), WS_Success);
    EXPECT_EQ(received, 5u);
    EXPECT_EQ(sender, pair.PeerAddress());
}

TEST(AsyncSocketTest, ConnectToAPortNobodyListensOnFails) {
    const uint16_t port = test::UnusedPort();
    ASSERT_NE(port, 0);

    SmartPtr<AsyncSocket> socket(new AsyncSocket(AsyncSocket::Stream));
    WSStatus status = socket->Connect(Loopback(port));
    // The refusal may come straight from Connect or only after the attempt has been pending for a
    // while. Both ways must end in the same system error, passed on unchanged as the status.
    if (status == WS_TimedOut) status = socket->WaitForConnect(kLongWaitMs);
    EXPECT_EQ(status, plat::WSAECONNREFUSED);
    // The destination is still known after the attempt has failed.
    EXPECT_EQ(socket->GetDestAddr(), Loopback(port));
    socket->Close();
}

TEST(AsyncSocketTest, AcceptTakesAWaitingConnection) {
    SmartPtr<AsyncSocket> listener(new AsyncSocket(AsyncSocket::Stream));
    ASSERT_EQ(listener->Bind(0, true), WS_Success);
    ASSERT_EQ(listener->Listen(4), WS_Success);
    SmartPtr<AsyncSocket> accepted(new AsyncSocket(AsyncSocket::Stream));
    // An attempt that finds nobody leaves the target object usable, and the same one is filled
    // further down.
    EXPECT_EQ(listener->Accept(*accepted), WS_TimedOut); // nobody yet

    SmartPtr<AsyncSocket> client(new AsyncSocket(AsyncSocket::Stream));
    ASSERT_EQ(client->ConnectBlock(Loopback(listener->GetLocalPort()), kLongWaitMs), WS_Success);
    // The client may see its connection complete before the listener shows it as waiting.
    listener->WaitForRead(kLongWaitMs);
    ASSERT_EQ(listener->Accept(*accepted), WS_Success);
    EXPECT_TRUE(accepted->IsConnected());
    // The far port matches the client's own, which proves that this is the client's connection and
    // no other.
    EXPECT_EQ(accepted->GetDestAddr().GetPort(), client->GetLocalPort());

    ASSERT_EQ(client->SendBytesBlock(Bytes("hi"), kLongWaitMs), WS_Success);
    uint8_t buffer[2];
    uint32_t received = 0;
    accepted->WaitForRead(kLongWaitMs);
    EXPECT_EQ(accepted->Recv(buffer, 2, &received), WS_Success);
    for (auto* s : {listener.get(), accepted.get(), client.get()})
        s->Close();
}

TEST(AsyncSocketTest, WinsockStartsAreCountedSeparately) {
    // Other holders in the process may already have started Winsock, so the counts are compared
    // with this value and not with zero.
    const int32_t before = AsyncSocket::WinsockStartCount();
    ASSERT_EQ(AsyncSocket::WinsockStartup(), WS_Success);
    ASSERT_EQ(AsyncSocket::WinsockStartup(), WS_Success);
    EXPECT_EQ(AsyncSocket::WinsockStartCount(), before + 2);
    // One cleanup takes back one start only, so each start needs its own.
    AsyncSocket::WinsockCleanup();
    EXPECT_EQ(AsyncSocket::WinsockStartCount(), before + 1);
    AsyncSocket::WinsockCleanup();
    EXPECT_EQ(AsyncSocket::WinsockStartCount(), before);
}

// Appends a mark to each message it sees; fails when told to.
class MarkingTransform : public MsgTransform {
public:
    MarkingTransform(char mark, WSStatus result) : mark_(mark), result_(result) {}
    WSStatus TransformOutgoing(SmartPtr<ByteBuffer>* message) override { return Mark(message); }
    WSStatus TransformIncoming(SmartPtr<ByteBuffer>* message) override { return Mark(message); }

private:
    // The mark is added even when the result is a failure. The text therefore shows exactly which
    // transforms ran, including the one that failed.
    WSStatus Mark(SmartPtr<ByteBuffer>* message) {
        *message = Bytes(Text(*message) + mark_);
        return result_;
    }
    char mark_;
    WSStatus result_;
};

TEST(AsyncSocketTest, TransformsRunInOrderUntilOneFails) {
    SmartPtr<AsyncSocket> socket(new AsyncSocket(AsyncSocket::Stream));
    socket->AddTransform(std::make_unique<MarkingTransform>('a', WS_Success));
    socket->AddTransform(std::make_unique<MarkingTransform>('b', WS_Success));
    SmartPtr<ByteBuffer> message = Bytes("m");
    EXPECT_EQ(socket->TransformOutgoing(&message), WS_Success);
    // The transforms work one on the other's output, in the order they were added.
    EXPECT_EQ(Text(message), "mab");

    socket->AddTransform(std::make_unique<MarkingTransform>('c', WS_InvalidMessage));
    socket->AddTransform(std::make_unique<MarkingTransform>('d', WS_Success));
    message = Bytes("m");
    // The chain is now a, b, c, d. Incoming messages pass it in the same order as outgoing ones,
    // not in reverse, and the failure of c keeps d from running, which gives "mabc".
    EXPECT_EQ(socket->TransformIncoming(&message), WS_InvalidMessage);
    EXPECT_EQ(Text(message), "mabc");
}

TEST(AsyncSocketTest, CloneIsANewClosedSocketOfTheSameType) {
    SmartPtr<AsyncSocket> socket(new AsyncSocket(AsyncSocket::Datagram));
    ASSERT_EQ(socket->Open(), WS_Success);
    SmartPtr<AsyncSocket> copy = socket->Clone();
    EXPECT_EQ(copy->GetType(), AsyncSocket::Datagram);
    // The copy takes over the type but not the open handle, so it has nothing to close.
    EXPECT_FALSE(copy->IsValid());
    socket->Close();
}

} // namespace
} // namespace QenAPI

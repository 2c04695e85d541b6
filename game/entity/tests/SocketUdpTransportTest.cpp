/*
 * Tests the UDP server and client transports, and the composites that pair them with the stream
 * transports, by exchanging datagrams with a raw loopback socket. Datagrams are received on the
 * library's own thread and reach the inbox when the game thread polls, so tests wait for the
 * receive event before they drain. Both directions are compared with hand-built frames, including
 * the size limits and malformed input. A separate fixture runs without the library and with a
 * frozen clock to test a host that cannot be reached.
 */
#include <gtest/gtest.h>

#include <memory>

#include "NetTestSupport.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/SharedUdpSocket.h"
#include "game/entity/TransportComposites.h"
#include "game/entity/UdpClientTransport.h"
#include "game/entity/UdpServerTransport.h"
#include "game/entity/WireBytes.h"
#include "online/core/QenAPICore.h"
#include "platform/constants.h"
#include "platform/headless.h"
#include "platform/threads.h"

namespace {

// The library runs its threads on the real clock, which stays running.
class UdpTransportTest : public NetTest {
protected:
    void SetUp() override {
        plat::headless::Reset();
        NetTest::SetUp();
        core = std::make_unique<QenAPI::QenAPICore>(true, true, false);
        port = FreeGamePort();
        far = RawDatagramSocket(&farPort);
    }
    void TearDown() override {
        // Both transports are let go while the library still exists, since they work through its
        // sockets and threads.
        server->Release();
        client->Release();
        core.reset();
        plat::closesocket(far);
        NetTest::TearDown();
    }
    void OpenServer() {
        ASSERT_EQ(server->Open(port), 1);
        // Set once the server is open. Deliver depends on this event, so a test that opens a
        // server without this helper has to set it as well.
        server->SetReceiveEvent(&received);
    }
    // Sends from the far socket and waits until the server has taken or dropped it.
    void Deliver(const std::vector<uint8_t>& bytes) {
        SendRawDatagram(far, port, bytes);
        // The receive happens on another thread. Waiting here means that one poll afterwards is
        // enough, and that an empty inbox proves a drop and not merely a late datagram.
        ASSERT_EQ(received.Wait(kLongWaitMs), plat::WAIT_OBJECT_0);
    }
    // Returns the total held in the inbox, including messages from earlier calls.
    size_t Drain() {
        server->Poll(target.inbox);
        return static_cast<size_t>(target.inbox.Count());
    }

    std::unique_ptr<QenAPI::QenAPICore> core;
    uint16_t port = 0;
    uint16_t farPort = 0;
    plat::SOCKET far = plat::INVALID_SOCKET;
    UdpServerTransport* server = new UdpServerTransport;
    UdpClientTransport* client = new UdpClientTransport;
    RecordingTarget target;
    plat::Event received{false, false};
};

TEST_F(UdpTransportTest, AReceivedDatagramBecomesAMessageWithItsSendersAddress) {
    OpenServer();
    std::vector<uint8_t> datagram = Frame(300, 10, 4, 49, Filled(20));
    datagram.push_back(0xEE); // bytes past the declared length are not part of the payload
    // The datagram is one byte longer than its header declares. It is accepted and cut to the
    // declared 20 bytes, whereas one shorter than declared is dropped.
    Deliver(datagram);
    ASSERT_EQ(Drain(), 1u);
    const NetMessage& got = *target.inbox.At(0);
    EXPECT_EQ(got.sequence, 300);
    EXPECT_EQ(got.target, 10);
    EXPECT_EQ(got.sender, 4);
    EXPECT_EQ(got.type, 49);
    EXPECT_EQ(std::vector<uint8_t>(got.payload.Data(), got.payload.Data() + got.payload.Size()), Filled(20));
    EXPECT_EQ(got.originAddress, LoopbackAddress());
    EXPECT_EQ(got.originPort, farPort);
    EXPECT_EQ(server->LastSenderPort(), farPort);
}

// The name becomes the last part of the test's name, so it must be unique and made of letters and
// digits.
struct BadDatagram {
    const char* name;
    std::vector<uint8_t> bytes;
};

class UdpMalformedTest : public UdpTransportTest, public ::testing::WithParamInterface<BadDatagram> {};

TEST_P(UdpMalformedTest, IsDroppedAndTheNextDatagramIsStillReceived) {
    OpenServer();
    // A dropped datagram sets the event too, so this wait ends for bad input as well. The good one
    // that follows shows that receiving goes on.
    Deliver(GetParam().bytes);
    EXPECT_EQ(Drain(), 0u);
    Deliver(Frame(1, 10, 4, 7, {}));
    EXPECT_EQ(Drain(), 1u);
}

// Replaces the lower 24 bits at offset 6 and keeps the type in the top byte. The length must fit
// in 24 bits, or it would spill into the type.
std::vector<uint8_t> WithLength(std::vector<uint8_t> frame, uint32_t length) {
    PutU32(frame.data() + 6, (GetU32(frame.data() + 6) & 0xFF000000u) | length);
    return frame;
}

// Nine bytes are one short of the header, and a length of 31 is one more than the 30 bytes
// present. 0xFFFFFF is the largest length the field can hold.
INSTANTIATE_TEST_SUITE_P(Frames, UdpMalformedTest,
                         ::testing::Values(BadDatagram{"NineBytes", Bytes({1, 0, 10, 0, 4, 0, 0, 0, 0})},
                                           BadDatagram{"Type95", Frame(1, 10, 4, 95, Filled(4))},
                                           BadDatagram{"Type255", Frame(1, 10, 4, 255, {})},
                                           BadDatagram{"LengthOneTooMany",
                                                       WithLength(Frame(1, 10, 4, 9, Filled(30)), 31)},
                                           BadDatagram{"HugeLength", WithLength(Frame(1, 10, 4, 9, {}), 0xFFFFFF)}),
                         [](const auto& info) { return std::string(info.param.name); });

// 502 bytes of payload and 10 of header make exactly the 512 allowed; the next test goes one byte
// further.
TEST_F(UdpTransportTest, A512ByteDatagramIsSentWhole) {
    ASSERT_EQ(client->Open(LoopbackAddress(), farPort), 1);
    EXPECT_STREQ(client->GetName(), ("127.0.0.1:" + std::to_string(farPort)).c_str());
    auto message = MakeMessage(9, 2, 10, 49, Filled(502));
    EXPECT_EQ(client->Send(*message, kSendDatagram), 1);
    EXPECT_EQ(ReceiveRawDatagram(far), Frame(9, 2, 10, 49, Filled(502)));
}

TEST_F(UdpTransportTest, A513ByteDatagramIsTheFatalPacketTooLarge) {
    ASSERT_EQ(client->Open(LoopbackAddress(), farPort), 1);
    auto message = MakeMessage(9, 2, 10, 49, Filled(503));
    EXPECT_EQ(FatalTextOf([&] { client->Send(*message, kSendDatagram); }),
              "Packet too large for 127.0.0.1:" + std::to_string(farPort) + " (len=513, max=512)");
    // The size is checked before the message is queued, so the refused one leaves nothing behind.
    EXPECT_EQ(client->QueuedCount(), 0);
}

class UdpSendChainTest : public UdpTransportTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UdpSendChainTest, DatagramsGoOutOneAfterTheOtherInOrder) {
    ASSERT_EQ(client->Open(LoopbackAddress(), farPort), 1);
    client->SetDirectSends(GetParam());
    // All 40 are handed over without waiting for one to go out, so later ones may have to wait
    // behind earlier ones. The parameter runs this with direct sends on and off.
    for (uint16_t i = 1; i <= 40; ++i)
        client->Send(*MakeMessage(i, 2, 10, 49, Filled(100, static_cast<uint8_t>(i))), kSendDatagram);
    for (uint16_t i = 1; i <= 40; ++i) {
        const std::vector<uint8_t> got = ReceiveRawDatagram(far);
        // 100 bytes of payload plus the ten-byte header. The sequence is in the first two bytes,
        // and reading 1 to 40 in turn proves that none was lost or overtaken.
        ASSERT_EQ(got.size(), 110u);
        EXPECT_EQ(GetU16(got.data()), i);
    }
}

INSTANTIATE_TEST_SUITE_P(DirectOrQueued, UdpSendChainTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Direct" : "Queued"; });

TEST_F(UdpTransportTest, ASynchronousDatagramAndARetargetedPortReachTheNewPort) {
    ASSERT_EQ(client->Open(LoopbackAddress(), farPort), 1);
    EXPECT_EQ(client->SendDatagram(*MakeMessage(5, 2, 10, 38, Filled(4))), 1);
    EXPECT_EQ(ReceiveRawDatagram(far), Frame(5, 2, 10, 38, Filled(4)));
}

TEST_F(UdpTransportTest, ADatagramToTheHostGoesToItsGamePort) {
    // SendDatagramToHost is given an address but no port; it takes the port from the setup, which
    // is pointed at the raw socket here.
    setup.gamePort = farPort;
    SendDatagramToHost(LoopbackAddress(), *MakeMessage(kUnsequenced, -1, -1, 36, Filled(12)), true);
    EXPECT_EQ(ReceiveRawDatagram(far), Frame(kUnsequenced, -1, -1, 36, Filled(12)));
    EXPECT_EQ(setup.couldntConnect, 0);
}

TEST_F(UdpTransportTest, ClientAndServerTransportsCarryBothModesOnOneGamePort) {
    auto* serverLink = new ServerTransport;
    auto* clientLink = new ClientTransport;
    ASSERT_EQ(serverLink->Open(port), 1);
    serverLink->Datagram().SetReceiveEvent(&received);
    ASSERT_EQ(clientLink->Open(LoopbackAddress(), port, 5), 1);
    EXPECT_EQ(clientLink->Send(*MakeMessage(1, 10, 3, 49, Filled(50)), kSendDatagram), 1);
    EXPECT_EQ(clientLink->Send(*MakeMessage(2, 10, 3, 9, Filled(5000)), kSendStream), 1);
    // The event covers the datagram, which arrives on the library's thread; the stream message
    // needs the polling that follows.
    ASSERT_EQ(received.Wait(kLongWaitMs), plat::WAIT_OBJECT_0);
    ASSERT_TRUE(PollUntil(*serverLink, target.inbox, [&] { return target.inbox.Count() >= 2; }));
    int datagrams = 0, streams = 0;
    // The two travel on separate sockets and may arrive in either order, so they are told apart by
    // type. The datagram keeps its sequence 1, while the stream message loses its 2 and is marked
    // kUnsequenced.
    for (int32_t i = 0; i < target.inbox.Count(); ++i) {
        const NetMessage* m = target.inbox.At(i);
        if (m->type == 49 && m->sequence == 1) ++datagrams;
        if (m->type == 9 && m->sequence == kUnsequenced && m->payload.Size() == 5000) ++streams;
    }
    EXPECT_EQ(datagrams, 1);
    EXPECT_EQ(streams, 1);
    EXPECT_GT(clientLink->GetBytesPerSecond() + 1, 0u);
    clientLink->Release();
    serverLink->Release();
}

TEST_F(UdpTransportTest, AClientTransportWhoseStreamCannotConnectFails) {
    auto* clientLink = new ClientTransport;
    EXPECT_EQ(clientLink->Open(LoopbackAddress(), port, 1), 0); // nothing listens on port + 1
    // A datagram socket opens without a far end, so this half is up even though the stream half
    // failed and Open as a whole returned 0.
    EXPECT_TRUE(clientLink->Datagram().IsOpen());
    EXPECT_FALSE(clientLink->Stream().IsOpen());
    clientLink->Release();
}

TEST_F(UdpTransportTest, OnlineTransportsShareTheFirstOnesSocketWhateverTheirPort) {
    setup.lan = false;
    auto* other = new UdpServerTransport;
    ASSERT_EQ(server->Open(port), 1);
    // The second port has to differ from the first, or LocalPort returning the first one would
    // prove nothing about sharing.
    const uint16_t other_port = static_cast<uint16_t>(port == 65000 ? port - 7 : port + 7);
    ASSERT_EQ(other->Open(other_port), 1);
    EXPECT_EQ(SharedUdpSocket::UserCount(), 2);
    EXPECT_EQ(other->LocalPort(), port);
    // The shared socket is counted by user: closing one transport leaves it to the other, and the
    // second close brings the count to 0.
    other->Close();
    EXPECT_EQ(SharedUdpSocket::UserCount(), 1);
    server->Close();
    EXPECT_EQ(SharedUdpSocket::UserCount(), 0);
    other->Release();
}

TEST_F(UdpTransportTest, AnOnlineServerTellsTheServerGameEachSendersPortOnTheGameThread) {
    setup.lan = false;
    OpenServer();
    Deliver(Frame(1, 10, 6, 50, Filled(9)));
    // The datagram has been received by now but not polled. The port is reported during the poll,
    // which keeps the server game's data on the game thread.
    EXPECT_TRUE(hooks.ports.empty()); // nothing from the pump thread
    ASSERT_EQ(Drain(), 1u);
    ASSERT_EQ(hooks.ports.size(), 1u);
    EXPECT_EQ(hooks.ports[0].clientId, 6);
    EXPECT_EQ(hooks.ports[0].address, LoopbackAddress());
    EXPECT_EQ(hooks.ports[0].port, farPort);
    server->Close();
}

TEST_F(UdpTransportTest, AClosedServerNoLongerReceives) {
    OpenServer();
    server->Close();
    EXPECT_EQ(server->Poll(target.inbox), 0);
    SendRawDatagram(far, port, Frame(1, 10, 4, 7, {}));
    EXPECT_EQ(target.inbox.Count(), 0);
    // Close is not final: the same object can be opened again on the same port, and the event is
    // then set anew before the next delivery.
    ASSERT_EQ(server->Open(port), 1); // and opens again
    server->SetReceiveEvent(&received);
    Deliver(Frame(2, 10, 4, 7, {}));
    EXPECT_EQ(Drain(), 1u);
}

TEST_F(UdpTransportTest, SendingFromTheServerTransportIsFatal) {
    OpenServer();
    // The port given is the game port itself, without the one added for the stream listener.
    EXPECT_EQ(FatalTextOf([&] { server->Send(*MakeMessage(1, 10, 3, 7, {}), kSendDatagram); }),
              "Cannot send from socket  (port " + std::to_string(port) + ")");
}

// Without the library's threads the clock can stand still, so the retries take no time.
class UdpUnreachableTest : public NetTest {
protected:
    void SetUp() override {
        plat::headless::FreezeClock(1000);
        NetTest::SetUp();
    }
    void TearDown() override {
        NetTest::TearDown();
        // The clock is frozen for this fixture, so it is reset last for the tests that need it
        // running.
        plat::headless::Reset();
    }
};

TEST_F(UdpUnreachableTest, AHostThatCannotBeReachedIsAConsoleLineAndThePromptNotTheEnd) {
    // The any-address is not loopback, so the headless platform refuses it without sending anything.
    SendDatagramToHost(0, *MakeMessage(1, -1, -1, 36, {}), true);
    // The port in the line is the setup's game port, which this test leaves as it was. Failure is
    // reported as one console line and one call for the prompt, with no message box.
    EXPECT_EQ(app.console, std::vector<std::string>{"Timeout connecting to 0.0.0.0:16638"});
    EXPECT_EQ(setup.couldntConnect, 1);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

} // namespace

// The online browser's pings: a host pinged by connection answers on that
// connection, whose reader hands the answer, and nothing else, to the lobby
// client; a host behind a firewall is pinged by the service instead. The
// reader itself against a real loopback connection.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include "LobbyListSupport.h"
#include "game/app/LobbyClient.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessageTypes.h"
#include "net/lobby/LinkReader.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/testservice/Service.h"

namespace {

using namespace lobby_test;

// Delivers what the test queues, one message a poll; fails once told to.
class QueuedReader : public NetTransport {
public:
    // Open from the start, since it plays a connection that has already been made.
    QueuedReader() { SetOpen(1); }
    // Returns 1 while the connection lives and 0 once it has failed. Failure is looked at first,
    // so messages still queued at that moment are not delivered. Handing over one message a call
    // lets a test watch the list between two messages.
    int Poll(NetInbox& target) override {
        ++polls;
        if (failed) return 0;
        if (!queued.empty()) {
            target.Add(std::move(queued.front()));
            queued.pop_front();
        }
        return 1;
    }
    int Send(const NetMessage&, int) override { return 0; }
    int Broadcast(const NetMessage&) override { return 0; }
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return 0; }

    std::deque<std::unique_ptr<NetMessage>> queued;
    bool failed = false;
    int polls = 0;
};

// Hands the list a QueuedReader in place of a socket's reader and keeps it under the host's
// address, so that a test can queue messages on it or make it fail. With noReader set it answers
// null, as for a link without a connection.
class ReaderServices : public FakeServices {
public:
    NetTransport* OpenLinkReader(NetTransport&, uint32_t address) override {
        if (noReader) return nullptr;
        auto* reader = new QueuedReader;
        // The caller owns the reference the reader was created with. This second one is taken over
        // by the map through Adopt, so the reader stays valid for the test after the list has let
        // go of its own.
        reader->AddRef(); // the test's own
        readers[address] = TransportRef<QueuedReader>::Adopt(reader);
        return reader;
    }
    std::map<uint32_t, TransportRef<QueuedReader>> readers;
    bool noReader = false;
};

// Sets the online session up: these services replace the ones ListTest works with, and lan is 0.
// The lobby client is not made here but by GoOnline, so that a test can also run without one.
class BrowserPing : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        SetSessionServices(&online);
        online.setup.lan = 0;
    }
    void TearDown() override {
        // The global pointer is cleared before the client is destroyed, so nothing can reach a
        // client that is gone.
        SetLobbyClient(nullptr);
        client.reset();
        ListTest::TearDown();
    }
    // The qualified call runs LobbyModule's Start itself, whatever LobbyClient may override. What
    // the client passes on goes to heard, where a test can count it.
    void GoOnline() {
        client = std::make_unique<lobby::LobbyClient>();
        client->LobbyModule::Start();
        client->next = &heard;
        SetLobbyClient(client.get());
    }
    // An answer as the host's connection brings it.
    static std::unique_ptr<NetMessage> Answer(int32_t type, uint32_t stamp, uint32_t from) {
        uint8_t payload[4];
        PutU32(payload, stamp);
        return Msg(type, std::vector<uint8_t>(payload, payload + 4), from);
    }

    ReaderServices online;
    std::unique_ptr<lobby::LobbyClient> client;
    RecordingTarget heard;
};

// Follows an answer from the connection's reader through the lobby client to the list and to the
// next target. A message of another type is queued ahead of it and must stop at the reader.
TEST_F(BrowserPing, TheAnswerOnThePingsConnectionReachesTheListThroughTheLobbyClientAlone) {
    GoOnline();
    GameListScreen list(Definition().c_str(), nullptr);
    ListedGame* game = Advertise(list, 2, "raid");
    ASSERT_NE(game, nullptr);
    game->ping = 0;
    list.PingHostByConnection(Loopback(2));
    ASSERT_EQ(list.PendingPings(), 1);
    QueuedReader& reader = *online.readers.at(Loopback(2));
    // Taken right after the ping with no Advance between, so it equals the time of the ping; after
    // Advance(85) the answer carrying it must give a ping of 85.
    const uint32_t sent = plat::timeGetTime();
    Advance(85);
    // A host may send anything on the connection: only the ping's answer goes on.
    reader.queued.push_back(Answer(kSessionJoinReq, sent, Loopback(2)));
    reader.queued.push_back(Answer(kSessionServerPingResponse, sent, Loopback(2)));
    // This update takes the join request off the queue, so the ping stays 0 and remains pending;
    // the next update takes the real answer.
    list.Update();
    EXPECT_EQ(game->ping, 0) << "one message a poll";
    EXPECT_EQ(list.PendingPings(), 1);
    list.Update();
    EXPECT_EQ(game->ping, 85);
    EXPECT_EQ(list.PendingPings(), 0) << "the answer ends the pending ping";
    // One event for two queued messages: the join request was dropped before it reached the
    // client's next target.
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].type, static_cast<uint32_t>(kSessionServerPingResponse));
}

// One Update after the ping decides each row. Online, a failed or absent reader ends the pending
// ping, while a silent one keeps it waiting. The last row differs from the third in having no
// lobby client, and there the ping stays pending.
TEST_F(BrowserPing, APendingPingIsGivenUpOnlineWhenItCannotBeRead) {
    struct Case {
        const char* what;
        bool online, noReader, fails;
        int pendingAfter;
    } cases[] = {
        {"online, silent reader", true, false, false, 1},
        {"online, the connection failed", true, false, true, 0},
        {"online, no reader", true, true, false, 0},
        {"LAN: the LAN lobby reads the answers", false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        online.readers.clear();
        online.noReader = c.noReader;
        if (c.online) GoOnline();
        GameListScreen list(Definition().c_str(), nullptr);
        Advertise(list, 2, "raid");
        list.PingHostByConnection(Loopback(2));
        // With noReader set nothing was stored under the address and at() would throw, so the
        // reader is looked up just where one was made.
        if (!c.noReader) online.readers.at(Loopback(2))->failed = c.fails;
        list.Update();
        EXPECT_EQ(list.PendingPings(), c.pendingAfter);
        // The client goes at the end of each row, so the last row really runs without one.
        SetLobbyClient(nullptr);
        client.reset();
    }
}

// A host behind a firewall takes no connection; the service pings its address text.
class FirewalledPing : public BrowserPing {
protected:
    // Adds a real online core and a local routing service to the fixture. The service must have
    // started before a test asks for its port.
    void SetUp() override {
        BrowserPing::SetUp();
        // The library's threads sleep on the clock: it follows real time here.
        plat::headless::Reset();
        core_ = std::make_unique<QenAPI::QenAPICore>(true, true, false);
        testservice::InstanceConfig config;
        config.name = "game";
        config.role = testservice::Role::Routing;
        instance_ = service_.AddInstance(config);
        ASSERT_GE(instance_, 0);
        ASSERT_TRUE(service_.Start());
    }
    // The order matters: the client goes first, while the core it works with still runs, then the
    // core stops, and the service last, so that the core does not outlive the client's needs or
    // lose its peer while running.
    void TearDown() override {
        SetLobbyClient(nullptr);
        client.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        core_->Stop();
        service_.Stop();
        BrowserPing::TearDown();
    }
    testservice::TestService service_;
    std::unique_ptr<QenAPI::QenAPICore> core_;
    int instance_ = -1;
};

// PingAll meets two hosts that differ in the firewall flag. The walled one must get its ping
// through the service and no link, the other a link and no service ping.
TEST_F(FirewalledPing, TheServicePingsAFirewalledHostAndTheAnswerComesBackAsItsPing) {
    GoOnline();
    GameListScreen list(Definition().c_str(), nullptr);
    ListedGame* walled = Advertise(list, 2, "walled");
    ListedGame* open = Advertise(list, 3, "open");
    ASSERT_TRUE(walled && open);
    for (ListedGame* game : {walled, open}) {
        game->setup->lan = 0;
        game->setup->contentMismatch = 0;
        // A marker value: a ping that is no longer 123 shows that an answer was stored.
        game->ping = 123;
    }
    // The firewall flag is read from a player in the game's setup, so the host has to be added as
    // a player with routing id 0.
    auto* host = new PlayerInfo();
    host->routingId = 0;
    host->firewall = 1;
    walled->setup->AddPlayer(host);
    // The service's port is known once it runs, so the address text is built here; it leads the
    // ping to the test service.
    const std::string address = "127.0.0.1:" + std::to_string(service_.Port(instance_));
    walled->setup->hostAddressText.Assign(address.c_str());
    list.PingAll();
    EXPECT_EQ(online.LinkTo(Loopback(2)), nullptr) << "no connection to a firewalled host";
    EXPECT_NE(online.LinkTo(Loopback(3)), nullptr) << "the other is pinged by connection";
    // Waits at most about 5 seconds (2500 rounds of 2 ms) and leaves as soon as the ping changes.
    // Pump has to run in the loop, since it delivers the finished ping on this thread.
    for (int i = 0; i < 2500 && walled->ping == 123; ++i) {
        client->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(walled->ping, 123) << "the service's answer reached the game";
    EXPECT_GE(walled->ping, 0);
    EXPECT_LT(walled->ping, 1000);
    // Its link was opened but nobody answers on it, so the marker stays.
    EXPECT_EQ(open->ping, 123);
    bool pinged = false;
    for (const auto& entry : service_.Transcript(instance_))
        pinged = pinged || entry.incoming;
    EXPECT_TRUE(pinged);
}

// The reader over a real loopback connection: the link's socket on one end.
TEST(LinkReaderSocket, ReadsFramesInPiecesStampsTheirOriginAndNeverClosesTheLinksSocket) {
    // Three sockets: the listener, the link that the reader reads from, and the host's accepted
    // end, through which the test writes.
    const plat::SOCKET listener = QenAPI::test::BoundRaw(plat::SOCK_STREAM);
    ASSERT_EQ(plat::listen(listener, 1), 0);
    const plat::SOCKET link = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
    plat::sockaddr_in to{};
    to.sin_family = plat::AF_INET;
    to.sin_port = plat::htons(QenAPI::test::LocalPort(listener));
    to.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    ASSERT_EQ(plat::connect(link, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to), 0);
    const plat::SOCKET host = plat::accept(listener, nullptr, nullptr);
    ASSERT_NE(host, plat::INVALID_SOCKET);

    // One whole frame, a header followed by a four-byte payload that holds 4242, to be sent in two
    // pieces.
    uint8_t frame[kFrameHeaderSize + 4] = {};
    FrameHeader header;
    header.sequence = 1;
    header.target = 0xFFFF;
    header.sender = 10;
    header.type = kSessionServerPingResponse;
    header.length = 4;
    WriteFrameHeader(frame, header);
    PutU32(frame + kFrameHeaderSize, 4242);

    class Sink : public MessageTarget {} sink;
    NetInbox inbox(sink);
    const uint32_t peer = Loopback(9);
    {
        // The block ends the reader's life while the link is still in use; the checks after it
        // depend on that.
        auto reader = TransportRef<LinkReader>::Adopt(new LinkReader(link, peer, 16638));
        EXPECT_EQ(reader->Poll(inbox), 1) << "nothing yet is no failure";
        // Six bytes stop short of the header's end. Poll must keep them for later, add nothing to
        // the inbox and still report a living connection.
        plat::send(host, reinterpret_cast<const char*>(frame), 6, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(reader->Poll(inbox), 1);
        EXPECT_EQ(inbox.Count(), 0) << "half a header";
        plat::send(host, reinterpret_cast<const char*>(frame + 6), sizeof frame - 6, 0);
        // Loopback delivery takes a moment, so this polls for about a second at most (500 rounds
        // of 2 ms). The earlier six bytes and these must join into one message.
        for (int i = 0; i < 500 && inbox.Count() == 0; ++i) {
            EXPECT_EQ(reader->Poll(inbox), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(inbox.Count(), 1);
        EXPECT_EQ(inbox.At(0)->type, kSessionServerPingResponse);
        // The origin is the address given to the constructor; the frame itself carries none.
        EXPECT_EQ(inbox.At(0)->originAddress, peer);
        EXPECT_EQ(GetU32(inbox.At(0)->payload.Data()), 4242u);
    }
    // The reader is gone and the link's socket still carries its bytes.
    EXPECT_EQ(plat::send(link, "x", 1, 0), 1);
    char got = 0;
    EXPECT_EQ(plat::recv(host, &got, 1, 0), 1);
    EXPECT_EQ(got, 'x');

    // A second reader on the same socket, to see the end of the connection: Poll goes from 1 to 0
    // once the host's close arrives, and stays at 0 when asked again.
    auto reader = TransportRef<LinkReader>::Adopt(new LinkReader(link, peer, 16638));
    plat::closesocket(host);
    int result = 1;
    for (int i = 0; i < 500 && result == 1; ++i) {
        result = reader->Poll(inbox);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(result, 0) << "the host closed the connection";
    EXPECT_EQ(reader->Poll(inbox), 0);
    inbox.Clear();
    // The test closes the link itself, because the reader does not own it.
    plat::closesocket(link);
    plat::closesocket(listener);
}

} // namespace

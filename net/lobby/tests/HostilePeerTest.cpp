// A real host on loopback with a real joined machine, and a raw socket at
// 127.0.0.4 that sends what no game of this kind would: nothing it says
// changes the joined player, and the host keeps running.
#include <thread>

#include "SessionTestSupport.h"
#include "game/entity/NetSetup.h"
#include "game/entity/TransportComposites.h"

namespace session_test {
namespace {

// The application's links, real ones.
class RealLinks : public FakeServices {
public:
    // On success the new link goes to the caller with its reference; on a failed open it is
    // released here, so a null return leaves nothing for the caller to clean up.
    NetTransport* OpenClientLink(uint32_t address, uint16_t port, uint32_t wait) override {
        auto* link = new ClientTransport;
        if (link->Open(address, port, wait)) return link;
        link->Release();
        return nullptr;
    }
    uint16_t GamePort() override { return port; }
    uint16_t port = 0;
};

// The network layer sees a LAN host, as the application tells it once the session has set up.
class HostNetSetup : public NetSetup {
public:
    // Hands out 1, 2, 3 and so on; being 16 bits wide, the counter goes from 65535 back to 0.
    uint16_t NextMessageSequence() override { return sequence++; }
    bool IsMultiplayer() override { return true; }
    bool IsHost() override { return true; }
    bool IsLanGame() override { return true; }
    bool UdpReliable() override { return false; }
    uint16_t GamePort() override { return port; }
    void ShowCouldntConnect() override {}
    uint16_t sequence = 1, port = 0;
};

class HostilePeerTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        SetSessionServices(&real);
        // The process id spreads parallel runs over different ports: 1234 % 600 is 34, times 8 is
        // 272, giving 24272. The highest value is 28792. The steps of 8 keep port + 1, the stream
        // port Connect() uses, from falling on another run's port.
        real.port = static_cast<uint16_t>(24000 + (::getpid() % 600) * 8);
        net.port = real.port;
        SetNetSetup(&net);
        plat::headless::SetInstanceAddress(Loopback(2));
        auto* listening = new ServerTransport;
        ASSERT_TRUE(listening->Open(real.port));
        SessionStartParams params;
        params.host = 1;
        params.lan = 1;
        params.maxPlayers = 10;
        std::strcpy(params.mapName, "demo");
        std::strcpy(params.password, "hunter2");
        params.firstLink = TransportRef<NetTransport>::Adopt(listening);
        SetSessionStartParams(&params);
        session = std::make_unique<SessionPrompt>(nullptr, GameSize{64, 64}, 0);
        session->StartSession();
        session->Show();
        // The joined machine at 127.0.0.3: its listening transport on the game port, its link to the host.
        plat::headless::SetInstanceAddress(Loopback(3));
        joinerListening = TransportRef<ServerTransport>::Adopt(new ServerTransport);
        ASSERT_TRUE(joinerListening->Open(real.port));
        joinerLink = TransportRef<ClientTransport>::Adopt(new ClientTransport);
        ASSERT_TRUE(joinerLink->Open(Loopback(2), real.port, 2));
        // The password matches the one in the start parameters, so this request is admitted. The
        // message then waits for Pump(), which turns the process back into the host and runs
        // frames until the player is listed.
        Send(*joinerLink, kSessionJoinReq, kSessionNoId, BuildJoinRequest("victim", "hunter2", 0, 0, 1, 0, {}));
        Pump([&] { return Victim() != nullptr; });
        // Pump() gives up without reporting it, so the result needs its own check before a test
        // uses the pointer.
        ASSERT_NE(Victim(), nullptr);
    }
    // The session goes before the joined machine's links, and the network setup is unregistered
    // while net still exists. The services pointer is cleared last, after the base class has
    // finished, because real is a member of this fixture and must not stay registered beyond it.
    void TearDown() override {
        for (plat::SOCKET s : raw)
            plat::closesocket(s);
        session.reset();
        joinerLink.Reset();
        joinerListening.Reset();
        plat::headless::SetInstanceAddress(0);
        SetNetSetup(nullptr);
        SessionTest::TearDown();
        SetSessionServices(nullptr);
    }
    // Looks the player up afresh on each call, so it gives null until the host has admitted the
    // join and would show a removed or replaced entry afterwards.
    PlayerInfo* Victim() { return real.setup.FindPlayerByName("victim"); }
    void Send(ClientTransport& link, int32_t type, int32_t sender, const std::vector<uint8_t>& payload) {
        NetMessage m;
        m.Set(1, kSessionHostId, sender, type, payload.data(), static_cast<uint32_t>(payload.size()));
        link.Send(m, kSendStream);
    }
    // The host's frames, as this machine: until the test holds or a second has passed.
    template <class Until> void Pump(Until until, int rounds = 200) {
        // The address stays the host's after Pump() returns; code that opens something for another
        // machine has to set its own address again.
        plat::headless::SetInstanceAddress(Loopback(2));
        // The condition is tested before each frame, so one that already holds runs no frame at
        // all.
        for (int i = 0; i < rounds && !until(); ++i) {
            session->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A raw connection of 127.0.0.4 to the host's stream port.
    plat::SOCKET Connect() {
        const plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
        plat::sockaddr_in at{};
        at.sin_family = plat::AF_INET;
        at.sin_addr.s_addr = Loopback(4);
        // Binding before connecting fixes the source address the host sees. The port is left zero,
        // so the system picks a free one and several connections can share 127.0.0.4.
        EXPECT_EQ(plat::bind(s, reinterpret_cast<const plat::sockaddr*>(&at), sizeof at), 0);
        plat::sockaddr_in to{};
        to.sin_family = plat::AF_INET;
        to.sin_port = plat::htons(static_cast<uint16_t>(real.port + 1));
        to.sin_addr.s_addr = Loopback(2);
        EXPECT_EQ(plat::connect(s, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to), 0);
        // TearDown() closes what is listed here, so callers never close the socket themselves.
        raw.push_back(s);
        return s;
    }
    // A frame whose header declares declared bytes of payload; sent whole on the stream, or as a datagram.
    void Raw(plat::SOCKET s, int32_t type, int32_t sender, const std::vector<uint8_t>& payload, uint32_t declared,
             bool datagram = false) {
        std::vector<uint8_t> frame(kFrameHeaderSize + payload.size());
        FrameHeader header;
        header.sequence = 1;
        header.target = kSessionHostId;
        header.sender = sender;
        header.type = type;
        // The header takes the declared length while the frame's real size comes from the payload,
        // which lets a caller make the two disagree.
        header.length = declared;
        WriteFrameHeader(frame.data(), header);
        std::copy(payload.begin(), payload.end(), frame.begin() + kFrameHeaderSize);
        if (!datagram) {
            plat::send(s, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()), 0);
            return;
        }
        plat::sockaddr_in to{};
        to.sin_family = plat::AF_INET;
        // Datagrams go to the game port itself, whereas the stream connection uses the port one
        // above it.
        to.sin_port = plat::htons(real.port);
        to.sin_addr.s_addr = Loopback(2);
        plat::sendto(s, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()), 0,
                     reinterpret_cast<const plat::sockaddr*>(&to), sizeof to);
    }

    RealLinks real;
    HostNetSetup net;
    TransportRef<ServerTransport> joinerListening;
    TransportRef<ClientTransport> joinerLink;
    std::vector<plat::SOCKET> raw;
};

TEST_F(HostilePeerTest, NothingARawPeerSendsChangesTheJoinedPlayer) {
    PlayerInfo* victim = Victim();
    const int32_t id = victim->clientId, slot = victim->slot;
    // Known values that the messages below would visibly alter: the ping replies would replace 40,
    // and the ready message carries a 1.
    victim->ping = 40;
    victim->ready = 0;
    const plat::SOCKET s = Connect();
    std::vector<uint8_t> update(kGameInfoUpdateSize, 0);
    real.setup.FillGameInfoUpdate(kChangeEverything, update.data());
    std::vector<uint8_t> chat = Words({static_cast<uint32_t>(id)});
    chat.insert(chat.end(), {'p', 'w', 'n', 0});
    // List initialisation refuses a narrowing conversion from int32_t to uint32_t, so signed ids
    // are cast explicitly.
    const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    struct Case {
        int32_t type;
        int32_t sender;
        std::vector<uint8_t> payload;
    };
    // The first four claim the joined player as sender, the other six claim the host. Each is sent
    // with its true length, so a length check cannot be the reason it has no effect.
    const Case cases[] = {
        {kSessionPingReply, id, Words({0})},
        {kSessionGameInfoUpdate, id, update},
        {kSessionClientReady, id, Words({u(id), 1})},
        {kSessionChat, id, chat},
        {kSessionPingReply, kSessionHostId, Words({0})},
        {kSessionPeerClosed, kSessionHostId, Words({Loopback(3)})},
        {kSessionPlayerLost, kSessionHostId, Words({u(id), 0, 0})},
        {kSessionRoutingClientLeft, kSessionHostId, Words({0})},
        {kSessionConnectionLost, kSessionHostId, {}},
        {kSessionRelayLost, kSessionHostId, {}},
    };
    for (const Case& c : cases)
        Raw(s, c.type, c.sender, c.payload, static_cast<uint32_t>(c.payload.size()));
    // A join request as a datagram, and one claiming 100000 missions in 80 bytes.
    const plat::SOCKET udp = plat::socket(plat::AF_INET, plat::SOCK_DGRAM, 0);
    raw.push_back(udp);
    Raw(udp, kSessionJoinReq, kSessionNoId, BuildJoinRequest("dg", "hunter2", 0, 0, 0, 0, {}), 80, true);
    std::vector<uint8_t> greedy = BuildJoinRequest("greedy", "wrong", 0, 0, 0, 0, {});
    // The count sits in the last four bytes of the 80-byte fixed part. At 32 bytes a name, 100000
    // missions would need 3200000 more bytes, and none follow.
    PutU32(greedy.data() + 76, 100000);
    Raw(s, kSessionJoinReq, kSessionNoId, greedy, 80);
    // Every type cut short, then one declaring more than a frame may hold.
    for (int32_t type = 0; type <= 94; ++type)
        Raw(s, type, id, {}, 0);
    // Nothing can signal that a message had no effect, so the condition never holds and all 150
    // rounds run, at least 300 ms of frames.
    Pump([] { return false; }, 150);
    // A fresh connection keeps this case independent of what became of the first one after all
    // those frames.
    const plat::SOCKET s2 = Connect();
    Raw(s2, kSessionChat, id, chat, kMaxStreamFrame + 10);
    Pump([] { return false; }, 50);

    // Compares the pointers, and stops the test on a mismatch because the checks below read
    // through the old one.
    ASSERT_EQ(Victim(), victim);
    EXPECT_EQ(victim->clientId, id);
    EXPECT_EQ(victim->slot, slot);
    EXPECT_EQ(victim->ping, 40);
    EXPECT_EQ(victim->ready, 0);
    // Searching backwards from position 0 matches only at the start of a line, so the name
    // appearing later in a text does not count.
    for (const std::string& line : real.chat)
        EXPECT_EQ(line.rfind("victim|", 0), std::string::npos) << line;
    EXPECT_TRUE(real.prompts.empty());
    EXPECT_EQ(real.setup.FindPlayerByName("dg"), nullptr);
    // The host still answers its joined machine.
    const size_t before = real.setup.GetPlayerListSize();
    // The same message type as two of the raw cases, now over the joined machine's own link: a
    // host that simply ignored every ping reply would fail here.
    Send(*joinerLink, kSessionPingReply, id, Words({plat::timeGetTime()}));
    Pump([&] { return victim->lastPingReply != 0; });
    EXPECT_NE(victim->lastPingReply, 0u);
    EXPECT_EQ(real.setup.GetPlayerListSize(), before);
    // The password went out in the victim's join request and in the datagram, and must not turn up
    // in any debug line.
    for (const std::string& line : debug)
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

} // namespace
} // namespace session_test

// An online host's session over a recording lobby link: relay links, the
// republished listing, the longer ping interval and early limit, and the
// lobby's own notices.
#include "SessionTestSupport.h"
#include "game/app/LobbyClient.h"

namespace session_test {
namespace {

// Serves as both the chat room and the game room: it keeps the calls a test asks about and answers
// the rest with fixed values.
class RecordingRoom : public QenRoom {
public:
    void DeleteGameInfo(const char* name) override { deleted.emplace_back(name); }
    void Disconnect() override {}
    bool IsConnected() const override { return true; }
    void Refresh() override {}
    void GetServerAddress(char* buffer, size_t size) override { std::snprintf(buffer, size, "10.0.0.1:6000"); }
    void PublishGameInfo(const uint8_t* record, const char* address) override {
        published.push_back(record[0]);
        addresses.emplace_back(address);
    }
    // ORing keeps the whole id visible: routing id 0x10005 gives 0x0A010005.
    uint32_t MemberAddress(uint32_t routingId) override { return 0x0A000000u | routingId; }
    uint32_t HostRoutingId() override { return 900; }
    NetTransport* OpenRelayLink(uint32_t routingId) override {
        // Noted before the refusal, so a refused request still shows up in opened.
        opened.push_back(routingId);
        if (refuse) return nullptr;
        auto* link = new RecordingLink;
        // The added reference belongs to links and the first goes out with the returned pointer,
        // so a test can read the link after the session drops it.
        link->AddRef();
        links.push_back(TransportRef<RecordingLink>::Adopt(link));
        return link;
    }
    std::vector<std::string> deleted, addresses;
    std::vector<uint8_t> published;
    std::vector<uint32_t> opened;
    std::vector<TransportRef<RecordingLink>> links;
    bool refuse = false;
};

class RecordingLobby : public LobbyClient {
public:
    void PollQenRooms() override {}
    QenRoom* ChatRoom() override { return &chat; }
    QenRoom* GameRoom() override { return &game; }
    void ShowPatchPrompt() override {}
    void RunQenDownloadScript() override {}
    void RunQenChatStatusScript(uint32_t) override {}
    void Pump(NetInbox&) override { ++pumps; }
    uint32_t OwnRoutingId() override { return 77; }
    bool IsDirectlyReachable() override { return false; }
    RecordingRoom chat, game;
    int pumps = 0;
};

class SessionOnlineTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        SetLobbyClient(&lobby);
        SessionStartParams params;
        params.host = 1;
        params.lan = 0;
        params.maxPlayers = 10;
        std::strcpy(params.gameName, "Online");
        SetSessionStartParams(&params);
        // The base fixture's Start does not suit an online host: it sets lan to 1 and passes in a
        // first link.
        session = std::make_unique<SessionPrompt>(nullptr, GameSize{64, 64}, 0);
        session->StartSession();
        session->Show();
    }
    void TearDown() override {
        // The session must go while the lobby client is still installed. The base TearDown then
        // resets an empty pointer, which does nothing.
        session.reset();
        SetLobbyClient(nullptr);
        SessionTest::TearDown();
    }
    // A member of the room asks to join; online messages come by routing id.
    void JoinAs(uint32_t routingId) {
        // The id goes in twice, in the record and as the origin address, because the host drops a
        // request where the two differ.
        Receive(kSessionJoinReq, BuildJoinRequest("m", "", routingId, 1, 0, 0, {}), routingId);
    }
    RecordingLobby lobby;
};

TEST_F(SessionOnlineTest, TheHostsRecordCarriesItsRoutingIdAndFirewall) {
    const PlayerInfo* own = services.setup.PlayerAt(0);
    EXPECT_STREQ(own->name.Text(), "online");
    // 77 is what RecordingLobby::OwnRoutingId returns, and a firewall value of 1 goes with
    // IsDirectlyReachable being false.
    EXPECT_EQ(own->routingId, 77u);
    EXPECT_EQ(own->firewall, 1);
}

TEST_F(SessionOnlineTest, AJoinerGetsARelayLinkAndTheListingIsRepublished) {
    JoinAs(0x10005);
    ASSERT_EQ(lobby.game.opened, std::vector<uint32_t>{5u}) << "the low 16 bits of the routing id";
    const PlayerInfo* player = services.setup.FindPlayerByClientId(1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->routingId, 0x10005u);
    // Unlike the relay link, the player id keeps the whole routing id, as MemberAddress returns
    // it.
    EXPECT_EQ(static_cast<uint32_t>(player->playerId), 0x0A010005u);
    ASSERT_EQ(lobby.chat.published.size(), 1u);
    EXPECT_EQ(lobby.chat.published[0], 12) << "the short record";
    EXPECT_EQ(lobby.chat.addresses[0], "10.0.0.1:6000");
    lobby.game.refuse = true;
    JoinAs(6);
    EXPECT_EQ(services.setup.FindPlayerByClientId(2), nullptr) << "no relay link, no seat";
}

TEST_F(SessionOnlineTest, AJoinRequestNamingAnotherMembersRoutingIdIsDropped) {
    // The record claims 8 but the message comes from 9.
    Receive(kSessionJoinReq, BuildJoinRequest("m", "", 8, 1, 0, 0, {}), 9);
    EXPECT_TRUE(lobby.game.opened.empty()) << "no link towards the member it names";
    EXPECT_EQ(services.setup.FindPlayerByClientId(1), nullptr);
}

TEST_F(SessionOnlineTest, PingsEveryThreeSecondsAndNeverTheNinetySecondDrop) {
    JoinAs(5);
    RecordingLink& link = *lobby.game.links[0];
    session->Update();
    ASSERT_EQ(link.Count(kSessionPingReq), 1u);
    // 2000 ms is inside the interval; the further 1001 make 3001, just past three seconds, so the
    // second ping is due.
    Advance(2000);
    session->Update();
    EXPECT_EQ(link.Count(kSessionPingReq), 1u);
    Advance(1001);
    session->Update();
    EXPECT_EQ(link.Count(kSessionPingReq), 2u);
    EXPECT_GT(lobby.pumps, 0);
    Receive(kSessionPingReply, Words({plat::timeGetTime()}), 5, 1);
    // Well past ninety seconds without a word from client 1, yet online it keeps its seat.
    Advance(100000);
    session->Update();
    EXPECT_NE(services.setup.FindPlayerByClientId(1), nullptr);
}

TEST_F(SessionOnlineTest, TheEarlyLimitIsThirtySeconds) {
    // With the host these nine fill all ten places, so a later joiner gets in only if somebody is
    // dropped.
    for (uint32_t id = 1; id <= 9; ++id)
        JoinAs(id);
    Receive(kSessionPingReply, Words({plat::timeGetTime()}), 4, 4);
    // At 29 s nobody may be dropped yet and 20 is turned away; at 30.5 s the limit has passed and
    // 21 gets in at the cost of 1.
    Advance(29000);
    JoinAs(20);
    EXPECT_EQ(services.setup.FindPlayerByRoutingId(20), nullptr);
    Advance(1500);
    JoinAs(21);
    EXPECT_NE(services.setup.FindPlayerByRoutingId(21), nullptr);
    // Everyone was last heard at the same time: the first in the list goes.
    EXPECT_EQ(services.setup.FindPlayerByRoutingId(1), nullptr);
    EXPECT_NE(services.setup.FindPlayerByRoutingId(4), nullptr);
}

TEST_F(SessionOnlineTest, LeavingWithdrawsTheListing) {
    session->LeaveSession();
    // The listing is withdrawn by game name, the one SetUp put in the parameters.
    EXPECT_EQ(lobby.chat.deleted, std::vector<std::string>{"Online"});
}

TEST_F(SessionOnlineTest, TheRelayLostNoticeOpensAPromptEveryTime) {
    Notice(kSessionRelayLost, {});
    // An identical second notice must not be swallowed as a repeat.
    Notice(kSessionRelayLost, {});
    EXPECT_EQ(services.prompts.size(), 2u);
}

} // namespace
} // namespace session_test

// A joined machine's session: pings answered, the host's announcements
// followed, the endings from the host's side, and what it takes only from the host.
#include "SessionTestSupport.h"
#include "net/lobby/OpsPrompt.h"

namespace session_test {
namespace {

// The address the setup names as the host's. A message must come from here, not just carry the
// host's sender id, to be taken as the host's.
const uint32_t kHost = Loopback(20);

// The fixture starts from the state a finished join leaves behind, so no test has to go through
// admission. Host messages go in through FromHost and local notices through Notice; what the
// session sends back is recorded on hostLink, and its effects show in services.setup,
// services.chat and services.prompts.
class SessionJoinedTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // What the join left in the setup: the host's game, this machine as client 3.
        GameSetup& setup = services.setup;
        // The record is filled before Start, so the session begins with the host's address and
        // both players in place.
        setup.hostAddress = kHost;
        auto* host = new PlayerInfo;
        host->Set("host", 0, 0, 1, 0, 0, 0, 0, 0);
        setup.AddPlayer(host);
        auto* local = new PlayerInfo;
        local->Set("me", 3, 3, 1, 0, 0, 0, 0, 1);
        setup.AddPlayer(local);
        // UpdateTextsFollowTheRecordOnlyWhenPresent relies on this text to tell a name left alone
        // from one overwritten.
        setup.scenarioName = Str("kept");
        Start(0);
    }
    // The host's announcement, its record holding the players the host has then.
    std::vector<uint8_t> Joined(const char* name, int32_t id, int32_t slot) {
        GameSetup host;
        for (const auto& [n, i] : {std::pair<const char*, int32_t>{"host", 0}, {"me", 3}, {name, id}}) {
            // The joiner may have a slot that differs from its id, such as id 5 on slot 6; the
            // other two sit on the slot equal to their id.
            auto* p = new PlayerInfo;
            p->Set(n, i, i == id ? slot : i, 1, 0, 0, 0, i == id ? 1 : 0, 0);
            host.AddPlayer(p);
        }
        return BuildClientJoined(host, name, id, slot, 4, 1);
    }
    // The target is this machine's own id unless a test passes another, as the ping test does with
    // 7.
    void FromHost(int32_t type, const std::vector<uint8_t>& payload, int32_t target = 3) {
        Receive(type, payload, kHost, kSessionHostId, target);
    }
};

// The host announces a newcomer to that machine as well, which already has its own record from the
// join. The list must not grow, but the chat line still appears.
TEST_F(SessionJoinedTest, ItsOwnAdmissionOnlyAddsTheChatLine) {
    const int32_t before = services.setup.GetPlayerListSize();
    FromHost(kSessionClientJoined, Joined("me", 3, 3));
    EXPECT_EQ(services.setup.GetPlayerListSize(), before);
    EXPECT_EQ(services.chat.size(), 1u);
}

TEST_F(SessionJoinedTest, AnotherJoinerReplacesTheRecordHoldingItsId) {
    // The old record has id 5 and slot 5, the newcomer id 5 and slot 6. The shared id alone
    // decides that the old one goes, even though its slot isn't wanted.
    auto* stale = new PlayerInfo;
    stale->Set("stale", 5, 5, 0, 0, 0, 0, 0, 0);
    services.setup.AddPlayer(stale);
    FromHost(kSessionClientJoined, Joined("fresh", 5, 6));
    const PlayerInfo* player = services.setup.FindPlayerByClientId(5);
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->name.Text(), "fresh");
    EXPECT_EQ(player->firewall, 1);
    EXPECT_EQ(services.setup.FindPlayerByName("stale"), nullptr);
}

// The slot is checked before anything is stored, so slot 10 costs the whole message and client 6
// is never added.
TEST_F(SessionJoinedTest, AJoinedSlotOutsideTheRosterDropsTheMessage) {
    FromHost(kSessionClientJoined, Joined("odd", 6, 10));
    EXPECT_EQ(services.setup.FindPlayerByClientId(6), nullptr);
}

TEST_F(SessionJoinedTest, UpdateTextsFollowTheRecordOnlyWhenPresent) {
    std::vector<uint8_t> update(kGameInfoUpdateSize, 0);
    // The fixed part is filled from this machine's own setup, which leaves the texts after it as
    // the point under test.
    services.setup.FillGameInfoUpdate(kChangeEverything, update.data());
    FromHost(kSessionGameInfoUpdate, update);
    EXPECT_STREQ(services.setup.scenarioName.Text(), "kept");
    // A single zero byte is a text that is present but empty, so the name is cleared. Without that
    // byte there was no text, and "kept" stayed.
    update.push_back(0);
    FromHost(kSessionGameInfoUpdate, update);
    EXPECT_STREQ(services.setup.scenarioName.Text(), "");
    std::vector<uint8_t> unterminated(kGameInfoUpdateSize, 0);
    services.setup.FillGameInfoUpdate(kChangeEverything, unterminated.data());
    for (char c : std::string("cut"))
        unterminated.push_back(static_cast<uint8_t>(c));
    FromHost(kSessionGameInfoUpdate, unterminated);
    EXPECT_STREQ(services.setup.scenarioName.Text(), "cut") << "a text ends at the message end";
}

TEST_F(SessionJoinedTest, EndingsFromTheHostOpenTheirPrompts) {
    struct Case {
        std::vector<int32_t> types;
        size_t prompts;
    };
    // After the host has cancelled, the lost connection is expected and opens no second prompt.
    // The booted and relay-lost endings open one each time they arrive.
    const Case cases[] = {
        {{kSessionHostCancelled, kSessionConnectionLost}, 1},
        {{kSessionBooted, kSessionBooted}, 2},
        {{kSessionRelayLost, kSessionRelayLost}, 2},
        {{kSessionTimedOut}, 1},
    };
    for (const Case& c : cases) {
        session.reset();
        services.prompts.clear();
        Start(0);
        for (int32_t type : c.types) {
            // These two are raised on this machine itself and have to come in as notices; from the
            // network they would be ignored.
            if (type == kSessionConnectionLost || type == kSessionRelayLost)
                Notice(type, {});
            else
                FromHost(type, type == kSessionBooted ? std::vector<uint8_t>{0} : std::vector<uint8_t>{});
        }
        EXPECT_EQ(services.prompts.size(), c.prompts) << c.types[0];
    }
}

TEST_F(SessionJoinedTest, APingIsAnsweredUnderTheTargetItCarried) {
    FromHost(kSessionPingReq, Words({777, 0}), 3);
    // This machine is client 3, but the ping is addressed to 7 and the answer goes out as 7. The
    // sender is copied from the ping, not taken from the local record.
    FromHost(kSessionPingReq, Words({778, 0}), 7);
    ASSERT_EQ(hostLink->sent.size(), 2u);
    const NetMessage& reply = *hostLink->sent[1].message;
    EXPECT_EQ(reply.type, kSessionPingReply);
    EXPECT_EQ(reply.sender, 7);
    EXPECT_EQ(reply.target, kSessionHostId);
    // The stamp goes back unchanged, since the host subtracts it from its own clock to get the
    // ping.
    EXPECT_EQ(GetU32(reply.payload.Data()), 778u);
    EXPECT_EQ(hostLink->sent[1].mode, kSendStream);
}

TEST_F(SessionJoinedTest, StatusAndLeavingFollowTheHost) {
    // Id 0 is the host, so a status can also set the ping of the host's own player.
    FromHost(kSessionClientStatus, Words({0, 55}));
    EXPECT_EQ(services.setup.FindPlayerByClientId(0)->ping, 55);
    session->LeaveSession();
    const NetMessage* cancel = hostLink->Last(kSessionJoinCancel);
    ASSERT_NE(cancel, nullptr);
    // The cancel has no payload; the sender id 3 says who is leaving.
    EXPECT_EQ(cancel->sender, 3);
    EXPECT_EQ(cancel->payload.Size(), 0u);
}

TEST_F(SessionJoinedTest, EachRowLogsWhatItDrops) {
    struct Case {
        int32_t type;
        uint32_t size;
        const char* line;
    };
    // "Invalid" marks a type this machine does take but with a wrong length, such as a ping of 7
    // bytes instead of 8. "Unexpected" marks a type that only a host handles: the ping reply has
    // its proper 4 bytes and is dropped all the same.
    const Case cases[] = {
        {kSessionPingReq, 7, "Ignoring invalid PingReq msg"},
        {kSessionClientJoined, 1108, "Ignoring invalid ClientJoined msg"},
        {kSessionClientLeft, 1069, "Ignoring invalid ClientLeft msg"},
        {kSessionClientStatus, 9, "Ignoring invalid ClientStatus msg"},
        {kSessionChat, 4, "Ignoring invalid OPSChat msg"},
        {kSessionGameInfoUpdate, 1063, "Ignoring invalid GameInfoUpdate msg"},
        {kSessionClientReady, 4, "Ignoring invalid ClientReady msg"},
        {kSessionJoinReq, 80, "Ignoring unexpected JoinReq msg"},
        {kSessionJoinCancel, 0, "Ignoring unexpected JoinCancel msg"},
        {kSessionPingReply, 4, "Ignoring unexpected PingReply msg"},
        {kSessionModInfoRequest, 4, "Ignoring unexpected ModInfoRequest msg"},
        {kSessionServerPingRequest, 4, "Ignoring unexpected ServerPingRequest msg"},
        {kSessionFullGameInfoRequest, 0, "Ignoring unexpected FullGameInfoRequest msg"},
    };
    for (const Case& c : cases) {
        // Clearing first makes sure that the line found belongs to this message and not to an
        // earlier case.
        debug.clear();
        FromHost(c.type, std::vector<uint8_t>(c.size, 0));
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
}

// Someone other than the host speaks for it: nothing changes.
TEST_F(SessionJoinedTest, HostMessagesFromAnotherAddressChangeNothing) {
    session.reset();
    Start<OpsPrompt>(0);
    const uint32_t stranger = Loopback(4);
    const int32_t before = services.setup.GetPlayerListSize();
    // The sender id claims to be the host, but the address doesn't match the one in the setup, and
    // the address decides.
    Receive(kSessionHostCancelled, {}, stranger, kSessionHostId, 3);
    Receive(kSessionBooted, {0}, stranger, kSessionHostId, 3);
    Receive(kSessionStartGame, {}, stranger, kSessionHostId, 3);
    Receive(kSessionClientJoined, Joined("intruder", 6, 6), stranger, kSessionHostId, 3);
    Receive(kSessionConnectionLost, {}, stranger, kSessionHostId, 3);
    // This one does come from the host's address. It is ignored because a lost relay counts only
    // as a local notice, never as a message.
    Receive(kSessionRelayLost, {}, kHost, kSessionHostId, 3);
    EXPECT_TRUE(services.prompts.empty());
    EXPECT_TRUE(services.events.empty());
    EXPECT_EQ(services.setup.GetPlayerListSize(), before);
}

} // namespace
} // namespace session_test

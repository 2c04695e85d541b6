// The server's per-client link: the join, the initial update, updates and
// their acknowledgement, the update interval, console commands and statistics.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"
#include "game/app/SessionStart.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/UpdateStream.h"
#include "game/entity/WireBytes.h"
#include "platform/clock.h"
#include "platform/headless.h"

using namespace servertest;

namespace {

// Fixture for tests that play one client against a running server. Messages go in with FromClient
// or Receive, what the server sent back is read from toClient[id], and the server's own view comes
// from the RemoteClient that Link finds. The tests add clients and set transport flags first and
// call StartServer before the first message.
class RemoteClientTest : public ServerTest {
protected:
    RemoteClient* Link(int32_t id) { return server->FindClient(id); }

    // Four ping replies that each came back after the round trip, so the fourth fills the samples.
    void SetPing(int32_t id, uint32_t roundTrip) {
        // The payload is the time at which the ping would have left: with the clock at 1000, a
        // round trip of 400 sends 600.
        for (int i = 0; i < 4; ++i)
            FromClient(id, kMsgPingReply, U32s({plat::timeGetTime() - roundTrip}));
    }
};

} // namespace

TEST_F(RemoteClientTest, ALocalPlayerIsNeverOfferedADirectLinkAndUpdatesEvery10Ms) {
    state.setup.lan = 0;
    AddClient(0, true);
    StartServer();
    // Fatal, because with direct links off the missing offer checked below would prove nothing.
    ASSERT_EQ(server->DirectLinks(), 1) << "an online game asks for direct links";
    EXPECT_EQ(Link(0)->UpdateInterval(), 10u);
    FromClient(0, kMsgJoinRequest);
    EXPECT_TRUE(Link(0)->Joined());
    // The join alone brings the local player to this state; the test sends no kMsgNoDirectLink for
    // it.
    EXPECT_EQ(Link(0)->GetLinkState(), kLinkNoDirectTried);
    EXPECT_TRUE(Link(0)->NoDirectLink());
    EXPECT_EQ(toClient[0]->Count(kMsgDirectLinkOffer), 0u);
    // The join has already sent the initial update as number 1, so the next update is 2.
    EXPECT_EQ(Link(0)->NextSequence(), 2u);
}

TEST_F(RemoteClientTest, TheInitialUpdateIsBeginStatesEndAndTheClientsAnswersMarkTheLink) {
    AddClient(1);
    auto* prop = static_cast<TestProp*>(Spawn("testprop"));
    prop->Touch();
    StartServer();
    FromClient(1, kMsgJoinRequest);
    const auto records = toClient[1]->StreamRecords();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().first, kMsgInitialUpdateBegin);
    // The begin record opens with the update's sequence number, 1 for the first one on a link.
    EXPECT_EQ(records.front().second, U32s({1, 0}));
    EXPECT_EQ(records.back().first, kMsgInitialUpdateEnd);
    bool propState = false;
    // The first and last records are begin and end, so only those between them must be entity
    // states. States of other entities are accepted too; one that matches the prop is enough.
    for (size_t i = 1; i + 1 < records.size(); ++i) {
        ASSERT_EQ(records[i].first, kMsgEntityState);
        const std::vector<uint8_t>& r = records[i].second;
        // The prop's record is known by its list index at byte 0, and a state must close with
        // 65535 in its last two bytes.
        propState |= GetU16(&r[0]) == prop->Record()->listIndex && GetU16(&r[4]) == 65000 && GetU16(&r[6]) == 5952 &&
                     GetU16(&r[r.size() - 2]) == 65535;
    }
    EXPECT_TRUE(propState);
    EXPECT_EQ(toClient[1]->sent.back().mode, kSendStream) << "the initial update is reliable";
    // Nothing waits for an acknowledgement, since the whole initial update went out as a reliable
    // stream.
    EXPECT_EQ(Link(1)->Pending().Count(), 0);
    FromClient(1, kMsgInitialUpdateReceived);
    EXPECT_TRUE(Link(1)->InitialUpdateReceived());
    // Two answers are needed, in this order: having received the initial update does not yet make
    // the client ready.
    EXPECT_FALSE(Link(1)->IsReady());
    FromClient(1, kMsgClientReady);
    EXPECT_TRUE(Link(1)->IsReady());
    EXPECT_EQ(Link(1)->GetLinkState(), kLinkReady);
}

// An entity made at run time exists on no client until its state arrives, so
// the state carries every value it started with, even those set without a
// reported change (here all ten, none changed since the spawn).
TEST_F(RemoteClientTest, ARunTimeEntitysStateCarriesEveryValueItStartedWith) {
    AddClient(1);
    host.screen = 7; // made while the mission loads, as placement does
    auto* prop = static_cast<TestProp*>(Spawn("testprop"));
    // Back to the earlier screen before the server starts, so that only the spawn falls into the
    // loading phase.
    host.screen = 6;
    StartServer();
    FromClient(1, kMsgJoinRequest);
    // A state has 8 bytes of head, 6 for each value and 2 at its close, so ten values make 70
    // bytes: (70 - 8 - 2) / 6 = 10. The count stays 0 if no state for the prop was sent.
    size_t blocks = 0;
    for (const auto& [type, r] : toClient[1]->StreamRecords())
        if (type == kMsgEntityState && GetU16(&r[0]) == prop->Record()->listIndex) blocks = (r.size() - 8 - 2) / 6;
    EXPECT_EQ(blocks, 10u);
}

// Both clients go through the same steps to ready, but the sink may hear of client 1 only, in the
// order joined, no direct link tried, ready. The server's own state is reported through a separate
// call.
TEST_F(RemoteClientTest, TheLoadingLinesHearOfARemotePlayersProgressOnly) {
    struct Sink : LoadingStateSink {
        // The third argument is dropped, so the expected lists hold only the id and the state.
        void SetClientLoadingState(int32_t id, int32_t s, int32_t) override { states.push_back({id, s}); }
        void SetServerLoadingState(int32_t id, int32_t s, int32_t ok) override { server.push_back({id, s, ok}); }
        std::vector<std::vector<int32_t>> states, server;
    } sink;
    SetLoadingStateSink(&sink);
    AddClient(0, true);
    AddClient(1);
    StartServer();
    MakeReady(0);
    MakeReady(1);
    server->SetLoadingState(2);
    server->ReportLoadingState();
    // The sink lives on this test's stack, so it is unregistered before the function ends. The
    // checks above this point are kept out for the same reason: a fatal one would return with the
    // pointer still set.
    SetLoadingStateSink(nullptr);
    EXPECT_EQ(sink.states, (std::vector<std::vector<int32_t>>{{1, kLinkJoined}, {1, kLinkNoDirectTried}, {1, kLinkReady}}));
    EXPECT_EQ(sink.server, (std::vector<std::vector<int32_t>>{{0, 2, 0}}));
}

TEST_F(RemoteClientTest, TheEarlierAcknowledgementIsAppliedBeforeTheLatest) {
    AddClient(1);
    auto* prop = static_cast<TestProp*>(Spawn("testprop"));
    StartServer();
    EntityRecord& record = *prop->Record();
    // The content is of no interest here, only which update each block belongs to.
    const uint8_t bytes[6] = {};
    // One reliable variable's block from update 5, another's from update 7.
    Link(1)->Pending().AddVariableUpdate(5, record, 0, bytes, sizeof bytes);
    Link(1)->Pending().AddVariableUpdate(7, record, 1, bytes, sizeof bytes);
    // The three numbers are the client's own sequence, 33, the latest update it received, 7, and
    // the one it received before that, 5. Applying 7 first would take the block of update 5 for
    // lost, although the same message confirms it.
    FromClient(1, kMsgAcknowledge, U32s({33, 7, 5}));
    EXPECT_EQ(Link(1)->Pending().Count(), 0) << "in the other order the block of 5 would be sent again";
    EXPECT_EQ(Link(1)->LastClientSequence(), 33u);
}

TEST_F(RemoteClientTest, AReliableLinkKeepsNothingToAcknowledge) {
    AddClient(1);
    toClient[1]->reliable = true;
    auto* prop = static_cast<TestProp*>(Spawn("testprop"));
    StartServer();
    MakeReady(1);
    prop->Touch();
    // Well past the update interval, so the next Update sends.
    plat::headless::AdvanceTime(200);
    server->Update();
    // Shows that an update really went out; otherwise an empty pending list would mean nothing.
    ASSERT_FALSE(toClient[1]->OfType(kMsgEntityUpdate).empty());
    EXPECT_EQ(Link(1)->Pending().Count(), 0);
}

// A lost update is noticed through the gap in an acknowledgement. Of the ten values sent, only the
// reliable one is kept, and after the gap it moves to the number of the next update instead of
// being dropped.
TEST_F(RemoteClientTest, AnUnreliableLinkSendsAgainWhatWasNotAcknowledged) {
    AddClient(1);
    auto* prop = static_cast<TestProp*>(Spawn("testprop"));
    StartServer();
    MakeReady(1);
    prop->Touch();
    plat::headless::AdvanceTime(200);
    server->Update(); // update 2 carries all ten values
    ASSERT_EQ(Link(1)->Pending().Count(), 1);
    ASSERT_EQ(Link(1)->Pending().At(0)->BlockCount(), 1) << "only the reliable value waits";
    // The client names 3 as the latest and 1 as the one before, so 2 is the gap.
    FromClient(1, kMsgAcknowledge, U32s({1, 3, 1})); // update 2 was lost
    // Carrying the next number means that the block belongs to the coming update, and a later
    // acknowledgement will be matched against that one.
    EXPECT_EQ(Link(1)->Pending().At(0)->BlockAt(0)->sequence, Link(1)->NextSequence());
}

// The larger of two values wins: half the ping or the transport's interval. Client 1 has 400 / 2 =
// 200 against 150 and gets 200; client 2 has 100 / 2 = 50 against 150 and gets 150.
TEST_F(RemoteClientTest, TheUpdateIntervalFollowsHalfThePingAboveTheTransportsOwn) {
    AddClient(1);
    AddClient(2);
    serverTransport->interval = 150;
    StartServer();
    SetPing(1, 400);
    SetPing(2, 100);
    EXPECT_EQ(Link(1)->Ping(), 400u);
    // The intervals are read only after each link has sent an update with its ping known.
    Link(1)->SendUpdate();
    Link(2)->SendUpdate();
    EXPECT_EQ(Link(1)->UpdateInterval(), 200u);
    EXPECT_EQ(Link(2)->UpdateInterval(), 150u);
}

TEST_F(RemoteClientTest, UpdatesWaitForTheInterval) {
    AddClient(1);
    StartServer();
    MakeReady(1);
    server->Update();
    // A baseline, since getting the client ready and the first Update may already have sent some.
    const size_t sent = toClient[1]->Count(kMsgEntityUpdate);
    plat::headless::AdvanceTime(100);
    server->Update();
    EXPECT_EQ(toClient[1]->Count(kMsgEntityUpdate), sent);
    // Now 160 ms after the baseline: 100 were too few, and these 60 more carry the clock past the
    // interval. Exactly one update follows, so the waiting time is not made up with several.
    plat::headless::AdvanceTime(60);
    server->Update();
    EXPECT_EQ(toClient[1]->Count(kMsgEntityUpdate), sent + 1);
}

TEST_F(RemoteClientTest, ConsoleCommandsByClassByNameAndForNothing) {
    app.cheats = true;
    AddClient(0, true);
    auto* first = static_cast<TestProp*>(Spawn("testprop"));
    auto* second = static_cast<TestProp*>(Spawn("testprop", {{"TargetName", "crate"}}));
    StartServer();
    // No closing zero is added, so the command ends where the payload ends.
    const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // The & addresses a class instead of a name. The class is matched without regard to case, the
    // run of spaces counts as one separator, and both props get the command while the player's
    // character does not.
    FromClient(0, kMsgConsoleCommand, text("&TESTPROP   open"));
    EXPECT_EQ(first->commands, (std::vector<std::string>{"open"}));
    EXPECT_EQ(second->commands, (std::vector<std::string>{"open"}));
    EXPECT_TRUE(CharOf(0)->commands.empty());
    FromClient(0, kMsgConsoleCommand, text("crate"));
    EXPECT_EQ(second->commands.back(), "") << "a bare name runs the empty command";
    EXPECT_EQ(first->commands.size(), 1u);
    FromClient(0, kMsgConsoleCommand, text("crate wobble"));
    EXPECT_EQ(debug.back(), "Server: 'crate' does not recognize 'wobble'");
    FromClient(0, kMsgConsoleCommand, text("nobody here"));
    EXPECT_EQ(debug.back(), "Server: 'Entity nobody' not found");
    // A name of 400 characters is cut to 299 in the lookup message.
    FromClient(0, kMsgConsoleCommand, text(std::string(400, 'x')));
    EXPECT_EQ(debug.back(), "Server: 'Entity " + std::string(299, 'x') + "' not found");
}

TEST_F(RemoteClientTest, AStatisticsRequestIsAnsweredWithTheSummary) {
    AddClient(1);
    StartServer();
    FromClient(1, kMsgStatsRequest, {0});
    // Fatal, because the next line indexes the first message of this list.
    ASSERT_EQ(toClient[1]->Count(kMsgMissionStatus), 1u);
    EXPECT_EQ(toClient[1]->OfType(kMsgMissionStatus)[0]->payload.Size(), 18u);
}

TEST_F(RemoteClientTest, ShotTracesToAnOnlineClientKeepTheCharactersInterval) {
    state.setup.lan = 0;
    AddClient(1);
    StartServer();
    // Traces are sent at 0, 60 and 120 ms. The one at 60 is dropped, and the one at 120 passes
    // because the interval runs from the last trace sent; counted from the dropped one, only 60 ms
    // would have gone by and the total would be 1.
    CharOf(1)->shotInterval = 100;
    std::vector<uint8_t> shot(15, 1);
    for (int i = 0; i < 3; ++i) {
        server->SendToAllClients(kMsgShotTrace, shot.data(), 15, nullptr, 0, kSendDatagram);
        plat::headless::AdvanceTime(60);
    }
    EXPECT_EQ(toClient[1]->Count(kMsgShotTrace), 2u) << "at 0 and 120 ms, not at 60";
}

// Either message starts the client by itself: no join request is sent here, yet each client gets
// one message of type 0, which carries the initial update.
TEST_F(RemoteClientTest, NoDirectLinkOrADirectLinkUpStartsTheClient) {
    AddClient(1);
    AddClient(2);
    StartServer();
    FromClient(1, kMsgNoDirectLink);
    EXPECT_EQ(Link(1)->GetLinkState(), kLinkNoDirect);
    EXPECT_TRUE(Link(1)->NoDirectLink());
    EXPECT_EQ(toClient[1]->Count(0), 1u);
    FromClient(2, kMsgDirectLinkUp);
    EXPECT_EQ(Link(2)->GetLinkState(), kLinkDirectUp);
    EXPECT_EQ(toClient[2]->Count(0), 1u);
}

// The client's machine may send the handshake again (or a program beside its game may): the whole initial
// update would go out again over its running game, and a late "no direct link" would drop the link it uses.
TEST_F(RemoteClientTest, ALinkJoinsAndStartsOnceWhateverOfTheHandshakeComesAgain) {
    state.setup.lan = 0;
    AddClient(1);
    StartServer();
    FromClient(1, kMsgJoinRequest);
    ASSERT_EQ(toClient[1]->Count(kMsgDirectLinkOffer), 1u);
    // Kept to show below that the repeated messages leave the same transport in place.
    NetTransport* direct = Link(1)->DirectTransport();
    ASSERT_NE(direct, nullptr);
    FromClient(1, kMsgDirectLinkUp);
    ASSERT_EQ(toClient[1]->Count(0), 1u) << "the initial update";
    for (int32_t type : {kMsgJoinRequest, kMsgClientStarted, kMsgDirectLinkUp, kMsgNoDirectLink})
        FromClient(1, type);
    EXPECT_EQ(toClient[1]->Count(0), 1u);
    EXPECT_EQ(toClient[1]->Count(kMsgDirectLinkOffer), 1u);
    EXPECT_EQ(Link(1)->DirectTransport(), direct);
    EXPECT_FALSE(Link(1)->NoDirectLink());
    EXPECT_EQ(Link(1)->GetLinkState(), kLinkDirectUp);
    // Only the initial update has used a number; a second one would have moved this to 3.
    EXPECT_EQ(Link(1)->NextSequence(), 2u);
}

namespace {

// The online game's room, knowing one member's address.
class KnownMember : public SessionService {
public:
    // Stands in for the room in a single question, MemberAddress; the other calls do nothing. An
    // unknown routing id gives 0, which means that no address is known.
    KnownMember(uint32_t routingId, uint32_t address) : routingId_(routingId), address_(address) {}
    void SetSessionStartParams(const SessionStartParams*) override {}
    void RunOpsScreenScript() override {}
    void ReleasePendingSessionParams() override {}
    void StartHostCommand(const char*) override {}
    void StartJoinCommand(const char*) override {}
    uint32_t MemberAddress(uint32_t routingId) override { return routingId == routingId_ ? address_ : 0; }

private:
    uint32_t routingId_, address_;
};

} // namespace

// Online a member's direct connection comes from its machine's address and its relayed messages from its
// routing id. The link is taken only from the address the member named in its join or the one the game's
// room knows for it (asked again when the join came before the room knew it); from then on the client is
// heard on both, and nobody else.
class OnlineDirectLinkTest : public RemoteClientTest {
protected:
    static constexpr uint32_t kNamed = 0x0100007F, kSeen = 0x0200000A, kOther = 0x0300000A;

    // Runs one join and then offers the direct connection twice, first from a stranger and then
    // from the expected address. The fatal check inside returns from this helper only, so the
    // calling test still goes on to its next line.
    void ExpectTakenFrom(uint32_t from, uint32_t roomKnows) {
        state.setup.lan = 0;
        AddClient(1);
        PlayerInfo* player = state.setup.FindPlayerByClientId(1);
        // No address from the room is stored yet at the time of the join; the one the member named
        // is set apart from it.
        player->playerId = 0;
        player->secondAddress = static_cast<int32_t>(kNamed);
        StartServer();
        FromClient(1, kMsgJoinRequest);
        NetTransport* direct = Link(1)->DirectTransport();
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(direct->GetSocket(), plat::INVALID_SOCKET) << "no connection of its own: the client makes it";
        // Registered only after the join, so the address has to be asked for again when the
        // connection arrives. It is a local object and must be unregistered before the helper
        // returns.
        KnownMember room(AddressOf(1), roomKnows);
        SetSessionService(&room);
        server->ForwardToClient(1, 7, kOther, 4000, 16638);
        EXPECT_FALSE(direct->IsOpen()) << "another machine's connection";
        server->ForwardToClient(1, 7, from, 4000, 16638);
        // The room can no longer be asked, so the checks below rest on what the server has kept.
        SetSessionService(nullptr);
        EXPECT_TRUE(direct->IsOpen());
        EXPECT_EQ(direct->GetSocket(), plat::SOCKET{7});
        Receive(1, kMsgDirectLinkUp, {}, from, 65535);
        EXPECT_EQ(Link(1)->GetLinkState(), kLinkDirectUp);
        Receive(1, kMsgInitialUpdateReceived, {}, kOther, 65535);
        EXPECT_FALSE(Link(1)->InitialUpdateReceived()) << "the client's id from another address";
        // The same message as the refused one, now by way of the client's routing id, so the
        // sender alone decides.
        FromClient(1, kMsgInitialUpdateReceived);
        EXPECT_TRUE(Link(1)->InitialUpdateReceived()) << "the relay still carries the client";
    }
};

TEST_F(OnlineDirectLinkTest, FromTheAddressTheMemberNamedInItsJoin) {
    // The room answers 0, so the address from the join has to be enough.
    ExpectTakenFrom(kNamed, 0);
}

TEST_F(OnlineDirectLinkTest, FromTheAddressTheRoomLearntAfterTheJoin) {
    ExpectTakenFrom(kSeen, kSeen);
    // The address learnt from the room is stored with the player, where the join had left 0.
    EXPECT_EQ(state.setup.FindPlayerByClientId(1)->playerId, static_cast<int32_t>(kSeen));
}

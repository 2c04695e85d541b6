// The hosting machine's session: admission and refusal, pings and drops,
// relays, removing players and leaving.
#include "SessionTestSupport.h"

#include <algorithm>

namespace session_test {
namespace {

// The fixture runs the session as host and plays the other machines itself. A test feeds in
// messages as if they came from 127.0.0.N, moves the clock with Advance, and reads the outcome
// from the shared setup record and from the recording link kept for each address. Timed work such
// as pings, the 90 s drop and the advert shows up once the test calls session->Update(), so a test
// that moves the clock must also call it.
class SessionHostTest : public SessionTest {
protected:
    // A test that needs a password or a second round resets the session and calls Start again,
    // since this one has already started without a password.
    void SetUp() override {
        SessionTest::SetUp();
        Start(1);
    }
    GameSetup& Record() { return services.setup; }
    // Looks the player up anew on each call, so a null result tells a test that the player has
    // gone.
    PlayerInfo* Client(int32_t id) { return Record().FindPlayerByClientId(id); }
    // The reply the machine at 127.0.0.N got: client id and result.
    std::pair<int32_t, uint32_t> Reply(uint32_t n) {
        // An address with no link and a link without a reply give the same pair. Its id of -100 is
        // neither a client id nor the -1 of a refusal, so a missing reply can't pass for either.
        RecordingLink* link = services.LinkTo(Loopback(n));
        const NetMessage* reply = link ? link->Last(kSessionJoinReply) : nullptr;
        if (!reply) return {-100, 100};
        // The id is in the first four bytes and the result in the next four. The cast turns an id
        // sent as 0xFFFFFFFF back into -1.
        return {static_cast<int32_t>(GetU32(reply->payload.Data())), GetU32(reply->payload.Data() + 4)};
    }
    // The client's machine answers the host's ping.
    void Answer(int32_t id, uint32_t n) {
        // Stamping the answer with the present time gives a ping of 0 and restarts the player's
        // silence timer. The id and the address must belong together: in these tests client 1 is
        // usually at 127.0.0.11.
        Receive(kSessionPingReply, Words({plat::timeGetTime()}), Loopback(n), id, kSessionHostId);
    }
};

// The host takes id 0 and slot 0 before anyone joins, which is why joiners are counted from 1 and
// a full game lists ten players.
TEST_F(SessionHostTest, TheHostsOwnPlayerIsClientZeroOnSlotZero) {
    ASSERT_EQ(Record().GetPlayerListSize(), 1);
    const PlayerInfo* own = Record().PlayerAt(0);
    EXPECT_STREQ(own->name.Text(), "Host");
    EXPECT_EQ(own->clientId, 0);
    EXPECT_EQ(own->slot, 0);
    EXPECT_EQ(own->local, 1);
    EXPECT_EQ(Record().host, 1);
    EXPECT_EQ(Record().multiplayer, 1);
    EXPECT_STREQ(Record().mapName.Text(), "demo");
}

TEST_F(SessionHostTest, NineJoinersGetOneToNineAndTheTenthTheFreedId) {
    for (uint32_t n = 1; n <= 9; ++n)
        Join(10 + n, ("p" + std::to_string(n)).c_str());
    for (uint32_t n = 1; n <= 9; ++n)
        EXPECT_EQ(Reply(10 + n).first, static_cast<int32_t>(n));
    Receive(kSessionJoinCancel, {}, Loopback(14));
    EXPECT_EQ(Client(4), nullptr);
    Join(30, "late");
    EXPECT_EQ(Reply(30), (std::pair<int32_t, uint32_t>{4, kJoinAccepted}));
    // Everyone but the new machine heard of the cancel; everyone heard of the newcomer.
    EXPECT_EQ(services.LinkTo(Loopback(11))->Count(kSessionClientLeft), 1u);
    // The newcomer hears its own admission too. A count of 1 also shows that it isn't sent the
    // nine earlier ones again.
    EXPECT_EQ(services.LinkTo(Loopback(30))->Count(kSessionClientJoined), 1u);
}

TEST_F(SessionHostTest, RefusalsTellOnlyTheJoiningMachine) {
    // Full: nine joined machines.
    for (uint32_t n = 1; n <= 9; ++n)
        Join(10 + n, "p");
    // Client 1's link stands for the machines already in the game. Were a refusal announced to
    // them, this number would grow.
    const size_t sentBefore = services.LinkTo(Loopback(11))->sent.size();
    // The game is full for both requests, yet this one is refused for its password: the password
    // is checked before the room.
    Join(40, "wrong", "secret");
    Join(41, "full");
    EXPECT_EQ(Reply(40), (std::pair<int32_t, uint32_t>{-1, kJoinWrongPassword})) << "a password where none is set";
    EXPECT_EQ(Reply(41), (std::pair<int32_t, uint32_t>{-1, kJoinGameFull}));
    EXPECT_EQ(services.LinkTo(Loopback(11))->sent.size(), sentBefore);
    EXPECT_EQ(Record().GetPlayerListSize(), 10);
    // Each refusal leaves one note on the host.
    for (const char* note : {"Join from 127.0.0.40 refused: wrong password", "Join from 127.0.0.41 refused: game full"})
        EXPECT_EQ(std::count(debug.begin(), debug.end(), note), 1) << note;
}

// Someone without the password isn't told that the game is full; only the right password gets as
// far as that check.
TEST_F(SessionHostTest, AWrongPasswordGetsThreeEvenWhenTheGameIsFull) {
    session.reset();
    Start(1, "Secret");
    for (uint32_t n = 1; n <= 9; ++n)
        Join(10 + n, "p", "Secret");
    struct Case {
        const char* password;
        uint32_t result;
    };
    // "secret" differs from "Secret" in case alone and is refused, so the comparison is
    // case-sensitive.
    const Case cases[] = {{"secret", kJoinWrongPassword}, {"", kJoinWrongPassword}, {"Secret", kJoinGameFull}};
    // Each case comes from an address of its own, 50 to 52, so the reply read back can't be one
    // from an earlier case.
    uint32_t n = 50;
    for (const Case& c : cases) {
        Join(n, "x", c.password);
        EXPECT_EQ(Reply(n).second, c.result) << c.password;
        const NetMessage* reply = services.LinkTo(Loopback(n))->Last(kSessionJoinReply);
        // A refused machine was given no client id, so its reply is addressed to kSessionNoId.
        EXPECT_EQ(reply->target, kSessionNoId);
        EXPECT_EQ(reply->sender, kSessionHostId);
        ++n;
    }
}

// An unset password is compared like any other instead of switching the check off: "x" is refused
// and "" is admitted.
TEST_F(SessionHostTest, AnEmptySessionPasswordAdmitsOnlyAnEmptyOne) {
    Join(11, "a", "x");
    Join(12, "b", "");
    EXPECT_EQ(Reply(11).second, kJoinWrongPassword);
    EXPECT_EQ(Reply(12).second, kJoinAccepted);
}

TEST_F(SessionHostTest, TheSameAddressAgainReplacesItsRecordWithoutClientLeft) {
    Join(11, "first");
    Join(12, "other");
    Join(11, "again");
    // Three are the host, "other" and "again". A fourth would mean that the old record had stayed
    // beside the new one.
    EXPECT_EQ(Record().GetPlayerListSize(), 3);
    EXPECT_EQ(services.LinkTo(Loopback(12))->Count(kSessionClientLeft), 0u);
    // The player id is the machine's address, which is how a second join from the same address
    // finds the record to replace.
    EXPECT_STREQ(Record().FindPlayerByPlayerId(static_cast<int32_t>(Loopback(11)))->name.Text(), "again");
}

TEST_F(SessionHostTest, ClosedSlotsRefuseUnlessASilentPlayerCanBeDropped) {
    Join(11, "quiet");
    // Slot 0 is the host's and slot 1 is held by "quiet", so closing the rest leaves no room
    // although only two players are in.
    for (int32_t slot = 2; slot < kRosterSlots; ++slot)
        Record().roster[slot] = kSlotClosed;
    Join(12, "new");
    EXPECT_EQ(Reply(12).second, kJoinGameFull);
    // The answer sets the moment from which silence is counted. 10500 ms later the player is past
    // the ten seconds and may be dropped for "newer", who takes over both id 1 and slot 1.
    Answer(1, 11);
    Advance(10500);
    Join(13, "newer");
    EXPECT_EQ(Reply(13), (std::pair<int32_t, uint32_t>{1, kJoinAccepted}));
    EXPECT_EQ(Client(1)->slot, 1);
}

TEST_F(SessionHostTest, AFullGameDropsAPlayerSilentForMoreThanTenSeconds) {
    struct Case {
        uint32_t silentMs;
        bool dropped;
    };
    // The two silences lie on either side of the ten-second limit, 500 ms below and 500 ms above.
    for (const Case c : {Case{9500, false}, Case{10500, true}}) {
        SCOPED_TRACE(c.silentMs);
        // Both rounds share one fixture, so the record, links and chat of the first must go.
        // Otherwise the eleven chat lines counted below would include those of the earlier round.
        session.reset();
        services.setup.Reset();
        services.links.clear();
        services.chat.clear();
        Start(1);
        for (uint32_t n = 1; n <= 9; ++n)
            Join(10 + n, ("p" + std::to_string(n)).c_str());
        // All nine answer at the same moment. After the wait, client 3 alone stays silent, so it
        // is the only one that may be dropped.
        for (int32_t id = 1; id <= 9; ++id)
            Answer(id, 10 + static_cast<uint32_t>(id));
        Advance(c.silentMs);
        // All but client 3 answered again just now.
        for (int32_t id = 1; id <= 9; ++id)
            if (id != 3) Answer(id, 10 + static_cast<uint32_t>(id));
        Join(60, "tenth");
        if (c.dropped) {
            EXPECT_EQ(Reply(60), (std::pair<int32_t, uint32_t>{3, kJoinAccepted}));
            EXPECT_EQ(services.LinkTo(Loopback(13))->Count(kSessionTimedOut), 1u);
            EXPECT_EQ(services.LinkTo(Loopback(11))->Count(kSessionClientLeft), 1u);
            EXPECT_EQ(services.chat.size(), 11u) << "nine entered, one dropped, one entered";
            EXPECT_TRUE(Logged("Early timeout on client 3 to allow another player to join"));
        } else {
            EXPECT_EQ(Reply(60).second, kJoinGameFull);
            EXPECT_EQ(services.LinkTo(Loopback(13))->Count(kSessionTimedOut), 0u);
        }
    }
}

// The timer runs from the last word heard: the join itself, then each answer. A machine that joins and
// never answers goes as well, so silent joins cannot hold the places.
TEST_F(SessionHostTest, APlayerIsDroppedNinetySecondsAfterItsJoinOrItsLastAnswer) {
    // Call this moment 0. "never" is last heard at 0 and "once" at 30 s. The sixty one-second
    // steps lead to exactly 90 s, where "never" still stays; one millisecond more drops it.
    Join(11, "never");
    Advance(30000);
    Join(12, "once");
    Answer(2, 12);
    // Updating at each step, as a running game would, also catches a drop that comes too early.
    for (int i = 0; i < 60; ++i) {
        Advance(1000);
        session->Update();
    }
    EXPECT_NE(Client(1), nullptr) << "90 s exactly is not more than 90 s";
    Advance(1);
    session->Update();
    EXPECT_EQ(Client(1), nullptr);
    EXPECT_NE(Client(2), nullptr) << "its answer came 30 s later";
    EXPECT_EQ(services.LinkTo(Loopback(11))->Count(kSessionTimedOut), 1u);
    EXPECT_TRUE(Logged("Timeout on client 1"));
    // The time is now 120.001 s, and client 2 has been silent for 90.001 s since its answer at 30
    // s.
    Advance(30000);
    session->Update();
    EXPECT_EQ(Client(2), nullptr);
    EXPECT_TRUE(Logged("Timeout on client 2"));
}

// Nine machines that joined and never answered: a real player arriving ten seconds later takes the first
// one's place instead of being told the game is full.
TEST_F(SessionHostTest, SilentJoinsMakeRoomForAPlayerOnceTenSecondsHavePassed) {
    for (uint32_t n = 1; n <= 9; ++n)
        Join(10 + n, "silent");
    Advance(9500);
    Join(60, "early");
    EXPECT_EQ(Reply(60).second, kJoinGameFull);
    // 9500 and 1000 make 10500 ms since the nine joined, just past the limit. The same request
    // made a second earlier was refused.
    Advance(1000);
    Join(61, "player");
    EXPECT_EQ(Reply(61), (std::pair<int32_t, uint32_t>{1, kJoinAccepted}));
    EXPECT_EQ(services.LinkTo(Loopback(11))->Count(kSessionTimedOut), 1u);
    EXPECT_TRUE(Logged("Early timeout on client 1 to allow another player to join"));
}

// The link back to a joining machine connects while the game goes on: the join waits for it, a request
// again meanwhile changes nothing, and the reply goes once the link is up.
TEST_F(SessionHostTest, AJoinWaitsForItsLinkBackWithoutHoldingTheFrame) {
    // In this table 0 is a link still connecting, 1 one that is up and -1 one that failed.
    services.connecting[Loopback(11)] = 0;
    Join(11, "far");
    for (int i = 0; i < 3; ++i) {
        Advance(1000);
        session->Update();
    }
    // Only the host is listed: a machine whose link is pending holds no place in the record yet.
    EXPECT_EQ(Record().GetPlayerListSize(), 1);
    EXPECT_EQ(services.LinkTo(Loopback(11))->Last(kSessionJoinReply), nullptr);
    // The second request must not open a second link, so the number of attempts stays at 1 and the
    // request is only logged.
    Join(11, "far");
    EXPECT_EQ(services.linkAttempts, 1);
    EXPECT_TRUE(Logged("Ignoring unexpected JoinReq msg"));
    services.connecting[Loopback(11)] = 1;
    // The waiting join is finished by Update, not by a further request from the machine.
    session->Update();
    EXPECT_EQ(Reply(11), (std::pair<int32_t, uint32_t>{1, kJoinAccepted}));
}

// A machine that never takes the connection back: dropped when the wait is over, and held off for 15 s
// from then, not from its request.
TEST_F(SessionHostTest, ALinkBackThatNeverConnectsIsDroppedOnceTheWaitIsOver) {
    // State 0 stays pending until the wait runs out, while -1 has failed already and is noticed at
    // the next Update without any waiting.
    for (const int state : {0, -1}) {
        SCOPED_TRACE(state);
        session.reset();
        services.setup.Reset();
        services.links.clear();
        // The attempts and debug lines are checked below for each state, so neither may carry over
        // from the round before.
        services.linkAttempts = 0;
        debug.clear();
        Start(1);
        services.connecting[Loopback(11)] = state;
        Join(11, "far");
        if (state == 0) {
            // One millisecond short of the wait nothing is dropped; at exactly the full wait it
            // is. The silence timers differ here, as they need more than their limit.
            Advance(kConnectWaitSeconds * 1000 - 1);
            session->Update();
            EXPECT_FALSE(Logged("Join from 127.0.0.11 dropped: no connection back"));
            Advance(1);
        }
        session->Update();
        EXPECT_TRUE(Logged("Join from 127.0.0.11 dropped: no connection back"));
        EXPECT_EQ(Record().GetPlayerListSize(), 1);
        // From here on a new link would connect, so only the hold-off can stop the next request.
        services.connecting.erase(Loopback(11));
        // This is 14 s after the failure. Counted from the request, the hold-off would be over by
        // now in the pending case, because the wait comes on top.
        Advance(kRetryAfterFailedLinkMs - 1000);
        Join(11, "far");
        EXPECT_EQ(services.linkAttempts, 1) << "asked again within 15 s of the failure";
        // 1500 ms more makes 15.5 s since the failure, and the same request is admitted.
        Advance(1500);
        Join(11, "far");
        EXPECT_EQ(Reply(11).second, kJoinAccepted);
    }
}

TEST_F(SessionHostTest, AFailedLinkBackSendsNothingAndHoldsOffTheAddress) {
    // A refused link fails within the join itself: the drop is logged without any Update, unlike
    // the pending links above.
    services.refused[Loopback(11)] = true;
    Join(11, "far");
    EXPECT_EQ(services.linkAttempts, 1);
    EXPECT_EQ(Record().GetPlayerListSize(), 1);
    EXPECT_TRUE(Logged("Join from 127.0.0.11 dropped: no connection back"));
    services.refused.clear();
    Advance(14000);
    Join(11, "far");
    // An unchanged count shows that the request was ignored before a link was tried. At 14 s it is
    // held off, at 15.5 s it goes through.
    EXPECT_EQ(services.linkAttempts, 1) << "asked again within 15 s";
    Advance(1500);
    Join(11, "far");
    EXPECT_EQ(Reply(11).second, kJoinAccepted);
}

TEST_F(SessionHostTest, PingsGoAtOnceThenEachSecondAndNotWhileHidden) {
    Join(11, "p");
    RecordingLink& link = *services.LinkTo(Loopback(11));
    // The first ping doesn't wait for the interval; it goes with the first Update after the join.
    session->Update();
    ASSERT_EQ(link.Count(kSessionPingReq), 1u);
    const NetMessage* ping = link.Last(kSessionPingReq);
    EXPECT_EQ(ping->payload.Size(), 8u);
    // The first word is the host's own clock. The client sends it back, and the host takes the
    // ping from the difference.
    EXPECT_EQ(GetU32(ping->payload.Data()), plat::timeGetTime());
    EXPECT_EQ(GetU32(ping->payload.Data() + 4), 0u);
    EXPECT_EQ(ping->target, 1);
    // Pings go as datagrams, while a joined machine sends its answers by stream.
    EXPECT_EQ(link.sent.back().mode, kSendDatagram);
    Advance(1000);
    session->Update();
    EXPECT_EQ(link.Count(kSessionPingReq), 1u) << "1000 ms is not more than the interval";
    Advance(1);
    session->Update();
    EXPECT_EQ(link.Count(kSessionPingReq), 2u);
    // Five seconds would be enough for another ping, so an unchanged count shows that hiding stops
    // them.
    session->Hide();
    Advance(5000);
    session->Update();
    EXPECT_EQ(link.Count(kSessionPingReq), 2u);
}

TEST_F(SessionHostTest, APingReplyStoresThePingAndTellsEveryoneByDatagram) {
    Join(11, "a");
    Join(12, "b");
    // The reply carries the time the host stamped, so the ping is now minus stamp, here 37 ms, and
    // the two machines' clocks needn't agree.
    const uint32_t stamp = plat::timeGetTime();
    Advance(37);
    Receive(kSessionPingReply, Words({stamp}), Loopback(12), 2);
    EXPECT_EQ(Client(2)->ping, 37);
    EXPECT_EQ(Client(2)->lastPingReply, plat::timeGetTime());
    // Client 1 learns of client 2's ping: the status holds the client id 2, then the 37 ms.
    const NetMessage* status = services.LinkTo(Loopback(11))->Last(kSessionClientStatus);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(GetU32(status->payload.Data()), 2u);
    EXPECT_EQ(GetU32(status->payload.Data() + 4), 37u);
    EXPECT_EQ(services.LinkTo(Loopback(11))->sent.back().mode, kSendDatagram);
}

TEST_F(SessionHostTest, ChatGoesBackToEveryClientAndReadinessIsRelayed) {
    Join(11, "a");
    Join(12, "b");
    // A chat payload is the speaker's client id in four bytes, then the text with its closing
    // zero.
    std::vector<uint8_t> chat = Words({1});
    // The percent signs must come through unchanged. Used as a format string, this text would be
    // read as directives for arguments that don't exist.
    for (char c : std::string("hi %s%n"))
        chat.push_back(static_cast<uint8_t>(c));
    chat.push_back(0);
    Receive(kSessionChat, chat, Loopback(11), 1);
    // The speaker's own machine is among the receivers; it gets its line back from the host like
    // everyone else.
    for (uint32_t n : {11u, 12u})
        EXPECT_EQ(services.LinkTo(Loopback(n))->Count(kSessionChat), 1u) << n;
    EXPECT_EQ(services.chat.back(), "a|hi %s%n") << "chat is plain text";
    // The payload names client 2 and whether it is ready. The id must be the sender's own, as
    // HostileMessagesChangeNobodyElse checks.
    Receive(kSessionClientReady, Words({2, 1}), Loopback(12), 2);
    for (uint32_t n : {11u, 12u})
        EXPECT_EQ(services.LinkTo(Loopback(n))->Count(kSessionClientReady), 1u) << n;
}

TEST_F(SessionHostTest, BootingAHumanTellsItThenUpdatesEveryone) {
    Join(11, "a");
    Join(12, "b");
    PlayerInfo* computer = Record().AddAIPlayer(5);
    ASSERT_NE(computer, nullptr);
    session->BootPlayer(Client(1));
    EXPECT_EQ(Client(1), nullptr);
    const std::vector<int32_t> types = services.LinkTo(Loopback(11))->Types();
    // The notice is the last thing the booted machine gets; the update that follows goes to those
    // who remain.
    EXPECT_EQ(types.back(), kSessionBooted);
    const NetMessage* update = services.LinkTo(Loopback(12))->Last(kSessionGameInfoUpdate);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(GetU16(update->payload.Data() + 1062), 0x7FFF);
    const int32_t before = Record().GetPlayerListSize();
    // A computer player has no machine to notify. It just leaves the record, and the second update
    // tells the clients.
    session->BootPlayer(computer);
    EXPECT_EQ(Record().GetPlayerListSize(), before - 1);
    EXPECT_EQ(services.LinkTo(Loopback(12))->Count(kSessionGameInfoUpdate), 2u);
}

TEST_F(SessionHostTest, LeavingCancelsForEveryoneAndLetsTheLinksGo) {
    Join(11, "a");
    services.customCampaign = true;
    // The pointer is fetched before leaving, so that the link can still be examined after the
    // session has let go of it.
    RecordingLink* link = services.LinkTo(Loopback(11));
    session->LeaveSession();
    EXPECT_EQ(link->Count(kSessionHostCancelled), 1u);
    EXPECT_EQ(link->RefCount(), 1) << "only the test holds the link now";
    EXPECT_FALSE(services.customCampaign);
}

TEST_F(SessionHostTest, TheAdvertGoesOutOnceMoreThanFiveSecondsHavePassed) {
    // The clock is set to a fixed time here, not moved on, so that the first advert falls due at
    // 5001 ms.
    plat::headless::FreezeClock(5000);
    session->Update();
    EXPECT_TRUE(firstLink->broadcasts.empty()) << "not at exactly 5000 ms";
    Advance(1);
    session->Update();
    ASSERT_EQ(firstLink->broadcasts.size(), 1u);
    const NetMessage& advert = *firstLink->broadcasts[0];
    EXPECT_EQ(advert.type, kSessionLanGameInfo);
    EXPECT_EQ(advert.target, kSessionHostId);
    EXPECT_EQ(advert.sender, kSessionHostId);
    ASSERT_EQ(advert.payload.Size(), 242u);
    for (uint32_t i = 172; i < 210; ++i)
        EXPECT_EQ(advert.payload.Data()[i], 0) << i;
    // The clock reads 10001 ms, exactly 5000 after the first advert, and the interval must be
    // exceeded before the next one.
    Advance(5000);
    session->Update();
    EXPECT_EQ(firstLink->broadcasts.size(), 1u);
}

TEST_F(SessionHostTest, ALostLinkOrClosedPeerRemovesThePlayer) {
    Join(11, "a");
    Join(12, "b");
    // The two notices name the player differently: a closed peer by its address, a lost player by
    // its client id in the first word. Both come in as local notices, since the same types from
    // the network are ignored.
    Notice(kSessionPeerClosed, Words({Loopback(11)}));
    EXPECT_EQ(Client(1), nullptr);
    EXPECT_EQ(services.LinkTo(Loopback(12))->Count(kSessionClientLeft), 1u);
    Notice(kSessionPlayerLost, Words({2, 0, 0}));
    EXPECT_EQ(Client(2), nullptr);
}

// A machine on the network may say anything: none of it acts for another player or as a local notice.
TEST_F(SessionHostTest, HostileMessagesChangeNobodyElse) {
    Join(11, "victim");
    Join(12, "hostile");
    PlayerInfo* victim = Client(1);
    // The values are set so that a change would show: an accepted ping reply would overwrite the
    // 40, and accepted readiness would turn the 0 into 1.
    victim->ping = 40;
    victim->ready = 0;
    const uint32_t bad = Loopback(12);
    std::vector<uint8_t> update(kGameInfoUpdateSize, 0);
    std::vector<uint8_t> chat = Words({1});
    chat.insert(chat.end(), {'x', 0});
    struct Case {
        const char* what;
        int32_t type;
        std::vector<uint8_t> payload;
        int32_t sender;
        bool stream;
    };
    // The cases differ in what is false: the sender id, the id inside the payload, a notice that
    // only this machine may raise, or a join or cancel that came as a datagram instead of by
    // stream.
    const Case cases[] = {
        {"a ping reply as client 1", kSessionPingReply, Words({0}), 1, true},
        {"an update as client 1", kSessionGameInfoUpdate, update, 1, true},
        {"readiness for client 1", kSessionClientReady, Words({1, 1}), 2, true},
        {"readiness as client 1", kSessionClientReady, Words({1, 1}), 1, true},
        {"chat as client 1", kSessionChat, chat, 2, true},
        {"the host's sender id", kSessionPingReply, Words({0}), kSessionHostId, true},
        {"a peer's closed-link notice", kSessionPeerClosed, Words({Loopback(11)}), kSessionHostId, true},
        {"a peer's lost-player notice", kSessionPlayerLost, Words({1, 0, 0}), kSessionHostId, true},
        {"a peer's relay-lost notice", kSessionRelayLost, {}, kSessionHostId, true},
        {"a join request as a datagram", kSessionJoinReq, BuildJoinRequest("dg", "", 0, 0, 0, 0, {}), 2, false},
        {"a cancel as a datagram", kSessionJoinCancel, {}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Receive(c.type, c.payload, bad, c.sender, kSessionHostId, c.stream);
        // Comparing pointers also catches a record that was removed and replaced by one with the
        // same id.
        ASSERT_EQ(Client(1), victim);
        EXPECT_EQ(victim->ping, 40);
        EXPECT_EQ(victim->ready, 0);
        EXPECT_EQ(victim->slot, 1);
    }
    // Chat lines read "name|text", so one that begins with "victim|" would have been said in the
    // other player's name.
    for (const std::string& line : services.chat)
        EXPECT_EQ(line.rfind("victim|", 0), std::string::npos) << line;
    EXPECT_TRUE(services.prompts.empty());
    EXPECT_EQ(services.LinkTo(Loopback(11))->Count(kSessionClientReady), 0u);
    EXPECT_TRUE(Logged("Ignoring invalid PingReply msg"));
    EXPECT_TRUE(Logged("Ignoring unexpected JoinReq msg"));
    EXPECT_TRUE(Logged("Ignoring remote PeerClosed msg"));
}

TEST_F(SessionHostTest, AJoinRequestCountsOnlyTheWholeNamesItHolds) {
    std::vector<uint8_t> request = BuildJoinRequest("n", "", 0, 0, 0, 0, {"alpha", "beta"});
    // The count field claims 100000 names, while the message is cut to one whole name and seven
    // bytes of the second. The host must go by the bytes that arrived, which gives 1.
    PutU32(request.data() + 76, 100000);
    request.resize(kJoinReqSize + kMissionNameSize + 7);
    Receive(kSessionJoinReq, request, Loopback(11));
    ASSERT_NE(Client(1), nullptr);
    EXPECT_EQ(Client(1)->missionNameCount, 1);
    EXPECT_STREQ(Client(1)->missionNames, "alpha");
    // With the same claim and no names at all, the count comes out as 0.
    std::vector<uint8_t> bare = BuildJoinRequest("m", "", 0, 0, 0, 0, {});
    PutU32(bare.data() + 76, 100000);
    Receive(kSessionJoinReq, bare, Loopback(12));
    ASSERT_NE(Client(2), nullptr);
    EXPECT_EQ(Client(2)->missionNameCount, 0);
}

// Every type, cut short and grown past what it holds, from a joined machine: nothing breaks.
TEST_F(SessionHostTest, EveryTypeCutShortOrTooLongIsTakenSafely) {
    Join(11, "a");
    // The 95 types in 8 sizes make 760 messages. Bytes of 0xFF turn the ids and counts read from
    // them into -1 or the largest value, so range checks are tried along with the lengths.
    for (int32_t type = 0; type <= 94; ++type)
        for (uint32_t size : {0u, 1u, 3u, 7u, 79u, 1063u, 1074u, 1119u})
            Receive(type, std::vector<uint8_t>(size, 0xFF), Loopback(11), 1);
    // No result is compared; the test passes when the session gets through all the messages.
    SUCCEED();
}

TEST_F(SessionHostTest, ThePasswordIsNeverInTheDebugLines) {
    session.reset();
    Start(1, "hunter2");
    Join(11, "a", "hunter2");
    Join(12, "b", "guess");
    // The password came in twice, as the session's own setting and in the request of the machine
    // that was admitted, so both ways into the log are covered.
    for (const std::string& line : debug)
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

} // namespace
} // namespace session_test

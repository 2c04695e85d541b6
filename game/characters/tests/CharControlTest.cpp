// The player's control message: what the client packs, what the server
// applies, and what it refuses to trust.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CharTestSupport.h"
#include "game/characters/ActorMath.h"
#include "game/entity/GameError.h"
#include "game/entity/WireBytes.h"

namespace {

// Stands in for the network: it keeps each message's type and a copy of its bytes. The copy is
// needed because the caller's buffer is not guaranteed to outlast the call.
class SendingClient : public TestClient {
public:
    int SendMessage(int32_t type, const void* data, uint32_t length, const void*, uint32_t, int) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.push_back({type, std::vector<uint8_t>(bytes, bytes + length)});
        return 1;
    }
    struct Message {
        int32_t type;
        std::vector<uint8_t> bytes;
    };
    std::vector<Message> sent;
};

// One control message in readable form. The tests fill it by position, so the order of the members
// matters, and pitch comes before heading here while SendClientControl takes heading first.
struct Record {
    GVector pos{0, 0, 0};
    uint32_t actions = 0;
    float pitch = 0, heading = 0;
    uint16_t nextItem = 0;
    uint8_t strength = 0;
    uint16_t index = 0, magic = 0;

    std::vector<uint8_t> Bytes() const {
        // The sizes add up to 31: three floats (12), actions, pitch and heading (4 each), next
        // item (2), strength (1), index and magic (2 each). The fields are written at explicit
        // offsets because index and magic start at the odd offsets 27 and 29, where a copied
        // struct would have padding.
        std::vector<uint8_t> b(31);
        PutF32(b.data(), pos.x);
        PutF32(b.data() + 4, pos.y);
        PutF32(b.data() + 8, pos.z);
        PutU32(b.data() + 12, actions);
        PutU32(b.data() + 16, std::bit_cast<uint32_t>(pitch));
        PutU32(b.data() + 20, std::bit_cast<uint32_t>(heading));
        PutU16(b.data() + 24, nextItem);
        b[26] = strength;
        PutU16(b.data() + 27, index);
        PutU16(b.data() + 29, magic);
        return b;
    }
};

class CharControlTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        CharDataText d = StandardCharData("VSK");
        // The fastest move row: 100 units a second.
        d.anims.insert(d.anims.size() - 2, " VSK_Move_F_Fast 0 lower run 20 (0,0,0,0,0,0,0,0,100) 0 0 0 0 0\n");
        // Both rows are inserted ahead of the last two characters of their text, so they stay
        // inside the block. The aim row plays upper10, the animation AimsPlayed looks for.
        d.states.insert(d.states.size() - 2, " standing aim Play(upper10)\n");
        SetData("VSK", d);
        // The order matters: the changed data is set first, the tables are made next, and the
        // character is spawned last so that it picks up the added rows.
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        c = SpawnChar("VSK",
                      {{"Origin", "0 0 0"}, {"CollideWorld", "1"}, {"BoundRadius", "12"}, {"BoundHeight", "36"}});
        // The character belongs to client 2, the id the request tests use for its owner. Headings
        // start at 0, so a record with another heading counts as a change of aim.
        c->mIsClientControlled.value = 1;
        c->mControllingID.value = 2;
        c->mAimHeading.value = c->mCharHeading.value = 0;
    }
    // Despite its name this is no running count: it gives 1 while upper10 is the current upper
    // animation and 0 otherwise. A test must cancel the upper body before checking for a second
    // aim.
    int AimsPlayed() const { return c->Body().Upper().Current() == c->Body().FindAnim("upper10") ? 1 : 0; }
    // The byte vector is a temporary that lives only until the end of this statement, so the
    // pointer is good for the duration of the call and no longer.
    void Apply(const Record& r) { c->ApplyClientUpdate(r.Bytes().data()); }
    Char* c = nullptr;
};

} // namespace

// Every field gets a different value, so two swapped fields would show up in the byte comparison.
TEST_F(CharControlTest, TheClientPacksThirtyOneBytesInOrder) {
    SendingClient sending;
    SetEntityClientGame(&sending);
    c->mPos.value = {1, 2, 3};
    c->mNextItem.value = 4;
    c->mUseStrength.value = 5;
    c->mUseTarget.Set(6, 7);
    c->SendClientControl(0x1011, 0.5f, -0.25f);
    // The usual client is put back before the first assertion, because a failing ASSERT_EQ returns
    // at once and would leave the game pointing at a destroyed local.
    SetEntityClientGame(&client);
    ASSERT_EQ(sending.sent.size(), 1u);
    EXPECT_EQ(sending.sent[0].type, 89);
    Record expected{{1, 2, 3}, 0x1011, -0.25f, 0.5f, 4, 5, 6, 7};
    EXPECT_EQ(sending.sent[0].bytes, expected.Bytes());
    // Sending also applies the input on the client itself: heading, next aim heading, pitch and
    // actions already hold the new values without waiting for the server.
    EXPECT_FLOAT_EQ(c->mCharHeading.value, 0.5f);
    EXPECT_FLOAT_EQ(c->mNextAimHeading.value, 0.5f);
    EXPECT_FLOAT_EQ(c->mAimPitch.value, -0.25f);
    EXPECT_EQ(c->mActions.value, 0x1011);
}

// The step of 10 units lies within the slack of 48, so the position is taken as sent. Heading goes
// from 0 to 1, which triggers the aim event.
TEST_F(CharControlTest, TheServerAppliesTheRecordAndAimsOnlyOnAChange) {
    Record r{{10, 0, 0}, 0x1, 0.1f, 1.0f, 3, 60, 9, 11};
    Apply(r);
    EXPECT_EQ(c->mUseTarget.slot, 9);
    EXPECT_EQ(c->mUseTarget.magic, 11);
    EXPECT_EQ(c->mUseStrength.value, 60);
    EXPECT_EQ(c->mNextItem.value, 3);
    EXPECT_NEAR(c->mPos.value.x, 10.0f, 1e-3f);
    EXPECT_EQ(c->mCharPos.value.x, c->mPos.value.x);
    EXPECT_NE(c->mActions.value & 0x1, 0);
    EXPECT_FLOAT_EQ(c->mAimHeading.value, 1.0f) << "a player's aim jumps";
    EXPECT_FLOAT_EQ(c->mAimPitch.value, 0.1f);
    EXPECT_FLOAT_EQ(c->mCharHeading.value, 1.0f);
    EXPECT_EQ(AimsPlayed(), 1);
    // Clearing the animation makes the second check meaningful: if the repeated record raised
    // another aim event, upper10 would be playing again.
    c->Body().CancelUpper(0);
    Apply(r);
    EXPECT_EQ(AimsPlayed(), 0) << "the same heading and pitch: no aim event";
}

// One non-finite field discards the whole record. In the NaN position case, for instance, neither
// the valid heading of 0.5 nor action bit 0x1 may be applied.
TEST_F(CharControlTest, UntrustedValuesAreDroppedOrBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Record record;
        bool dropped;
    } cases[] = {
        {"NaN position", {{nan, 0, 0}, 0x1, 0, 0.5f}, true}, {"infinite height", {{0, -inf, 0}, 0x1, 0, 0.5f}, true},
        {"NaN heading", {{0, 0, 0}, 0x1, 0, nan}, true},     {"infinite pitch", {{0, 0, 0}, 0x1, inf, 0.5f}, true},
        {"finite", {{0, 0, 0}, 0x1, 0, 0.5f}, false},
    };
    for (const Case& k : cases) {
        c->mPos.value = {0, 0, 0};
        c->mActions.value = 0;
        c->mCharHeading.value = 0;
        Apply(k.record);
        // Position, actions and heading are reset before each case, so heading and actions both
        // still at 0 means the record was dropped.
        EXPECT_EQ(c->mCharHeading.value == 0 && c->mActions.value == 0, k.dropped) << k.what;
        EXPECT_TRUE(std::isfinite(c->mPos.value.x) && std::isfinite(c->mPos.value.y)) << k.what;
    }
    // Four records are bad, so at least four console lines must mention it.
    EXPECT_GE(std::count_if(app.console.begin(), app.console.end(),
                            [](const std::string& l) { return l.find("non-finite") != std::string::npos; }),
              4);

    // A huge but finite heading is accepted and reduced to within one turn. Adding or subtracting
    // turns one at a time would not finish in any useful time.
    Apply({{0, 0, 0}, 0, 0, 1e30f});
    EXPECT_TRUE(std::isfinite(c->mCharHeading.value));
    EXPECT_LE(std::fabs(c->mCharHeading.value), kFullTurn) << "one remainder, not a loop of 1e23 steps";

    c->mActions.value = 0;
    // Of the three bits sent, 0x80000000 and 0x400 are removed and 0x1 remains; unknown bits do
    // not cause the rest of the record to be refused.
    Apply({{0, 0, 0}, 0x80000000u | 0x400 | 0x1, 0, 1e30f});
    EXPECT_EQ(static_cast<uint32_t>(c->mActions.value), 0x1u) << "bits outside the action table";
}

// A speed factor of 2 doubles only the travel, not the slack: 2 * 300 + 48 = 648. The fast-moves
// cheat gives the same figure.
TEST_F(CharControlTest, NoRateOfMessagesMovesACharacterFasterThanItsGaitPlusTheSlackOnce) {
    // The fastest row is 100 a second, 150 with the "faster" bit: two seconds allow 300 and the slack of 48,
    // across and up, however many messages ask for it.
    struct Case {
        const char* what;
        GVector goal;
        int perSecond;
        float speedMult;
        uint32_t cheats;
        float allowed;
    } cases[] = {
        {"one a second", {5000, 0, 0}, 1, 1, 0, 348},
        {"25 a second", {5000, 0, 0}, 25, 1, 0, 348},
        {"60 a second", {0, 0, -5000}, 60, 1, 0, 348},
        {"up, 60 a second", {0, 5000, 0}, 60, 1, 0, 348},
        {"a speed factor of 2", {5000, 0, 0}, 25, 2, 0, 648},
        {"the host's fast-moves cheat", {5000, 0, 0}, 25, 1, 64, 648},
    };
    for (const Case& k : cases) {
        c->mPos.value = {0, 0, 0};
        // The time of the last message and both slacks are reset, so each case starts as if no
        // record had come before. Otherwise slack used up by one case would shorten the next.
        c->lastControlTime = -1;
        c->flatSlack = c->riseSlack = Char::kControlSlack;
        c->mSpeedMult.value = k.speedMult;
        queries.cheats = k.cheats;
        // The bound is inclusive, so messages span exactly two seconds, from 10 to 12. At 25 a
        // second that is 51 messages with 50 intervals between them.
        for (int i = 0; i <= 2 * k.perSecond; ++i) {
            app.gameTime = 10.0f + static_cast<float>(i) / static_cast<float>(k.perSecond);
            Apply({k.goal});
        }
        const GVector& p = c->mPos.value;
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), k.allowed, 1.0f) << k.what;
    }
}

// The sink has no context argument, so it reaches the test's local list through this pointer. The
// test must reset it before that list goes out of scope; while it is null, lines are discarded.
static std::vector<std::string>* gNotes = nullptr;
static void Note(const char* line) {
    if (gNotes) gNotes->emplace_back(line);
}

// The walk covers 150 * 0.04 = 6 units a frame. Without message 20, the next one moves from 114 to
// 126, which is 12 units in 0.08 seconds, and must still be followed exactly.
TEST_F(CharControlTest, AnHonestWalkIsFollowedAndALateMessageCatchesUpWithinTheSlack) {
    std::vector<std::string> debug;
    gNotes = &debug;
    SetEntityDebugSink(&Note);
    c->lastControlTime = -1;
    // 40 ms frames at 150 a second; one frame's message comes late, together with the next.
    float x = 0;
    for (int i = 0; i <= 50; ++i) {
        app.gameTime = 10.0f + 0.04f * static_cast<float>(i);
        x = 6.0f * static_cast<float>(i);
        if (i == 20) continue;
        Apply({{x, 0, 0}});
        EXPECT_NEAR(c->mPos.value.x, x, 0.01f) << i;
    }
    SetEntityDebugSink(nullptr);
    gNotes = nullptr;
    // Reaching the right place is not enough: an honest walk must not produce the debug line about
    // a sent position either.
    EXPECT_TRUE(std::none_of(debug.begin(), debug.end(),
                             [](const std::string& l) { return l.find("sent a position") != std::string::npos; }));
}

TEST_F(CharControlTest, AFallenBodyIsNotPlacedWhereTheClientSays) {
    world.wallX = 100.0f;
    c->mPos.value = {50, 0, 0};
    // With both collision flags off the body is the server's to move. The client asks for 200
    // three times, and the position has to stay at exactly 50, not creep towards the wall at 100.
    c->mCollideWorld.value = 0;
    c->mCollideActors.value = 0;
    for (int i = 0; i < 3; ++i)
        Apply({{200, 0, 0}, 0x1, 0, 0.5f});
    EXPECT_FLOAT_EQ(c->mPos.value.x, 50.0f);
    EXPECT_FLOAT_EQ(c->mCharHeading.value, 0.5f) << "the rest of the record stands";
    EXPECT_EQ(std::count_if(app.console.begin(), app.console.end(),
                            [](const std::string& l) { return l.find("moves only by the server") != std::string::npos; }),
              1)
        << "one line a fall";
}

// The requested value is either the client's own id, to take or keep the character, or 10, to give
// it back. Giving back needs only that the client is the current controller. Taking a free
// character needs the option switched on, an officer's slot and enough health; the limits tested
// are 9 against 10 for the slot and 16 against 15 for health.
TEST_F(CharControlTest, ARequestIDCountsOnlyAsTheClientsOwnOnAFreeOrItsOwnCharacter) {
    struct Case {
        int controller;
        bool clientControlled;
        int health;
        int charId;
        bool assumeAI;
        int client, value;
        bool accepted;
    } cases[] = {
        {2, true, 100, 1, true, 2, 2, true},      // its own
        {2, true, 100, 1, false, 2, 2, true},     // its own, whatever the take-over option
        {2, true, 100, 1, true, 2, 10, true},     // given back by its controller
        {2, true, 100, 1, false, 2, 10, true},    // given back, whatever the take-over option
        {3, true, 100, 1, true, 2, 10, false},    // given back by another
        {3, true, 100, 1, true, 2, 2, false},     // another player's
        {10, false, 100, 1, true, 2, 2, true},    // a free officer
        {10, false, 100, 1, false, 2, 2, false},  // take-over switched off in the setup
        {10, false, 16, 1, true, 2, 2, true},     // just able to go on
        {10, false, 15, 1, true, 2, 2, false},    // too hurt to take over
        {10, false, 100, 9, true, 2, 2, true},    // the last officer's slot
        {10, false, 100, 10, true, 2, 2, false},  // not an officer's slot
        {10, false, 100, 1, true, 2, 5, false},   // someone else's id
        {10, false, 100, 1, true, 2, 255, false},
    };
    // Each case writes every input of the rule, so none depends on what the case before it left
    // behind.
    for (const Case& k : cases) {
        c->mControllingID.value = static_cast<uint8_t>(k.controller);
        c->mIsClientControlled.value = k.clientControlled ? 1 : 0;
        c->mHealth.value = static_cast<uint16_t>(k.health);
        c->mCharID.value = static_cast<uint8_t>(k.charId);
        queries.assumeAI = k.assumeAI;
        EXPECT_EQ(c->AcceptsClientRequest(k.client, k.value), k.accepted)
            << k.controller << " " << k.health << " " << k.charId << " " << k.assumeAI << " " << k.client << " "
            << k.value;
    }
}

// The cases share state and must run in this order. The officer's accepted request of 3 is what
// later refusals fall back to, while the other character has no accepted request yet and falls
// back to 255. Update is not called, so client 3 has asked for the officer but does not control
// it, and its request to give it back is refused.
TEST_F(CharControlTest, ATakeOverRequestStandsOnlyWhenTheRuleAllowsItAndTheFirstClientWins) {
    Char* officer = SpawnChar("VSK", {{"Origin", "100 0 0"}});
    officer->mCharID.value = 1;
    officer->mHealth.value = 100;
    queries.assumeAI = true;
    struct Case {
        Char* who;
        int client, value, kept;
    } cases[] = {
        {officer, 3, 3, 3},  // a free officer, taken
        {officer, 4, 4, 3},  // already asked for by another
        {c, 4, 10, 255},     // another's character given back by a stranger
        {c, 2, 10, 10},      // given back by its own client
        {officer, 3, 10, 3}, // given back before it was taken: not its controller yet
    };
    for (const Case& k : cases) {
        // The value is written first and checked afterwards, the way an entity update arrives.
        // CheckClientWrite then keeps it or restores the earlier one.
        k.who->mClientRequestID.value = static_cast<uint8_t>(k.value);
        k.who->CheckClientWrite(k.client, k.who->mClientRequestID);
        EXPECT_EQ(k.who->mClientRequestID.value, k.kept) << k.client << " " << k.value;
    }
    EXPECT_TRUE(officer->IsClientRequestVariable(officer->mClientRequestID));
    EXPECT_FALSE(officer->IsClientRequestVariable(officer->mUseTarget));
}

// A take-over starts the new player where the server has the officer, so his respawn point goes out with
// the change of controller; giving the character back returns it to computer control.
TEST_F(CharControlTest, ATakenOfficerIsSentWhereTheServerHasItAndAGivenBackOneIsTheComputers) {
    Char* officer = SpawnChar("VSK", {{"Origin", "100 0 0"}});
    officer->mCharID.value = 1;
    officer->mHealth.value = 100;
    officer->mPos.value = {300, 0, 40}; // where the AI walked it
    // Spawning may have queued the variable already. Clearing it ensures that a queued state seen
    // later comes from the take-over in Update.
    officer->mRespawnPos.ClearQueued();
    officer->mClientRequestID.value = 3;
    officer->Update(0.04f);
    EXPECT_EQ(officer->mControllingID.value, 3);
    EXPECT_EQ(officer->mIsClientControlled.value, 1);
    // The respawn point takes the current position, 300, and not the spawn origin of 100.
    EXPECT_FLOAT_EQ(officer->mRespawnPos.value.x, 300.0f);
    EXPECT_FLOAT_EQ(officer->mRespawnPos.value.z, 40.0f);
    EXPECT_TRUE(officer->mRespawnPos.IsQueued()) << "the respawn point would not reach the new player";

    officer->mClientRequestID.value = 10;
    officer->Update(0.04f);
    EXPECT_EQ(officer->mIsClientControlled.value, 0);
    EXPECT_EQ(officer->mControllingID.value, 10);
}

TEST_F(CharControlTest, AUseTargetIsInReachOnlyWithinTheHudsReachAndTheMargin) {
    Char* target = SpawnChar("VSK", {{"Origin", "500 0 0"}});
    // A body as tall as the eye: its nearest point lies straight ahead.
    target->mBoundBoxHeight.value = 40;
    // Reach is measured to the surface of the target's body, so the radius is added to each
    // distance. From there 95 units is within reach and 97 is not.
    const float r = target->mCharBoundRadius.value;
    struct Case {
        float x;
        bool within;
    } cases[] = {{r + 40, true}, {r + 95, true}, {r + 97, false}, {500, false}};
    for (const Case& k : cases) {
        target->mPos.value = {k.x, 0, 0};
        // The -1 shows whether the distance gets filled in: it must be set even when the answer is
        // that the target is out of reach.
        float distance = -1;
        EXPECT_EQ(c->IsWithinUseReach(*target, distance), k.within) << k.x;
        EXPECT_GE(distance, 0.0f);
    }
    // Written through an entity update, a far target gives way to the one the last control record named.
    Apply({{0, 0, 0}, 0, 0, 0, 0, 0, 3, 33});
    // The target still stands at 500 from the last case, so the check puts back slot 3 and magic
    // 33 from the record just applied.
    c->mUseTarget.SetFromEntity(target);
    c->CheckClientWrite(2, c->mUseTarget);
    EXPECT_EQ(c->mUseTarget.slot, 3);
    EXPECT_EQ(c->mUseTarget.magic, 33);
    // A generic use acts where the target stands; the empty hand's item use on a character does not.
    EXPECT_TRUE(c->UseActsAtReach(*target, kActGenericUse));
    EXPECT_FALSE(c->UseActsAtReach(*target, kActItemUse));
    // Moved to 40 units from its surface, the same target is now within reach, and the write is
    // kept.
    target->mPos.value = {r + 40, 0, 0};
    c->mUseTarget.SetFromEntity(target);
    c->CheckClientWrite(2, c->mUseTarget);
    EXPECT_NE(c->mUseTarget.magic, 0);
}

// Deathmatch scoring over the three deathmatch game types: kills scored when
// the victim's waiting time is over, captures, deaths from a hit, the score
// message's bytes and receiver, the frozen finished match, and the respawn
// with its limits.
#include <string>
#include <vector>

#include "ManagerTestSupport.h"
#include "ai/core/DeathmatchScoring.h"

namespace {

// The defaults let everyone come back: respawn is on, and a lives limit of -1 means no limit.
class ScoringQueries : public FakeMissionQueries {
public:
    int32_t GetRespawnOption() override { return respawn; }
    int32_t GetLivesLimit() override { return lives; }
    int32_t respawn = 1;
    int32_t lives = -1;
};

// A score message taken apart: the three words of its record, then the key. The length is that of
// the whole message, with the key's closing zero.
struct Message {
    int32_t client;
    int32_t points, receiver, other;
    std::string key;
    uint32_t length;
    int flags;
};

int32_t Word(const uint8_t* p) {
    // The bytes are put together with the lowest first. They are widened to unsigned before the
    // shift, because shifting a byte of 128 or more by 24 as an int would run into the sign bit.
    // FF FF FF FF comes out as -1.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

class DeathmatchScoringTest : public ManagerWorldTest {
protected:
    void SetUp() override {
        ManagerWorldTest::SetUp();
        SetMissionQueries(&scoring);
        SetScoreMessageSink([this](int32_t client, const uint8_t* p, uint32_t n, int flags) {
            // The shortest message is a record and the zero of an empty key. A failed assertion
            // leaves this lambda at once, so a malformed message is not stored and the size checks
            // on sent fail too.
            ASSERT_GE(n, kScoreRecordSize + 1);
            // Checked before the key is read, as building the string runs on until it meets a
            // zero.
            ASSERT_EQ(p[n - 1], 0) << "the key ends with its zero";
            sent.push_back({client, Word(p), Word(p + 4), Word(p + 8),
                            std::string(reinterpret_cast<const char*>(p + kScoreRecordSize)), n, flags});
        });
        GameType(1);
    }
    void TearDown() override {
        // The sink holds this fixture's pointer and writes to sent, and scoring is a member as
        // well. Both are detached before the fixture goes away.
        SetScoreMessageSink(nullptr);
        SetMissionQueries(&queries);
        state.setup.matchOver = 0;
        ManagerWorldTest::TearDown();
    }
    void GameType(int32_t type) {
        state.setup.gameType = type;
        // The type is kept in the setup and in two query objects. They are set together so that
        // code reading any of them sees the same game.
        queries.gameType = scoring.gameType = type;
    }
    // A player's officer (client-controlled) and an armed suspect, with the manager.
    void Players() {
        // The officers' ids, 1 and 2, are what the messages carry as receiver and other.
        player = Officer(1, 1, 20, 30);
        other = Officer(2, 6, 40, 30);
        player->mIsClientControlled.value = 1;
        other->mIsClientControlled.value = 1;
        gunman = Suspect(150, 40);
        gunman->mCharID.value = 12;
        hostage = Civilian(200, 40, 4);
        hostage->mCharID.value = 13;
        ASSERT_NE(MakeManager(), nullptr);
    }
    // Scores travel in an unsigned 16-bit variable, so a score of -1 is held as 65535 and has to
    // be read back as signed.
    static int16_t S(const NetVarU16& v) { return static_cast<int16_t>(v.value); }
    // Leaves the victim as a hit would, ready to be reported. A null by stands for a death that
    // nobody is credited with.
    void Down(Char& v, Char* by) {
        v.mState.value = kCharDowned;
        v.mHealth.value = 0;
        v.killer = by;
    }

    ScoringQueries scoring;
    std::vector<Message> sent;
    Char* player = nullptr;
    Char* other = nullptr;
    Char* gunman = nullptr;
    Char* hostage = nullptr;
};

TEST_F(DeathmatchScoringTest, KillsAreScoredByVictimCampAndGameType) {
    enum Victim { kComplyingSuspect, kFreeSuspect, kHostage, kSameCampPlayer };
    struct Case {
        int32_t gameType;
        Victim victim;
        int16_t points;
        bool goodKill;
        const char* key;
        bool named;
    } cases[] = {
        {1, kComplyingSuspect, -1, false, "DeathmatchKilledUnarmed", false},
        {1, kFreeSuspect, 1, true, "DeathmatchKilledArmed", false},
        {3, kComplyingSuspect, -1, false, "DeathmatchKilledUnarmedLMS", false},
        {3, kFreeSuspect, 1, true, "DeathmatchKilledArmedLMS", false},
        {2, kFreeSuspect, 1, true, "DeathmatchKilledArmed", false},
        {1, kHostage, -1, false, "DeathmatchKilledUnarmed", false},
        {2, kHostage, -1, false, "DeathmatchKilledUnarmed", false},
        {3, kHostage, -1, false, "DeathmatchKilledUnarmedLMS", false},
        {1, kSameCampPlayer, 1, true, "DeathmatchKilledNamed", true},
        {2, kSameCampPlayer, -1, false, "DeathmatchKilledFriend", false},
        {3, kSameCampPlayer, 1, true, "DeathmatchKilledNamedLMS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gameType << " " << c.key);
        StartOver();
        GameType(c.gameType);
        sent.clear();
        Players();
        // Both officers belong to the same camp. Killing the other one costs a point in type 2,
        // but earns one in types 1 and 3, where the message also names him.
        Char* victim = c.victim == kHostage ? hostage : c.victim == kSameCampPlayer ? other : gunman;
        // State 0 is the complying suspect and 3 the free one. It is written in every case, though
        // it matters only when the suspect is the victim.
        manager->suspects[0].behaviourState = c.victim == kComplyingSuspect ? 0 : 3;
        // The last threat is put far in the past, because a recent one makes even a complying
        // suspect count as armed.
        gunman->mLastThreatTime.value = -100.0f;
        Down(*victim, player);
        manager->OnDeathmatchScore(*victim);
        EXPECT_EQ(S(player->mScore), c.points);
        // The kill must land in one counter and leave the other at zero, so the two lines pick
        // opposite counters.
        EXPECT_EQ(S(c.goodKill ? player->mGoodKills : player->mBadKills), 1);
        EXPECT_EQ(S(c.goodKill ? player->mBadKills : player->mGoodKills), 0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].key, c.key);
        EXPECT_EQ(sent[0].points, c.points);
        EXPECT_EQ(sent[0].receiver, 1);
        // For a named kill this is the victim's id, 2. In the other cases -1 says that there is
        // nobody to name.
        EXPECT_EQ(sent[0].other, c.named ? 2 : -1);
        EXPECT_EQ(victim->killer, nullptr) << "both references are cleared";
    }
}

TEST_F(DeathmatchScoringTest, AComplyingSuspectThatStillThreatensIsAnArmedKill) {
    Players();
    manager->suspects[0].behaviourState = 0;
    // The behaviour state is still the complying one. Only the time of the last threat, now
    // instead of long ago, turns the loss of a point into an armed kill.
    gunman->mLastThreatTime.value = app.gameTime;
    Down(*gunman, player);
    manager->OnDeathmatchScore(*gunman);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].key, "DeathmatchKilledArmed");
}

TEST_F(DeathmatchScoringTest, TheMessageIsTwelveBytesAndTheKeyAndReachesOnlyAPlayer) {
    Players();
    Down(*gunman, player);
    manager->OnDeathmatchScore(*gunman);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].client, 1) << "the receiver's id";
    // Twelve bytes of record, 21 letters of key and the zero make 34.
    EXPECT_EQ(sent[0].length, 12u + std::string("DeathmatchKilledArmed").size() + 1);
    EXPECT_EQ(sent[0].flags, 1);

    // The same officer, now driven by the AI. The message must be held back while the kill is
    // still counted.
    player->mIsClientControlled.value = 0;
    sent.clear();
    Down(*hostage, player);
    manager->OnDeathmatchScore(*hostage);
    EXPECT_TRUE(sent.empty()) << "an AI officer of the roster shares a player's id";
    EXPECT_EQ(S(player->mBadKills), 1) << "the score changes all the same";
}

TEST_F(DeathmatchScoringTest, AFinishedMatchAndASecondReportChangeNothing) {
    Players();
    // The match is over before the report, so the killer stays set and the same death can be
    // reported again below.
    state.setup.matchOver = 1;
    Down(*gunman, player);
    manager->OnDeathmatchScore(*gunman);
    EXPECT_EQ(S(player->mScore), 0);
    EXPECT_EQ(gunman->mState.value, kCharDowned) << "no respawn either";
    EXPECT_EQ(gunman->killer, player) << "nothing at all";

    state.setup.matchOver = 0;
    // With respawn off the suspect stays down, so the second report meets the same victim in the
    // same state. What stops it is the killer, which the first report has cleared.
    scoring.respawn = 0;
    manager->OnDeathmatchScore(*gunman);
    manager->OnDeathmatchScore(*gunman);
    EXPECT_EQ(S(player->mScore), 1) << "scored once";
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(DeathmatchScoringTest, ACaptureScoresOutsideLastManStandingAndHealsTheCaptorInIt) {
    struct Case {
        int32_t gameType;
        uint16_t captorHealth;
        int16_t score;
        uint16_t healthAfter;
        int16_t evacs;
        const char* key;
    } cases[] = {
        {1, 50, 2, 50, 1, "DeathmatchSuspectEvac"},
        {3, 50, 0, 100, 1, "DeathmatchSuspectEvacLMS"},
        {3, 15, 0, 15, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gameType << " " << c.captorHealth);
        StartOver();
        GameType(c.gameType);
        sent.clear();
        Players();
        // In type 3 a captor with 50 is healed to 100 and gets no points. At 15 he gets no
        // healing, no evacuation and no message.
        player->mHealth.value = c.captorHealth;
        // The secured state and the securer lead to the capture branch, where a downed victim with
        // a killer leads to the kill branch.
        gunman->mState.value = kCharSecured;
        gunman->securer = player;
        manager->OnDeathmatchScore(*gunman);
        EXPECT_EQ(S(player->mScore), c.score);
        EXPECT_EQ(player->mHealth.value, c.healthAfter);
        EXPECT_EQ(S(player->mEvacs), c.evacs);
        // A null key in the table means that no message may be sent.
        ASSERT_EQ(sent.size(), c.key ? 1u : 0u);
        if (c.key) {
            EXPECT_EQ(sent[0].key, c.key);
            EXPECT_EQ(sent[0].points, c.score);
        }
        // The reference is cleared in every case, also when the captor gained nothing, so the
        // capture cannot be reported twice.
        EXPECT_EQ(gunman->securer, nullptr);
    }
}

TEST_F(DeathmatchScoringTest, ThePlayersDeathFromAHitIsNamedByItsAttacker) {
    struct Case {
        bool byPlayer;
        const char* key;
        int32_t other;
    } cases[] = {{false, "DeathmatchPlayerDeath", -1}, {true, "DeathmatchPlayerNamedDeath", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        StartOver();
        GameType(1);
        sent.clear();
        Players();
        // The health after the hit. ScoreShot is given the health before it as its last argument.
        player->mHealth.value = 10;
        player->killer = c.byPlayer ? other : gunman;
        // From 50 down to 10 the hit crosses 15 and counts as a death. The second call below goes
        // from 10 to 10, starts under the limit and adds nothing.
        manager->ScoreShot(*player, kBrainOfficer, 50);
        EXPECT_EQ(S(player->mScore), -1);
        EXPECT_EQ(S(player->mTimesDied), 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].key, c.key);
        // The suspect as attacker is not named and gives -1, while a player is named by his id, 2.
        EXPECT_EQ(sent[0].other, c.other);
        manager->ScoreShot(*player, kBrainOfficer, 10);
        EXPECT_EQ(S(player->mTimesDied), 1) << "only the hit that crosses 15 counts";
    }
}

TEST_F(DeathmatchScoringTest, TheLivesLimitAndTheRespawnOptionDecideWhoComesBack) {
    struct Case {
        bool aiSuspect;
        int32_t respawn;
        int32_t lives;
        uint16_t died;
        bool back;
    } cases[] = {
        {false, 1, 3, 2, true}, {false, 1, 3, 3, false}, {false, 0, -1, 9, true},
        {true, 1, -1, 0, true}, {true, 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aiSuspect << " " << c.respawn << " " << c.lives << " " << c.died);
        StartOver();
        GameType(1);
        Players();
        scoring.respawn = c.respawn;
        scoring.lives = c.lives;
        // Players and AI suspects follow different rules. A player goes by the lives limit: with 3
        // lives, two deaths bring him back and three do not, and he returns even with respawn at
        // 0. A suspect goes by the respawn option.
        Char* v = c.aiSuspect ? gunman : player;
        v->mTimesDied.value = c.died;
        // Nobody is credited, so nothing but the respawn is at work here.
        Down(*v, nullptr);
        manager->OnDeathmatchScore(*v);
        EXPECT_EQ(v->mState.value, c.back ? kCharStanding : kCharDowned);
        if (c.back) {
            EXPECT_FLOAT_EQ(v->mRebornTime.value, manager->now);
            const AICharacter* brain = manager->FindAICharacter(v);
            ASSERT_NE(brain, nullptr);
            // The brain must have been moved along with the body, as a character without a cell
            // has no place on the map.
            EXPECT_NE(brain->cell, kNoCell) << "in a cell of the map";
        }
    }
    scoring.respawn = 1;
    scoring.lives = -1;
}

TEST_F(DeathmatchScoringTest, ARespawnedPlayerStartsCleanAndARespawnedOfficerFallsInBehindHisLeader) {
    GameType(2);
    Officer(0, 0, 20, 30);
    player = Officer(1, 1, 40, 30);
    player->mIsClientControlled.value = 1;
    Char* ai = Officer(3, 3, 60, 30);
    ASSERT_NE(MakeManager(), nullptr);
    // An arbitrary count under the player's officer index, there to be wiped by his respawn.
    manager->misconduct[1] = 7;
    // The leader, officer 0, stays up and is not reported, so the respawned officer has somebody
    // to follow.
    for (Char* v : {player, ai}) {
        Down(*v, nullptr);
        manager->OnDeathmatchScore(*v);
        EXPECT_EQ(v->mState.value, kCharStanding);
    }
    EXPECT_EQ(manager->misconduct[1], 0);
    const AIOfficer& officer = manager->officers[3];
    EXPECT_EQ(officer.commandState, CmdState::FollowTo);
    EXPECT_EQ(officer.team, kTeamElement);
    // Officer 0 leads, so the follow point is compared with his position.
    EXPECT_EQ(officer.followPoint.x, AI_Entity::GetLeaderPosition(0).x);
}

// The whole road: the killed suspect's own waiting time ends, it reports itself, the killer
// gets the message and the suspect is back in a cell of the map.
TEST_F(DeathmatchScoringTest, AKilledSuspectIsScoredWhenItsWaitEndsAndComesBackInACell) {
    Players();
    manager->suspects[0].behaviourState = 3;
    Down(*gunman, player);
    // Dead, not merely downed: this overwrites the state that Down has just set.
    gunman->mState.value = kCharDead;
    // The wait is counted from here. OnDeathmatchScore is not called by this test, so the report
    // has to come out of the suspect's own updates.
    gunman->mDeadTime.value = app.gameTime;
    Step(static_cast<int>(4.0f / testworld::kFrame));
    EXPECT_TRUE(sent.empty()) << "still waiting";
    // Six seconds have passed in total by now, so the wait ends between the fourth and the sixth.
    Step(static_cast<int>(2.0f / testworld::kFrame));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].key, "DeathmatchKilledArmed");
    EXPECT_EQ(sent[0].points, 1);
    EXPECT_EQ(sent[0].receiver, 1);
    EXPECT_EQ(sent[0].other, -1);
    EXPECT_EQ(gunman->mState.value, kCharStanding);
    const AICharacter* brain = manager->FindAICharacter(gunman);
    ASSERT_NE(brain, nullptr);
    EXPECT_NE(brain->cell, kNoCell);
    // Ten more frames give the suspect, now standing, the chance to report again.
    Step(10);
    EXPECT_EQ(sent.size(), 1u) << "scored once";
}

TEST_F(DeathmatchScoringTest, SpawnUsageHoldsEveryActiveCharactersPlace) {
    Players();
    SpawnUsage usage;
    manager->CollectSpawnUsage(usage);
    // The two officers, the suspect and the civilian. The officers come first, so entry 2 is the
    // suspect.
    ASSERT_EQ(usage.Count(), 4);
    EXPECT_EQ(usage.At(0).kind, 1) << "a player";
    EXPECT_EQ(usage.At(0).side, 1);
    EXPECT_EQ(usage.At(2).kind, 0);
    EXPECT_EQ(usage.At(2).cell, map.FindCellByName("office"));
    gunman->mState.value = kCharDead;
    SpawnUsage without;
    manager->CollectSpawnUsage(without);
    // The dead suspect no longer holds his place, which leaves three.
    EXPECT_EQ(without.Count(), 3);
}

} // namespace

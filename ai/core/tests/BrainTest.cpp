// The brains: a fresh brain, binding to a Char, the slots with bodies of
// their own, the disturbance count and the evacuation the player orders.
#include <string>
#include <vector>

#include "ManagerTestSupport.h"
#include "ai/nav/AITuning.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"

namespace {

// Checks a brain in three stages: freshly built with no Char, bound to a Char in the building, and
// looked up through a running manager. The unbound tests need no world and look at defaults and
// plain setters. The binding tests build a Char first, then call Init or BindToChar and read back
// what the brain took from it. The evacuation tests place their people before MakeManager, fetch
// the brains with FindAICharacter and put a recorder in the dialog player's slot. No frames are
// stepped: time reaches the timed rules as an argument, so a test can jump straight to either side
// of a delay.
TEST(FreshBrainTest, AnUnboundBrainIsNotPlacedAndNamesItselfInvalid) {
    AIOfficer officer;
    AISuspect suspect;
    AICivilian civilian;
    // The casts give the braced list a single element type; three different pointer types would
    // not deduce one.
    for (AICharacter* b : {static_cast<AICharacter*>(&officer), static_cast<AICharacter*>(&suspect),
                           static_cast<AICharacter*>(&civilian)}) {
        EXPECT_EQ(b->kind, -1);
        EXPECT_EQ(b->index, -1);
        EXPECT_EQ(b->cell, kNoCell);
        EXPECT_FALSE(b->IsPlaced());
        EXPECT_FALSE(b->IsPresent());
        EXPECT_STREQ(b->stateName, "Invalid");
        EXPECT_STREQ(b->moveStatus, "Invalid");
        EXPECT_EQ(b->claimingOfficer, kNoOfficer);
        EXPECT_EQ(b->moveFlags[0], 1);
        EXPECT_EQ(b->moveFlags[2], 0);
        EXPECT_FLOAT_EQ(b->speechTimer.lastCheck, -999.0f);
        EXPECT_FALSE(b->IsComplying());
    }
    EXPECT_EQ(officer.team, kNoTeam);
    EXPECT_EQ(suspect.GetTeam(), -1);
    EXPECT_EQ(civilian.GetTeam(), -1);
    EXPECT_EQ(suspect.behaviourState, -1);
    EXPECT_EQ(civilian.behaviourState, 3);
    EXPECT_TRUE(civilian.IsReadying()) << "the base answer";
    EXPECT_FALSE(suspect.IsReadying()) << "an armed brain's own flag";
}

TEST(FreshBrainTest, TargetPointsAndLinksBelongToTheirClasses) {
    AISuspect suspect;
    AICivilian civilian;
    const GridPoint p = MakeGridPoint(4, 5, 6);
    suspect.SetTargetPoint(p);
    civilian.SetTargetPoint(p);
    // The getter hands out the address of the brain's own field, so the test compares addresses,
    // not just coordinates. The two classes keep that field in different places: the suspect's is
    // part of its item action, which is why cancelling the action below also unsets the point.
    EXPECT_EQ(suspect.GetTargetPoint(), &suspect.itemUse.point);
    EXPECT_EQ(civilian.GetTargetPoint(), &civilian.targetPoint);
    EXPECT_EQ(suspect.GetTargetPoint()->y, 5);
    EXPECT_EQ(civilian.GetTargetPoint()->z, 6);
    suspect.Aim(); // an armed brain's slot 5 cancels its item action
    EXPECT_FALSE(suspect.GetTargetPoint()->IsSet());

    EXPECT_FALSE(civilian.HasLink());
    civilian.SetLink(&suspect);
    EXPECT_EQ(civilian.behaviourState, 7) << "held hostage";
    EXPECT_EQ(civilian.GetLink(), &suspect);
    // The link is one way: SetLink on the civilian leaves its captor untouched, so the suspect's
    // hostage field has to be written separately.
    EXPECT_FALSE(suspect.HasSuspectLink());
    suspect.hostage = &civilian;
    EXPECT_EQ(suspect.GetSuspectLink(), &civilian);
    EXPECT_EQ(suspect.GetLink(), nullptr) << "only the civilian's slot answers its captor";
}

TEST(FreshBrainTest, StateNamesAreCutToTheirField) {
    AICivilian b;
    const std::string longName(200, 'x');
    b.SetStateName(longName.c_str());
    // The text must be stored as it stands. If it were used as a printf format, %s and %n would
    // fetch arguments nobody passed, and %n would write through one.
    b.SetMoveStatus("%s%n");
    EXPECT_EQ(std::string(b.stateName), longName.substr(0, kStateNameSize - 1));
    EXPECT_STREQ(b.moveStatus, "%s%n");
    // The longest name that still fits, one character short of the field to leave room for the
    // terminator. An off-by-one in the cut would lose its last letter.
    const std::string fits(kStateNameSize - 1, 'y');
    b.SetStateName(fits.c_str());
    EXPECT_EQ(std::string(b.stateName), fits);
    // Null is accepted and clears the earlier text, so the status ends up empty.
    b.SetMoveStatus(nullptr);
    EXPECT_STREQ(b.moveStatus, "");
}

class BindingTest : public ManagerWorldTest {};

TEST_F(BindingTest, InitBindsTheCharAtItsPlaceAndCell) {
    Char* c = Suspect(150, 30, {{"marksmanship", "7"}});
    AISuspect b;
    b.BindToChar(4, c);
    EXPECT_EQ(b.character, c);
    EXPECT_EQ(b.kind, kBrainSuspect);
    EXPECT_EQ(b.index, 4);
    EXPECT_STREQ(b.stateName, "Initializing");
    EXPECT_TRUE(b.IsPlaced());
    EXPECT_EQ(b.cell, 1) << "the office";
    EXPECT_EQ(b.previousCell, 1);
    EXPECT_EQ(b.trailPosition.x, b.position.x);
    // The property \"7\" is read back as 70, ten times the number given to the Char.
    EXPECT_EQ(b.GetMarksmanship(), 70);
    EXPECT_FALSE(b.HasWeapon());
    EXPECT_TRUE(b.IsReadying());
    EXPECT_TRUE(b.IsBlocked());
    c->mPrimaryItem.value = 2;
    b.Init(c, kBrainSuspect, 4);
    EXPECT_TRUE(b.HasWeapon());
}

TEST_F(BindingTest, CourageComesFromStressAndASuspectOutsideTeamGamesHasNoFear) {
    // The drawn ranges start at eight times the stress and span 16 values: stress 3 gives 24 to
    // 39, stress 10 gives 80 to 95, stress 0 gives 0 to 15. Rows with equal bounds expect exactly
    // 100 from every seed. In game type 1 only the suspect is fixed there; the civilian with the
    // same stress is still drawn.
    struct Case {
        int gameType;
        int8_t kind;
        int stress;
        int low, high;
    } cases[] = {
        {0, kBrainSuspect, 11, 100, 100}, {0, kBrainSuspect, 3, 24, 39},  {0, kBrainCivilian, 10, 80, 95},
        {1, kBrainSuspect, 3, 100, 100},  {1, kBrainCivilian, 3, 24, 39}, {2, kBrainSuspect, 0, 0, 15},
    };
    Char* c = Suspect(150, 30);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.gameType) + "/" + std::to_string(k.kind) + "/" + std::to_string(k.stress));
        queries.gameType = k.gameType;
        c->mAIStress.value = static_cast<uint8_t>(k.stress);
        // Lowest and highest courage so far, started outside the expected ranges so the first draw
        // replaces both.
        int seen[2] = {1000, -1};
        for (uint32_t seed = 1; seed < 40; ++seed) {
            GameSrand(seed);
            // A civilian object serves for suspect rows too: Init gets the kind as an argument, so
            // the rows show that this argument, not the class, decides the courage.
            AICivilian b;
            b.Init(c, k.kind, 0);
            seen[0] = std::min<int>(seen[0], b.courage.Get());
            seen[1] = std::max<int>(seen[1], b.courage.Get());
        }
        EXPECT_GE(seen[0], k.low);
        EXPECT_LE(seen[1], k.high);
        // A fixed value has no spread to look for. Elsewhere 39 seeds must give at least two
        // different results, or a constant inside the range would pass.
        if (k.low != k.high) {
            EXPECT_LT(seen[0], seen[1]) << "the draw varies it";
        }
    }
}

TEST_F(BindingTest, OnlyABedAsTheHidingPlaceMarksABedHider) {
    struct Case {
        const char* place;
        uint8_t bed;
    } cases[] = {{"bed", 1}, {"BED", 1}, {"Bed", 1}, {"bedroom", 0}, {"closet", 0}, {"", 0}};
    Char* c = Suspect(150, 30);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.place);
        c->mHideLocation.value.Assign(k.place);
        AISuspect b;
        // Starts at the opposite of the expected value, so Init has to write the flag in both
        // directions; leaving it alone fails each row.
        b.hidesInBed = 1 - k.bed;
        b.Init(c, kBrainSuspect, 0);
        EXPECT_EQ(b.hidesInBed, k.bed);
    }
}

TEST_F(BindingTest, DisturbancesCountToSevenAndFadeWhileNobodyLooks) {
    Char* c = Suspect(150, 30);
    AISuspect b;
    b.Init(c, kBrainSuspect, 0);
    EXPECT_EQ(b.NoteDisturbance(0.0f, 3), 1);
    EXPECT_EQ(b.disturbed, 1);
    EXPECT_EQ(b.claimingOfficer, kNoOfficer) << "a time of 0 claims nothing";
    EXPECT_FLOAT_EQ(b.disturbanceTime, 0.0f);
    EXPECT_EQ(b.NoteDisturbance(5.0f, 2), 2);
    EXPECT_EQ(b.claimingOfficer, 2);
    EXPECT_EQ(b.NoteDisturbance(6.0f, 4), 3);
    EXPECT_EQ(b.claimingOfficer, 2) << "the first claim stays";
    EXPECT_FLOAT_EQ(b.disturbanceTime, 6.0f);
    // Three disturbances are already counted, so ten more would make 13; the count has to stop at
    // 7.
    for (int i = 0; i < 10; ++i) b.NoteDisturbance(6.0f, 2);
    EXPECT_EQ(b.disturbanceCount, 7);

    const float drop = gAITuning.WarningDropDelay;
    b.vision.lastSeenByAnyone = 6.0f;
    b.CalmDown(6.0f + drop); // not after the delay
    EXPECT_EQ(b.disturbanceCount, 7);
    // The first step down clears the disturbed flag and the officer's claim at once, although six
    // disturbances remain on the count.
    b.CalmDown(6.0f + drop + 0.1f);
    EXPECT_EQ(b.disturbanceCount, 6);
    EXPECT_EQ(b.disturbed, 0);
    EXPECT_EQ(b.claimingOfficer, kNoOfficer);
    b.CalmDown(6.0f + drop + 1.0f);
    EXPECT_EQ(b.disturbanceCount, 6) << "one step per delay";
    // This call comes more than a full drop delay after the last step, so only the sighting one
    // second earlier holds the count at 6. Once NotSeenDelay has passed as well, the next call
    // takes it to 5.
    b.vision.lastSeenByAnyone = 6.0f + 2 * drop;
    b.CalmDown(6.0f + 2 * drop + 1.0f);
    EXPECT_EQ(b.disturbanceCount, 6) << "seen lately";
    b.CalmDown(6.0f + 2 * drop + gAITuning.NotSeenDelay + 0.5f);
    EXPECT_EQ(b.disturbanceCount, 5);
}

// The dialog player: every line asked for.
class LineRecorder : public GameEntity {
public:
    float PlayCharacterDialog(GameEntity&, const char* verb, const char*, GameEntity*, uint8_t, uint8_t,
                              uint8_t) override {
        lines.emplace_back(verb);
        return 0.0f;
    }
    // Officers speak with their team and mode words.
    float QueueDialogLine(const char*, const char* verb, const char*, uint32_t, GameEntity*, uint8_t, uint8_t,
                          uint8_t, int32_t) override {
        lines.emplace_back(verb);
        return 0.0f;
    }
    // Both overrides append here in the order they are called, so a check for exactly one line
    // also catches an extra one spoken by the other route.
    std::vector<std::string> lines;
};

class EvacuationTest : public ManagerWorldTest {
protected:
    void SetUp() override {
        ManagerWorldTest::SetUp();
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &dialog;
    }
    void TearDown() override {
        // The slot holds a plain pointer to a member of this fixture, so it is emptied before the
        // base takes the world down and before the member dies.
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        ManagerWorldTest::TearDown();
    }
    LineRecorder dialog;
};

TEST_F(EvacuationTest, AStandingTargetOnlyGetsAnOfficersAnswer) {
    Officer(0, 0, 20, 30);
    Officer(1, 1, 30, 30);
    Char* suspect = Suspect(40, 30);
    Char* civilian = Civilian(50, 30, 2);
    Char* hostage = Civilian(60, 30, 4);
    ASSERT_NE(MakeManager(), nullptr);
    struct Case {
        Char* who;
        uint8_t condition;
        const char* line;
    } cases[] = {
        {suspect, kCharStanding, "SUSPECT_EVAC_NO"}, {civilian, kCharComplying, "CIVI_EVAC_NO"},
        {hostage, kCharHiding, "HOST_EVAC_NO"},      {suspect, kCharDead, "SUSPECT_NEUT_YES"},
        {hostage, kCharDead, "HOST_NEUT_YES"},
    };
    float t = 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        c.who->mState.value = c.condition;
        AICharacter* b = manager->FindAICharacter(c.who);
        ASSERT_NE(b, nullptr);
        // Each officer's speech timer starts afresh, so an answer given in one row cannot hold
        // back the answer in the next.
        for (AIOfficer& o : manager->officers) o.speechTimer.Init();
        dialog.lines.clear();
        b->OnEvacuateOrder(t += 100.0f);
        // Two officers are present, yet one order must bring one answer, not one from each.
        ASSERT_EQ(dialog.lines.size(), 1u);
        EXPECT_EQ(dialog.lines[0], c.line);
        EXPECT_EQ(b->evacuationPending, 0);
        EXPECT_EQ(c.who->mMarkedToEvac.value, 0);
    }
}

TEST_F(EvacuationTest, AMarkedCharacterLeavesOnlyWhenUnseenAndNotDead) {
    Officer(0, 0, 20, 30);
    Char* c = Suspect(150, 30);
    ASSERT_NE(MakeManager(), nullptr);
    AICharacter& b = *manager->FindAICharacter(c);
    c->mState.value = kCharSecured;
    b.OnEvacuateOrder(10.0f);
    EXPECT_EQ(b.evacuationPending, 1);
    EXPECT_EQ(c->mMarkedToEvac.value, 1);
    const float deadline = 10.0f + gAITuning.WaitForEvac;
    EXPECT_FLOAT_EQ(b.evacuationDeadline, deadline);
    // Were the deadline set again, it would move two seconds later, to 12 plus WaitForEvac.
    b.OnEvacuateOrder(12.0f);
    EXPECT_FLOAT_EQ(b.evacuationDeadline, deadline) << "a second order changes nothing";

    // Kept in view long after the deadline: never removed.
    for (float t = deadline + 1; t < deadline + 60; t += 5) {
        b.vision.lastSeenByAnyone = t - 1.0f;
        b.CheckEvacuation(t);
    }
    EXPECT_TRUE(b.IsPresent());
    // The loop's last sighting was at deadline + 55, so by this time the character has gone unseen
    // for longer than NotSeenDelay and the deadline is long past. Being dead is the only thing
    // left to keep it.
    const float unseen = deadline + 60 + gAITuning.NotSeenDelay + 1;
    c->mState.value = kCharDead;
    b.CheckEvacuation(unseen);
    EXPECT_TRUE(b.IsPresent()) << "the dead are never removed by this rule";
    c->mState.value = kCharSecured;
    b.CheckEvacuation(deadline - 1.0f + 0.5f);
    EXPECT_TRUE(b.IsPresent()) << "before the deadline";
    // The same time as the call made while it was dead; only the condition differs, so that alone
    // explains the removal.
    b.CheckEvacuation(unseen);
    EXPECT_FALSE(b.IsPresent());
}

} // namespace

// What the brains see of each other: memory, hiding, the secured and the
// reported, range, field of view and darkness, and the most pressing target.
#include "SightWorldSupport.h"

namespace {

using SightTest = SightWorldTest;

TEST_F(SightTest, ACharacterOutOfSightIsRememberedForTheSeenDelayOnly) {
    AICharacter& officer = Place(1, 15, 36);
    AICharacter& suspect = Place(3, 90, 40);
    Allocate();
    AIVision& v = officer.vision;
    UpdateSight(v, officer, kBrainSuspect, 0.0f);
    EXPECT_TRUE(v.CanSee(&suspect, true));
    EXPECT_EQ(v.CountSeen(kBrainSuspect, true), 1);
    EXPECT_EQ(v.newSighting[kBrainSuspect - 1], 1);
    EXPECT_EQ(officer.alerted, 1);
    EXPECT_EQ(suspect.seesOfficer, 1);
    EXPECT_FLOAT_EQ(suspect.vision.lastSeenByAnyone, 0.0f);
    Wall(50, 0, 52, 71);
    struct Step {
        float t;
        bool known;
    } steps[] = {{1.0f, true}, {2.0f, true}, {2.05f, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        UpdateSight(v, officer, kBrainSuspect, s.t);
        EXPECT_EQ(v.CanSee(&suspect, false), s.known);
        EXPECT_FALSE(v.CanSee(&suspect, true));
        EXPECT_EQ(v.CountSeen(kBrainSuspect, false), s.known ? 1 : 0);
        EXPECT_EQ(v.CountSeen(kBrainSuspect, true), 0);
        EXPECT_EQ(v.newSighting[kBrainSuspect - 1], 0);
    }
}

TEST_F(SightTest, HidersAndTheSecuredAreDroppedAtOnceUnlessTheLookerMaySeeThem) {
    AICharacter& officer = Place(1, 15, 36);
    AICharacter& suspect = Place(3, 90, 40);
    Allocate();
    struct Case {
        const char* name;
        uint8_t condition;
        uint8_t lookerFriendly;
        uint8_t reported, evacuationPending;
        bool seen;
    } cases[] = {
        {"free", 0, 1, 0, 0, true},
        {"hiding", 5, 1, 0, 0, false},
        {"secured, friendly looker", 2, 1, 0, 0, true},
        {"secured, other looker", 2, 0, 0, 0, false},
        {"secured, reported only", 2, 1, 1, 0, true},
        {"secured, reported and to be evacuated", 2, 1, 1, 1, false},
        {"dead, friendly looker", 4, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seen a moment ago, so only a failed line could keep it.
        SetCondition(suspect, 0);
        officer.character->mAIFriendly.value = 1;
        UpdateSight(officer.vision, officer, kBrainSuspect, 0.0f);
        ASSERT_TRUE(officer.vision.CanSee(&suspect, true));
        SetCondition(suspect, c.condition);
        officer.character->mAIFriendly.value = c.lookerFriendly;
        suspect.reported = c.reported;
        suspect.evacuationPending = c.evacuationPending;
        UpdateSight(officer.vision, officer, kBrainSuspect, 0.5f);
        EXPECT_EQ(officer.vision.CanSee(&suspect, false), c.seen);
    }
}

TEST_F(SightTest, FieldOfViewAndDarknessDecideBeyondCloseRangeOnly) {
    // Close range is 2 x CharacterProximity: 48 grid units, 72 world units. The
    // looker stands in a corner of the lobby; far is the opposite corner, to its
    // north-east (compass 1).
    AICharacter& looker = Place(1, 5, 5);
    AICharacter& target = Place(1, 100, 68);
    Allocate();
    FakeRoom& lobby = *nav->rooms[0];
    struct Case {
        const char* name;
        int facing;  // compass direction of the looker's aim
        bool close;  // the target stands near instead
        uint8_t dark, targetLight, lookerLight;
        int32_t gameType;
        bool seen;
    } cases[] = {
        {"facing it", 1, false, 0, 0, 0, 0, true},
        {"side on", 3, false, 0, 0, 0, 0, true},
        {"straight behind", 5, false, 0, 0, 0, 0, false},
        {"behind, to one side", 4, false, 0, 0, 0, 0, false},
        {"close behind", 5, true, 0, 0, 0, 0, true},
        {"in the dark", 1, false, 1, 0, 0, 0, false},
        {"in the dark, close", 1, true, 1, 0, 0, 0, true},
        {"in the dark with its light on", 1, false, 1, 1, 0, 0, true},
        {"in the dark, the looker's light on it", 1, false, 1, 0, 1, 0, true},
        {"in the dark, the looker's light elsewhere", 3, false, 1, 0, 1, 0, false},
        {"in the dark, outside co-op", 1, false, 1, 0, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        looker.character->mAimHeading.value = float(c.facing) * 0.7853982f;
        if (c.close) MoveTo(target, 20, 20);
        else MoveTo(target, 100, 68);
        lobby.lightLevel = c.dark;
        static_cast<AIOfficer&>(target).lightOn = c.targetLight;
        static_cast<AIOfficer&>(looker).lightOn = c.lookerLight;
        state.setup.gameType = c.gameType;
        EXPECT_EQ(looker.CheckLineOfSight(target), c.seen);
    }
}

TEST_F(SightTest, ACharacterOutsideEveryCellIsEvacuatedUnlessAPlayerDrivesIt) {
    AICharacter& looker = Place(1, 5, 5);
    AICharacter& ai = Place(3, 40, 40);
    AICharacter& player = Place(1, 40, 40);
    Allocate();
    player.character->mIsClientControlled.value = 1;
    for (AICharacter* t : {&ai, &player}) {
        t->cell = kNoCell;
        t->position = MakeGridPoint(-500, 24, -500);
        EXPECT_FALSE(looker.CheckLineOfSight(*t));
    }
    EXPECT_FALSE(ai.IsPresent());
    EXPECT_TRUE(player.IsPresent());
}

TEST_F(SightTest, AnOfficerSeeingALookerIsSeenBackWithoutATrace) {
    AICharacter& suspect = Place(3, 5, 5);
    AICharacter& officer = Place(1, 100, 68);
    Allocate();
    suspect.character->mAimHeading.value = 0.7853982f;
    Wall(50, 0, 52, 71);
    EXPECT_FALSE(suspect.CheckLineOfSight(officer));
    officer.vision.Note(&suspect, 0.0f);
    officer.vision.updateTime = 0.0f;
    EXPECT_TRUE(suspect.CheckLineOfSight(officer));
    // Only from beyond close range; near, the trace decides.
    MoveTo(officer, 60, 30);
    EXPECT_FALSE(suspect.CheckLineOfSight(officer));
}

} // namespace

// What the brains see of each other: memory, hiding, the secured and the
// reported, range, field of view and darkness, and the most pressing target.
#include <vector>

#include "SightWorldSupport.h"
#include "ai/core/AISender.h"

namespace {

using SightTest = SightWorldTest;

// One clear look at time 0 fills the officer's memory, and a wall then blocks each later look. The
// steps bracket the delay: at 2.0 seconds the suspect is still known, at 2.05 he is not, so a
// change to the delay or to how its end is compared shows up here.
TEST_F(SightTest, ACharacterOutOfSightIsRememberedForTheSeenDelayOnly) {
    AICharacter& officer = Place(1, 15, 36);
    AICharacter& suspect = Place(3, 90, 40);
    Allocate();
    AIVision& v = officer.vision;
    // The time comes in as an argument, so the test moves the clock just by passing a later value
    // and needs no manager frame.
    UpdateSight(v, officer, kBrainSuspect, 0.0f);
    EXPECT_TRUE(v.CanSee(&suspect, true));
    EXPECT_EQ(v.CountSeen(kBrainSuspect, true), 1);
    // Kinds count from 1, so a kind's slot is its number minus one. The flag belongs to the latest
    // update alone: the steps below expect 0 again even while the suspect is still remembered.
    EXPECT_EQ(v.newSighting[kBrainSuspect - 1], 1);
    EXPECT_EQ(officer.alerted, 1);
    EXPECT_EQ(suspect.seesOfficer, 1);
    // The stamp is kept on the suspect's own vision, not on the officer's, and holds the time that
    // was passed to UpdateSight.
    EXPECT_FLOAT_EQ(suspect.vision.lastSeenByAnyone, 0.0f);
    // This must follow the first update. With the wall already standing between x 15 and x 90
    // there would be no sighting to remember.
    Wall(50, 0, 52, 71);
    struct Step {
        float t;
        bool known;
    } steps[] = {{1.0f, true}, {2.0f, true}, {2.05f, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        UpdateSight(v, officer, kBrainSuspect, s.t);
        // With false, a remembered character is enough; with true, he must be in view at the
        // latest update. At 1.0 the suspect passes the first question and fails the second.
        EXPECT_EQ(v.CanSee(&suspect, false), s.known);
        EXPECT_FALSE(v.CanSee(&suspect, true));
        EXPECT_EQ(v.CountSeen(kBrainSuspect, false), s.known ? 1 : 0);
        EXPECT_EQ(v.CountSeen(kBrainSuspect, true), 0);
        EXPECT_EQ(v.newSighting[kBrainSuspect - 1], 0);
    }
}

// Each case first makes the suspect known and then changes his state, so a false result means that
// an existing entry was thrown out, not that none was made.
TEST_F(SightTest, HidersAndTheSecuredAreDroppedAtOnceUnlessTheLookerMaySeeThem) {
    AICharacter& officer = Place(1, 15, 36);
    AICharacter& suspect = Place(3, 90, 40);
    Allocate();
    // The conditions used here are 0 for free, 2 for secured, 4 for dead and 5 for hiding. A
    // secured suspect stays visible to a friendly looker until he is both reported and due for
    // evacuation; the report alone does not hide him.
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
        // The looker's camp must be reset as well, because the case before may have left it at 0.
        officer.character->mAIFriendly.value = 1;
        UpdateSight(officer.vision, officer, kBrainSuspect, 0.0f);
        // The reported and evacuation flags still hold the previous case's values here. Before the
        // dead case both are 1, yet the suspect must be seen, so the two flags may not hide
        // somebody whose condition is 0.
        ASSERT_TRUE(officer.vision.CanSee(&suspect, true));
        SetCondition(suspect, c.condition);
        officer.character->mAIFriendly.value = c.lookerFriendly;
        suspect.reported = c.reported;
        suspect.evacuationPending = c.evacuationPending;
        // Half a second is well inside the 2 second memory, so an entry that is gone now was
        // dropped by the rule and did not simply run out.
        UpdateSight(officer.vision, officer, kBrainSuspect, 0.5f);
        EXPECT_EQ(officer.vision.CanSee(&suspect, false), c.seen);
    }
}

// The view is tested in eighths of a turn with the target in direction 1. Facing 3 is 90 degrees
// off and still sees it, facing 4 is 135 degrees off and does not. Close by, neither the facing
// nor the dark matters.
TEST_F(SightTest, FieldOfViewAndDarknessDecideBeyondCloseRangeOnly) {
    // Close range is 2 x CharacterProximity: 48 grid units, 72 world units. The
    // looker stands in a corner of the lobby; far is the opposite corner, to its
    // north-east (compass 1).
    AICharacter& looker = Place(1, 5, 5);
    // The target is an officer too, which is what makes the cast to AIOfficer for its light valid
    // further down.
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
        // One compass step is an eighth of a turn, 0.7853982 radians. Facing 5 gives about 3.93,
        // exactly opposite to direction 1.
        looker.character->mAimHeading.value = float(c.facing) * 0.7853982f;
        // From (5, 5) the near place is about 21 world units away and the far one about 114, on
        // either side of the 72 that count as close.
        if (c.close) MoveTo(target, 20, 20);
        else MoveTo(target, 100, 68);
        // Darkness belongs to the room, while the lights belong to the officers. Either light can
        // lift the dark, but the looker's own helps only when it is aimed at the target.
        lobby.lightLevel = c.dark;
        static_cast<AIOfficer&>(target).lightOn = c.targetLight;
        static_cast<AIOfficer&>(looker).lightOn = c.lookerLight;
        // Type 0 is co-op, where the dark hides. With type 2 the same dark room no longer does.
        state.setup.gameType = c.gameType;
        EXPECT_EQ(looker.CheckLineOfSight(target), c.seen);
    }
}

// The sight check has a side effect on its target: one that stands in no cell is not just unseen
// but taken out of play, unless a player controls it. Both targets get the same place, so the
// control flag alone makes the difference.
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

// When an officer already sees the looker, the looker sees him back even though a wall blocks the
// line. The same call fails first without the officer's sighting and then again with the officer
// close by.
TEST_F(SightTest, AnOfficerSeeingALookerIsSeenBackWithoutATrace) {
    AICharacter& suspect = Place(3, 5, 5);
    AICharacter& officer = Place(1, 100, 68);
    Allocate();
    // The aim points north-east at the officer, so the field of view cannot be what makes the
    // first check fail.
    suspect.character->mAimHeading.value = 0.7853982f;
    Wall(50, 0, 52, 71);
    EXPECT_FALSE(suspect.CheckLineOfSight(officer));
    // The sighting is written straight into the officer's memory, since a real update would be
    // stopped by the wall. The update time is set to the same 0, so that the note belongs to the
    // latest update.
    officer.vision.Note(&suspect, 0.0f);
    officer.vision.updateTime = 0.0f;
    EXPECT_TRUE(suspect.CheckLineOfSight(officer));
    // Only from beyond close range; near, the trace decides.
    MoveTo(officer, 60, 30);
    // The officer is now about 60 world units away, inside the close range of 72, and the wall at
    // x 50 still stands between the two.
    EXPECT_FALSE(suspect.CheckLineOfSight(officer));
}

// The manager's sight frame keeps each brain's eye and chest points: every answer, aim point and
// PointToward entry must be what fresh lookups give, also for brains that move, crouch or lean
// within the frame, one asked without its cell, and in a later frame with another eye height.
TEST_F(SightTest, ASightFrameKeepsEyesAndChestsWithoutChangingAnAnswer) {
    // Seven brains give 42 ordered pairs, asked in both directions because crouching, leaning or a
    // missing cell changes just one side of a pair.
    std::vector<AICharacter*> brains = {&Place(1, 15, 36), &Place(1, 60, 20), &Place(3, 100, 68),
                                        &Place(3, 90, 40), &Place(2, 135, 36), &Place(3, 30, 60),
                                        &Place(3, 72, 30)};
    Allocate();
    Wall(50, 30, 52, 71);
    // A post across the leaning second one's line to the last one's chest and head: only the lines
    // beside the chest pass, in the direction from the eyes rather than from the place.
    Wall(69.5f, 20.7f, 70.5f, 21.7f);
    brains[3]->cell = kNoCell;
    brains[5]->mover.crouch = 1;
    brains[1]->mover.leanSide = 2;
    // The cache entry is compared along with the answer. A frame that gave the right result but
    // left another entry behind could still change a later query.
    struct Answer {
        bool seen;
        GridPoint aim;
        gridpoint_detail::TowardCache entry;
    };
    auto askAll = [&] {
        // Each pass starts from an empty cache, so that two passes can be compared without one
        // feeding the other.
        ResetPointTowardCache();
        std::vector<Answer> out;
        for (AICharacter* a : brains)
            for (AICharacter* b : brains) {
                if (a == b) continue;
                Answer r{};
                // The entry is saved so that the second query of the pair starts from the same
                // cache state as the first, not from what the first left behind.
                const gridpoint_detail::TowardCache before = gridpoint_detail::towardCache;
                r.seen = a->CanSeeCharacter(*b, r.aim, LineModes{false, false, false, true});
                r.entry = gridpoint_detail::towardCache;
                out.push_back(r);
                // Given the direction between the two places (a leaning looker's lines have their own).
                gridpoint_detail::towardCache = before;
                GridPoint aim;
                const int8_t toward = DirStep::Toward(a->position, b->position);
                // A caller may hand in a direction it has already worked out. That must be a
                // shortcut and nothing more: same answer, same aim point and same cached length.
                EXPECT_EQ(a->CanSeeCharacter(*b, aim, LineModes{false, false, false, true}, toward), r.seen);
                EXPECT_TRUE(aim.x == r.aim.x && aim.y == r.aim.y && aim.z == r.aim.z);
                EXPECT_EQ(gridpoint_detail::towardCache.length, r.entry.length);
            }
        return out;
    };
    auto expectSame = [](const std::vector<Answer>& got, const std::vector<Answer>& want) {
        // A failed ASSERT leaves this lambda, not the whole test. It stands before the loop so
        // that lists of unequal length are never indexed past their end.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const Answer &g = got[i], &w = want[i];
            EXPECT_EQ(g.seen, w.seen) << "pair " << i;
            EXPECT_TRUE(g.aim.x == w.aim.x && g.aim.y == w.aim.y && g.aim.z == w.aim.z &&
                        g.aim.distSq == w.aim.distSq)
                << "pair " << i;
            EXPECT_TRUE(g.entry == w.entry) << "pair " << i;
        }
    };
    // This is the reference, taken while no frame is active.
    const std::vector<Answer> fresh = askAll();
    int seen = 0;
    for (const Answer& a : fresh) seen += a.seen;
    // Both answers occur, so the comparison means something.
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, int(fresh.size()));
    std::vector<Answer> moved;
    {
        // The frame lasts as long as this object. The first pass inside it starts with nothing
        // kept, the second can use what the first has stored.
        const SightFrame frame;
        expectSame(askAll(), fresh);
        // From memory now.
        expectSame(askAll(), fresh);
        // These changes happen inside a running frame, so points stored before them are stale for
        // the brains concerned. The frame has to notice each change by itself, since nobody tells
        // it.
        MoveTo(*brains[2], 40, 68);
        brains[4]->mover.crouch = 1;
        brains[1]->mover.leanSide = 1;
        // Here distSq changes while x, y and z stay as they were, and distSq is one of the aim
        // fields that expectSame compares.
        brains[0]->position.distSq = 77;
        moved = askAll();
    }
    EXPECT_EQ(SightFrame::Current(), 0u);
    // The frame is over, so this pass works everything out afresh and shows whether the answers
    // taken inside it were right after the changes.
    expectSame(moved, askAll());
    {
        const SightFrame frame;
        askAll();
    }
    // The heights change between frames, after one frame has stored points for the old ones. The
    // next frame must start anew and may not hand those on. A change of heights within a frame is
    // not covered here.
    gAITuning.FloorToHead += 6;
    gAITuning.FloorToChest += 3;
    const std::vector<Answer> taller = askAll();
    const SightFrame frame;
    expectSame(askAll(), taller);
}

// The choice weighs distance against a penalty for the condition. The near suspect is 25 world
// units away and the far one 95, so a complying near one loses to a free far one: the penalty
// outweighs those 70 units.
TEST_F(SightTest, TheMostPressingKnownCharacterIsAFreeOneEvenWhenFarther) {
    AICharacter& officer = Place(1, 5, 36);
    AICharacter& near = Place(3, 30, 36);
    AICharacter& far = Place(3, 100, 36);
    Allocate();
    AIVision& v = officer.vision;
    // Both suspects stand in the open, but no update or note has run yet. The search goes by
    // memory and does not look for itself.
    EXPECT_EQ(v.FindNearest(officer, officer.position, kBrainSuspect), nullptr) << "nothing known yet";
    EXPECT_EQ(v.CountSeen(kBrainSuspect, false), 0);
    EXPECT_EQ(v.FindNearest(officer, officer.position, kBrainCivilian), nullptr) << "a kind with no table";
    // With equal conditions distance decides, as in the first and last cases. With a dead near one
    // (4) and a complying far one (1), the far one wins, so being dead costs more than complying.
    struct Case {
        const char* name;
        uint8_t nearCondition, farCondition;
        AICharacter* expected;
    } cases[] = {
        {"both free: the nearer", 0, 0, &near},
        {"the nearer complies", 1, 0, &far},
        {"the nearer is free", 0, 1, &near},
        {"none free: the least pressing penalty", 4, 1, &far},
        {"only complying ones", 1, 1, &near},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCondition(near, c.nearCondition);
        SetCondition(far, c.farCondition);
        v.Note(&near, 0.0f);
        v.Note(&far, 0.0f);
        EXPECT_EQ(v.FindNearest(officer, officer.position, kBrainSuspect), c.expected);
    }
    // An officer's penalties: another officer's claim and a weapon in hand weigh in.
    SetCondition(near, 0);
    SetCondition(far, 0);
    near.claimingOfficer = 5;
    // Both suspects are armed, so the weapon gives neither an edge. What turns the choice from the
    // nearer to the farther is the other officer's claim on the nearer.
    static_cast<AICombatant&>(far).hasWeapon = 1;
    static_cast<AICombatant&>(near).hasWeapon = 1;
    manager->now = 0.5f;
    EXPECT_EQ(v.FindNearest(officer, officer.position, kBrainSuspect), &far);
}

// Claims hold an officer's index, and 0 is the officer placed first. A sighting marks the one seen
// as well as the looker: a civilian gets seesOfficer although he does not alert the officer.
TEST_F(SightTest, SightingsCountAlertAndClaimsLapse) {
    AICharacter& officer = Place(1, 5, 36);
    AICharacter& suspect = Place(3, 60, 36);
    AICharacter& civilian = Place(2, 60, 60);
    Allocate();
    suspect.claimingOfficer = 0;
    civilian.claimingOfficer = 0;
    UpdateSight(officer.vision, officer, kBrainCivilian, 0.0f);
    EXPECT_EQ(officer.alerted, 0) << "civilians alert nobody";
    EXPECT_EQ(civilian.seesOfficer, 1);
    UpdateSight(officer.vision, officer, kBrainSuspect, 0.0f);
    EXPECT_EQ(officer.alerted, 1);
    // Hidden now: the entries empty, and this officer's claims lapse.
    SetCondition(suspect, 5);
    SetCondition(civilian, 5);
    // An update handles a single kind. Both calls are needed, or the claim on the kind left out
    // would stay.
    UpdateSight(officer.vision, officer, kBrainSuspect, 0.1f);
    UpdateSight(officer.vision, officer, kBrainCivilian, 0.1f);
    EXPECT_EQ(suspect.claimingOfficer, kNoOfficer);
    EXPECT_EQ(civilian.claimingOfficer, kNoOfficer);
    // A kind outside 1..3 and a brain not in a table are never seen.
    EXPECT_EQ(officer.vision.CountSeen(4, false), 0);
    // This brain was never placed, so it has no slot in the tables. The query has to answer false
    // for it.
    AISuspect stranger;
    EXPECT_FALSE(officer.vision.CanSee(&stranger, false));
}

// Without a character the looker loses its whole memory of the kind at once, and just the claims
// that carry its own index are released.
TEST_F(SightTest, ALookerWithoutACharForgetsAllAndDropsItsClaims) {
    AICharacter& officer = Place(1, 5, 36);
    AICharacter& suspect = Place(3, 60, 36);
    AICharacter& other = Place(3, 60, 60);
    Allocate();
    UpdateSight(officer.vision, officer, kBrainSuspect, 0.0f);
    ASSERT_EQ(officer.vision.CountSeen(kBrainSuspect, false), 2);
    suspect.claimingOfficer = 0;
    other.claimingOfficer = 1;
    // The character is kept aside and put back right after the update, so the checks and the
    // teardown find the officer whole again.
    Char* body = officer.character;
    officer.character = nullptr;
    // At 0.1 seconds both entries would still be well within the memory, so the empty count comes
    // from the missing character and not from age.
    UpdateSight(officer.vision, officer, kBrainSuspect, 0.1f);
    officer.character = body;
    EXPECT_EQ(officer.vision.CountSeen(kBrainSuspect, false), 0);
    EXPECT_FALSE(officer.vision.CanSee(&suspect, false));
    EXPECT_FALSE(officer.vision.CanSee(&other, false));
    EXPECT_EQ(suspect.claimingOfficer, kNoOfficer);
    EXPECT_EQ(other.claimingOfficer, 1) << "another officer's claim stays";
}

// Whom a brain tracks among officers depends on camp, game type, rebirth and cheats. In co-op the
// suspect ignores an officer of his own camp but still sees the rogue; in a free-for-all the camp
// no longer protects.
TEST_F(SightTest, OfficersOfTheLookersCampAreNotTracked) {
    AICharacter& suspect = Place(3, 5, 36);
    AICharacter& civilian = Place(2, 5, 60);
    AICharacter& own = Place(1, 60, 36);
    AICharacter& rogue = Place(1, 60, 60);
    Allocate();
    // The suspect shares the officers' camp here.
    suspect.character->mAIFriendly.value = 1;
    civilian.character->mAIFriendly.value = 1;
    manager->rogueOfficer = &static_cast<AIOfficer&>(rogue);
    struct Case {
        const char* name;
        int32_t gameType;
        uint32_t cheats;
        uint8_t rogueIsPlayer;
        float reborn;  // the officers' time of rebirth
        bool suspectSeesOwn, suspectSeesRogue, civilianSeesOwn;
    } cases[] = {
        {"co-op", 0, 0, 0, -100, false, true, true},
        {"free-for-all", 1, 0, 0, -100, true, true, true},
        {"free-for-all, just reborn", 1, 0, 0, -2.5f, false, false, false},
        {"players invisible", 1, 8192, 1, -100, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.setup.gameType = c.gameType;
        // Updates run at time 0, so -2.5 means reborn two and a half seconds ago, which still
        // hides an officer, while -100 is long past.
        own.character->mRebornTime.value = rogue.character->mRebornTime.value = c.reborn;
        // The cheat hides officers driven by a player. In that case the rogue is one and vanishes,
        // while the other officer stays visible.
        state.prefs.CheatFlags = c.cheats;
        rogue.character->mIsClientControlled.value = c.rogueIsPlayer;
        UpdateSight(suspect.vision, suspect, kBrainOfficer, 0.0f);
        UpdateSight(civilian.vision, civilian, kBrainOfficer, 0.0f);
        EXPECT_EQ(suspect.vision.CanSee(&own, true), c.suspectSeesOwn);
        EXPECT_EQ(suspect.vision.CanSee(&rogue, true), c.suspectSeesRogue);
        EXPECT_EQ(civilian.vision.CanSee(&own, true), c.civilianSeesOwn);
        // The manager's pass over fresh tables reads the rules of this game, not the last one.
        Allocate();
        // The first checks call UpdateSight directly; this runs the same case through the
        // manager's own pass, which has to reach the same three answers.
        manager->UpdateOtherSight();
        EXPECT_EQ(suspect.vision.CanSee(&own, true), c.suspectSeesOwn);
        EXPECT_EQ(suspect.vision.CanSee(&rogue, true), c.suspectSeesRogue);
        EXPECT_EQ(civilian.vision.CanSee(&own, true), c.civilianSeesOwn);
    }
    // An officer never tracks itself, and one the behaviours hid is not seen.
    UpdateSight(own.vision, own, kBrainOfficer, 0.0f);
    EXPECT_FALSE(own.vision.CanSee(&own, false));
    state.setup.gameType = 1;
    rogue.hiddenFromSight = 1;
    UpdateSight(own.vision, own, kBrainOfficer, 0.0f);
    EXPECT_FALSE(own.vision.CanSee(&rogue, false));
}

// A sound is news when it is louder than the remembered one or comes from far enough away.
// Otherwise it replaces the old one quietly, without raising newSound.
TEST_F(SightTest, AWeakerSoundNearTheRememberedOneIsNoNewSound) {
    AICharacter& b = Place(3, 5, 36);
    const GridPoint here = MakeGridPoint(10, 24, 10);
    b.NoteSound(here, 1.0f, 50, 60, 1, 0);
    EXPECT_EQ(b.heardSound, 1);
    EXPECT_EQ(b.newSound, 1);
    b.newSound = 0;
    // Each case is measured against the one before. The first is 16 units from the start, within
    // clearance; the second is 17 from the first, beyond it. The third shares the second's point,
    // so its strength of 35 against 30 is what makes it new.
    struct Case {
        const char* name;
        GridPoint point;
        int16_t strength;
        uint8_t newSound;
    } cases[] = {
        {"weaker, within clearance", MakeGridPoint(10, 24, 26), 40, 0},
        {"weaker, beyond clearance", MakeGridPoint(10, 24, 43), 30, 1},
        {"louder, nearby", MakeGridPoint(10, 24, 43), 35, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.newSound = 0;
        // The call returns 1 in the first case too, so the result says that the sound was taken
        // in, not that it was new.
        EXPECT_EQ(b.NoteSound(c.point, 2.0f, c.strength, 70, 0, 1), 1);
        EXPECT_EQ(b.newSound, c.newSound);
        EXPECT_EQ(b.soundStrength, c.strength) << "the new sound replaces the old";
        EXPECT_EQ(b.soundPoint.z, c.point.z);
        EXPECT_EQ(b.gunfireHeard, 1);
    }
}

// The level falls by 5 a second from the strength noted: 20 becomes 15 after one second. After 30
// seconds it would be -130, but it stops at -100.
TEST_F(SightTest, ARememberedSoundDecaysUntilItIsForgotten) {
    AICharacter& b = Place(3, 5, 36);
    // The comparison value lies below the floor of -100, so a plain comparison of levels would say
    // true. With no sound remembered the answer has to be false first.
    EXPECT_FALSE(b.HearsLouder(0.0f, -200)) << "nothing heard";
    b.NoteSound(MakeGridPoint(10, 24, 10), 0.0f, 20, 20, 0, 0);
    // Louder means strictly louder: a level of 15 beats 14 but not 15.
    struct Case {
        float t;
        int16_t against;
        bool louder;
        int32_t level;
    } cases[] = {
        {1.0f, 14, true, 15},
        {1.0f, 15, false, 15},
        {4.5f, -3, true, -2},  // 20 - 22.5 truncates toward zero
        {30.0f, -101, true, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(b.HearsLouder(c.t, c.against), c.louder);
        EXPECT_EQ(b.SoundLevel(c.t), c.level);
    }
    b.newSound = 1;
    // The loop above already asked for the level at 30 seconds, yet the sound is still here.
    // HearsLouder and SoundLevel merely read; DecaySound is the call that clears newSound and can
    // forget the sound.
    EXPECT_EQ(b.DecaySound(1.0f), 15);
    EXPECT_EQ(b.newSound, 0);
    EXPECT_EQ(b.heardSound, 1);
    // The level has reached -100 here, but the call returns 0, since the sound is dropped together
    // with its point.
    EXPECT_EQ(b.DecaySound(30.0f), 0) << "at the forgetting level";
    EXPECT_EQ(b.heardSound, 0);
    EXPECT_FALSE(b.soundPoint.IsSet());
}

TEST_F(SightTest, AViewRangeBeyondThirtyTwoBitsStillLimitsSight) {
    AICharacter& looker = Place(1, 5, 36);
    AICharacter& target = Place(3, 5, 36);
    Allocate();
    // Far out west of the lobby, on its cell, looking west along a clear line.
    looker.position = MakeGridPoint(-10, 24, 24);
    looker.character->mAimHeading.value = 4.712389f;
    // The square is 4,408,960,000, above the 4,294,967,296 that 32 bits can count. Wrapped, it
    // would shrink to 113,992,704, a range of about 10,677, and the target 60,000 away would be
    // lost.
    gAITuning.MaxViewRange = 66400; // squared, beyond 32 bits
    struct Case {
        int32_t x;
        bool seen;
    } cases[] = {{-60010, true}, {-70010, false}};
    // The distances are 60,000 and 70,000, one on each side of the range. The square of the second
    // is also beyond 32 bits and would seem near if it wrapped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        target.position = MakeGridPoint(c.x, 24, 24);
        // The points lie outside the building, so the cell is set by hand. A target without a cell
        // would be turned down whatever the range.
        looker.cell = target.cell = 0;
        EXPECT_EQ(looker.CheckLineOfSight(target), c.seen);
    }
}

// The leader's fields follow what is in view at this moment, not what he remembers. A role of 0
// makes his sightings go to the first leader's fields, and the second leader's suspect field stays
// empty.
TEST_F(SightTest, TheLeadersViewNamesWhatHeSeesNow) {
    AICharacter& leader = Place(1, 15, 36);
    AICharacter& suspect = Place(3, 90, 40);
    AICharacter& hostage = Place(4, 90, 60);
    Allocate();
    leader.character->mCurCharRole.value = 0;
    auto* status = dynamic_cast<AISender*>(SpawnServer("AISender", {{"TargetName", "AISender"}}));
    ASSERT_NE(status, nullptr);
    // The swap comes after the ASSERT, so a failed spawn leaves the manager's own status in place.
    // The later checks are all EXPECTs, which lets the test reach the line that puts it back.
    AISender* previous = manager->status;
    manager->status = status;
    manager->now = 1.0f;
    manager->UpdateOfficerSight();
    EXPECT_EQ(status->mLeader1Suspect.GetServerEntity(), suspect.character);
    EXPECT_EQ(status->mLeader1Hostage.GetServerEntity(), hostage.character);
    EXPECT_EQ(status->mLeader1Civilian.GetServerEntity(), nullptr);
    EXPECT_EQ(status->mLeader2Suspect.GetServerEntity(), nullptr);
    // Behind a wall both are still known, but no longer in view: the fields empty at once.
    Wall(50, 0, 52, 71);
    // Half a second later the memory still holds both characters, which is what separates the
    // known suspect from the emptied field.
    manager->now = 1.5f;
    manager->UpdateOfficerSight();
    EXPECT_TRUE(leader.vision.CanSee(&suspect, false));
    EXPECT_EQ(status->mLeader1Suspect.GetServerEntity(), nullptr);
    EXPECT_EQ(status->mLeader1Hostage.GetServerEntity(), nullptr);
    manager->status = previous;
}

// Contact can come from a known shooter, a sound of at least 20, or an officer in the suspect's
// room or the one next to it. Start mode 5 makes him ignore the sound.
TEST_F(SightTest, OfficersAreKnownToBeAboutFromShotsNoiseOrTheirRooms) {
    AICharacter& leader = Place(1, 220, 36);  // in the store, which the lobby does not touch
    AICharacter& other = Place(1, 220, 50);
    AICharacter& suspect = Place(3, 20, 36);  // in the lobby
    Allocate();
    manager->sideLeader1 = 0;
    leader.character->mCurCharRole.value = 0;
    other.character->mCurCharRole.value = 1;
    struct Case {
        const char* name;
        uint8_t shooterKnown;
        uint16_t soundValue;
        uint8_t startMode;
        // At 1.5 world units to a grid unit, 220 is grid 146 in the store, 140 is grid 93 in the
        // office and 60 is grid 40 in the lobby with the suspect.
        float otherX;  // where the second officer stands, world x
        int32_t gameType;
        bool contact;
    } cases[] = {
        {"nothing", 0, 0, 0, 220, 0, false},
        {"a shooter", 1, 0, 0, 220, 0, true},
        {"a loud sound", 0, 20, 0, 220, 0, true},
        {"a quieter one", 0, 19, 0, 220, 0, false},
        {"a loud sound, start mode 5", 0, 20, 5, 220, 0, false},
        {"an officer in the next room", 0, 0, 0, 140, 0, true},
        {"an officer in the same room", 0, 0, 0, 60, 0, true},
        {"deathmatch", 0, 0, 0, 220, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag sticks once it is set and would answer for all later cases, so each case has to
        // clear it.
        suspect.seesOfficer = 0;
        suspect.shooterKnown = c.shooterKnown;
        suspect.soundValue = c.soundValue;
        suspect.character->mStartMode.value = c.startMode;
        MoveTo(other, c.otherX, 50);
        state.setup.gameType = c.gameType;
        EXPECT_EQ(suspect.CheckOfficerContact(), c.contact);
        // Deathmatch reports contact without setting the flag, so a later change of game type
        // would not find a contact left over from it.
        EXPECT_EQ(suspect.seesOfficer, c.contact && c.gameType == 0 ? 1 : 0);
    }
    // The leader's own room counts the same way.
    state.setup.gameType = 0;
    suspect.seesOfficer = 0;
    // The second officer goes back to the store, so that the leader in the lobby is the one reason
    // left for contact.
    MoveTo(other, 220, 50);
    MoveTo(leader, 60, 36);
    EXPECT_TRUE(suspect.CheckOfficerContact());
    EXPECT_TRUE(suspect.CheckOfficerContact()) << "once set, the flag answers";
}

// The shooter faces east at z 36 and the post covers z 20 to 40. Its left edge is 4 units off the
// line and its right edge 16, so leaning left, side 1, clears it.
TEST_F(SightTest, ALineOfFireFoundByLeaningSetsTheLeanSide) {
    AICharacter& shooter = Place(1, 15, 36);
    AICharacter& target = Place(3, 90, 36);
    Allocate();
    // A post just ahead of the shooter on the straight line and its right.
    Wall(20, 20, 22, 40);
    GridPoint aim;
    ASSERT_TRUE(shooter.CheckLineOfFire(target, aim, LineModes{}));
    EXPECT_EQ(shooter.mover.leanSide, 1);
    ASSERT_TRUE(shooter.CheckLineOfFireToPoint(target.position, LineModes{}));
    EXPECT_EQ(shooter.mover.leanSide, 1);
    // This second post closes the gap on the left, so that neither the straight line nor a lean
    // gets through.
    Wall(20, 40, 22, 60);
    EXPECT_FALSE(shooter.CheckLineOfFire(target, aim, LineModes{}));
    EXPECT_EQ(shooter.mover.leanSide, 1) << "a failed test leaves the side alone";
}

} // namespace

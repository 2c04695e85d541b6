// Handcuffing, securing guns and disabling in the three-room building: the
// cuffing worker by the target's condition, the sweep for a dropped gun, the
// walk to the room to secure and the guns in it, the toolkit's wait for the
// item and the radio, and asking the partner of a pair to hunt.
#include "DoorTaskTestSupport.h"
#include "game/data/GunDataTable.h"

namespace {

class RestraintTest : public DoorTaskTest {
protected:
    // The cuffer is seated first and the partner second, so the cuffer is the team's member 0. The
    // target is of kind 3, a suspect, and stands 20 along x from the cuffer. The side leader
    // belongs to no team here.
    void SetUp() override {
        DoorTaskTest::SetUp();
        leader = &Officer(10, 10, 0);
        cuffer = &Officer(40, 36, 1);
        partner = &Officer(20, 60, 2);
        target = &Place(3, 60, 36);
        Allocate();
        Seat(kTeamRed, {cuffer, partner});
        At(app.gameTime);
    }
    // A gun lying at a world point of the hall.
    GameEntity* GunAt(float x, float z) {
        // %g writes at most six significant digits, so (90, 36) becomes "90 1 36" and even the
        // longest pair of floats fits the 48 bytes.
        char origin[48];
        std::snprintf(origin, sizeof origin, "%g 1 %g", x, z);
        GameEntity* g = SpawnServer("Gun", {{"Origin", origin}, {"weapon", std::to_string(GetGunIndex("mp5"))}});
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(g, nullptr);
        return g;
    }
    // The officer knows the character and has it in view at the AI's time.
    static void Sees(AIOfficer& o, AICharacter& c, float t) {
        // A sighting has three parts that must agree: the note of the character, the time of the
        // vision update and the counts by kind, which start at kind 1 in slot 0. The counts are
        // raised, not set, so a test that uses the same officer again has to clear them itself.
        o.vision.Note(&c, t);
        o.vision.updateTime = t;
        ++o.vision.inViewCount[c.kind - 1];
        ++o.vision.knownCount[c.kind - 1];
    }
    OfficerTeam& Red() { return Team(kTeamRed); }

    AIOfficer* leader = nullptr;
    AIOfficer* cuffer = nullptr;
    AIOfficer* partner = nullptr;
    AICharacter* target = nullptr;
};

// The starting values are ones the worker would otherwise change: Covering would turn into
// Handcuffing or WaitAndCover, the empty hunt target into the target, and the restrain order into
// covering the exits. A standing target would also be refused aloud, so the silent radio counts as
// well.
TEST_F(RestraintTest, WhileTheCuffsAreAtWorkTheWorkerChangesNothing) {
    for (const uint8_t condition : {kCharComplying, kCharSecured, kCharStanding, kCharDead}) {
        SCOPED_TRACE(int(condition));
        SetCondition(*target, condition);
        cuffer->itemActionState = AICombatant::kActionHandcuff;
        cuffer->commandState = CmdState::Covering;
        cuffer->huntTarget = nullptr;
        Red().action = kActRestrain;
        cuffer->RunHandcuff(target, app.gameTime, kTeamRed);
        EXPECT_EQ(cuffer->commandState, CmdState::Covering);
        EXPECT_EQ(cuffer->huntTarget, nullptr);
        EXPECT_EQ(Red().action, kActRestrain);
        EXPECT_TRUE(radio.keys.empty());
    }
}

TEST_F(RestraintTest, TheWorkerFollowsTheTargetsCondition) {
    struct Case {
        const char* name;
        uint8_t condition;
        int32_t state;
        int32_t teamAction; // after a restrain order
        const char* line;   // null: silent
    } cases[] = {
        {"complying: cuffed", kCharComplying, CmdState::Handcuffing, kActRestrain, nullptr},
        {"secured with no gun near: done", kCharSecured, CmdState::WaitAndCover, kActCoverExits, nullptr},
        {"downed: left without a word", kCharDowned, CmdState::WaitAndCover, kActRestrain, nullptr},
        {"hiding: left without a word", kCharHiding, CmdState::WaitAndCover, kActRestrain, nullptr},
        {"free again: refused aloud, then challenged", kCharStanding, CmdState::WaitAndCover, kActCoverExits,
         "RESTRAIN_NOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a clean start. A disturbance count of 0 makes the shout the first one,
        // the reset item action keeps the worker from returning early as if the cuffs were at
        // work, and the fresh speech timer lets the officer talk again right after the previous
        // case.
        radio.keys.clear();
        SetCondition(*target, c.condition);
        target->disturbanceCount = 0;
        cuffer->ResetItemAction();
        cuffer->commandState = CmdState::Covering;
        cuffer->speechTimer.Init();
        Red().action = kActRestrain;
        cuffer->RunHandcuff(target, app.gameTime, kTeamRed);
        EXPECT_EQ(cuffer->commandState, c.state);
        EXPECT_EQ(Red().action, c.teamAction);
        // The hunt target is not reset between the cases, so the later ones may still hold it from
        // this one and it is checked only here.
        if (c.condition == kCharComplying) {
            EXPECT_EQ(cuffer->huntTarget, target);
        }
        if (!c.line) {
            EXPECT_TRUE(radio.keys.empty());
            continue;
        }
        // Fatal, since the next line reads the first key. The refusal has to come before the
        // challenge, and the challenge has to be counted on the target.
        ASSERT_FALSE(radio.keys.empty());
        EXPECT_EQ(radio.keys[0], c.line);
        EXPECT_EQ(radio.Count("SUS_COMPLY_1"), 1u) << "the first shout at it";
        EXPECT_EQ(target->disturbanceCount, 1);
    }
}

TEST_F(RestraintTest, ASecuredTargetsDroppedGunIsFetchedFirst) {
    SetCondition(*target, kCharSecured);
    // The order is given once for both cases, so the fetched gun has to come first: the case
    // without a gun in reach finishes the restraining, and the check for kActRestrain would fail
    // after it.
    Red().action = kActRestrain;
    // 2 x CharacterProximity is 72 grid units; the gun lies on the floor, 23 below the target's point.
    struct Case {
        float dx;
        bool fetched;
    } cases[] = {{30, true}, {115, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        GameEntity* gun = GunAt(60 + c.dx, 36);
        Step();
        cuffer->ResetItemAction();
        cuffer->commandState = CmdState::Handcuffing;
        cuffer->RunHandcuff(target, app.gameTime, kTeamRed);
        if (c.fetched) {
            EXPECT_EQ(cuffer->itemActionState, AICombatant::kActionApproach);
            EXPECT_EQ(cuffer->commandState, CmdState::Handcuffing);
            EXPECT_EQ(Red().action, kActRestrain);
        } else {
            EXPECT_EQ(cuffer->itemActionState, AICombatant::kActionNone);
            EXPECT_EQ(cuffer->commandState, CmdState::WaitAndCover);
        }
        // A hidden gun no longer counts in the sweep. Left visible, the gun at 30 would be found
        // again in the case that expects none within reach.
        gun->SetCharVisible(false);
        Step();
    }
}

// StartSecureWeapons sets the state and takes the room's first waypoint as the command point;
// RunSecureWeapons, called again and again, gives the walk there and then looks for guns. The test
// follows one officer through walking, fetching and finishing, so its steps build on each other.
TEST_F(RestraintTest, SecuringWalksToTheRoomAndTakesItsGunsOneByOne) {
    const uint16_t store = map.FindCellByName("store");
    const GridPoint firstNode = map.GetCubeCell(store).waypoints[0]->point;
    Red().action = kActSecureWeapons;
    cuffer->StartSecureWeapons(store, app.gameTime, kTeamRed);
    EXPECT_EQ(cuffer->commandState, CmdState::Secure);
    EXPECT_TRUE(GridPointsMatch(cuffer->commandPoint, firstNode));
    cuffer->RunSecureWeapons(store, app.gameTime, kTeamRed);
    EXPECT_TRUE(GridPointsMatch(cuffer->mover.orderTo, firstNode)) << "on the way";

    // In the room: a gun lying there is fetched; with none left the securing is done.
    MoveTo(*cuffer, 220, 36);
    ASSERT_EQ(cuffer->cell, store);
    // State 0 stands for a walk that is over, as the officer was put into the room by hand and the
    // order to the waypoint was still running.
    cuffer->mover.path.state = 0;
    GameEntity* gun = GunAt(230, 50);
    Step();
    cuffer->RunSecureWeapons(store, app.gameTime, kTeamRed);
    EXPECT_EQ(cuffer->itemActionState, AICombatant::kActionApproach);
    EXPECT_EQ(Red().action, kActSecureWeapons);
    // Hiding the gun plays the part of picking it up, and resetting the item action that of the
    // finished fetch. Only with both does the next run find nothing left and close the order.
    gun->SetCharVisible(false);
    Step();
    cuffer->ResetItemAction();
    cuffer->mover.path.state = 0;
    cuffer->RunSecureWeapons(store, app.gameTime, kTeamRed);
    EXPECT_EQ(Red().action, kActCoverExits);
    EXPECT_EQ(cuffer->commandState, CmdState::Secure) << "it stays until the next order";
}

TEST_F(RestraintTest, SecuringWithoutACellWalksNowhereAndEndsTheItemAction) {
    Red().action = kActSecureWeapons;
    // The worker is called without StartSecureWeapons, and an old command point would give it
    // somewhere to walk to. With neither a cell nor a point it gives no move order and hands the
    // team on to covering the exits in the same call.
    cuffer->commandPoint.Clear();
    cuffer->RunSecureWeapons(-1, app.gameTime, kTeamRed);
    EXPECT_EQ(cuffer->commandState, CmdState::Secure);
    EXPECT_FALSE(cuffer->commandPoint.IsSet());
    EXPECT_FALSE(cuffer->mover.orderTo.IsSet());
    EXPECT_EQ(Red().action, kActCoverExits);
}

// RunDisable is driven through one whole task: the first call with a device starts the walk and
// takes out the toolkit, and later calls wait until the toolkit is away and the radio is free
// before the line is said and the officer is in position.
TEST_F(RestraintTest, TheDisableLineWaitsForTheToolkitAndTheRadio) {
    cuffer->RunDisable(nullptr, doorPoint, app.gameTime, kTeamRed);
    EXPECT_EQ(cuffer->commandState, CmdState::Wait) << "no device";

    door* device = OfficeDoor(false);
    Red().action = kActDisable;
    cuffer->RunDisable(device, doorPoint, app.gameTime, kTeamRed);
    EXPECT_EQ(cuffer->commandState, CmdState::Disable);
    EXPECT_EQ(cuffer->taskStarted, 1);
    EXPECT_TRUE(cuffer->mover.orderTo.IsSet()) << "walks to a stand point";
    EXPECT_EQ(cuffer->itemActionState, AICombatant::kActionToolkit);

    // Arrived, the toolkit at work.
    cuffer->mover.path.state = 0;
    cuffer->useNow = 1;
    // Inside this test the name hides the fixture's Step(), so writing Step() below here would
    // make an empty record instead of running a frame.
    struct Step {
        const char* name;
        int32_t itemAction;
        bool radioBusy;
        bool said;
    } steps[] = {
        {"the toolkit still in hand", AICombatant::kActionToolkit, false, false},
        {"put away, the radio busy", AICombatant::kActionNone, true, false},
        {"put away, the radio free", AICombatant::kActionNone, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The steps share one task and must keep their order. The radio keys are not cleared in
        // between, so the count stays 0 through the first two steps and reaches 1 in the third,
        // which also ends the task.
        cuffer->itemActionState = s.itemAction;
        cuffer->speechTimer.Init();
        if (s.radioBusy) cuffer->speechTimer.SetUntil(app.gameTime + 5.0f);
        cuffer->RunDisable(device, doorPoint, app.gameTime, kTeamRed);
        EXPECT_EQ(radio.Count("DISABLE_YES"), s.said ? 1u : 0u);
        EXPECT_EQ(cuffer->commandState, s.said ? CmdState::InPosition : CmdState::Disable);
    }
    EXPECT_EQ(cuffer->taskStarted, 0);
    EXPECT_EQ(Red().action, kActCoverExits);
}

TEST_F(RestraintTest, OnlyAFreePartnerWhoSeesNoThreatIsAskedToHunt) {
    // A second suspect, so that the threat the partner sees is somebody other than the target of
    // the hunt.
    AISuspect& other = static_cast<AISuspect&>(Place(3, 90, 60));
    Allocate();
    struct Case {
        const char* name;
        uint8_t askerRole;
        bool partnerSeesThreat;
        uint8_t partnerCondition;
        bool asked;
    } cases[] = {
        {"red 1 asks red 2", 1, false, kCharStanding, true},
        {"a complying partner is asked too", 1, false, kCharComplying, true},
        {"the side leader has no partner", 0, false, kCharStanding, false},
        {"nor has the other side's leader", 5, false, kCharStanding, false},
        {"a partner with a threat in view", 1, true, kCharStanding, false},
        {"a downed partner", 1, false, kCharDowned, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The asker's role is what changes from case to case; the partner keeps role 2, which
        // pairs with role 1. Roles 0 and 5 are the side leaders and have no partner to ask.
        cuffer->character->mCurCharRole.value = c.askerRole;
        partner->huntRequested = 0;
        partner->huntTarget = nullptr;
        // Sees raises this count, so without clearing it the downed partner of the last case would
        // still have the threat in view and be passed over for that reason instead of his
        // condition.
        partner->vision.inViewCount[kBrainSuspect - 1] = 0;
        if (c.partnerSeesThreat) Sees(*partner, other, app.gameTime);
        SetCondition(*partner, c.partnerCondition);
        cuffer->AskPartnerToHunt(target);
        EXPECT_EQ(partner->huntRequested, c.asked ? 1 : 0);
        EXPECT_EQ(partner->huntTarget, c.asked ? target : nullptr);
    }
}

} // namespace

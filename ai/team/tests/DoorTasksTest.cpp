// One officer's door tasks at the office door: walking to it and opening it
// (or finding it locked), the delayed report, the breaching shot, the C2
// charge blown from the hold point, picking the lock, and the optical wand
// with the line for what it shows.
#include "DoorTaskTestSupport.h"
#include "ai/core/OfficerDoorTasks.h"
#include "game/characters/CharBody.h"
#include "game/characters/CharSpine.h"
#include "game/characters/TacticalItems.h"
#include "game/data/GunDataTable.h"

namespace {

// The tests drive one officer's task by calling its Run method by hand, one call for each
// decision, and set between calls what a walk or an item would have changed: position, path state,
// item progress or the lock. Most therefore run no frames; those that need time to pass use Run or
// Wait. Each begins with MakeRed, and those that use the door then store it in officeDoor, which
// PlaceAtOffset reads.
class DoorTasksTest : public DoorTaskTest {
protected:
    // The order matters: the officers are created first, then Allocate, then the seats, and the
    // entry is planned last because it belongs to a team that has its members. Red1 takes seat 0
    // and red2 seat 1, the numbers used by itemUser and banger.
    void MakeRed() {
        leader = &Officer(20, 36, 0);
        red1 = &Officer(90, 36, 1);
        red2 = &Officer(70, 36, 2);
        Allocate();
        Seat(kTeamRed, {red1, red2});
        Team(kTeamRed).PlanEntry(map.FindCellByName("office"), doorPoint);
    }
    // The brain at a grid offset from the door point (its body stays where it is).
    void PlaceAtOffset(AIOfficer& o, int32_t dx, int32_t dz) {
        // The offset counts from the door entity's own position, not from doorPoint, so officeDoor
        // must be set first. A positive dx is subtracted and puts the officer at a lower grid x
        // than the door.
        const GridPoint d = DoorGridPoint();
        o.position = MakeGridPoint(d.x - dx, d.y, d.z + dz);
    }
    GridPoint DoorGridPoint() const {
        GridPoint d;
        WorldToGrid(officeDoor->GetPos(), d);
        return d;
    }
    size_t Lines(const char* key) const { return radio.Count(key); }
    // Frames with nobody acting: the posted reports fall due.
    void Wait(float seconds) {
        const float until = app.gameTime + seconds;
        while (app.gameTime < until) {
            At(app.gameTime);
            Step();
        }
    }

    AIOfficer* leader = nullptr;
    AIOfficer* red1 = nullptr;
    AIOfficer* red2 = nullptr;
    door* officeDoor = nullptr;
};

TEST_F(DoorTasksTest, ADoorWithinReachIsOpenedAtOnceAndOneUnitFartherIsWalkedTo) {
    MakeRed();
    officeDoor = OfficeDoor(false);
    // The reach is compared as a squared distance. With the default tuning it is 30 units: an
    // offset of (30, 0) gives 900 and is just within reach, while (30, 1) gives 901 and needs a
    // walk.
    const int32_t reach = 2 * gAITuning.MaxReachDistance;
    ASSERT_EQ(reach * reach, 900) << "the default tuning";
    struct Case {
        int32_t dx, dz;
        bool atOnce;
    } cases[] = {{reach, 0, true}, {reach, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dz);
        // The first case may have started the door moving, so it is shut again to give the second
        // case the same start.
        officeDoor->mState.value = kDoorShut;
        red1->commandState = CmdState::InPosition;
        red1->mover.orderTo.Clear();
        PlaceAtOffset(*red1, c.dx, c.dz);
        EntityHandle handle;
        Point(handle, officeDoor);
        red1->StartOpenDoor(handle, app.gameTime, kTeamRed);
        EXPECT_EQ(red1->commandState, c.atOnce ? CmdState::OpeningDoor : CmdState::MovingToOpen);
        EXPECT_EQ(red1->team, kTeamRed);
        // An order to the place where he already stands does not count as a walk, so only a
        // destination elsewhere makes this true.
        const bool walks = red1->mover.orderTo.IsSet() && !GridPointsMatch(red1->mover.orderTo, red1->position);
        EXPECT_EQ(walks, !c.atOnce) << "a walk toward the door";
    }
}

TEST_F(DoorTasksTest, TheWalkStopsWithinTwiceTheClearanceOrWhereverThePathEnds) {
    MakeRed();
    officeDoor = OfficeDoor(false);
    // The bound is strict: at 48 units he keeps walking and at 47 he opens. In the third case he
    // is 200 units away with path state 0, and the ended path alone is enough to make him use the
    // door.
    const int32_t clearance = 2 * gAITuning.CharacterClearance;
    ASSERT_EQ(clearance, 48);
    struct Case {
        const char* name;
        int32_t dx;
        uint8_t pathState;
        bool opens;
    } cases[] = {
        {"48 away, walking", clearance, 1, false},
        {"47 away, walking", clearance - 1, 1, true},
        {"far, no path", 200, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        officeDoor->mState.value = kDoorShut;
        red1->SetCommandState(CmdState::MovingToOpen, kTeamRed);
        Point(red1->waitEntity, officeDoor);
        PlaceAtOffset(*red1, c.dx, 0);
        // The path state is set by hand because no walk takes place here. It must follow
        // SetCommandState and the placing, so that RunOpenDoor sees exactly the state of this
        // case.
        red1->mover.path.state = c.pathState;
        red1->RunOpenDoor(app.gameTime);
        EXPECT_EQ(red1->commandState, c.opens ? CmdState::OpeningDoor : CmdState::MovingToOpen);
    }
}

TEST_F(DoorTasksTest, ADoorAlreadyOpenOrGoneEndsTheWalkWithoutAReport) {
    MakeRed();
    officeDoor = OfficeDoor(false);
    // The first pass finds the door open; the second has an empty waitEntity, as when the door
    // entity no longer exists. Both must release the officer.
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone);
        officeDoor->mState.value = kDoorOpen;
        red1->SetCommandState(CmdState::MovingToOpen, kTeamRed);
        Point(red1->waitEntity, gone ? nullptr : officeDoor);
        PlaceAtOffset(*red1, 10, 0);
        red1->RunOpenDoor(app.gameTime);
        EXPECT_EQ(red1->commandState, CmdState::InPosition);
        EXPECT_NE(red1->speechTimer.mode, AITimer::kWaiting) << "no report awaited";
    }
    // A report would come one second after the opening, so a wait of 1.5 s is long enough for one
    // posted by mistake to reach the radio.
    Wait(1.5f);
    EXPECT_TRUE(radio.keys.empty());
}

TEST_F(DoorTasksTest, TheOpenerWaitsByTheDoorUntilTheBangerIsReady) {
    MakeRed();
    officeDoor = OfficeDoor(false);
    OfficerTeam& red = Team(kTeamRed);
    Give(*red2, "Flashbang", 1);
    // The numbers are seats: the opener red1 is the user in seat 0, and red2 in seat 1 is the
    // banger. The pending bang is what holds the door shut.
    red.bang = 1, red.itemUser = 0, red.banger = 1;
    red1->SetCommandState(CmdState::MovingToOpen, kTeamRed);
    Point(red1->waitEntity, officeDoor);
    PlaceAtOffset(*red1, 10, 0);
    // This call does not touch the door. It starts the flashbang action on red2 instead, and red1
    // keeps his state so that the next call can ask again.
    red1->RunOpenDoor(app.gameTime);
    EXPECT_EQ(red1->commandState, CmdState::MovingToOpen) << "the banger was made to throw first";
    EXPECT_EQ(officeDoor->mState.value, kDoorShut);
    EXPECT_EQ(red2->itemActionState, AICombatant::kActionFlashbang);
    red1->RunOpenDoor(app.gameTime);
    EXPECT_EQ(red1->commandState, CmdState::MovingToOpen) << "his throw is not over";
    // The test clears the pending bang itself, since no frames run in which red2 could finish his
    // throw. The next call then opens the door.
    red.bang = 0;
    red1->RunOpenDoor(app.gameTime);
    EXPECT_EQ(red1->commandState, CmdState::OpeningDoor);
}

TEST_F(DoorTasksTest, AnOpenedDoorIsReportedASecondLater) {
    MakeRed();
    officeDoor = OfficeDoor(false);
    Team(kTeamRed).action = kActOpening;
    red1->SetCommandState(CmdState::MovingToOpen, kTeamRed);
    Point(red1->waitEntity, officeDoor);
    PlaceAtOffset(*red1, 10, 0);
    red1->RunOpenDoor(app.gameTime);
    EXPECT_EQ(red1->commandState, CmdState::OpeningDoor);
    // The opener's own speech timer carries the delayed report. While it waits, Say returns false
    // for other lines, so nothing can be spoken ahead of the report.
    EXPECT_EQ(red1->speechTimer.mode, AITimer::kWaiting) << "no other line until the report";
    EXPECT_NE(red1->speechTimer.message, 0u);
    EXPECT_FALSE(red1->Say(app.gameTime, "ANY", 0, nullptr, nullptr, 2));
    EXPECT_TRUE(radio.keys.empty()) << "the report comes a second later";
}

// The officer's hand is empty: his use of the door plays the body's generic use, which swings it.
TEST_F(DoorTasksTest, TheOpenersUseSwingsTheDoorAndTheTeamGoesOnOnceItIsOpen) {
    MakeRed();
    officeDoor = OfficeDoor(false);
    OfficerTeam& red = Team(kTeamRed);
    red.action = kActOpening;
    // The officer and the team hold separate handles to the door: waitEntity tells him what to
    // open, and targetEntity names the door of the team's order. No order was given here, so the
    // test sets both.
    Point(red.targetEntity, officeDoor);
    red1->SetCommandState(CmdState::MovingToOpen, kTeamRed);
    Point(red1->waitEntity, officeDoor);
    PlaceAtOffset(*red1, 10, 0);
    ASSERT_EQ(red1->character->GetHeldItemIndex(), 0) << "nothing in hand";
    red1->RunOpenDoor(app.gameTime);
    ASSERT_EQ(red1->commandState, CmdState::OpeningDoor);
    // This test needs real frames, because the door swings through the officer's body and not
    // through RunOpenDoor alone. In each frame the officer acts first and the team updates last,
    // so it can react to what he has just done.
    Run(3.0f, {red1}, &red);
    EXPECT_EQ(officeDoor->mState.value, kDoorOpen);
    EXPECT_EQ(red1->commandState, CmdState::InPosition);
    EXPECT_EQ(red.action, kActInPosition);
}

// Waiting at the door in state 7: the wait holds the door until the use is answered.
TEST_F(DoorTasksTest, AUseAnsweredWithTheDoorStillShutCancelsTheOpening) {
    MakeRed();
    officeDoor = OfficeDoor(false);
    OfficerTeam& red = Team(kTeamRed);
    // The team gives up only when the use was answered and the door is still shut. If the door is
    // already opening, the officer is released while the team stays at kActOpening. Once it is
    // open, the team moves on to kActInPosition as well.
    struct Case {
        bool answered;
        uint8_t door;
        int32_t state, action;
    } cases[] = {
        {false, kDoorShut, CmdState::OpeningDoor, kActOpening},
        {true, kDoorShut, CmdState::InPosition, kActCoverExits},
        {false, kDoorOpening, CmdState::InPosition, kActOpening},
        {true, kDoorOpen, CmdState::InPosition, kActInPosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answered << " " << int(c.door));
        red.action = kActOpening;
        Point(red.targetEntity, officeDoor);
        officeDoor->mState.value = c.door;
        red1->SetCommandState(CmdState::OpeningDoor, kTeamRed);
        // An empty waitEntity is how an answered use looks to WaitForDoor; while it still names
        // the door, the answer is outstanding.
        Point(red1->waitEntity, c.answered ? nullptr : officeDoor);
        red1->WaitForDoor(app.gameTime);
        EXPECT_EQ(red1->commandState, c.state);
        EXPECT_EQ(red.action, c.action);
    }
}

TEST_F(DoorTasksTest, ALockedDoorIsMarkedTheOpeningCancelledAndTheLockReported) {
    MakeRed();
    officeDoor = OfficeDoor(true);
    OfficerTeam& red = Team(kTeamRed);
    red.action = kActOpening;
    red1->SetCommandState(CmdState::MovingToOpen, kTeamRed);
    Point(red1->waitEntity, officeDoor);
    PlaceAtOffset(*red1, 10, 0);
    red1->RunOpenDoor(app.gameTime);
    // The lock becomes known only by trying the door. The mark is left on the door entity itself,
    // so it outlasts this officer's task.
    EXPECT_EQ(officeDoor->mKnownLocked.value, 1);
    EXPECT_EQ(officeDoor->mState.value, kDoorShut);
    EXPECT_EQ(red1->commandState, CmdState::InPosition);
    EXPECT_EQ(red.action, kActCoverExits) << "the team falls back";
    EXPECT_EQ(red1->speechTimer.mode, AITimer::kWaiting) << "the lock reported a second later";
    EXPECT_TRUE(radio.keys.empty());
}

TEST_F(DoorTasksTest, TheBreachingShotWaitsForASettledAimAndAStandingOfficer) {
    MakeRed();
    officeDoor = OfficeDoor(true);
    const int32_t shotgun = GetGunIndex("benelli");
    ASSERT_GE(shotgun, 0);
    red1->character->EquipGun(1, shotgun, 2, 2);
    PlaceAtOffset(*red1, 30, 10);
    Char& c = *red1->character;
    // The aim lies 0.05 rad from the body, and a twist of the opposite sign cancels it. A twist of
    // -0.035 leaves 0.05 - 0.035 = 0.015 rad, still too much for a shot, while -0.05 leaves
    // nothing. The second case shows that a settled aim is not enough while path state 2 has him
    // walking.
    struct Case {
        const char* name;
        float twist; // the spine's, against the aim 0.05 rad off the body
        uint8_t pathState;
        bool fires;
    } cases[] = {
        {"aim 0.015 rad off", -0.035f, 0, false},
        {"aim settled but walking", -0.05f, 2, false},
        {"aim settled, standing", -0.05f, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Any action left by the previous case is dropped, so the check below sees only what this
        // call decided. With taskStarted at 1 the task counts as already begun.
        red1->CancelItemAction();
        red1->taskStarted = 1;
        red1->mover.path.state = k.pathState;
        c.mAngle.value = 0.0f;
        c.mAimHeading.value = 0.05f;
        c.Body().Spine().mTwist.value = k.twist;
        red1->RunBreach(officeDoor, app.gameTime, kTeamRed);
        EXPECT_EQ(red1->commandState, CmdState::Breach);
        // A shot needs both the breach action and useNow. The action alone would only mean that
        // the gun is being made ready.
        EXPECT_EQ(red1->itemActionState == AICombatant::kActionBreach && red1->useNow, k.fires);
    }
}

TEST_F(DoorTasksTest, TheChargeIsPlacedThenBlownFromTheHoldPoint) {
    MakeRed();
    officeDoor = OfficeDoor(true);
    OfficerTeam& red = Team(kTeamRed);
    red.action = kActDeployC2;
    Give(*red1, "Semtex", 1);
    red1->SetCommandState(CmdState::InPosition, kTeamRed);
    // A zero taskStarted makes the next call the first step of the task, which sends him to the
    // door and sets the flag.
    red1->taskStarted = 0;
    red1->RunC2(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->commandState, CmdState::C2);
    EXPECT_EQ(red1->taskStarted, 1);
    // At the door and standing: the charge goes on.
    PlaceAtOffset(*red1, 10, 0);
    red1->mover.path.state = 0;
    red1->RunC2(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->itemActionState, AICombatant::kActionC2);
    EXPECT_EQ(red1->useNow, 1);
    // The same call is repeated with nothing changed. He must stay in the C2 state until the
    // charge itself reports that it is placed.
    red1->RunC2(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->commandState, CmdState::C2) << "placing takes its time";
    auto* charge = static_cast<SemtexItem*>(red1->character->Inventory().FindItem("semtex"));
    ASSERT_NE(charge, nullptr);
    // No frames run here, so the charge would never make progress by itself. The test sets the
    // finished value that RunC2 looks for.
    charge->mProgress.value = kUseProgressPlaced;
    red1->RunC2(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->commandState, CmdState::ReadyToBlow);
    // The flag returns to 0 with the change of state, because the withdrawal is a stage with a
    // first step of its own. Left at 1, the next call would take the walk to the hold point as
    // already begun.
    EXPECT_EQ(red1->taskStarted, 0);
    red1->RunC2(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->taskStarted, 1) << "withdrawing to the hold point";
    // Path state 2 stands for the walk back. The charge may be blown only once the path has ended,
    // which the 0 a few lines below brings about.
    red1->mover.path.state = 2;
    red1->RunC2(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->commandState, CmdState::ReadyToBlow) << "still on the way";
    red1->mover.path.state = 0;
    red1->RunC2(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->commandState, CmdState::InPosition);
    EXPECT_EQ(red.action, kActCoverExits) << "the deploy is over";
}

TEST_F(DoorTasksTest, ADoorOpenedWhileTheChargeIsPlacedOrOnTheWayBackEndsTheTaskUnfired) {
    MakeRed();
    officeDoor = OfficeDoor(true);
    Give(*red1, "Semtex", 1);
    // Both stages of the task are entered directly, with taskStarted at 1 as if they were under
    // way, because the open door must end either of them.
    for (const int32_t stage : {int32_t(CmdState::C2), int32_t(CmdState::ReadyToBlow)}) {
        SCOPED_TRACE(stage);
        red1->commandState = stage;
        red1->taskStarted = 1;
        // The item action is cleared first, so that the zero expected at the end proves RunC2
        // itself used nothing.
        red1->CancelItemAction();
        officeDoor->mState.value = kDoorOpen;
        red1->RunC2(officeDoor, app.gameTime, kTeamRed);
        EXPECT_EQ(red1->commandState, CmdState::InPosition);
        EXPECT_EQ(red1->taskStarted, 0);
        EXPECT_EQ(red1->itemActionState, 0) << "nothing used";
    }
}

TEST_F(DoorTasksTest, PickingEndsWithTheOpenLineOnceTheLockGives) {
    MakeRed();
    officeDoor = OfficeDoor(true);
    OfficerTeam& red = Team(kTeamRed);
    red.action = kActOpening;
    red1->taskStarted = 0;
    red1->RunPickLock(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->commandState, CmdState::Picking);
    EXPECT_EQ(red1->itemActionState, AICombatant::kActionToolkit);
    EXPECT_EQ(red1->useNow, 0) << "the toolkit in hand, not yet used";
    // While path state 2 has him walking he may hold the toolkit but must not use it, so useNow
    // stays 0 through this call.
    red1->mover.path.state = 2;
    red1->RunPickLock(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->useNow, 0) << "still walking";
    // The lock is released by hand in place of the toolkit's work. The task watches the door's
    // mLocked value and ends on the next call made with him standing.
    officeDoor->mLocked.value = 0;
    red1->mover.path.state = 0;
    red1->RunPickLock(officeDoor, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->commandState, CmdState::InPosition);
    EXPECT_EQ(Lines("STK_INT_DOROPEN"), 1u);

    // Without a door he goes to Wait and not to InPosition, so the two endings can be told apart.
    red1->RunPickLock(nullptr, app.gameTime, kTeamRed);
    EXPECT_EQ(red1->commandState, CmdState::Wait) << "no door";
}

TEST_F(DoorTasksTest, TheWandLineNamesWhatIsInView) {
    // An armed suspect decides the line first, then an unarmed one, and bystanders alone come
    // last. In {1, 3, 0, 1} the three unarmed men change nothing beside the armed one and the
    // civilian. In {0, 1, 2, 2} the hostages are named and the civilians are not. When only
    // suspects are in view the armed and unarmed are added up, so {2, 1, 0, 0} gives the line for
    // more than one.
    struct Case {
        int armed, unarmed, hostages, civilians;
        const char* line;
    } cases[] = {
        {1, 0, 0, 0, "MIRROR_THR_WEAP"}, {2, 1, 0, 0, "MIRROR_THR_+1"},  {1, 3, 0, 1, "MIRROR_CIVI_THR"},
        {2, 0, 0, 1, "MIRROR_C_T_++"},   {1, 0, 0, 2, "MIRROR_C_T_+"},   {3, 0, 0, 4, "MIRROR_C_T_++"},
        {1, 0, 1, 0, "MIRROR_HOST_THR"}, {2, 0, 1, 0, "MIRROR_C_T_++"},  {1, 0, 1, 1, "MIRROR_H_T_+"},
        {1, 2, 2, 0, "MIRROR_H_T_+"},    {2, 0, 1, 1, "MIRROR_H_T_++"},  {2, 0, 3, 0, "MIRROR_H_T_++"},
        {0, 1, 0, 0, "MIRROR_SUS"},      {0, 2, 0, 3, "MIRROR_CIV_SUS"}, {0, 1, 1, 0, "MIRROR_HOST_SUS"},
        {0, 1, 2, 2, "MIRROR_HOST_SUS"}, {0, 0, 0, 1, "MIRROR_CIVI"},    {0, 0, 0, 2, "MIRROR_CIVI_+1"},
        {0, 0, 0, 0, "MIRROR_CLEAR"},    {0, 0, 1, 0, "MIRROR_HOST"},    {0, 0, 1, 1, "MIRROR_HOST_+1"},
        {0, 0, 2, 0, "MIRROR_HOST_+1"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(MirrorLine(c.armed, c.unarmed, c.hostages, c.civilians), c.line)
            << c.armed << " " << c.unarmed << " " << c.hostages << " " << c.civilians;
}

TEST_F(DoorTasksTest, TheWandCountsOnlyTheFreeAndTheComplyingInView) {
    MakeRed();
    AICharacter& armed = Place(3, 150, 30);
    AICharacter& hostage = Place(4, 160, 40);
    AICharacter& secured = Place(3, 140, 45);
    AICharacter& downed = Place(2, 165, 25);
    // MakeRed has already allocated once, but these four characters were added after that, so the
    // allocation is done again before they are used.
    Allocate();
    const int32_t rifle = GetGunIndex("m4");
    armed.character->EquipGun(1, rifle, 3, 0);
    // The rifle is also made the current item, so that he has it in hand and counts as armed.
    armed.character->Inventory().SetCurrentItem(armed.character->mPrimaryItem.value);
    SetCondition(secured, kCharSecured);
    SetCondition(downed, kCharDowned);
    SetCondition(hostage, kCharComplying);
    GridPoint wand;
    // The wand's point lies at x 112, just past the door at 108.5, so the view is taken from the
    // office side although red1 stands in the lobby.
    WorldToGrid({112, 36, 36}, wand);
    // One armed man and one complying hostage are counted, which is the row {1, 0, 1, 0} of the
    // table above. The secured and the downed stand in the same room but add nothing, or a
    // different line would be spoken.
    EXPECT_TRUE(red1->ReportMirrorView(app.gameTime, wand));
    EXPECT_EQ(Lines("MIRROR_HOST_THR"), 1u);

    // With the armed man dead and the hostage hiding, nobody in the room counts any more. The
    // method then returns false, although it still speaks the clear line.
    SetCondition(armed, kCharDead);
    SetCondition(hostage, kCharHiding);
    // The first report has just used the speech timer. It is reset and the time moved on so that
    // the second line is not held back by the first.
    red1->speechTimer.Init();
    app.gameTime += 2.0f;
    EXPECT_FALSE(red1->ReportMirrorView(app.gameTime, wand));
    EXPECT_EQ(Lines("MIRROR_CLEAR"), 1u);
}

TEST_F(DoorTasksTest, TheWandReportWaitsForTheSpeechTimer) {
    MakeRed();
    GridPoint wand, door;
    WorldToGrid({112, 36, 36}, wand);
    WorldToGrid({100, 36, 36}, door);
    red1->taskStarted = 0;
    red1->RunOptiwand(wand, door, app.gameTime, kTeamRed, 0);
    EXPECT_EQ(red1->commandState, CmdState::Optiwand);
    EXPECT_EQ(red1->itemActionState, AICombatant::kActionOptiwand);
    red1->mover.path.state = 0;
    red1->itemActionState = 0, red1->useNow = 1; // the wand used and put away
    // The timer is occupied as if a delayed message were pending, which blocks the line although
    // the wand's work is finished.
    red1->speechTimer.BeginWait(app.gameTime, 4242);
    red1->RunOptiwand(wand, door, app.gameTime, kTeamRed, 0);
    // He must stay in the Optiwand state for as long as he cannot speak. Leaving it now would lose
    // the report, because the state is what brings him back to it.
    EXPECT_EQ(red1->commandState, CmdState::Optiwand) << "the wand put away, the line not yet allowed";
    EXPECT_TRUE(radio.keys.empty());
    red1->speechTimer.SetFree(app.gameTime);
    // The call is the same as the blocked one. Only the freed timer differs, so the line and the
    // end of the task come together.
    red1->RunOptiwand(wand, door, app.gameTime, kTeamRed, 0);
    EXPECT_EQ(red1->commandState, CmdState::InPosition);
    EXPECT_EQ(Lines("MIRROR_CLEAR"), 1u);
}

} // namespace

// Who opens the office door and who throws: the item user and the banger by
// distance, items and side, which officer can serve which item kind, how the
// door is opened by its state and the side's mode, the wait for it to open,
// whether the banger's item is ready, and a member refusing or taking a role.
#include "DoorTaskTestSupport.h"
#include "ai/nav/GridQueries.h"
#include "game/data/GunDataTable.h"

namespace {

// Kinds as ChooseItemUsers and HasItemKind take them. In these tests C2 is carried as the item
// "Semtex", gas as "CSGas" and the bang as "Flashbang", while a round is a load in a gun and no
// inventory item.
constexpr uint32_t kKindNone = 0, kKindC2 = 4, kKindGas = 5, kKindBang = 6, kKindRound = 7;

// Fixture for a full element before the office door. Tests set the roles, items and modes by hand,
// call one step of OfficerTeam and read back the roles, the action and the members' command
// states.
class ItemRolesTest : public DoorTaskTest {
protected:
    // The side leader and the element's four officers in the lobby, nearest the entry point
    // first, all beyond reach of the door.
    void MakeElement() {
        leader = &Officer(10, 60, 0);
        const float x[4] = {60, 45, 30, 15};
        // Roles run from 1 while seats run from 0, so members[i] has role i + 1 and sits in seat
        // i. The user and banger numbers in the tests are these seats.
        for (int role = 1; role <= 4; ++role)
            members.push_back(&Officer(x[role - 1], 36, role));
        // The order matters: officers exist before the allocation, the team is seated after it,
        // and the entry is planned for a team that has its members.
        Allocate();
        Seat(kTeamElement, {members[0], members[1], members[2], members[3]});
        officeCell = map.FindCellByName("office");
        Element().PlanEntry(officeCell, doorPoint);
        ASSERT_TRUE(Element().entryPoint.IsSet());
    }
    OfficerTeam& Element() { return Team(kTeamElement); }
    // Every member in position at the stack, the plan kept: the door actions go on at once.
    void Stacked() {
        // Called again before each step under test, since opening a door or preparing a throw
        // changes the command states and would leave some members out of position.
        OfficerTeam& e = Element();
        e.settled = 1;
        e.nextUpdateTime = app.gameTime;
        for (AIOfficer* m : members)
            m->commandState = CmdState::InPosition, m->team = kTeamElement;
    }
    void Breacher(AIOfficer& o) {
        const int32_t shotgun = GetGunIndex("benelli");
        ASSERT_GE(shotgun, 0);
        // Both loads get 2, because it is the second load of this gun that breaches; the first
        // alone would not count.
        o.character->EquipGun(1, shotgun, 2, 2);
    }

    AIOfficer* leader = nullptr;
    std::vector<AIOfficer*> members;
    uint16_t officeCell = kNoCell;
};

// With no kind asked for, the nearest flashbang carrier becomes item user and the next one banger:
// carriers 0, 1 and 2 give user 0 and banger 1. A single carrier gets both roles. When nobody has
// the kind asked for, the call fails and both roles are -1, even with flashbangs about.
TEST_F(ItemRolesTest, TheNearestCarrierUsesTheItemAndTheNextFlashbangCarrierThrows) {
    MakeElement();
    OfficerTeam& e = Element();
    struct Case {
        const char* name;
        std::vector<int> flashbangs; // members (by seat) carrying one
        uint32_t kind;
        bool found;
        int8_t user, banger;
    } cases[] = {
        {"nobody carries C2", {0, 1}, kKindC2, false, -1, -1},
        {"the nearest opens, the next carrier throws", {0, 1, 2}, kKindNone, true, 0, 1},
        {"the only carrier is both", {0}, kKindNone, true, 0, 0},
        {"a flashbang order goes to the nearest carrier", {2, 3}, kKindBang, true, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for all members first, so carriers from the case before don't remain.
        for (AIOfficer* m : members)
            Give(*m, "Flashbang", 0);
        for (int s : c.flashbangs)
            Give(*members[size_t(s)], "Flashbang", 2);
        // The third argument is the side hint; 0 leaves the choice to distance and items.
        EXPECT_EQ(e.ChooseItemUsers(e.entryPoint, e.targetPoint, 0, c.kind), c.found);
        EXPECT_EQ(e.itemUser, c.user);
        EXPECT_EQ(e.banger, c.banger);
    }
}

TEST_F(ItemRolesTest, AMemberAcrossTheSideLineCountsAHundredUnitsFarther) {
    MakeElement();
    OfficerTeam& e = Element();
    // Two members beside the entry, the first a little nearer but across the line to the room.
    const GridPoint& from = e.entryPoint;
    // Everyone is first sent well away, so seats 2 and 3 don't compete with the two that are
    // placed beside the entry next.
    for (AIOfficer* m : members)
        MoveTo(*m, 20, 36);
    GVector w;
    GridToWorld(from, w);
    // Offsets of 6 and 6 put the first member about 8.5 world units from the entry, against about
    // 12.7 for the second with 9 and 9. The lead is small enough for the side penalty to turn it
    // round.
    MoveTo(*members[0], w.x - 6, w.z + 6);
    MoveTo(*members[1], w.x - 9, w.z - 9);
    const int side0 = GetSideOfLine(members[0]->position, from, e.targetPoint);
    const int side1 = GetSideOfLine(members[1]->position, from, e.targetPoint);
    ASSERT_NE(side0 > 0, side1 > 0) << "the two stand on either side";
    // The sign opposite to the first member's side, so the hint favours the second: a positive
    // side0 gives -1, otherwise 1.
    const int8_t away = static_cast<int8_t>(side0 > 0 ? -1 : 1);
    EXPECT_TRUE(e.ChooseItemUsers(from, e.targetPoint, 0, kKindNone));
    EXPECT_EQ(e.itemUser, 0) << "without a hint the nearer one";
    EXPECT_TRUE(e.ChooseItemUsers(from, e.targetPoint, away, kKindNone));
    EXPECT_EQ(e.itemUser, 1) << "with the hint the other side's member is 100 farther";
}

TEST_F(ItemRolesTest, AOneMemberTeamHoldsBothRolesAndRefusersAndBusyMembersAreLeftOut) {
    leader = &Officer(20, 36, 0);
    AIOfficer& red1 = Officer(80, 30, 1);
    AIOfficer& red2 = Officer(60, 30, 2);
    Allocate();
    OfficerTeam& red = Seat(kTeamRed, {&red1});
    // No door and no planned entry are needed here: with a single member both roles fall to seat
    // 0.
    red.ChooseDoorOpener(nullptr, kKindNone);
    EXPECT_EQ(red.itemUser, 0);
    EXPECT_EQ(red.banger, 0);

    red.AddMember(&red2, 0);
    // Planned once the second member has joined, because the choice below measures from the entry
    // point.
    red.PlanEntry(map.FindCellByName("office"), doorPoint);
    red1.itemRoleRefused = 1;
    EXPECT_TRUE(red.ChooseItemUsers(red.entryPoint, red.targetPoint, 0, kKindNone));
    EXPECT_EQ(red.itemUser, 1) << "the refuser is passed over";
    // Taken back so that the next check rests on the active behaviour alone.
    red1.itemRoleRefused = 0;
    red1.behaviourActive = 1;
    red.ChooseItemUsers(red.entryPoint, red.targetPoint, 0, kKindNone);
    EXPECT_EQ(red.itemUser, 1) << "so is a member busy with his own behaviour";
}

// Kinds 0, 3 and 8 need nothing carried, the others need their item with a count above zero, and 9
// is refused. Being downed or dead rules an officer out whatever he carries; complying or hiding
// does not.
TEST_F(ItemRolesTest, WhichOfficerCanServeWhichItemKind) {
    MakeElement();
    AIOfficer& o = *members[0];
    Give(o, "Flashbang", 2);
    Give(o, "CSGas", 0);
    Give(o, "Semtex", 1);
    struct Case {
        const char* name;
        uint8_t condition;
        uint32_t kind;
        bool serves;
    } cases[] = {
        {"flashbang while complying", kCharComplying, kKindBang, true},
        {"flashbang while downed", kCharDowned, kKindBang, false},
        {"flashbang while hiding", kCharHiding, kKindBang, true},
        {"no CS gas left", kCharStanding, kKindGas, false},
        {"C2", kCharStanding, kKindC2, true},
        {"kind 0", kCharStanding, 0, true},
        {"kind 3", kCharStanding, 3, true},
        {"kind 8", kCharStanding, 8, true},
        {"kind 9", kCharStanding, 9, false},
        {"kind 0 while dead", kCharDead, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCondition(o, c.condition);
        EXPECT_EQ(o.HasItemKind(c.kind), c.serves);
    }
    // Standing again before the position is cleared, so the dead state of the last case can't be
    // what makes the check fail.
    SetCondition(o, kCharStanding);
    const GridPoint kept = o.position;
    o.position.Clear();
    EXPECT_FALSE(o.HasItemKind(0)) << "without a position";
    o.position = kept;
}

TEST_F(ItemRolesTest, ABreachingRoundCountsInEitherLoadOfEitherGun) {
    MakeElement();
    AIOfficer& o = *members[0];
    const int32_t rifle = GetGunIndex("m4"), shotgun = GetGunIndex("benelli");
    ASSERT_GE(rifle, 0);
    ASSERT_GE(shotgun, 0);
    EXPECT_FALSE(o.HasItemKind(kKindRound)) << "no gun at all";
    o.character->EquipGun(1, rifle, 3, 0);
    EXPECT_FALSE(o.HasItemKind(kKindRound)) << "ball rounds do not breach";
    // Only the shotgun's second load (the bean bags) breaches.
    o.character->EquipGun(0, shotgun, 2, 0);
    EXPECT_FALSE(o.HasItemKind(kKindRound)) << "the breaching load is empty";
    o.character->EquipGun(0, shotgun, 2, 2);
    EXPECT_TRUE(o.HasItemKind(kKindRound));
}

// In dynamic mode a breaching round comes before C2, and picking is left when there is neither. In
// stealth both are ignored: the door is tried while nobody knows it is locked, and picked once
// that is known.
TEST_F(ItemRolesTest, ALockedShutDoorIsBreachedBlownOrPickedByTheModeAndTheItems) {
    MakeElement();
    door* d = OfficeDoor(true);
    AI_Entity& ai = *manager;
    struct Case {
        const char* name;
        bool dynamic, round, c2, knownLocked;
        int32_t state;
        const char* line;
    } cases[] = {
        {"dynamic with a breaching round", true, true, true, false, CmdState::Breach, "I_BREACH"},
        {"dynamic with C2 only", true, false, true, false, CmdState::C2, "I_BREACH"},
        {"dynamic with neither", true, false, false, false, CmdState::Picking, "I_LOCK_PICK"},
        {"stealth, not known locked", false, true, true, false, CmdState::MovingToOpen, "I_TRY_DOOR"},
        {"stealth, known locked", false, true, true, true, CmdState::Picking, "I_LOCK_PICK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (AIOfficer* m : members) {
            // Items and both guns are taken from all members, so the case's flags alone decide
            // what the element can use.
            Give(*m, "Semtex", 0);
            m->character->mPrimaryItem.value = m->character->mSecondaryItem.value = 0;
            m->taskStarted = 1;
            // A fresh timer, so that the throttle from the previous case doesn't swallow the
            // acknowledgement counted below.
            m->speechTimer.Init();
        }
        // The round goes to seat 1 and the C2 to seat 2, neither being the nearest member, so the
        // item has to decide who opens.
        if (c.round) Breacher(*members[1]);
        if (c.c2) Give(*members[2], "Semtex", 1);
        d->mKnownLocked.value = c.knownLocked ? 1 : 0;
        ai.sideDynamic[0] = c.dynamic ? 1 : 0;
        radio.keys.clear();
        Stacked();
        OfficerTeam& e = Element();
        e.action = kActOpenToClear;
        e.OpenDoor(app.gameTime);
        EXPECT_EQ(e.action, kActOpeningToClear);
        // Checked before the seat is used as an index: -1 turned into size_t would be a huge
        // number.
        ASSERT_GE(e.itemUser, 0);
        const AIOfficer& user = *members[size_t(e.itemUser)];
        EXPECT_EQ(user.commandState, c.state);
        EXPECT_EQ(radio.Count(c.line), 1u);
        EXPECT_EQ(radio.keys.size(), 1u) << "one acknowledgement";
        // Only in dynamic mode does the round matter; in stealth its carrier has no claim to the
        // role.
        if (c.round && c.dynamic) {
            EXPECT_EQ(e.itemUser, 1) << "the round's carrier";
        }
    }
}

// Nine combinations of door state and action. A door that is open or already on its way is left
// alone, and the action still moves to its opening stage so that UpdateOpening can take over.
TEST_F(ItemRolesTest, AnOpenDoorIsNotOpenedAndTheActionMovesOn) {
    MakeElement();
    door* d = OfficeDoor(false);
    struct Case {
        int32_t from, to;
    } cases[] = {{kActOpen, kActOpening}, {kActOpenToClear, kActOpeningToClear}, {kActMoveToClear, kActOpeningToClear}};
    for (const uint8_t state : {kDoorOpen, kDoorOpening, kDoorOpeningFast}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "door " << int(state) << " action " << c.from);
            d->mState.value = state;
            radio.keys.clear();
            Stacked();
            OfficerTeam& e = Element();
            e.action = c.from;
            e.OpenDoor(app.gameTime);
            EXPECT_EQ(e.action, c.to);
            EXPECT_TRUE(radio.keys.empty()) << "nobody opens anything";
            for (AIOfficer* m : members)
                EXPECT_EQ(m->commandState, CmdState::InPosition);
            // Nobody carries anything here, so distance decides and seat 0 gets the role.
            EXPECT_EQ(e.itemUser, 0) << "the roles are still chosen for the entry";
        }
    }
}

TEST_F(ItemRolesTest, TheOpeningGoesOnOnceTheDoorIsOpenOrGone) {
    MakeElement();
    door* d = OfficeDoor(false);
    OfficerTeam& e = Element();
    Stacked();
    // Set by hand because OpenDoor is not called here; UpdateOpening reads the door through this
    // handle and drops it once the door is fully open.
    Point(e.targetEntity, d);
    e.action = kActOpening;
    d->mState.value = kDoorOpening;
    e.UpdateOpening(app.gameTime);
    EXPECT_EQ(e.action, kActOpening) << "still swinging";
    d->mState.value = kDoorOpen;
    e.UpdateOpening(app.gameTime);
    EXPECT_EQ(e.action, kActInPosition);
    EXPECT_FALSE(e.targetEntity.GetServerEntity());

    // Opening to clear without a door: at once, by the mode and the items.
    struct Case {
        const char* name;
        bool dynamic;
        uint8_t bang, gas;
        int32_t action;
    } cases[] = {
        {"stealth pies", false, 0, 0, kActPieing},
        {"stealth with a flashbang pies", false, 1, 0, kActPieing},
        {"gas throws first even in stealth", false, 0, 1, kActBanging},
        {"dynamic clears at once", true, 0, 0, kActClearing},
        {"dynamic with a flashbang throws", true, 1, 0, kActBanging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->sideDynamic[0] = c.dynamic ? 1 : 0;
        Stacked();
        // Cleared so that there is no door to wait for and the next action is chosen in this very
        // call.
        e.targetEntity.Clear();
        e.bang = c.bang, e.gas = c.gas;
        e.action = kActOpeningToClear;
        e.UpdateOpening(app.gameTime);
        EXPECT_EQ(e.action, c.action);
        // Members still on their way keep the next step at its moving stage.
        Stacked();
        e.settled = 0;
        for (AIOfficer* m : members)
            m->commandState = CmdState::MovingToPosition;
        e.action = kActOpeningToClear;
        e.UpdateOpening(app.gameTime);
        // Pieing and banging have moving stages of their own. Clearing has none, so a dynamic
        // entry with nothing to throw stays at kActOpeningToClear until the members are in place.
        const int32_t moving = c.action == kActPieing     ? kActMovingToPie
                               : c.action == kActBanging ? kActMovingToBang
                                                         : kActOpeningToClear;
        EXPECT_EQ(e.action, moving);
    }
}

TEST_F(ItemRolesTest, ThePlayersBangerIsJudgedByWhatHeHolds) {
    MakeElement();
    OfficerTeam& e = Element();
    AIOfficer& b = *members[1];
    b.character->mIsClientControlled.value = 1;
    // Seat 1 is the player and has the throw, seat 0 the door; the roles are set directly so that
    // no choice is involved.
    e.banger = 1, e.itemUser = 0, e.bang = 1;
    Give(b, "Flashbang", 1);
    CharInventory& inv = b.character->Inventory();
    const int32_t bangIndex = inv.IndexOfItem("Flashbang");
    inv.mCurrentItem.value = 0;
    EXPECT_FALSE(e.PrepareThrow(1)) << "he carries one and holds something else";
    inv.mCurrentItem.value = static_cast<uint8_t>(bangIndex);
    // Both conditions have to hold: the flashbang is the current item and the inventory is in its
    // ready state. The using state below is not enough, even with the right item in hand.
    inv.mState.value = kInvReady;
    EXPECT_TRUE(e.PrepareThrow(1)) << "ready in his hand";
    inv.mState.value = kInvUsing;
    EXPECT_FALSE(e.PrepareThrow(1));
    EXPECT_EQ(b.itemActionState, 0) << "a player is never made to throw";

    // True means that the entry need not wait for a throw, so it is also the answer when there is
    // no bang or gas to throw, or no banger.
    e.bang = 0;
    EXPECT_TRUE(e.PrepareThrow(1)) << "nothing to throw";
    e.bang = 1, e.banger = -1;
    EXPECT_TRUE(e.PrepareThrow(1)) << "nobody to throw";
}


TEST_F(ItemRolesTest, AnAIBangerOfAGasEntryIsMadeToThrowOnlyWhenAllowed) {
    MakeElement();
    OfficerTeam& e = Element();
    AIOfficer& b = *members[1];
    Give(b, "CSGas", 2);
    e.banger = 1, e.itemUser = 0, e.gas = 1;
    // False in both calls, since the gas isn't ready yet. The argument decides whether the officer
    // is also started on the throw.
    EXPECT_FALSE(e.PrepareThrow(0));
    EXPECT_EQ(b.itemActionState, 0) << "not allowed to throw: nothing started";
    EXPECT_FALSE(e.PrepareThrow(1));
    EXPECT_EQ(b.itemActionState, AICombatant::kActionGas) << "the gas throw at the room point";
    // The throw is aimed at the element's target point, not at the door or the entry point.
    EXPECT_TRUE(GridPointsMatch(b.actionPoint, e.targetPoint));
}

TEST_F(ItemRolesTest, AMemberRefusingARoleHeDoesNotHoldChangesNothing) {
    MakeElement();
    OfficerTeam& e = Element();
    e.itemUser = 0, e.banger = 1;
    e.action = kActOpenToClear;
    // The second argument is what the member does, 1 for refusing and 0 for taking over; the third
    // is the role, 0 for the banger and 1 for the item user. Seat 2 holds neither role, so both
    // refusals are ignored.
    e.OnMemberItemEvent(members[2], 1, 0);
    e.OnMemberItemEvent(members[2], 1, 1);
    EXPECT_EQ(members[2]->itemRoleRefused, 0);
    EXPECT_EQ(e.banger, 1);
    EXPECT_EQ(e.action, kActOpenToClear);

    // The banger refusing: marked, and the action starts over without him.
    Give(*members[1], "Flashbang", 1);
    Give(*members[2], "Flashbang", 1);
    e.bang = 1;
    e.OnMemberItemEvent(members[1], 1, 0);
    EXPECT_EQ(members[1]->itemRoleRefused, 1);
    EXPECT_EQ(e.action, kActMoveToClear) << "the clear begins again";
    // Seat 1 is left out of the new choice, and seat 2 is preferred to the nearer seat 0, who
    // carries nothing.
    EXPECT_EQ(e.itemUser, 2) << "the other carrier";
}

TEST_F(ItemRolesTest, AMemberTakingOverARoleSwapsItWithItsHolder) {
    MakeElement();
    OfficerTeam& e = Element();
    e.itemUser = 0, e.banger = 1;
    // Seat 0 opens and seat 1 throws. When seat 0 takes the throw, the two change places, giving
    // banger 0 and user 1, so no role is left empty.
    e.OnMemberItemEvent(members[0], 0, 0);
    EXPECT_EQ(e.banger, 0);
    EXPECT_EQ(e.itemUser, 1) << "the item user takes the banger's place";
    EXPECT_EQ(members[1]->commandState, CmdState::InPosition) << "the old holder goes back";
    // Seat 3 held no role, so there is nothing to give in exchange: seat 1 simply loses the door
    // and the banger stays as he was.
    e.OnMemberItemEvent(members[3], 0, 1);
    EXPECT_EQ(e.itemUser, 3);
    EXPECT_EQ(e.banger, 0);
    e.OnMemberItemEvent(members[3], 0, 1);
    EXPECT_EQ(e.itemUser, 3) << "his own role: nothing";
    e.OnMemberItemEvent(members[3], 2, 1);
    EXPECT_EQ(e.itemUser, 3) << "an unknown mode: nothing";
}

} // namespace

// What the player looks at, over a world of boxes: a hall with a doorway in
// its far wall into an office, and beyond the office a closet. The eye stands
// in the middle of the hall looking down +z through the doorway.
#include <cmath>

#include "CommandTestSupport.h"
#include "ai/core/CommandTypes.h"
#include "ui/hud/LookTarget.h"

namespace {

// Checks how the thing a player looks at is found and which orders can then be given. SetUp lays
// three rooms in a row along z with walls across them, and the tests add doors or characters and
// change facts in world, status or info. Find runs FindLookTarget for the raw result, while
// Available runs PickLookTarget over bare orders and keeps them for Last to look up. Both work on
// the same info, which Find also writes to, so after a changed fact one of them has to run again
// before results are read.
class LookTargetTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        hall = Thing();
        office = Thing();
        closet = Thing();
        player = Thing();
        world.rooms[hall] = Room("hall");
        world.rooms[office] = Room("office");
        world.rooms[closet] = Room("closet");
        // The boxes share their faces at z 100 and 300, so a view from z 0 along +z passes from
        // hall to office to closet with no gap between the rooms.
        world.roomBoxes = {{{-100, 0, -100}, {100, 100, 100}, hall},
                           {{-100, 0, 100}, {100, 100, 300}, office},
                           {{-100, 0, 300}, {100, 100, 400}, closet}};
        // The walls across the view, each with a doorway at x -20..20 (the closet's only when asked).
        Wall(100, true);
        // Solid, so the default view ends on the near face at z 300 and does not reach the closet.
        Wall(300, false);
        Wall(400, false);
        LookCharFacts me;
        me.isChar = true;
        me.type = 1;
        me.role = 0;
        me.charId = 0;
        me.friendly = true;
        world.chars[player] = me;
        info.eye = {0, 50, 0};
        // Puts the viewer on the friendly side, for which a room counts as cleared by goodCleared
        // and not by badCleared.
        info.friendly = 1;
    }
    static LookRoomFacts Room(const char* name) {
        LookRoomFacts r;
        r.isRoom = true;
        r.name = name;
        return r;
    }
    // A doorway takes two boxes and a solid wall one, so SetUp leaves four entries: two for z 100,
    // then one for z 300 and one for z 400. A test that pops walls off the back counts on this.
    void Wall(float z, bool doorway) {
        if (doorway) {
            world.walls.push_back({{-100, 0, z}, {-20, 100, z + 4}, nullptr});
            world.walls.push_back({{20, 0, z}, {100, 100, z + 4}, nullptr});
        } else {
            world.walls.push_back({{-100, 0, z}, {100, 100, z + 4}, nullptr});
        }
    }
    // The office doorway's door, shut unless told otherwise.
    GameEntity* Door(int32_t state = 1, uint32_t flags = 0) {
        // A second call makes a new entity and adds another box in the same doorway, with the
        // member pointing at the newest. Clear world.things first when the earlier door must be
        // gone.
        door = Thing();
        LookDoorFacts d;
        d.isDoor = true;
        d.state = state;
        d.flags = flags;
        world.doors[door] = d;
        // Fills the gap x -20..20 exactly, its near face flush with the walls beside it at z 100.
        world.things.push_back({{-20, 0, 100}, {20, 100, 104}, door});
        return door;
    }
    // A character standing in the office in the line of sight.
    GameEntity* Person(int32_t type, bool holdsItem = false, float z = 200) {
        GameEntity* e = Thing();
        LookCharFacts f;
        f.isChar = true;
        f.type = type;
        f.holdsItem = holdsItem;
        world.chars[e] = f;
        // The view runs along x 0 at height 50, so it meets this box on its near face at z. A z of
        // 50 puts the character in the hall, in front of the office door.
        world.things.push_back({{-5, 0, z}, {5, 100, z + 10}, e});
        return e;
    }
    LookResult Find() {
        // The result starts blank on each call, but info carries over, with what FindLookTarget
        // wrote into it (armed, unarmed, outsideIn).
        LookResult r;
        FindLookTarget(r, info, player, world);
        return r;
    }
    // The commands of the list that can be given now.
    std::vector<int32_t> Available(std::vector<int32_t> commands) {
        std::vector<TeamOrder> candidates;
        for (int32_t c : commands) {
            candidates.emplace_back();
            // Only the command is filled in; the target, door, point and availability that the
            // tests read come from PickLookTarget.
            candidates.back().command = c;
        }
        PickLookTarget(candidates, info, player);
        // Unavailable orders are kept too, so Last can find them. This overwrites the list, so a
        // reference from an earlier Last call must not be used after it.
        last = candidates;
        // Filled in the order of the request, so expected lists must follow that order and not the
        // numeric one: 28 comes before 22 in the breach test.
        std::vector<int32_t> out;
        for (const TeamOrder& c : candidates)
            if (c.available) out.push_back(c.command);
        return out;
    }
    const TeamOrder& Last(int32_t command) {
        for (const TeamOrder& c : last)
            if (c.command == command) return c;
        // Returned for a command that was not in the latest request, so the caller still gets a
        // valid reference, to a blank order.
        static TeamOrder none;
        return none;
    }

    GameEntity *hall = nullptr, *office = nullptr, *closet = nullptr, *player = nullptr, *door = nullptr;
    LookInfo info;
    std::vector<TeamOrder> last;
};

// The open doorway allows 9, 12, 13, 28 and 43, the shut door 8, 10, 11, 28, 22 and 25. Only 28 is
// in both sets, and together they cover the list.
const std::vector<int32_t> kRoomOrders = {8, 9, 10, 11, 12, 13, 28, 22, 25, 43};

TEST_F(LookTargetTest, ADoorwayIntoAnUnclearedRoomOffersTheClearsWithoutADoor) {
    EXPECT_EQ(Available(kRoomOrders), (std::vector<int32_t>{9, 12, 13, 28, 43}));
    const TeamOrder& clear = Last(Cmd::Clear);
    EXPECT_EQ(clear.target.GetServerEntity(), office);
    EXPECT_EQ(clear.door.magic, 0);
    EXPECT_FLOAT_EQ(clear.point.z, 108.0f) << "the first march point inside the office";
    const LookResult r = Find();
    EXPECT_EQ(r.eyeRoom, hall);
    EXPECT_EQ(r.nextRoom, office);
    // The wall's near face is at z 300, and 300 - 3 = 297.
    EXPECT_FLOAT_EQ(r.lookPoint.z, 297.0f) << "the office's far wall, less 3";
    EXPECT_FLOAT_EQ(r.targetPoint.z, 297.0f);
}

TEST_F(LookTargetTest, AShutDoorBeforeAnUnclearedRoomOffersTheBreaches) {
    Door();
    // The shut door stops the look at z 100, yet the room behind it is still found and becomes the
    // target of the breach.
    EXPECT_EQ(Available(kRoomOrders), (std::vector<int32_t>{8, 10, 11, 28, 22, 25}));
    const TeamOrder& breach = Last(Cmd::BreachClear);
    EXPECT_EQ(breach.target.GetServerEntity(), office);
    EXPECT_EQ(breach.door.GetServerEntity(), door);
    EXPECT_EQ(Last(Cmd::Stack).door.GetServerEntity(), door);
    // Nothing is taken off for a door, unlike the 3 units taken off for the wall.
    EXPECT_FLOAT_EQ(Find().targetPoint.z, 100.0f) << "the door's face";
}

TEST_F(LookTargetTest, DoorsNotShutOrKeptOutOfPickingAreLookedThrough) {
    struct Case {
        int32_t state;
        uint32_t flags;
    };
    // In each case one thing differs from a plain shut door: the state is not 1, or the state is 1
    // and flag 0x40 is set.
    for (const Case& c : {Case{2, 0}, Case{5, 0}, Case{1, 0x40}}) {
        world.things.clear();
        Door(c.state, c.flags);
        EXPECT_EQ(Find().door, nullptr) << c.state << " " << c.flags;
        // Order 9 needs an open way and 10 a door, so getting 9 alone shows that the order picking
        // ignores the door as well.
        EXPECT_EQ(Available({9, 10}), (std::vector<int32_t>{9})) << c.state << " " << c.flags;
    }
}

TEST_F(LookTargetTest, ARoomClearedByTheViewersSideLetsTheMarchGoOn) {
    // The two pops remove the solid walls at z 400 and z 300, the last two that SetUp added. The
    // wall at 400 is put back below, so the view still ends behind the closet.
    world.walls.pop_back();
    world.walls.pop_back();
    Wall(300, true); // a doorway into the closet
    world.walls.push_back({{-100, 0, 400}, {100, 100, 404}, nullptr});
    world.rooms[office].goodCleared = true;
    EXPECT_EQ(Find().nextRoom, closet);
    world.rooms[office].goodCleared = false;
    world.rooms[office].badCleared = true;
    EXPECT_EQ(Find().nextRoom, office) << "cleared for the other side only";
}

TEST_F(LookTargetTest, AnAssociatedRoomCountsAsTheEyesOwn) {
    // The names differ in case, hall against HALL, and must still match. The office then counts as
    // the eye's own room, and the solid wall at z 300 keeps the closet from being found instead.
    world.rooms[hall].baseName = "hall";
    world.rooms[office].associatedCell = "HALL";
    EXPECT_EQ(Find().nextRoom, nullptr);
    world.rooms[office].associatedCell = "";
    world.rooms[hall].associatedCell = "lobby";
    world.rooms[office].associatedCell = "lobby";
    EXPECT_EQ(Find().nextRoom, nullptr) << "both name the same cell";
}

TEST_F(LookTargetTest, WithNothingHitTheDistancesAreTheLongestView) {
    world.walls.clear();
    // Extends the closet to z 2000, so the view is still inside a room when it reaches its full
    // length of 650.
    world.roomBoxes.push_back({{-100, 0, 400}, {100, 100, 2000}, closet});
    world.rooms[office].goodCleared = world.rooms[closet].goodCleared = true;
    const LookResult r = Find();
    EXPECT_FLOAT_EQ(r.lookPoint.z, 650.0f);
    EXPECT_FLOAT_EQ(r.targetPoint.z, 650.0f) << "the last room point when nothing was hit";
    // With every room cleared there is none to stop at, and the last room passed is reported even
    // though it is cleared.
    EXPECT_EQ(r.nextRoom, closet);
}

TEST_F(LookTargetTest, TheEyeOutsideEveryRoomPicksNothing) {
    // The hall begins at z -100, so an eye at z -500 is in no room box.
    info.eye = {0, 50, -500};
    const LookResult r = Find();
    EXPECT_EQ(r.eyeRoom, nullptr);
    EXPECT_EQ(r.nextRoom, nullptr);
    // Orders 1 and 19 need no look and stay available, while 9 and 12 need a room in view.
    EXPECT_EQ(Available({1, 19, 9, 12}), (std::vector<int32_t>{1, 19}));
    // Counts the traces of both calls above: without an eye room neither gets as far as tracing.
    EXPECT_EQ(world.traceFlags.size(), 0u);
}

TEST_F(LookTargetTest, TheThreeTracesUseTheirFlags) {
    Person(3);
    Find();
    // The comparison covers number and order as well as flags, so one Find must make exactly these
    // three traces in this sequence.
    EXPECT_EQ(world.traceFlags, (std::vector<uint32_t>{0x310088, 0x210080, 0x10080}));
}

TEST_F(LookTargetTest, ACharacterUnderTheCrosshairIsArmedOrNotAndHasItsKind) {
    struct Case {
        int32_t type;
        bool holds;
        int32_t kind;
    };
    for (const Case& c : {Case{3, true, 3}, Case{3, false, 3}, Case{4, false, 4}, Case{2, true, 2}}) {
        world.things.clear();
        GameEntity* person = Person(c.type, c.holds);
        const LookResult r = Find();
        EXPECT_EQ(info.armed, c.holds ? 1 : 0) << c.type;
        EXPECT_EQ(info.unarmed, c.holds ? 0 : 1) << c.type;
        EXPECT_FLOAT_EQ(r.targetPoint.z, 200.0f);
        // Run only to fill the list for Last; the returned numbers are not needed.
        Available({Cmd::Restrain, Cmd::Secured});
        EXPECT_EQ(Last(Cmd::Restrain).target.GetServerEntity(), person) << c.type;
        EXPECT_EQ(Last(Cmd::Restrain).targetKind, c.kind) << c.type;
        EXPECT_EQ(Last(Cmd::Secured).available, 1);
    }
    world.things.clear();
    // Set after Person has stored its facts; state 3 marks the character as down.
    world.chars[Person(3)].state = 3;
    EXPECT_EQ(Available({Cmd::Restrain}), std::vector<int32_t>{}) << "a downed suspect is restrained no more";
}

TEST_F(LookTargetTest, ADoorBehindTheCharacterStillCounts) {
    Door();
    // The box spans z 50 to 60, so the view meets the character before the door at z 100. Both
    // must be reported from the same look.
    Person(4, false, 50);
    EXPECT_EQ(Find().door, door);
    // The character was added after the door, so it is the last entry of world.things.
    EXPECT_EQ(Find().hostage, world.things.back().entity);
}

TEST_F(LookTargetTest, LookingFromOutdoorsIntoARoom) {
    // The flag needs an outdoor eye room and an indoor room in view. The second Find must set it
    // back to 0, since info is not reset between calls.
    world.rooms[hall].isOutside = true;
    Find();
    EXPECT_EQ(info.outsideIn, 1);
    world.rooms[office].isOutside = true;
    Find();
    EXPECT_EQ(info.outsideIn, 0);
}

TEST_F(LookTargetTest, DoorOrdersFollowTheTeamsLastPlace) {
    Door();
    world.doors[door].state = 1;
    FakeTeamStatus::Team& element = status.At(2);
    element.valid = true;
    element.lastCell = office;
    element.lastDoor = door;
    // This point lies inside the office. The distance limit falls somewhere between it and z 300,
    // which is refused further down.
    element.lastPoint = {0, 50, 150};
    EXPECT_EQ(Available({29, 30, 31}), (std::vector<int32_t>{29})) << "a shut door: try it; mirror needs no shut door";
    EXPECT_EQ(Last(Cmd::TryDoor).target.GetServerEntity(), office);
    EXPECT_EQ(Last(Cmd::TryDoor).door.GetServerEntity(), door);
    // Both facts are set because the choice goes by what is known: knownLocked swaps trying the
    // door for picking the lock, while locked alone still offers 29.
    world.doors[door].locked = world.doors[door].knownLocked = true;
    EXPECT_EQ(Available({29, 30}), (std::vector<int32_t>{30})) << "known to be locked: pick the lock";
    world.doors[door].knownLocked = false;
    EXPECT_EQ(Available({29, 30}), (std::vector<int32_t>{29})) << "locked, but nobody knows";
    element.lastPoint = {0, 50, 300};
    EXPECT_EQ(Available({29, 30}), std::vector<int32_t>{}) << "the team is too far from the room in view";
    element.valid = false;
    // The good point is put back so that the missing valid mark is the only reason for the
    // refusal.
    element.lastPoint = {0, 50, 150};
    EXPECT_EQ(Available({29, 30, 31}), std::vector<int32_t>{});
}

TEST_F(LookTargetTest, TheRoomReportNeedsAnUnclearedRoomOfTheTeam) {
    EXPECT_EQ(Available({Cmd::Cleared}), std::vector<int32_t>{Cmd::Cleared}) << "the leader reports any room";
    // With a role other than the leader's, the team's last place matters: it was in the closet,
    // but the office is in view.
    world.chars[player].role = 2;
    status.At(2).lastCell = closet;
    EXPECT_EQ(Available({Cmd::Cleared}), std::vector<int32_t>{});
    // The closet now names the office as its cell, so a team last seen in the closet counts as
    // being in the room in view.
    world.rooms[closet].associatedCell = "office";
    EXPECT_EQ(Available({Cmd::Cleared}), std::vector<int32_t>{Cmd::Cleared});
    world.rooms[office].goodCleared = true;
    EXPECT_EQ(Available({Cmd::Cleared}), std::vector<int32_t>{}) << "cleared already";
}

TEST_F(LookTargetTest, ReportsTakeTheirKindOfCharacterAndRespectItsMarks) {
    GameEntity* officer = Person(1);
    EXPECT_EQ(Available({35, 36, 37, 38}), (std::vector<int32_t>{35, 36})) << "an officer can be down or evacuated";
    EXPECT_EQ(Last(35).targetKind, 1);
    world.things.clear();
    GameEntity* suspect = Person(3);
    EXPECT_EQ(Available({35, 36, 37, 38}), (std::vector<int32_t>{35, 36, 37}));
    world.chars[suspect].markedDown = true;
    // The down mark takes away both 35 and 37; 36 stays until the evacuation mark is set.
    EXPECT_EQ(Available({35, 36, 37}), (std::vector<int32_t>{36}));
    world.chars[suspect].markedToEvac = true;
    EXPECT_EQ(Available({35, 36, 37}), std::vector<int32_t>{});
    world.things.clear();
    Person(4);
    EXPECT_EQ(Available({38}), std::vector<int32_t>{38}) << "contact is only for hostages";
    (void)officer;
}

TEST_F(LookTargetTest, ComplianceFallsBackToTheLeadersTarget) {
    // Has facts but no box in world.things, so no trace can hit it and it can be found only
    // through the leader's target.
    GameEntity* civilian = Thing();
    LookCharFacts kid;
    kid.isChar = true;
    kid.type = 2;
    kid.isKid = true;
    world.chars[civilian] = kid;
    status.leaderTargets[{0, 2}] = civilian;
    EXPECT_EQ(Available({Cmd::Compliance}), std::vector<int32_t>{Cmd::Compliance});
    EXPECT_EQ(Last(Cmd::Compliance).target.GetServerEntity(), civilian);
    EXPECT_EQ(Last(Cmd::Compliance).targetKind, 2);
    // The flag follows isKid. It goes back to 0 below, when a suspect in the line of sight takes
    // precedence over the leader's target.
    EXPECT_EQ(Last(Cmd::Compliance).targetFlag, 1);
    GameEntity* suspect = Person(3);
    Available({Cmd::Compliance});
    EXPECT_EQ(Last(Cmd::Compliance).target.GetServerEntity(), suspect);
    EXPECT_EQ(Last(Cmd::Compliance).targetFlag, 0);
}

TEST_F(LookTargetTest, TeamCallsNeedAStandingOfficerOfThatTeam) {
    GameEntity* red1 = Thing();
    LookCharFacts f;
    f.isChar = true;
    f.type = 1;
    f.role = 1;
    f.charId = 1;
    world.chars[red1] = f;
    world.officers = {player, red1};
    // One red officer is enough for 2, 3 and 46, but 4 has nobody.
    EXPECT_EQ(Available({2, 3, 4, 46}), (std::vector<int32_t>{2, 3, 46}));
    info.side = 1;
    EXPECT_EQ(Available({2, 3, 4}), std::vector<int32_t>{}) << "side 1 has roles 6-9";
    info.side = 0;
    // Order 46 goes to the pair chosen by info.red, so the same officers give a different answer.
    info.red = 0;
    EXPECT_EQ(Available({46}), std::vector<int32_t>{}) << "the blue pair has nobody";
    info.red = 1;
    world.chars[red1].state = 3;
    // The player is still standing, which does not count: with red1 down, 2 has nobody left to
    // call.
    EXPECT_EQ(Available({2, 46}), std::vector<int32_t>{});
}

TEST_F(LookTargetTest, AnswersFollowTheTeamsCommand) {
    struct Case {
        int32_t teamCommand;
        std::vector<int32_t> available;
    };
    const std::vector<int32_t> answers = {47, 48, 53, 62, 64, 67};
    // Each team command allows at most one of the answers; 12 and 32 share 48, and 40 allows none.
    for (const Case& c : {Case{1, {47}}, Case{12, {48}}, Case{32, {48}}, Case{33, {53}}, Case{27, {62}},
                          Case{29, {64}}, Case{28, {67}}, Case{40, {}}}) {
        status.At(2).command = c.teamCommand;
        EXPECT_EQ(Available(answers), c.available) << c.teamCommand;
    }
    GameEntity* hostage = Person(4);
    status.At(2).command = 27;
    // The hostage is now both the team's character and the one in sight.
    status.At(2).character = hostage;
    Available({62});
    EXPECT_EQ(Last(62).target.GetServerEntity(), hostage);
    EXPECT_EQ(Last(62).targetKind, 4);
}

TEST_F(LookTargetTest, OrdersWithoutALookAreAlwaysOrNeverAvailable) {
    // Of these, 0, 69 and 85 are refused; the rest are available whatever is in view.
    EXPECT_EQ(Available({0, 1, 5, 6, 39, 40, 41, 68, 86, 69, 85, 19, 20, 18}),
              (std::vector<int32_t>{1, 5, 6, 39, 40, 41, 68, 86, 19, 20, 18}));
    EXPECT_FLOAT_EQ(Last(Cmd::FallIn).point.y, 50.0f) << "the eye point";
    world.heldItems[player] = "optiwand";
    EXPECT_EQ(Available({44}), std::vector<int32_t>{44});
}

TEST_F(LookTargetTest, TheGameReadsADoorByItsFields) {
    auto* testDoor = dynamic_cast<TestDoor*>(server.Spawn("commandtest_door"));
    // Stops the test before the look world is switched. The checks after the switch are EXPECTs,
    // so a failed one still reaches the line that puts the fixture's world back.
    ASSERT_NE(testDoor, nullptr);
    testDoor->mLocked.value = 1;
    SetLookWorld(nullptr); // the running game's answers
    const LookDoorFacts facts = TheLookWorld().DoorFacts(*testDoor);
    EXPECT_TRUE(facts.isDoor);
    EXPECT_TRUE(facts.locked);
    EXPECT_FALSE(facts.knownLocked) << "a class without the field";
    EXPECT_FALSE(TheLookWorld().DoorFacts(*player).isDoor);
    SetLookWorld(&world);
}

TEST(LookDirection, AHeadingAndAPitchGiveTheViewDirection) {
    const GVector ahead = ViewDirection(0.0f, 0.0f);
    EXPECT_NEAR(ahead.z, 1.0f, 1e-6);
    const GVector right = ViewDirection(kPi / 2, 0.0f);
    EXPECT_NEAR(right.x, 1.0f, 1e-6);
    EXPECT_NEAR(right.z, 0.0f, 1e-6);
    // With heading 0.3 and pitch 0.5, y is -sin 0.5 = -0.479 and x is sin 0.3 * cos 0.5 = 0.296 *
    // 0.878 = 0.259: the pitch shortens the level part.
    const GVector down = ViewDirection(0.3f, 0.5f);
    EXPECT_NEAR(down.y, -std::sin(0.5f), 1e-6) << "a positive pitch looks down";
    EXPECT_NEAR(down.x, std::sin(0.3f) * std::cos(0.5f), 1e-6);
    GVector p;
    PointAlongView({1, 2, 3}, 0.0f, 0.0f, 10.0f, p);
    // Ten units straight ahead from z 3 give 13.
    EXPECT_FLOAT_EQ(p.z, 13.0f);
}

} // namespace

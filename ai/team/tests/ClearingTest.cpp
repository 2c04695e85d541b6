// Clearing the office and the store: the loud entry line, a clear given again,
// handing out the clearing points (the search side, one closed door at a
// time, the pair kept together), ticking points off at the stand point,
// reporting open passages, refusing a device nobody carries, clearing a room
// an officer already stands in, the dead end's chemical light and the loose
// weapons with nobody to secure them.
#include "DoorTaskTestSupport.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/SidePointList.h"

namespace {

// Puts an element of four in the lobby and calls the clearing methods on the team or on one
// officer, then reads back command states, grid points and radio keys. The office's point list for
// camp 1 is what the team chooses from, and an officer's clearPoint is what he holds of it; the
// tests write both by hand to pin one rule at a time. Each test starts with MakeElement, because
// OfficePoints needs the office cell and OfficeAt needs the target point that MakeElement sets up.
// Tests that go through several rounds also move the clock on and empty radio.keys, so that a
// count belongs to one round.
class ClearingTest : public DoorTaskTest {
protected:
    // Builds the leader and four members, seats only the members in the element, and plans the
    // entry from doorPoint into the office. PlanEntry gives the team its target and entry points,
    // so a test that needs another entry must overwrite it afterwards.
    void MakeElement() {
        leader = &Officer(10, 60, 0);
        // Indexed by role - 1: role 1 stands at x 60, nearest the office, and role 4 at x 15. The
        // choices that compare distances between members rest on this spacing.
        const float x[4] = {60, 45, 30, 15};
        for (int role = 1; role <= 4; ++role)
            members.push_back(&Officer(x[role - 1], 36, role));
        Allocate();
        Seat(kTeamElement, {members[0], members[1], members[2], members[3]});
        // Both cells start as kNoCell and are looked up by name here, so a test must not use them
        // before this call.
        office = map.FindCellByName("office");
        store = map.FindCellByName("store");
        Element().PlanEntry(office, doorPoint);
        ASSERT_TRUE(Element().entryPoint.IsSet());
        for (AIOfficer* m : members)
            m->speechTimer.since = -1000.0f; // long silent: the throttle lets any line through
    }
    OfficerTeam& Element() { return Team(kTeamElement); }
    // The office's clearing points for the officers' camp, replaced by these (rating 3 unless given).
    void OfficePoints(std::initializer_list<std::pair<GridPoint, double>> points) {
        // SidePoints(1) is the list of camp 1, the same camp number the tests pass to IsCleared
        // and IsSidePointDone. The count goes to 0 first so that none of the map's own points can
        // win a choice.
        SidePointList& list = map.GetCubeCell(office).SidePoints(1);
        list.points.SetCount(0);
        for (const auto& [p, rating] : points)
            list.Insert(p, rating, true);
    }
    // Takes world x and z but the height of the target point, so that a test point lies level with
    // the target on the grid and differs from it only across the floor.
    GridPoint OfficeAt(float x, float z) {
        GridPoint g;
        WorldToGrid({x, 36, z}, g);
        g.y = Element().targetPoint.y;
        return g;
    }

    AIOfficer* leader = nullptr;
    // Index i holds role i + 1 and is also the order of seating, so members[0] is role 1 and
    // members[2] is role 3.
    std::vector<AIOfficer*> members;
    uint16_t office = kNoCell, store = kNoCell;
};

TEST_F(ClearingTest, TheLoudEntryLineComesOnlyOnAFreshDynamicClearFromOutside) {
    MakeElement();
    OfficerTeam& e = Element();
    e.targetCell = office;
    AIOfficer& o = *members[0];
    // The first row meets all three conditions for the line, and each later row breaks just one of
    // them, so a failure names the condition that is no longer checked.
    struct Case {
        const char* name;
        bool dynamic, clearing, inside;
        size_t lines;
    } cases[] = {
        {"dynamic, from the lobby", true, false, false, 1},
        {"stealth", false, false, false, 0},
        {"already clearing", true, true, false, 0},
        {"already inside", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        radio.keys.clear();
        // The rows share one officer and one clock. Time moves on and his timer is made long
        // silent again, or the line spoken in the first row could hold back a later one and make
        // its count of 0 mean nothing.
        app.gameTime += 5.0f;
        o.speechTimer.Init();
        o.speechTimer.since = -1000.0f;
        manager->sideDynamic[0] = c.dynamic ? 1 : 0;
        // The state before the call is what makes the clear fresh or repeated; the state after it
        // is Clear in both cases.
        o.commandState = c.clearing ? CmdState::Clear : CmdState::InPosition;
        o.cell = c.inside ? office : map.FindCellByName("lobby");
        o.StartClear(e.targetPoint, app.gameTime, kTeamElement, 0);
        EXPECT_EQ(radio.Count("DYNAMIC_ENTRY"), c.lines);
        EXPECT_EQ(o.commandState, CmdState::Clear);
    }
}

TEST_F(ClearingTest, AClearGivenAgainKeepsThePointAndTheSideAndTakesTheNewRoomPoint) {
    MakeElement();
    AIOfficer& o = *members[0];
    o.commandState = CmdState::InPosition;
    // The last argument picks the side: -1 gives mask 4 here, and 1 gives mask 2 further down.
    o.StartClear(Element().targetPoint, app.gameTime, kTeamElement, -1);
    EXPECT_EQ(o.clearSideMask, 4) << "the left";
    o.clearPoint.point = OfficeAt(150, 30);
    const GridPoint room = OfficeAt(160, 40);
    // The officer is already in Clear, so the new side 1 is ignored and his point at (150, 30)
    // stays, while commandPoint moves to (160, 40).
    o.StartClear(room, app.gameTime, kTeamElement, 1);
    EXPECT_EQ(o.clearSideMask, 4);
    EXPECT_TRUE(GridPointsMatch(o.clearPoint.point, OfficeAt(150, 30)));
    EXPECT_TRUE(GridPointsMatch(o.commandPoint, room));
    // Leaving Clear is what makes the next call a fresh one: the same arguments now set mask 2 and
    // drop the point he held.
    o.commandState = CmdState::InPosition;
    o.StartClear(room, app.gameTime, kTeamElement, 1);
    EXPECT_EQ(o.clearSideMask, 2) << "a fresh clear: the right";
    EXPECT_FALSE(o.clearPoint.point.IsSet());
}

TEST_F(ClearingTest, ASearchToTheLeftLeavesTheRightHalfForLater) {
    MakeElement();
    OfficerTeam& e = Element();
    // The two points lie near opposite walls, z 5 and z 68, with the line from entry to target
    // between them.
    const GridPoint a = OfficeAt(130, 5), b = OfficeAt(130, 68);
    const int sa = GetSideOfLine(a, e.entryPoint, e.targetPoint);
    const int sb = GetSideOfLine(b, e.entryPoint, e.targetPoint);
    ASSERT_TRUE(sa != 0 && sb != 0 && (sa > 0) != (sb > 0)) << sa << " " << sb;
    // Sorted by the sign GetSideOfLine returns, so the test does not depend on which wall counts
    // as positive.
    const GridPoint& positive = sa > 0 ? a : b;
    const GridPoint& negative = sa > 0 ? b : a;
    // Equal ratings leave the search side as the reason for preferring one point to the other.
    OfficePoints({{positive, 3.0}, {negative, 3.0}});
    for (const int8_t side : {int8_t(-1), int8_t(1)}) {
        SCOPED_TRACE(int(side));
        e.searchSide = side;
        PathPoint out;
        GridPoint room;
        ASSERT_TRUE(e.ChooseClearPoint(members[0]->position, room, members[0], out));
        // Left (-1) puts off the positive side, right (+1) the negative.
        EXPECT_TRUE(GridPointsMatch(out.point, side < 0 ? negative : positive));
        EXPECT_TRUE(GridPointsMatch(room, e.targetPoint));
    }
    // Comes last because the loop above needs the target cell that PlanEntry left in place.
    e.targetCell = kNoCell;
    PathPoint out;
    GridPoint room;
    EXPECT_FALSE(e.ChooseClearPoint(members[0]->position, room, members[0], out)) << "no target cell";
}

// Two points of the list in one place (one moved there by hand): the second is refused and the
// choice goes no further, as the ranked list refuses it, so the nearer third point is not reached;
// apart again, every point counts.
TEST_F(ClearingTest, APointInAnothersPlaceEndsTheChoice) {
    MakeElement();
    OfficerTeam& e = Element();
    const GridPoint far = OfficeAt(175, 15), near = OfficeAt(125, 30);
    GridPoint twin = far;
    twin.y += 10;
    // Three separate places go in first so that the list has three slots. The lambda below then
    // writes the slots directly, which lets two of them share a place without passing through
    // Insert.
    OfficePoints({{far, 3.0}, {near, 4.0}, {OfficeAt(150, 40), 5.0}});
    PathPointArray& points = map.GetCubeCell(office).SidePoints(1).points;
    ASSERT_EQ(points.Count(), 3);
    const auto set = [&](int i, const GridPoint& g, double rating) {
        points.At(i).point = g;
        points.At(i).score = rating;
    };
    set(0, far, 3.0), set(1, twin, 5.0), set(2, near, 3.0);
    PathPoint out;
    GridPoint room;
    ASSERT_TRUE(e.ChooseClearPoint(members[0]->position, room, members[0], out));
    EXPECT_TRUE(GridPointsMatch(out.point, far));
    // The twin differs from the first point only by 10 in height and by its rating, so the score
    // of 3 rather than 5 shows which of the two was taken.
    EXPECT_EQ(out.score, 3.0) << "the better rated point in the same place is refused";

    set(1, OfficeAt(150, 40), 5.0);
    ASSERT_TRUE(e.ChooseClearPoint(members[0]->position, room, members[0], out));
    EXPECT_TRUE(GridPointsMatch(out.point, OfficeAt(150, 40))) << "the nearest the room's point, once no place is shared";
    set(1, twin, 5.0);
    // The same call on the same list gives the first point again, so the end of the choice follows
    // from the list as it stands and not from the call before.
    ASSERT_TRUE(e.ChooseClearPoint(members[0]->position, room, members[0], out));
    EXPECT_TRUE(GridPointsMatch(out.point, far)) << "moved back by hand";
}

TEST_F(ClearingTest, OneClosedDoorAtATimeAndThePairKeepsTogether) {
    MakeElement();
    OfficerTeam& e = Element();
    const GridPoint closedDoor = OfficeAt(170, 60), near = OfficeAt(125, 30), far = OfficeAt(175, 15);
    OfficePoints({{closedDoor, kFixedThreat}});
    AIOfficer& first = *members[0];
    // He stands at x 30 and the holder at x 60, so he is the farther from the held door and cannot
    // take it over. The second closed door at (165, 62) is refused because one is already held,
    // which leaves him with nothing.
    AIOfficer& second = *members[2]; // role 3, no partner
    first.commandState = CmdState::Clear;
    first.clearPoint.point = closedDoor, first.clearPoint.score = kFixedThreat;
    PathPoint out;
    GridPoint room;
    // The first member holds the door point itself: it is taken only if he is the nearer.
    OfficePoints({{closedDoor, kFixedThreat}, {OfficeAt(165, 62), kFixedThreat}});
    EXPECT_FALSE(e.ChooseClearPoint(second.position, room, &second, out)) << "another closed door is held";

    // Role 2's partner is seat 0: a point beyond twice the follow range from his point is not given.
    AIOfficer& partner = *members[0];
    // The partner is the same officer as the holder above and is still in Clear; only his point
    // changes, from the closed door to an ordinary one.
    AIOfficer& pairMate = *members[1];
    partner.clearPoint.point = near, partner.clearPoint.score = 3.0;
    OfficePoints({{far, 3.0}});
    GridPoint p = near;
    // Makes sure the only listed point is out of range whatever the tuning says. The test compares
    // squares, so 4 * range * range is twice the range squared. If the points are 40 apart, the
    // range becomes 40 / 2 - 1 = 19, and twice that is 38, just short of 40.
    if (UpdateDistanceSq(p, far) <= uint32_t(4 * gAITuning.MaxFollowRange * gAITuning.MaxFollowRange))
        gAITuning.MaxFollowRange = TruncatedRoot(UpdateDistanceSq(p, far)) / 2 - 1;
    // The near point is not in the list any more, so it can only have come from the partner's
    // clearPoint.
    ASSERT_TRUE(e.ChooseClearPoint(pairMate.position, room, &pairMate, out));
    EXPECT_TRUE(GridPointsMatch(out.point, near)) << "all too far: the partner's point";
}

TEST_F(ClearingTest, AnOrdinaryPointIsDoneNearItsStandPointAClosedDoorIsNot) {
    MakeElement();
    OfficerTeam& e = Element();
    AIOfficer& o = *members[0];
    e.targetCell = office;
    for (const double rating : {3.0, kFixedThreat}) {
        SCOPED_TRACE(rating);
        // The point is put exactly where the officer stands, so distance cannot be what keeps it
        // open; the two rounds differ only in the rating.
        const GridPoint at = o.position;
        OfficePoints({{at, rating}});
        o.commandState = CmdState::Clear;
        o.clearPoint = PathPoint{};
        o.clearPoint.point = at, o.clearPoint.score = rating;
        // With rating 3 this ticks the point off for camp 1; with kFixedThreat the point stays
        // open even though he is standing on it.
        o.NextClearPoint(app.gameTime, kTeamElement);
        EXPECT_EQ(map.GetCubeCell(office).IsSidePointDone(at, 1), rating != kFixedThreat);
    }
}

TEST_F(ClearingTest, AnOpenPassageIsReportedByItsSideAndCoveredWhileOthersClear) {
    MakeElement();
    AIOfficer& o = *members[0];
    Element().targetCell = office;
    MoveTo(o, 140, 36);
    // The door at (112, 36) and the officer at (140, 36) make a line along x. A passage at (170,
    // 36) lies straight on, and those at z 5 and z 68 lie on either side of it.
    const GridPoint door = OfficeAt(112, 36);
    struct Case {
        GridPoint passage;
        bool othersClear;
    } cases[] = {{OfficeAt(170, 36), false}, {OfficeAt(140, 5), false}, {OfficeAt(140, 68), true}};
    for (const Case& c : cases) {
        // The expected key comes from the same side test on the same line, seen from the door
        // towards the officer: 0 is the centre, negative the left, positive the right.
        const int s = GetSideOfLine(c.passage, door, o.position);
        const char* key = s == 0 ? "OPEN_DOOR_CENTE" : s < 0 ? "OPEN_DOOR_LEFT" : "OPEN_DOOR_RIGHT";
        SCOPED_TRACE(key);
        radio.keys.clear();
        app.gameTime += 2.0f;
        o.speechTimer.Init();
        // Another member in Clear is what lets this officer stop and cover the passage, so only
        // the last row looks for a cover state.
        members[1]->commandState = c.othersClear ? CmdState::Clear : CmdState::InPosition;
        o.commandState = CmdState::Clear;
        o.commandDoorPoint = door;
        o.clearPoint = PathPoint{};
        o.clearPoint.point = c.passage, o.clearPoint.score = gAITuning.ThreatOpenDoor;
        o.RunClear(app.gameTime);
        EXPECT_EQ(radio.Count(key), 1u);
        if (c.othersClear) {
            // RunClear may already have carried the cover past its first step, so any of its three
            // states will do.
            EXPECT_TRUE(o.commandState == CmdState::PrepareCover || o.commandState == CmdState::MoveToCover ||
                        o.commandState == CmdState::Covering)
                << o.commandState;
        }
    }
}

TEST_F(ClearingTest, AGasClearWithoutGasIsRefusedAloudAlsoWhenSided) {
    MakeElement();
    OfficerTeam& e = Element();
    for (const int8_t side : {int8_t(0), int8_t(-1)}) {
        SCOPED_TRACE(int(side));
        radio.keys.clear();
        app.gameTime += 2.0f;
        for (AIOfficer* m : members)
            m->speechTimer.Init(), Give(*m, "CSGas", 0);
        // Reset in each round, or the kActCoverExits left by the first would satisfy the check in
        // the second.
        e.action = kActNone;
        // The fifth argument, 1, asks for gas; a clear without a device passes 0, as in the next
        // test. Side 0 goes through the plain clear and -1 through the sided one, and both must
        // refuse in the same way.
        if (side == 0)
            e.BeginClearRoom(office, doorPoint, app.gameTime, 0, 1);
        else
            e.BeginSidedClear(office, doorPoint, app.gameTime, 0, 1, side);
        EXPECT_EQ(radio.Count("DEPLOY_NO_GAS"), 1u);
        EXPECT_EQ(e.action, kActCoverExits);
    }
}

TEST_F(ClearingTest, ARoomAnOfficerStandsInIsClearedWithoutOpeningADoor) {
    MakeElement();
    OfficerTeam& e = Element();
    // The leader is not seated in the element, yet his standing in the office is enough. The
    // members are still in the lobby when they are sent straight to Clear.
    MoveTo(*leader, 150, 36);
    for (AIOfficer* m : members)
        m->commandState = CmdState::InPosition, m->team = kTeamElement;
    e.BeginClearRoom(office, OfficeAt(150, 36), app.gameTime, 0, 0);
    EXPECT_EQ(e.action, kActClearing);
    for (AIOfficer* m : members)
        EXPECT_EQ(m->commandState, CmdState::Clear);
}

TEST_F(ClearingTest, ACoopDeadEndGetsOneChemicalLightAndTheTeamTurnsBackToTheEntry) {
    MakeElement();
    OfficerTeam& e = Element();
    // Two lights are carried so that the second round still has one left: none is dropped then
    // because the room has had its light, not because the supply ran out.
    Give(*members[0], "Chemlite", 2);
    e.PlanEntry(store, OfficeAt(220, 36));
    e.targetCell = store;
    GridPoint entry;
    WorldToGrid({170, 36, 36}, entry);
    e.entryPoint = entry;
    // Kept before the loop because CheckRoomCleared moves targetPoint to the entry, and each round
    // must start from the room's own last point.
    const GridPoint last = e.targetPoint;
    SidePointList& list = map.GetCubeCell(store).SidePoints(1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        radio.keys.clear();
        app.gameTime += 3.0f;
        At(app.gameTime);
        // Going back to InPosition also wipes the Chemlight state of the first round, which would
        // otherwise look like a second light.
        for (AIOfficer* m : members)
            m->speechTimer.Init(), m->commandState = CmdState::InPosition;
        e.targetPoint = last;
        // The list is refilled with a single open point, the one reported just below, so that
        // ticking it off finishes the room.
        list.points.SetCount(0);
        list.Insert(last, 3.0, true);
        e.CheckRoomCleared(last, members[0]);
        EXPECT_TRUE(map.GetCubeCell(store).IsCleared(1));
        EXPECT_EQ(radio.Count("CLEARED"), 1u);
        EXPECT_TRUE(GridPointsMatch(e.targetPoint, e.entryPoint)) << "back to the entry";
        EXPECT_EQ(members[0]->commandState == CmdState::Chemlight, round == 0) << "one light per room";
    }
}

TEST_F(ClearingTest, SecuringWeaponsWithNobodyToDoItAndNoGunEndsAtOnce) {
    MakeElement();
    OfficerTeam& e = Element();
    for (AIOfficer* m : members)
        m->commandState = CmdState::Clear;
    // Starting from kActClearing makes the change to kActCoverExits visible, and banger at -1
    // shows that no member was picked for the job.
    e.action = kActClearing;
    e.SecureWeapons(office, app.gameTime);
    EXPECT_EQ(e.banger, -1);
    EXPECT_EQ(e.action, kActCoverExits);
}

TEST_F(ClearingTest, APieRunsItsThreeStagesAndReportsTheCornerClear) {
    MakeElement();
    OfficerTeam& e = Element();
    AIOfficer& o = *members[0];
    At(app.gameTime);
    o.commandState = CmdState::InPosition;
    // Each call moves the pie on by one stage: InPosition to PieStage1, then 2, then 3. The first
    // call also stores the room point and the door point, which the later calls hand back.
    o.RunPieRoom(e.targetPoint, e.entryPoint, 0, app.gameTime, kTeamElement);
    ASSERT_EQ(o.commandState, CmdState::PieStage1);
    EXPECT_TRUE(GridPointsMatch(o.roomPoint, e.targetPoint));
    EXPECT_TRUE(GridPointsMatch(o.commandDoorPoint, e.entryPoint));
    // The two sides must agree: x and z still equal the target's exactly when the line from the
    // hold point to the raised target is blocked. With a clear line the aim has to have moved.
    EXPECT_EQ(o.commandPoint.z == e.targetPoint.z && o.commandPoint.x == e.targetPoint.x,
              !IsGridLineClear(o.holdPoint, MakeGridPoint(e.targetPoint.x, e.targetPoint.y + 6, e.targetPoint.z), false,
                               true))
        << "the aim moves aside only while the line stays clear";
    EXPECT_EQ(o.commandPoint.y, e.targetPoint.y + 6) << "raised by 6";
    o.RunPieRoom(o.roomPoint, o.commandDoorPoint, 0, app.gameTime, kTeamElement);
    EXPECT_EQ(o.commandState, CmdState::PieStage2);
    o.RunPieRoom(o.roomPoint, o.commandDoorPoint, 0, app.gameTime, kTeamElement);
    EXPECT_EQ(o.commandState, CmdState::PieStage3);
    // The dispatcher ends the last stage once its move is over.
    o.mover.path.goal.Clear();
    // With the goal cleared the move counts as over, so this update leaves PieStage3 for
    // InPosition and speaks the report.
    o.UpdateCommandState(app.gameTime);
    EXPECT_EQ(o.commandState, CmdState::InPosition);
    EXPECT_EQ(radio.Count("PIE_CLEAR"), 1u);
}

} // namespace

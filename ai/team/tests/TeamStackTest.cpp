// Stacking at a door over the three-room building: the entry planned through
// the lobby-office doorway, a place for each member, the members walking in,
// the one report once all stand in place, the plan kept or made anew, when a
// team counts as in place, and the order in which the members would go in.
#include "DoorTaskTestSupport.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NodeList.h"
#include "ai/team/TeamSupport.h"

namespace {

class TeamStackTest : public TeamWorldTest {
protected:
    // The side leader and the element's four officers in the lobby.
    void MakeElement() {
        leader = &Officer(20, 36, 0);
        for (int role = 1; role <= 4; ++role)
            members.push_back(&Officer(30.0f + 12.0f * float(role), role % 2 ? 20.0f : 50.0f, role));
        Allocate();
        Seat(kTeamElement, {members[0], members[1], members[2], members[3]});
        officeCell = map.FindCellByName("office");
        ASSERT_NE(officeCell, kNoCell);
        WorldToGrid({108, 36, 36}, doorPoint);
    }
    OfficerTeam& Element() { return Team(kTeamElement); }
    // Frames of the members' turns, their bodies and the team's update.
    void Run(float seconds) {
        const float until = app.gameTime + seconds;
        while (app.gameTime < until) {
            const float t = app.gameTime;
            At(t);
            for (AIOfficer* m : members)
                m->ChooseBehaviour(t);
            Carry();
            Step();
            Element().Update(t);
        }
    }
    // The building's bodies have no walking rows: a walking member is carried at walking speed.
    void Carry() {
        for (AIOfficer* m : members) {
            Char* c = m->character;
            if (c->MoveToController().GetMode() != CharMoveTo::kWalking) continue;
            const GVector& d = c->MoveToController().GetDirection();
            const float step = kWalkSpeed * testworld::kFrame;
            c->mPos.value = {c->mPos.value.x + d.x * step, c->mPos.value.y, c->mPos.value.z + d.z * step};
        }
    }
    void AllInPosition() {
        for (AIOfficer* m : members)
            m->commandState = CmdState::InPosition;
    }

    AIOfficer* leader = nullptr;
    std::vector<AIOfficer*> members;
    uint16_t officeCell = kNoCell;
    GridPoint doorPoint;
};

TEST_F(TeamStackTest, TheElementStacksAtTheDoorInFourPlacesAndReportsOnce) {
    MakeElement();
    leader->character->mIsClientControlled.value = 1; // a player leads: no stall watch
    app.gameTime = 3.0f;                              // past the quiet start
    OfficerTeam& e = Element();
    e.BeginStack(officeCell, doorPoint, app.gameTime, 1);
    EXPECT_EQ(e.action, kActMoveToPosition);
    EXPECT_EQ(e.targetCell, officeCell);
    EXPECT_EQ(e.entryCell, map.FindCellByName("lobby")) << "entered from the lobby";
    ASSERT_TRUE(e.entryPoint.IsSet());
    EXPECT_EQ(map.CellOfGridPoint(e.targetPoint), officeCell);
    EXPECT_TRUE(map.GetCubeCell(e.entryCell).IsCleared(1)) << "the side the team comes from";
    // Distinct places; those dealt from the candidates keep apart by R - 4 (a member left
    // without one keeps his own position).
    const int32_t apart = gAITuning.CharacterClearance - 4;
    for (int a = 0; a < kTeamSeats; ++a) {
        const GridPoint& pa = e.memberPlaces[a].place;
        ASSERT_TRUE(pa.IsSet());
        EXPECT_EQ(map.CellOfGridPoint(pa), e.entryCell) << a;
        for (int b = a + 1; b < kTeamSeats; ++b) {
            const GridPoint& pb = e.memberPlaces[b].place;
            EXPECT_FALSE(GridPointsMatch(pa, pb)) << a << " " << b;
            if (GridPointsMatch(pb, members[size_t(b)]->position)) continue;
            GridPoint p = pa;
            EXPECT_GE(UpdateDistanceSq(p, pb), uint32_t(apart * apart)) << a << " " << b;
        }
    }
    Run(20.0f);
    EXPECT_EQ(e.action, kActInPosition);
    EXPECT_EQ(radio.Count("STK_INT_DONE"), 1u);
    EXPECT_TRUE(e.settled);
    for (int s = 0; s < kTeamSeats; ++s) {
        GridPoint at = members[size_t(s)]->position;
        EXPECT_LE(UpdateDistanceSq(at, e.memberPlaces[s].place), uint32_t(16 * 16)) << s;
    }

    // The same door again: already in place, straight to In Position and no second report.
    e.BeginStack(officeCell, doorPoint, app.gameTime, 1);
    EXPECT_EQ(e.action, kActInPosition);
    EXPECT_EQ(radio.Count("STK_INT_DONE"), 1u);
}

TEST_F(TeamStackTest, ThePlanStaysForANearPointAndIsMadeAnewForAFarOne) {
    MakeElement();
    OfficerTeam& e = Element();
    e.BeginStack(officeCell, doorPoint, 5.0f, 1);
    const GridPoint planned = e.entryPoint;
    const GridPoint place0 = e.memberPlaces[0].place;

    // Within 2P, more than 2 s later: kept, the members sent again.
    e.settled = 1;
    AllInPosition();
    GridPoint near = e.targetPoint;
    near.z += gAITuning.CharacterProximity;
    EXPECT_TRUE(e.PlaceAtDoor(officeCell, near, 8.0f));
    EXPECT_EQ(e.entryPoint.x, planned.x);
    EXPECT_EQ(e.memberPlaces[0].place.x, place0.x);
    EXPECT_TRUE(e.settled) << "a kept plan stays settled";
    EXPECT_FLOAT_EQ(e.nextUpdateTime, 8.0f);

    // Within 2 s and all in place: nothing to do.
    e.settled = 1;
    AllInPosition();
    EXPECT_FALSE(e.PlaceAtDoor(officeCell, near, 9.0f));

    // Deep in the store: stopped and planned anew.
    GridPoint far;
    WorldToGrid({240, 36, 36}, far);
    EXPECT_TRUE(e.PlaceAtDoor(map.FindCellByName("store"), far, 10.0f));
    EXPECT_FALSE(e.settled);
    EXPECT_NE(e.entryPoint.x, planned.x);
    for (AIOfficer* m : members)
        EXPECT_EQ(m->taskStarted, 0);
}

TEST_F(TeamStackTest, FromInsideTheRoomTheEntryIsPlannedFromTheLeader) {
    MakeElement();
    OfficerTeam& e = Element();
    for (AIOfficer* m : members)
        MoveTo(*m, 150, 36);
    e.point = members[0]->position;
    e.PlanEntry(officeCell, doorPoint);
    EXPECT_EQ(e.entryCell, map.FindCellByName("lobby")) << "the leader's side of the door";
    EXPECT_EQ(map.CellOfGridPoint(e.entryPoint), e.entryCell);
}

TEST_F(TeamStackTest, TheReportWaitsForAllAndForTheQuietStart) {
    MakeElement();
    OfficerTeam& e = Element();
    struct Case {
        const char* name;
        float at;
        int32_t action;
        bool allIn;
        size_t lines;
        bool settles;
    } cases[] = {
        {"not all in place", 5.0f, kActMoveToPosition, false, 0, false},
        {"the first 2 s", 1.9f, kActMoveToPosition, true, 0, true},
        {"not stacking", 5.0f, kActMoveToOpen, true, 0, true},
        {"reported", 5.0f, kActMoveToPosition, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        radio.keys.clear();
        for (AIOfficer* m : members)
            m->speechTimer.Init();
        e.settled = 0;
        e.announceReady = 1;
        e.action = c.action;
        AllInPosition();
        if (!c.allIn) members[2]->commandState = CmdState::MovingToPosition;
        At(c.at);
        e.ReportStackReady();
        EXPECT_EQ(radio.Count("STK_INT_DONE"), c.lines);
        EXPECT_EQ(e.settled != 0, c.settles);
    }
    // Once settled, no second report.
    radio.keys.clear();
    e.ReportStackReady();
    EXPECT_TRUE(radio.keys.empty());
}

TEST_F(TeamStackTest, ASettledStackStillPutsAPlayerAtTheEntryInPlaceForItself) {
    MakeElement();
    OfficerTeam& e = Element();
    e.BeginStack(officeCell, doorPoint, 5.0f, 1);
    AIOfficer* p = members[3];
    p->character->mIsClientControlled.value = 1;
    p->position = e.entryPoint;
    struct Case {
        const char* name;
        int32_t state;
        uint8_t team;
    } cases[] = {
        {"waiting", CmdState::Wait, kTeamElement},
        {"in place for another team", CmdState::InPosition, kTeamRed},
        {"already in place", CmdState::InPosition, kTeamElement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllInPosition();
        e.settled = 1;
        p->commandState = c.state;
        p->team = c.team;
        radio.keys.clear();
        e.ReportStackReady();
        EXPECT_EQ(p->commandState, CmdState::InPosition);
        EXPECT_EQ(int(p->team), kTeamElement);
        EXPECT_TRUE(radio.keys.empty()) << "settled: no second report";
    }
}

TEST_F(TeamStackTest, InPlaceNeedsEveryoneExceptInTeamDeathmatch) {
    MakeElement();
    OfficerTeam& e = Element();
    e.BeginStack(officeCell, doorPoint, 5.0f, 1);
    struct Case {
        const char* name;
        int gameType;
        int inPlace;        // members in place, in slot order
        bool distantPlayer; // the last member a player far from the entry
        bool expected;
    } cases[] = {
        {"co-op: all", 0, 4, false, true},
        {"co-op: three", 0, 3, false, false},
        {"team deathmatch: one", 2, 1, false, true},
        {"team deathmatch: none", 2, 0, false, false},
        {"co-op: a distant player", 0, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.setup.gameType = c.gameType;
        for (int s = 0; s < kTeamSeats; ++s) {
            AIOfficer* m = members[size_t(s)];
            m->commandState = s < c.inPlace ? CmdState::InPosition : CmdState::MovingToPosition;
            m->character->mIsClientControlled.value = 0;
        }
        if (c.distantPlayer) {
            AIOfficer* p = members[3];
            p->character->mIsClientControlled.value = 1;
            p->commandState = CmdState::Wait;
            // Beyond the throw distance of the entry, outside every room.
            p->position = MakeGridPoint(e.entryPoint.x - gAITuning.ThrowDistance - 10, e.entryPoint.y, e.entryPoint.z);
        }
        EXPECT_EQ(e.AllInPlace(), c.expected);
    }
    state.setup.gameType = 0;
}

TEST_F(TeamStackTest, TheClearingOrderFollowsTheRoomsSize) {
    MakeElement();
    OfficerTeam& e = Element();
    // Slot 0 nearest but idle, slot 1 clearing, slot 2 with the longest way to go, slot 3 farthest.
    MoveTo(*members[0], 100, 36);
    MoveTo(*members[1], 60, 36);
    MoveTo(*members[2], 80, 36);
    MoveTo(*members[3], 20, 36);
    for (AIOfficer* m : members)
        m->mover.orderTo.Clear();
    members[1]->commandState = CmdState::Clear;
    WorldToGrid({0, 36, 0}, members[2]->mover.orderTo);
    struct Case {
        int32_t cubes;
        int8_t first, second;
    } cases[] = {
        {20, 1, 2},  // clearing first, then the longest way
        {50, 1, 0},  // clearing first, then the nearest
        {100, 0, 2}, // the nearest first
    };
    const uint16_t lobby = map.FindCellByName("lobby");
    const int32_t saved = map.GetCubeCell(lobby).usableCubeCount;
    GridPoint at;
    WorldToGrid({104, 36, 36}, at);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cubes);
        map.GetCubeCell(lobby).usableCubeCount = c.cubes;
        e.RankMembers(at, 1.0f);
        EXPECT_EQ(e.clearOrder[0].slot, c.first);
        EXPECT_EQ(e.clearOrder[1].slot, c.second);
        EXPECT_EQ(e.memberPlaces[c.first].rank, 0);
        EXPECT_EQ(e.memberPlaces[c.second].rank, 1);
    }
    map.GetCubeCell(lobby).usableCubeCount = saved;

    // Key pairs that are not in the table leave the order alone.
    const int8_t before = e.clearOrder[0].slot;
    e.SortClearOrder(1, 1);
    e.SortClearOrder(3, 0);
    EXPECT_EQ(e.clearOrder[0].slot, before);
}

TEST_F(TeamStackTest, WithoutDoorPointsTheRoutesLinkIsOnlyPushedApart) {
    // The route's last link ends right at the passage nodes of the doorway, too near
    // for either to count as a door point.
    MakeElement();
    OfficerTeam& e = Element();
    AIRoute route;
    GridPoint from = e.point;
    ASSERT_EQ(SearchNodePath(route, map.CellOfGridPoint(from), officeCell, from, doorPoint, false, false), 1);
    GridPoint before, last;
    route.route.GetLastStep(before, last);
    GridPoint passage;
    map.GetCubeCell(map.CellOfGridPoint(before)).FindPassageToward(before, officeCell, passage);
    ASSERT_FALSE(passage.IsSet()) << "the fixture has no door point in reach";

    e.entryAligned = 1;
    e.PlanEntry(officeCell, doorPoint);
    EXPECT_EQ(e.entryAligned, 0);
    EXPECT_EQ(e.entryCell, map.FindCellByName("lobby"));
    EXPECT_EQ(map.CellOfGridPoint(e.targetPoint), officeCell);
    // Each end 6 further from the other along the link (the roots round down).
    // Each end moved about 6 (then onto a stand point) away from the other along the link.
    GridPoint a = before, b = last;
    const int32_t link = teamai::Root(UpdateDistanceSq(a, last));
    EXPECT_GE(teamai::Root(UpdateDistanceSq(a, e.entryPoint)), 6);
    EXPECT_LE(teamai::Root(UpdateDistanceSq(a, e.entryPoint)), 9);
    EXPECT_GE(teamai::Root(UpdateDistanceSq(b, e.targetPoint)), 6);
    EXPECT_LE(teamai::Root(UpdateDistanceSq(b, e.targetPoint)), 9);
    GridPoint entry = e.entryPoint;
    EXPECT_GE(teamai::Root(UpdateDistanceSq(entry, e.targetPoint)), link + 10);
}

// Candidates on both sides of the line from the entry to the target: members
// keep to their side unless a closed door stands between the two points.
class StackSideTest : public TeamStackTest {};

TEST_F(StackSideTest, AnOpenPassageOrADoorLeavingItsPortalsKeepsMembersOnTheirSide) {
    Officer(90, 36, 0); // the leader, away from every candidate
    std::vector<AIOfficer*> members = {&Officer(45, 60, 1), &Officer(57, 60, 2)};
    Allocate();
    OfficerTeam& e = Seat(kTeamRed, {members[0], members[1]});
    door* officeDoor = SpawnOfficeDoor(false, *nav, [this](const char* c, Keys k) { return SpawnServer(c, k); });
    ASSERT_NE(officeDoor, nullptr);
    // A level line through the doorway, from the lobby into the office.
    const GridPoint entry = MakeGridPoint(50, 18, 24), target = MakeGridPoint(93, 18, 24);
    for (AIOfficer* m : members) {
        ASSERT_LT(GetSideOfLine(m->position, entry, target), 0) << "every member starts on one side";
        m->team = kTeamRed; // under this team's orders: the places near them stay free
    }

    struct Case {
        const char* name;
        int32_t doorFlags;
        bool passage; // the doorway without its door
        bool keepsSide;
    } cases[] = {
        {"a closed door", 0, false, false},
        {"a door that leaves its portals alone", 0x10, false, true},
        {"an open passage", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        officeDoor->mFlags.value = c.doorFlags;
        if (c.passage) std::erase_if(nav->boxes, [](const FakeBox& box) { return box.door != nullptr; });
        GridPoint a = entry;
        NavDoor* found = nullptr;
        ASSERT_EQ(FindDoorOnLine(a, target, found, false), !c.passage);
        e.PlanStackPositions(entry, target);
        int otherSide = 0;
        for (int s = 0; s < 2; ++s) {
            ASSERT_FALSE(GridPointsMatch(e.memberPlaces[s].place, members[size_t(s)]->position)) << s;
            if (GetSideOfLine(e.memberPlaces[s].place, entry, target) >= 0) ++otherSide;
        }
        if (c.keepsSide)
            EXPECT_EQ(otherSide, 0);
        else
            EXPECT_GT(otherSide, 0) << "the nearest candidates lie across the line";
    }
}

} // namespace

/*
 * Runs path requests through a built three-room map and checks the waypoints, states and failure
 * messages that come out. A request has up to three parts: a first leg inside the start cell, a
 * route over waypoint nodes and a last leg inside the goal cell. FindPath starts the searches, and
 * Continue carries on what the deadline cut short. States 1, 2 and 3 mean the current waypoint
 * lies on the first leg, the node route or the last leg; 4 and up mean a search is unfinished, and
 * 0 that no waypoint is left. The tests choose between whole and interrupted searches by setting
 * the deadline against a frozen clock.
 */
#include "ai/nav/AIPath.h"
#include "NavTestSupport.h"
#include "ai/nav/CubeCell.h"

namespace {

// A grid unit is 1.5 world units and the conversion truncates toward zero, so 16.7 becomes 11 and
// -500 becomes -333.
GridPoint W(float x, float y, float z) {
    GridPoint g;
    WorldToGrid({x, y, z}, g);
    return g;
}

// Three rooms in a row with open doorways; a passage node on each side of each doorway.
class PathRequestTest : public NavMapTest {
protected:
    void SetUp() override {
        NavMapTest::SetUp();
        // The failure reporter remembers a pair outside the AIPath objects, so one left by an
        // earlier test could swallow a message counted here.
        ResetPathFailureReport();
        gCubeCellMap = &map;
        FloorRoom("lobby", 0, 0, 107, 71);
        FloorRoom("office", 110, 0, 181, 71);
        FloorRoom("store", 184, 0, 255, 71);
        // The two boxes of a wall leave a gap from z 25 to 47; the passage nodes stand at z 36.2,
        // about its middle.
        world.AddBox({107, 0, -10}, {110, 100, 25}, 128);
        world.AddBox({107, 0, 47}, {110, 100, 81}, 128);
        world.AddBox({181, 0, -10}, {184, 100, 25}, 128);
        world.AddBox({181, 0, 47}, {184, 100, 81}, 128);
        world.AddBox({-10, 0, -5}, {265, 100, -1}, 128);
        world.AddBox({-10, 0, 72}, {265, 100, 77}, 128);
        world.AddWaypoint("l1", {36.2f, 16.7f, 36.2f});
        world.AddWaypoint("office_entry_l", {78.2f, 16.7f, 36.2f});
        world.AddWaypoint("office_entry_o", {122.2f, 16.7f, 36.2f});
        world.AddWaypoint("o1", {150.2f, 16.7f, 20.2f});
        world.AddWaypoint("store_arch_o", {170.2f, 16.7f, 36.2f});
        world.AddWaypoint("store_arch_s", {196.2f, 16.7f, 36.2f});
        world.AddWaypoint("s1", {230.2f, 16.7f, 36.2f});
        ASSERT_TRUE(map.Load(true));
        ASSERT_EQ(map.cellCount, 3);
        // With the clock held at 1000, a deadline of 100000 is far off, while the 999 used by some
        // tests has already passed.
        plat::headless::FreezeClock(1000);
        map.searchDeadline = 100000;
        lobby = W(20.2f, 16.7f, 20.2f);
        store = W(240.2f, 16.7f, 50.2f);
    }
    std::vector<GridPoint> Waypoints(const AIPath& path) {
        // Walking a copy leaves the cursor of the caller's path where it was; the guard ends the
        // loop should the waypoints not run out.
        AIPath walk;
        walk.CopyFrom(path);
        std::vector<GridPoint> out;
        GridPoint g;
        for (int guard = 0; guard < 500 && walk.GetCurrentWaypoint(g); ++guard) {
            out.push_back(g);
            walk.AdvanceWaypoint();
        }
        return out;
    }
    uint16_t CellOf(const GridPoint& g) {
        GVector w;
        // The map looks up cells in world coordinates, so the grid point is converted back first;
        // a result of 65535 means no cell.
        GridToWorld(g, w);
        return map.FindCellForPoint(w.x, w.y, w.z);
    }
    bool IsNode(const GridPoint& g) {
        for (int i = 0; i < map.waypointCount; ++i)
            if (GridPointsMatch(map.waypointNodes[i].point, g)) return true;
        return false;
    }
    // A cube leg toward a node may end within the clearance of it; the route goes on from the node.
    bool AtNode(const GridPoint& g) {
        for (int i = 0; i < map.waypointCount; ++i) {
            GridPoint a = g;
            // Comparing squares avoids a root; a point exactly at the clearance does not count as
            // being at the node.
            if (UpdateDistanceSq(a, map.waypointNodes[i].point) <
                uint32_t(gAITuning.CharacterClearance * gAITuning.CharacterClearance))
                return true;
        }
        return false;
    }
    // Each step walkable in its cell, or between nodes.
    void ExpectWalkable(const std::vector<GridPoint>& pts) {
        // With i + 1 on the left an empty list cannot wrap the unsigned size; lists of no or one
        // point have no step to check.
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const uint16_t a = CellOf(pts[i]), b = CellOf(pts[i + 1]);
            ASSERT_NE(a, 65535) << i;
            const bool walk = a == b && map.GetCubeCell(a).CanWalkStraight(pts[i], pts[i + 1]);
            // CanWalkStraight is asked only within one cell, so a doorway crossing has to pass as
            // a step from near one node to another node.
            EXPECT_TRUE(walk || (AtNode(pts[i]) && IsNode(pts[i + 1])) || GridPointsNear(pts[i], pts[i + 1])) << i;
        }
    }
    int Count(const std::string& text) {
        int n = 0;
        // Counts matching lines, not occurrences, over the log as it stands, so repeated calls in
        // a test give running totals.
        for (const std::string& line : DebugLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    AIPath path;
    PathPointArray noAvoid{20};
    GridPoint none, lobby, store;
};

TEST_F(PathRequestTest, ACrossCellRequestPassesThePassagesInOrder) {
    ASSERT_TRUE(path.FindPath(lobby, store, none, none, noAvoid, true));
    ASSERT_EQ(path.state, 1);
    auto pts = Waypoints(path);
    ASSERT_GE(pts.size(), 3u);
    ExpectWalkable(pts);
    EXPECT_EQ(CellOf(pts.front()), CellOf(lobby));
    EXPECT_TRUE(GridPointsMatch(pts.back(), path.goal));
    int lastCell = CellOf(pts.front());
    std::vector<int> cells{lastCell};
    // A cell is added only when it differs from the one before, so stepping back from the office
    // to the lobby and out again would give five entries, not three.
    for (const GridPoint& g : pts)
        if (CellOf(g) != lastCell) cells.push_back(lastCell = CellOf(g));
    EXPECT_EQ(cells.size(), 3u); // lobby, office, store, never back
    // And back.
    AIPath back;
    ASSERT_TRUE(back.FindPath(store, lobby, none, none, noAvoid, true));
    // Any finished state will do here, because a start placed well against the node route may have
    // no first leg.
    ASSERT_GE(back.state, 1);
    ASSERT_LE(back.state, 3);
    ExpectWalkable(Waypoints(back));
    // The straight line is 220 by 30 world units, about 148 grid units, so a length of 140 or less
    // would mean that part of the route is missing.
    EXPECT_GT(path.GetLength(), 140);
}

TEST_F(PathRequestTest, SearchesSpreadOverFramesGiveTheSameWaypointsAsOneCall) {
    ASSERT_TRUE(path.FindPath(lobby, store, none, none, noAvoid, true));
    const auto whole = Waypoints(path);
    map.searchDeadline = 999; // every search stops at its first deadline test
    AIPath spread;
    ASSERT_TRUE(spread.FindPath(lobby, store, none, none, noAvoid, true));
    std::vector<int32_t> states{spread.state};
    for (int frame = 0; frame < 20 && spread.state >= 4; ++frame) {
        plat::headless::AdvanceTime(1);
        ASSERT_TRUE(spread.Continue());
        states.push_back(spread.state);
    }
    // The deadline stays behind the clock, so a call gets no further than the next phase: FindPath
    // stops at 5, and three calls of Continue give 4, 6 and 1.
    EXPECT_EQ(states, (std::vector<int32_t>{5, 4, 6, 1}));
    const auto pts = Waypoints(spread);
    // The sizes must agree before the loop, which indexes whole by the positions of pts.
    ASSERT_EQ(pts.size(), whole.size());
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_TRUE(GridPointsMatch(pts[i], whole[i])) << i;
}

TEST_F(PathRequestTest, ARejectedRequestLeavesTheSearchInProgressWhole) {
    map.searchDeadline = 999;
    ASSERT_TRUE(path.FindPath(lobby, store, none, none, noAvoid, true));
    ASSERT_EQ(path.state, 5);
    const GridPoint start = path.start;
    EXPECT_FALSE(path.FindPath(W(-500, 16.7f, 20), store, none, none, noAvoid, true));
    // The message is in world units after a round trip through the grid: -500 becomes -333, then
    // -499.5, printed as -499; likewise 20 becomes 13, 19.5 and 19.
    EXPECT_EQ(Count("Invalid Start Point -499, 16, 19"), 1);
    EXPECT_FALSE(path.FindPath(lobby, W(9000, 16.7f, 20), none, none, noAvoid, true));
    EXPECT_EQ(Count("Invalid End Point"), 1);
    EXPECT_EQ(path.state, 5);
    EXPECT_TRUE(GridPointsMatch(path.start, start));
    EXPECT_EQ(path.startCell, CellOf(lobby));
    // With the deadline far off again, a single Continue runs the remaining phases, which shows
    // that the refused requests took nothing from the search.
    map.searchDeadline = 100000;
    ASSERT_TRUE(path.Continue());
    EXPECT_EQ(path.state, 1);
    AIPath fresh;
    ASSERT_TRUE(fresh.FindPath(lobby, store, none, none, noAvoid, true));
    EXPECT_EQ(Waypoints(path).size(), Waypoints(fresh).size());
}

TEST_F(PathRequestTest, ASameCellRequestHasOnlyItsLastLeg) {
    const GridPoint to = W(90.2f, 16.7f, 50.2f);
    struct Case {
        uint32_t deadline;
        // Lobby to lobby finishes at once in state 3, or waits in state 6 for its last leg when
        // the deadline has passed.
        int32_t state;
    } cases[] = {{100000, 3}, {999, 6}};
    for (const Case& c : cases) {
        map.searchDeadline = c.deadline;
        AIPath p;
        ASSERT_TRUE(p.FindPath(lobby, to, none, none, noAvoid, true));
        EXPECT_EQ(p.state, c.state);
        EXPECT_TRUE(p.firstLeg.result.IsEmpty());
        EXPECT_TRUE(p.nodeRoute.route.IsEmpty());
        if (c.state == 6) {
            ASSERT_TRUE(p.Continue());
            EXPECT_EQ(p.state, 3);
        }
        ExpectWalkable(Waypoints(p));
    }
}

TEST_F(PathRequestTest, ASecondRequestBetweenTheSameCellsKeepsTheNodeRoute) {
    ASSERT_TRUE(path.FindPath(lobby, store, none, none, noAvoid, true));
    ASSERT_EQ(path.state, 1);
    const PathNode* head = path.nodeRoute.route.head;
    const GridPoint other = W(30.2f, 16.7f, 60.2f);
    ASSERT_TRUE(path.FindPath(other, store, none, none, noAvoid, true));
    // The same head pointer, not just an equal point, shows that the route was kept; the start
    // moved, but within the lobby.
    EXPECT_EQ(path.nodeRoute.route.head, head); // not searched again
    EXPECT_EQ(path.state, 1);
    ExpectWalkable(Waypoints(path));
}

TEST_F(PathRequestTest, AStartNearerTheSecondNodeSkipsTheFirstLeg) {
    // In the lobby, on the office side of its entry node: nearer the office node than the entry node is.
    const GridPoint start = W(90.2f, 16.7f, 50.2f);
    ASSERT_TRUE(path.FindPath(start, store, none, none, noAvoid, true));
    ASSERT_TRUE(path.nodeRoute.route.head && path.nodeRoute.route.head->next);
    GridPoint s = path.start, a = path.nodeRoute.route.head->point;
    const GridPoint& b = path.nodeRoute.route.head->next->point;
    // In world units the start is 32 by 14 from the office node, 1220 squared, and the entry node
    // is 44 away, 1936 squared; walking to the entry node first would be a detour.
    ASSERT_LT(UpdateDistanceSq(s, b), UpdateDistanceSq(a, b)) << path.start.x;
    EXPECT_TRUE(path.firstLeg.result.IsEmpty());
    EXPECT_EQ(path.state, 2);
    GridPoint cur;
    ASSERT_TRUE(path.GetCurrentWaypoint(cur));
    EXPECT_TRUE(GridPointsMatch(cur, path.nodeRoute.route.head->point));
}

TEST_F(PathRequestTest, FollowingToTheEndAndWalkingAlongThePath) {
    const GridPoint to = W(90.2f, 16.7f, 50.2f);
    ASSERT_TRUE(path.FindPath(lobby, to, none, none, noAvoid, true));
    GridPoint out = W(1, 2, 3);
    const GridPoint kept = out;
    // A distance of zero succeeds without writing to out.
    EXPECT_TRUE(path.PointAlongPath(out, 0));
    EXPECT_TRUE(GridPointsMatch(out, kept));
    const auto pts = Waypoints(path);
    ASSERT_GE(pts.size(), 2u);
    int32_t byHand = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        GridPoint a = pts[i];
        // The root is truncated for each step, not for the sum: two steps of 1.9 count as 2, not
        // 3. Adding up exact lengths would not match GetLength.
        byHand += TruncatedRoot(UpdateDistanceSqPlain(a, pts[i + 1]));
    }
    EXPECT_EQ(path.GetLength(), byHand);
    EXPECT_EQ(path.RemainingLength(pts[0]), byHand);
    GridPoint along;
    // A distance that ends inside the first step yields the waypoint at the end of that step, not
    // a point in between.
    EXPECT_TRUE(path.PointAlongPath(along, 1));
    EXPECT_TRUE(GridPointsMatch(along, pts[1]));
    // A waypoint put before the current one becomes current once the cursor has moved.
    AIPath copy;
    copy.CopyFrom(path);
    EXPECT_TRUE(copy.IsSameRequest(path.start, path.goal, none, none, noAvoid));
    EXPECT_FALSE(copy.IsSameRequest(path.start, store, none, none, noAvoid));
    copy.AdvanceWaypoint();
    const GridPoint extra = W(60.2f, 16.7f, 30.2f);
    copy.InsertWaypoint(extra);
    GridPoint cur;
    ASSERT_TRUE(copy.GetCurrentWaypoint(cur));
    EXPECT_TRUE(GridPointsMatch(cur, extra));
    // Off the end: state 0 and no waypoint.
    for (size_t i = 0; i < pts.size(); ++i)
        path.AdvanceWaypoint();
    // Waypoints walked a copy, so path was still at its first waypoint; one advance per waypoint
    // puts the cursor just past the last.
    EXPECT_EQ(path.state, 0);
    EXPECT_FALSE(path.GetCurrentWaypoint(cur));
    EXPECT_FALSE(path.PeekNextWaypoint(cur));
    EXPECT_EQ(path.GetLength(), 0);
}

TEST_F(PathRequestTest, AFailedLastLegIsReportedOncePerPairAndNeverWithAvoidPoints) {
    // A search allowed a single expansion cannot cross the lobby.
    gAITuning.MaxPathDepth = 0;
    gAITuning.MaxPathIterations = 0;
    const GridPoint to = W(90.2f, 16.7f, 50.2f), other = W(90.2f, 16.7f, 20.2f);
    struct Case {
        GridPoint goal;
        bool withAvoid;
        int messages;
    } cases[] = {
        {to, true, 0}, {to, false, 1}, {to, false, 1}, {other, false, 2}, {to, false, 3},
    };
    PathPointArray avoid(20);
    avoid.SetCount(1);
    avoid.At(0).point = W(60.2f, 16.7f, 10.2f);
    avoid.At(0).rank = 0;
    // The counts add up over the rows: the avoid request adds none, the first plain one makes 1,
    // its repeat adds none, another goal makes 2, and the first goal again makes 3, since only the
    // last reported pair is remembered.
    for (const Case& c : cases) {
        AIPath p;
        EXPECT_FALSE(p.FindPath(lobby, c.goal, none, none, c.withAvoid ? avoid : noAvoid, true));
        EXPECT_EQ(p.state, 0);
        EXPECT_EQ(Count("Could not find path from"), c.messages);
    }
}

TEST_F(PathRequestTest, EndsNearerThanTheNodeRangeNeverUseWaypoints) {
    CubeCell& cell = map.GetCubeCell(CellOf(lobby));
    CubePathSearch search(&cell);
    const GridPoint to = W(60.2f, 16.7f, 30.2f);
    // The ends are 40 by 10 world units apart, about 27 grid units, and the leg is searched
    // directly, without FindPath.
    ASSERT_EQ(AIPath::SearchCubeLeg(search, &cell, lobby, to, none, none, &noAvoid, 0, 3, false, true), 1);
    for (PathNode* n = search.result.head; n; n = n->next)
        EXPECT_FALSE(IsNode(n->point));
}

} // namespace

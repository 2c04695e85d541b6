/*
 * Checks how waypoint and threat nodes take their places from spawn keys and link up, and what the
 * cell map built on them answers about cells, cleared flags, destinations, walks and candidate
 * cubes. NodeLinkTest writes records straight into the map: Nodes first, then any masks, then
 * Link. CellQueryTest fills the fake world with rooms and nodes and runs a full Load, so its
 * expected numbers follow from the coordinates in its SetUp. World and grid coordinates are both
 * in use, with world = grid * 1.5 + 0.2, so 36.2 is grid 24.
 */
#include "NavTestSupport.h"
#include "ai/nav/WaypointNode.h"
#include "engine/GKeyValue.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"

namespace {

GridPoint P(int x, int y, int z) { return MakeGridPoint(x, y, z); }

class WaypointEntityTest : public NavMapTest {};

TEST_F(WaypointEntityTest, SpawnKeysAndTheHeightAboveTheFloor) {
    world.AddBox({-100, -10, -100}, {100, 0.2f, 100}, 0); // floor top at grid 0
    struct Case {
        float y;
        int grid;
    } cases[] = {{30.2f, 11}, {4.7f, 11}};
    // Both heights must land on the same grid height, measured from the floor and not from the
    // key: 11 * 1.5 + 0.2 = 16.7, whether the key said 30.2 or 4.7.
    for (const Case& c : cases) {
        KeyValueList keys;
        char origin[64];
        std::snprintf(origin, sizeof origin, "1.7 %g 3.2", c.y);
        keys.Append("Origin", origin);
        keys.Append("StopNode", "1");
        keys.Append("StopNodeRadius", "30");
        keys.Append("VisibleNodes", "a b");
        waypointnode node;
        node.ParseSpawnKeys(0, 0, EntityParams(&keys));
        EXPECT_EQ(node.gridPos.y, c.grid) << c.y;
        EXPECT_EQ(node.gridPos.x, 1);
        EXPECT_EQ(node.gridPos.z, 2);
        EXPECT_FLOAT_EQ(node.mPos.value.y, c.grid * 1.5f + 0.2f);
        EXPECT_EQ(node.mStopNode.value, 1);
        EXPECT_EQ(node.mStopNodeRadius.value, 30);
        EXPECT_EQ(node.mEscapeNode.value, 0);
        EXPECT_STREQ(node.ViewedList(), "a b");
        EXPECT_STREQ(node.IgnoredList(), "");
    }
    // The negative coordinate matters: -1.3 / 1.5 is about -0.87, and a conversion that cut toward
    // zero would give 0 instead of -1.
    threatnode threat;
    KeyValueList keys;
    keys.Append("Origin", "3.2 0.2 -1.3");
    threat.ParseSpawnKeys(0, 0, EntityParams(&keys));
    EXPECT_EQ(threat.gridPos.x, 2);
    EXPECT_EQ(threat.gridPos.z, -1);
}

TEST_F(WaypointEntityTest, BothClassesRegisterUnderTheirNamesAndIds) {
    EXPECT_EQ(FindPluginID(kPluginEntity, "waypointnode", nullptr), 10010u);
    EXPECT_EQ(FindPluginID(kPluginEntity, "threatnode", nullptr), 10020u);
    std::unique_ptr<GameEntity> e(static_cast<GameEntity*>(CreatePlugin(kPluginEntity, "waypointnode", 0)));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsKindOf("WaypointNode"));
    EXPECT_EQ(e->GetClassId(), 10010);
}

// The node stands at 500, 500, far from the one room. A stray node must not fail the load; it is
// reported in a debug line instead.
TEST_F(WaypointEntityTest, ANodeWithNoFloorIsReportedAsInNoCell) {
    FloorRoom("lobby", 0, 0, 71, 71);
    world.AddWaypoint("w1", {36.2f, 16.7f, 36.2f});
    KeyValueList keys;
    keys.Append("Origin", "500 20 500");
    waypointnode lost;
    lost.ParseSpawnKeys(0, 0, EntityParams(&keys));
    world.AddWaypoint("lost", lost.mPos.value);
    ASSERT_TRUE(map.Load(true));
    bool reported = false;
    for (const std::string& line : DebugLines())
        if (line.find("is not in valid cell") != std::string::npos && line.rfind("Waypoint at ", 0) == 0)
            reported = true;
    EXPECT_TRUE(reported);
}

// Records placed by hand in one or two cells, linked over the fake world's traces.
class NodeLinkTest : public NavMapTest {
protected:
    // Replaces the whole record array, so references taken through N before this call dangle
    // afterwards. A record's index must equal its place in the array.
    void Nodes(std::vector<std::pair<GridPoint, uint16_t>> at) {
        map.waypointNodes.reset(new WaypointNodeRecord[at.size()]);
        map.waypointCount = static_cast<int16_t>(at.size());
        for (size_t i = 0; i < at.size(); ++i) {
            map.waypointNodes[i].point = at[i].first;
            map.waypointNodes[i].cell = at[i].second;
            map.waypointNodes[i].index = static_cast<uint16_t>(i);
        }
        gCubeCellMap = &map;
    }
    // Goes after Nodes and after any change to an ignoreMask, because the links are worked out
    // from the records as they stand at this moment.
    void Link() {
        for (int i = 0; i < map.waypointCount; ++i) map.waypointNodes[i].BuildNodeLinks();
    }
    WaypointNodeRecord& N(int i) { return map.waypointNodes[i]; }
};

// Direction 2 is +x and 6 is -x. Between two cells 35 grid units still link and 36 do not, while
// inside one cell 80 still link.
TEST_F(NodeLinkTest, DistanceAcrossCellsAndWallsDecideTheLinks) {
    struct Case {
        int apart;
        uint16_t otherCell;
        bool linked;
    } cases[] = {{30, 1, true}, {80, 1, false}, {80, 0, true}, {35, 1, true}, {36, 1, false}};
    for (const Case& c : cases) {
        Nodes({{P(0, 11, 0), 0}, {P(c.apart, 11, 0), c.otherCell}});
        Link();
        EXPECT_EQ(N(0).links[2] == &N(1), c.linked) << c.apart << " " << c.otherCell;
        EXPECT_EQ(N(1).links[6] == &N(0), c.linked) << c.apart << " " << c.otherCell;
    }
    // A wall 5 to one side of the line clears the centre trace but not the parallel one.
    world.AddBox({10, 0, 7.7f}, {20, 40, 20}, 128);
    // Two nodes of one cell 30 apart would link by the cases above, so the missing link comes from
    // the wall. Its near face at z 7.7 is grid 5.
    Nodes({{P(0, 11, 0), 0}, {P(30, 11, 0), 0}});
    Link();
    EXPECT_EQ(N(0).links[2], nullptr);
}

TEST_F(NodeLinkTest, IgnoredDirectionsAndExplicitLists) {
    Nodes({{P(0, 11, 0), 0}, {P(20, 11, 0), 0}, {P(40, 11, 0), 0}});
    // Bit 2 stops node 0 from linking in direction 2, but node 1 still links back: an ignored
    // direction works one way.
    N(0).ignoreMask = 1u << 2;
    Link();
    EXPECT_EQ(N(0).links[2], nullptr);
    EXPECT_EQ(N(1).links[6], &N(0));
    EXPECT_EQ(N(1).links[2], &N(2)); // the nearer node east wins
}

TEST_F(NodeLinkTest, LoaderListsLinkBothWaysAndTakeNoAutomaticLinks) {
    FloorRoom("lobby", 0, 0, 71, 71);
    // Nodes a, b and c stand in a row at grid x 8, 24 and 40. Because a lists c, the two link past
    // b, and b gets no link to a although a is right beside it.
    world.AddWaypoint("a", {12.2f, 16.7f, 12.2f}).viewed = "c";
    world.AddWaypoint("b", {36.2f, 16.7f, 12.2f});
    world.AddWaypoint("c", {60.2f, 16.7f, 12.2f}).ignored = "nobody";
    world.AddWaypoint("d", {36.2f, 16.7f, 48.2f}).ignored = "C";
    ASSERT_TRUE(map.Load(true));
    WaypointNodeRecord* r = map.waypointNodes.get();
    EXPECT_EQ(r[0].explicitLinks, 1);
    EXPECT_EQ(r[0].links[2], &r[2]);
    EXPECT_EQ(r[2].links[6], &r[0]);
    EXPECT_EQ(r[1].links[6], nullptr); // nothing links to a node with its own list
    for (WaypointNodeRecord* link : r[0].links) EXPECT_TRUE(link == nullptr || link == &r[2]);
    // From d at grid (24, 32) to c at (40, 8) is 16 in x and -24 in z, the diagonal 3. The list
    // says "C" and the node is "c", so names match without regard to case.
    EXPECT_EQ(r[3].ignoreMask, 1u << 3);
    EXPECT_EQ(r[3].links[3], nullptr);
    EXPECT_EQ(r[3].links[4], &r[1]);
}

// A lobby and a store room joined through an associated part, both with nodes.
class CellQueryTest : public NavMapTest {
protected:
    // The annex names the lobby's base name as its associated room, so three rooms make two cells:
    // lobby with annex is 0, store is 1. Nodes l2 and s1 sit at grid x 44 and 70, 26 apart and so
    // near enough to link across cells. Later tests rely on the node order l1, l2, s1, s2.
    void SetUp() override {
        NavMapTest::SetUp();
        FakeRoom& lobby = FloorRoom("Lobby", 0, 0, 71, 71);
        lobby.baseName = "lobby";
        FakeRoom& annex = FloorRoom("Annex", 0, 72, 71, 107);
        annex.associated = "lobby";
        FloorRoom("Store", 100, 0, 171, 71);
        world.AddWaypoint("l1", {36.2f, 16.7f, 36.2f});
        world.AddWaypoint("l2", {66.2f, 16.7f, 36.2f}).escape = 1;
        world.AddWaypoint("s1", {105.2f, 16.7f, 36.2f});
        world.AddWaypoint("s2", {136.2f, 16.7f, 36.2f});
        world.threats.push_back({140.2f, 16.7f, 40.2f});
        ASSERT_TRUE(map.Load(true));
    }
};

TEST_F(CellQueryTest, PointsNamesAndConnections) {
    EXPECT_EQ(map.cellCount, 2);
    EXPECT_EQ(map.FindCellForPoint(30, 10, 90), 0); // inside the annex, merged into the lobby
    EXPECT_EQ(map.FindCellForPoint(130, 10, 30), 1);
    EXPECT_EQ(map.FindCellForPoint(500, 10, 30), 65535);
    EXPECT_EQ(map.FindCellByName("STORE"), 1);
    EXPECT_EQ(map.FindCellByName("annex"), 0);
    EXPECT_EQ(map.FindCellByName("garage"), 65535);
    // The no-cell index answers cell 0 and not an empty cell, so a caller has to test for 65535
    // first or it will act on the first cell.
    EXPECT_EQ(&map.GetCubeCell(65535), &map.cells[0]);
    EXPECT_EQ(map.GetCubeCell(2).cubeCount, 0); // past the count: the shared empty cell
    EXPECT_EQ(map.GetCubeCell(2).waypointCount, 0);
    bool same = false;
    // Equal indices count as connected whatever their range: 3 is past the two cells here and
    // still answers true.
    EXPECT_TRUE(map.AreCellsConnected(3, 3, &same));
    EXPECT_TRUE(same);
    EXPECT_FALSE(map.AreCellsConnected(3, 65535, &same));
    EXPECT_TRUE(map.AreCellsConnected(0, 1, &same)); // l2 and s1 are 26 apart with a clear line
    EXPECT_FALSE(same);
    uint16_t cell = 0;
    int32_t cube = 0;
    map.LocatePoint(GridPoint{}, cell, cube);
    EXPECT_EQ(cell, 65535);
    EXPECT_EQ(cube, -1);
    map.LocatePoint(P(88, 11, 24), cell, cube);
    EXPECT_EQ(cell, 1);
    EXPECT_GE(cube, 0);
    EXPECT_TRUE(map.IsNearEscapeNode(P(44, 11, 24)));
    EXPECT_FALSE(map.IsNearEscapeNode(P(0, 11, 0)));
    EXPECT_TRUE(map.IsNearThreatNode(P(93, 11, 27), 8));
    EXPECT_TRUE(map.IsNearPassageNode(P(44, 11, 24)));
}

TEST_F(CellQueryTest, ACellWithoutNodesAnswersNoneWhenReadFromItsFile) {
    files->files["test.ccm"] = ReadFile("test.ccm");
    // The cells come from the saved file but the waypoints from the world, so erasing s1 and s2
    // leaves the store with cubes and no node. A point inside it must then answer 65535.
    world.waypoints.erase(world.waypoints.begin() + 2, world.waypoints.end());
    CubeCellMap fresh;
    ASSERT_TRUE(fresh.Load(false));
    EXPECT_EQ(fresh.FindCellForPoint(130, 10, 30), 65535);
    EXPECT_EQ(fresh.FindCellForPoint(30, 10, 30), 0);
}

TEST_F(CellQueryTest, ClearedFlagsReachEveryRoomOfTheCellAndResetRestoresTheLists) {
    CubeCell& lobby = map.cells[0];
    lobby.MarkCleared(1);
    EXPECT_TRUE(lobby.IsCleared(1));
    EXPECT_FALSE(lobby.IsCleared(0));
    EXPECT_EQ(world.rooms[1]->good, 1); // the annex's copy too
    EXPECT_GT(world.rooms[1]->changes, 0);
    // Leaves marks for the reset to undo. Resetting camp 1 empties sidePoints[0] as well, and the
    // reference of sidePoints[1] goes back to the cell's first node.
    lobby.waypoints[0]->reached[1] = 1;
    lobby.sidePoints[0].points.SetCount(3);
    map.ResetAllCleared(1);
    EXPECT_FALSE(lobby.IsCleared(1));
    EXPECT_EQ(lobby.waypoints[0]->reached[1], 0);
    EXPECT_EQ(lobby.sidePoints[0].points.Count(), 0);
    EXPECT_EQ(lobby.sidePoints[1].reference.x, lobby.waypoints[0]->point.x);
}

TEST_F(CellQueryTest, NearestUsablePointsAndDestinations) {
    CubeCell& lobby = map.cells[0];
    GridPoint g = P(25, 11, 25);
    EXPECT_TRUE(lobby.MoveToNearestUsable(g));
    EXPECT_TRUE(lobby.cubes[lobby.CubeIndexAt(g)].IsPointUsable(9));
    g = P(25, 11, 25);
    EXPECT_TRUE(lobby.SnapToUsable(g));
    g = P(-500, 11, 25);
    EXPECT_FALSE(lobby.SnapToUsable(g));
    g = P(4, 11, 4); // the lobby's south-west corner, next to nothing closed
    EXPECT_TRUE(lobby.FindNearestUsablePoint(g));
    GridPoint to = P(90, 11, 20);
    EXPECT_TRUE(map.ResolveDestination(P(24, 11, 24), to));
    GridPoint nowhere = P(24, 11, 24);
    // Called twice with the same start on purpose: the first failure is reported and the repeat
    // stays silent.
    EXPECT_FALSE(map.ResolveDestination(P(900, 11, 900), nowhere));
    EXPECT_FALSE(map.ResolveDestination(P(900, 11, 900), nowhere));
    EXPECT_EQ(DebugLines().back().find("Point 900"), 0u);
    size_t reports = 0;
    for (auto& l : DebugLines()) reports += l.rfind("Point 900", 0) == 0;
    EXPECT_EQ(reports, 1u); // the same point is reported once
    // A failed destination is still overwritten, here with the start's x of 24, so a caller cannot
    // count on keeping its old value.
    GridPoint outside = P(900, 11, 900);
    EXPECT_FALSE(map.ResolveDestination(P(24, 11, 24), outside));
    EXPECT_EQ(outside.x, 24);
}

TEST_F(CellQueryTest, StraightWalksStepsAndCorners) {
    const CubeCell& lobby = map.cells[0];
    GridPoint a, b;
    lobby.cubes[0].GetStandPoint(8, a);
    EXPECT_TRUE(lobby.CanWalkStraight(a, a));
    lobby.cubes[lobby.cubeCount - 1].GetStandPoint(8, b);
    // The answer is not a plain yes or no: 255 for the far point also counts as true in a
    // condition, so callers must compare with 1.
    EXPECT_EQ(lobby.SameStandPoint(a, P(900, 11, 900)), 255);
    EXPECT_EQ(lobby.SameStandPoint(a, a), 1);
    GridPoint out;
    EXPECT_TRUE(lobby.StepTarget(a, 2, out));
    EXPECT_EQ(out.x, a.x + 8);
    EXPECT_EQ(lobby.NeighbourCube(0, 6), -1); // toward the lattice edge
    EXPECT_FALSE(lobby.ContainsGridPoint(P(-1, 11, 5)));
    GridPoint c1, c2;
    GridPoint near;
    lobby.cubes[0].GetStandPoint(2, near);
    EXPECT_TRUE(lobby.FindCornerPoints(a, near, c1, c2));
    // The lobby links to cell 1 and no other, so leaving out 1 leaves nothing, while leaving out 5
    // still leaves that link.
    EXPECT_FALSE(lobby.LinksBeyond(1));
    EXPECT_TRUE(lobby.LinksBeyond(5));
    EXPECT_FALSE(lobby.LinksBeyond(0)); // its own index needs a second such link
}

TEST_F(NavMapTest, AVerticalPairAnswersFalseWithoutHanging) {
    FakeRoom& tall = FloorRoom("tall", 0, 0, 71, 71, 0, 100);
    tall.multiLevels = 1;
    world.AddBox({36, 50, -40}, {110, 54.2f, 110}, 0); // an upper floor over the east half
    world.AddWaypoint("low", {12.2f, 16.7f, 12.2f});
    world.AddWaypoint("high", {60.2f, 70.7f, 60.2f});
    ASSERT_TRUE(map.Load(true));
    const CubeCell& cell = map.cells[0];
    ASSERT_EQ(cell.ny, 2);
    // The points share x and z and differ by one level, 36 in height, so a walk that steps
    // sideways has no direction to move in and must give up. The upper floor's top at 54.2 is grid
    // 36, hence the limit tested at the end.
    GridPoint low = P(40, 18, 40), high = P(40, 54, 40);
    EXPECT_FALSE(cell.CanWalkStraight(low, high));
    // Above the gap of the upper level the nearest usable place is on the level below.
    GridPoint g = P(4, 54 + 11, 4);
    EXPECT_TRUE(cell.MoveToNearestUsable(g));
    EXPECT_LT(g.y, 36);
}

} // namespace

namespace {

TEST_F(CellQueryTest, TheGamesReachTheDatabaseThroughTheirServiceInterface) {
    files->files["test.ccm"] = ReadFile("test.ccm");
    CubeCellMap fresh;
    CubeCellMapService& service = fresh;
    EXPECT_TRUE(service.Load(0)); // reads the file; building is not the games' to ask
    EXPECT_EQ(service.CellCount(), 2);
    EXPECT_EQ(service.FindCellByName("store"), 1);
    EXPECT_EQ(service.CellSize(65535), fresh.cells[0].usableCubeCount);
    uint16_t cell = 0;
    uint32_t cube = 0;
    service.LocatePoint(GridPoint{}, cell, cube);
    EXPECT_EQ(cell, 65535);
    // The map's own LocatePoint gives cube -1; through the interface's unsigned number the same
    // answer has all bits set.
    EXPECT_EQ(cube, 0xFFFFFFFFu);
    service.SetBaseCell(1, 1);
    EXPECT_EQ(service.GetBaseCell(1), 1);
    EXPECT_EQ(service.GetBaseCell(7), 65535);
    files->files.erase("test.ccm");
    CubeCellMap missing;
    CubeCellMapService& none = missing;
    EXPECT_FALSE(none.Load(0));
    EXPECT_EQ(Warnings().back(),
              "Cube Cell Map test does not exist or is out of sync with the .scn file.  AI Not Initialized.");
}

} // namespace

namespace {

TEST(NavigationMaker, TheGamesMakeAndFreeTheDatabaseThroughTheInstalledMaker) {
    InstallNavigationDatabaseMaker();
    CubeCellMapService* made = MakeCubeCellMap();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<CubeCellMapService*>(gCubeCellMap), made);
    EXPECT_EQ(MakeCubeCellMap(), made); // one at a time
    EXPECT_EQ(made->GetBaseCell(0), 65535);
    FreeCubeCellMap();
    EXPECT_EQ(gCubeCellMap, nullptr);
    EXPECT_EQ(TheCubeCellMap(), nullptr);
    // The maker is global, so it is taken out again; otherwise it would stay installed for
    // whatever runs next.
    SetCubeCellMapMaker(nullptr);
}

} // namespace

namespace {

TEST_F(CellQueryTest, PointsAreSeenAsideUnlessTheyLieAheadOfTheFacing) {
    const GridPoint point = MakeGridPoint(12, 18, 28), viewer = MakeGridPoint(40, 11, 28);
    // From the point at x 12 the viewer at x 40 lies in direction 2, so 6 answers true and 2
    // false.
    EXPECT_TRUE(point.CanSeeAside(viewer, DirStep{6, 1}, false));
    EXPECT_FALSE(point.CanSeeAside(viewer, DirStep{2, 1}, false)); // the viewer lies that way
    EXPECT_FALSE(point.CanSeeAside(MakeGridPoint(100, 11, 28), DirStep{6, 1}, false)); // another cell
    SidePointList list;
    list.reference = MakeGridPoint(60, 11, 60);
    ASSERT_TRUE(list.Insert(point, 3.0, false));
    ASSERT_TRUE(list.Insert(MakeGridPoint(12, 18, 4), kFixedThreat, false));
    GridPoint v = viewer;
    list.MarkSeen(v, DirStep{6, 1}, MakeGridPoint(0, 0, 0));
    EXPECT_EQ(list.points.At(list.points.IndexOf(point)).visited, 1);
    EXPECT_EQ(list.points.At(list.points.IndexOf(MakeGridPoint(12, 18, 4))).visited, 0);
}

TEST_F(CellQueryTest, TheCandidateWalkVisitsRingsThenCoverNodesFarEnough) {
    CubeCell& store = map.cells[1];
    CandidateIterator it;
    // The cubes are numbered x + 2 * z, so the walk (0, 0), (1, 0), (1, 1), (0, 1) comes out as 0,
    // 1, 3, 2. A negative answer ends it.
    store.SetUpIterator(it, MakeGridPoint(80, 11, 12), 2, false);
    std::vector<int32_t> seen;
    for (int32_t k; (k = store.NextCandidateCube(it, kGridUnset)) >= 0;) seen.push_back(k);
    // Ring 0, then ring 1 from (1, 0) anticlockwise, around cube (0, 0) of a 2 by 2 lattice.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 3, 2}));
    // No node of the fixture is cover, so the flag is set by hand; x 300 puts the base point well
    // outside the store.
    store.waypoints[0]->isCover = 1;
    store.SetUpIterator(it, MakeGridPoint(300, 11, 12), 1, true);
    seen.clear();
    for (int32_t k; (k = store.NextCandidateCube(it, kGridUnset)) >= 0;) seen.push_back(k);
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.size(), 1u); // the far cover node's rings follow the base point's
}

} // namespace

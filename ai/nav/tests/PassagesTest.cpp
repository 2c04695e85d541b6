/*
 * Checks the queries that work on passages between cells and on the side points a cell keeps for
 * each side, using a building of three rooms in a row: lobby, office and store. Passage tests
 * compare the answers with known waypoint nodes, while side point tests fill or build a cell's
 * list and then mark points done through the cell and read them back through the cell or the map.
 * Cleared flags and side point lists live in the cells, so loops over cases reset them before each
 * round. Tests of random picks seed the generator first, which makes their draws repeatable. The
 * last tests cover values kept between calls and when they must be worked out anew.
 */
#include "ThreeRoomFixture.h"
#include "ai/nav/GridQueries.h"
#include "game/data/Random.h"

namespace {

class PassagesTest : public ThreeRoomTest {
protected:
    const WaypointNodeRecord& Node(int index) const { return map.waypointNodes[index]; }
    CubeCell& Cell(int c) { return map.cells[c]; }
    // Lobby: 0 l1, 1 l2, 4 ld; office: 2 o1, 5 od, 6 os; store: 3 s1, 7 sd.
    static constexpr int kLd = 4, kOd = 5, kOs = 6, kSd = 7, kS1 = 3, kL1 = 0;
};

// The answer is the node on the far side of the passage, not the one in the asking cell: from od
// in the office it is ld in the lobby, and cell is that node's cell.
TEST_F(PassagesTest, FindDoorNearTakesTheNearestPassageOrOnlyOnesIntoTheFilterCell) {
    GridPoint out;
    uint16_t cell = 0;
    // From beside od: od's passage leads back into the lobby, os's into the store.
    const GridPoint g = Node(kOd).point;
    ASSERT_TRUE(Cell(1).FindDoorNear(g, out, cell, nullptr));
    EXPECT_EQ(cell, 0);
    EXPECT_TRUE(GridPointsMatch(out, Node(kLd).point));
    ASSERT_TRUE(Cell(1).FindDoorNear(g, out, cell, &Cell(2)));
    EXPECT_EQ(cell, 2);
    EXPECT_TRUE(GridPointsMatch(out, Node(kSd).point));
    // The lobby has no passage into the store.
    EXPECT_FALSE(Cell(0).FindDoorNear(Node(kL1).point, out, cell, &Cell(2)));
}

TEST_F(PassagesTest, FindPassageTowardNeedsTheRightCellAndDistance) {
    GridPoint out;
    Cell(0).FindPassageToward(Node(kL1).point, 1, out);
    EXPECT_TRUE(GridPointsMatch(out, Node(kLd).point));
    // out still holds the lobby's door node from the call before, so this also shows that a miss
    // unsets it.
    Cell(0).FindPassageToward(Node(kL1).point, 2, out);
    EXPECT_FALSE(out.IsSet());
    // Standing on the passage node itself: closer than 12.
    Cell(0).FindPassageToward(Node(kLd).point, 1, out);
    EXPECT_FALSE(out.IsSet());
}

// The open doorway at os rates 7 toward an uncleared store and 3 toward a cleared one. The passage
// at od rates 5 or 3 by the lobby's state, and is listed only when closed doors are included.
TEST_F(PassagesTest, FindNearestDoorPointRatesPassagesByDoorAndClearedCell) {
    struct Case {
        bool includeClosed;
        uint8_t storeCleared, lobbyCleared;
        int count;
        double osRating, odRating; // 0: not in the list
    } cases[] = {
        {false, 0, 0, 1, 7.0, 0.0},
        {false, 1, 0, 1, 3.0, 0.0},
        {true, 0, 0, 2, 7.0, 5.0},
        {true, 0, 1, 2, 7.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.includeClosed << int(c.storeCleared) << int(c.lobbyCleared));
        // The flags stay in the cells from one case to the next, so both are reset before the case
        // sets its own.
        Cell(2).ResetCleared(1);
        Cell(0).ResetCleared(1);
        if (c.storeCleared) Cell(2).MarkCleared(1);
        if (c.lobbyCleared) Cell(0).MarkCleared(1);
        SidePointList list;
        list.reference = Node(2).point;
        GridPoint out;
        ASSERT_TRUE(map.FindNearestDoorPoint(c.includeClosed, list, Node(kOd).point, out, 1));
        ASSERT_EQ(list.points.Count(), c.count);
        // Points are looked up by position because their order in the list is not part of the
        // check; a point that is not listed gives a negative index.
        const int os = list.points.IndexOf(Node(kOs).point), od = list.points.IndexOf(Node(kOd).point);
        ASSERT_GE(os, 0);
        EXPECT_DOUBLE_EQ(list.points.At(os).score, c.osRating);
        if (c.odRating > 0) {
            ASSERT_GE(od, 0);
            EXPECT_DOUBLE_EQ(list.points.At(od).score, c.odRating);
            EXPECT_TRUE(GridPointsMatch(out, Node(kOd).point)); // the nearest passage node
        } else {
            EXPECT_LT(od, 0);
        }
    }
    SidePointList list;
    GridPoint out;
    EXPECT_FALSE(map.FindNearestDoorPoint(true, list, MakeGridPoint(-500, 0, -500), out, 1)); // in no cell
}

TEST_F(PassagesTest, BuildSidePointsKeepsTheListForTheSameEntryAndRebuildsForANewOne) {
    CubeCell& office = Cell(1);
    const GridPoint entry = Node(kOd).point;
    office.BuildSidePoints(entry, Node(2).point, 1);
    // This refers to the list inside the cell, so the counts and flags read later show what the
    // further builds did to it.
    const PathPointArray& points = office.SidePoints(1).points;
    ASSERT_GT(points.Count(), 0);
    // The open doorway into the uncleared store must be watched.
    const int os = points.IndexOf(Node(kOs).point);
    ASSERT_GE(os, 0);
    EXPECT_DOUBLE_EQ(points.At(os).score, 7.0);
    const int count = points.Count();
    // The return value tells whether the call changed anything, so marking the same point again
    // gives false.
    ASSERT_TRUE(office.MarkSidePointDone(Node(kOs).point, 1));
    EXPECT_FALSE(office.MarkSidePointDone(Node(kOs).point, 1)); // already done
    // An entry point that differs by 10 in height still counts as the same entry. The list is
    // kept, and with it the done mark, which a rebuild would have lost.
    office.BuildSidePoints(MakeGridPoint(entry.x, entry.y + 10, entry.z), Node(2).point, 1);
    EXPECT_EQ(points.Count(), count);
    EXPECT_TRUE(office.IsSidePointDone(Node(kOs).point, 1));
    // The other side's list is apart.
    EXPECT_EQ(office.SidePoints(0).points.Count(), 0);
    // A different entry rebuilds the list, and the mark on os from before is gone.
    office.BuildSidePoints(Node(kOs).point, Node(2).point, 1);
    for (int i = 0; i < points.Count(); ++i) EXPECT_EQ(points.At(i).visited, 0);
}

TEST_F(PassagesTest, BuildSidePointsAddsWatchedShutDoorsForcedAndFallsBackToTheGivenPoint) {
    FakeDoor& door = Door();
    door.flags = 0x80;
    door.state = 1;
    door.origin = {104.2f, 10.0f, 36.2f}; // inside the lobby
    CubeCell& lobby = Cell(0);
    const GridPoint entry = Node(kLd).point;
    lobby.BuildSidePoints(entry, Node(kL1).point, 1);
    GridPoint doorPoint;
    // The door's origin is in world coordinates and the list holds grid points, so it is converted
    // first to make the lookup match.
    WorldToGrid(door.origin, doorPoint);
    const PathPointArray& points = lobby.SidePoints(1).points;
    const int at = points.IndexOf(doorPoint);
    ASSERT_GE(at, 0) << "within 24 of the entry, yet forced in";
    EXPECT_DOUBLE_EQ(points.At(at).score, kFixedThreat);

    // An open door is not watched; with nothing else, the fallback point stands in.
    door.state = 2;
    // The entry is the same as in the first build, which would keep the old list with the door
    // still in it. Emptying the list forces a new build.
    lobby.SidePoints(1).points.SetCount(0);
    lobby.BuildSidePoints(entry, Node(kL1).point, 1);
    EXPECT_LT(points.IndexOf(doorPoint), 0);
    EXPECT_GT(points.Count(), 0);
    bool onlyCubesOrFallback = true;
    // A score of kFixedThreat would be a watched door and 7.0 an open doorway into an uncleared
    // cell; neither may be left here.
    for (int i = 0; i < points.Count(); ++i)
        if (points.At(i).score == kFixedThreat || points.At(i).score == 7.0) onlyCubesOrFallback = false;
    EXPECT_TRUE(onlyCubesOrFallback);
}

// One side wins only if its count is more than double the other's: 5 against 2 passes, as 5 is
// above 4, while 3 against 2 and 2 against 1 do not. Points on the line count for neither side, so
// 1 against 0 wins even with four of them.
TEST_F(PassagesTest, CountPointsBySideNeedsMoreThanTwiceAsManyAndSkipsPointsOnTheLine) {
    const GridPoint a = G(0, 0, 0), b = G(0, 0, 200);
    // Which sign the clockwise side has is the line query's; find it once.
    const int cwSign = GetSideOfLine(G(50, 0, 100), a, b) > 0 ? 1 : -1;
    struct Case {
        int right, left, onLine, expected;
    } cases[] = {{5, 2, 0, 1}, {3, 2, 0, 0}, {2, 5, 0, -1}, {0, 0, 3, 0}, {1, 0, 4, 1}, {2, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.right << "/" << c.left << "/" << c.onLine);
        SidePointList& list = Cell(0).SidePoints(1);
        list.points.SetCount(0);
        list.reference = G(-1000, 0, -1000);
        int z = 10;
        // z runs on through all three loops, so no two points share a place; with at most seven
        // points it goes from 20 to 80, between the line's ends at 0 and 200.
        for (int i = 0; i < c.right; ++i) list.Insert(G(30, 0, z += 10), 3.0, true);
        for (int i = 0; i < c.left; ++i) list.Insert(G(-30, 0, z += 10), 3.0, true);
        for (int i = 0; i < c.onLine; ++i) list.Insert(G(0, 0, z += 10), 3.0, true);
        EXPECT_EQ(Cell(0).CountPointsBySide(a, b, 1), c.expected * cwSign);
    }
}

TEST_F(PassagesTest, SidePointQueriesOnTheDatabaseAnswerDoneOutsideEveryCell) {
    SidePointList& list = Cell(1).SidePoints(1);
    list.reference = G(-1000, 0, -1000);
    list.Insert(Node(2).point, 5.0, true);
    list.Insert(Node(kOs).point, 4.0, true);
    EXPECT_FALSE(map.IsSidePointDone(Node(2).point, 1));
    EXPECT_FALSE(map.AreSidePointsDone(Node(2).point, 1));
    GridPoint p;
    double rating = 0;
    // The index counts only points that are not done yet. At first os is number 1; once the other
    // point is marked it becomes number 0, and asking for number 1 then gives an unset point and a
    // rating of 0.
    Cell(1).GetSidePoint(1, p, rating, 1);
    EXPECT_TRUE(GridPointsMatch(p, Node(kOs).point));
    EXPECT_DOUBLE_EQ(rating, 4.0);
    ASSERT_TRUE(Cell(1).MarkSidePointDone(Node(2).point, 1));
    Cell(1).GetSidePoint(0, p, rating, 1);
    EXPECT_TRUE(GridPointsMatch(p, Node(kOs).point));
    Cell(1).GetSidePoint(1, p, rating, 1);
    EXPECT_FALSE(p.IsSet());
    EXPECT_EQ(rating, 0.0);
    Cell(1).MarkSidePointDone(Node(kOs).point, 1);
    EXPECT_TRUE(map.AreSidePointsDone(Node(2).point, 1));
    // Where there is nothing to check the answer is done: for a point in no cell, an unset point,
    // or a point its cell's list does not hold.
    GridPoint nowhere = G(-500, 0, -500), unset;
    EXPECT_TRUE(map.IsSidePointDone(nowhere, 1));
    EXPECT_TRUE(map.AreSidePointsDone(unset, 1));
    EXPECT_TRUE(map.IsSidePointDone(Node(kS1).point, 1)); // not in the store's (empty) list
}

// The answer is a cleared cell with an uncleared neighbour, or -1 if there is none. With lobby and
// office cleared it is the office, since the lobby's only neighbour is cleared too.
TEST_F(PassagesTest, FindFrontierCellPicksAClearedCellBesideAnUnclearedOne) {
    struct Case {
        bool lobby, office, store;
        int32_t target, expected;
    } cases[] = {
        {false, false, false, 2, -1}, {true, false, false, 2, 0}, {true, true, false, 2, 1},
        {true, true, true, 2, -1},    {false, false, true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lobby << c.office << c.store << " target " << c.target);
        for (int i = 0; i < 3; ++i) Cell(i).ResetCleared(1);
        if (c.lobby) Cell(0).MarkCleared(1);
        if (c.office) Cell(1).MarkCleared(1);
        if (c.store) Cell(2).MarkCleared(1);
        EXPECT_EQ(map.FindFrontierCell(c.target, 1), c.expected);
    }
}

TEST_F(PassagesTest, PickEscapePointCanChooseTheLastCellAndNeverTheExcludedOnes) {
    // The lobby holds both the fleer and the threat: the office weighs 1, the store 10.
    int store = 0, office = 0;
    // With weights of 1 and 10, 220 draws should give about 20 offices and 200 stores, so asking
    // for more than five times as many leaves a wide margin.
    for (uint32_t seed = 1; seed <= 220; ++seed) {
        GameSrand(seed);
        GridPoint out;
        ASSERT_TRUE(map.PickEscapePoint(Node(kL1).point, Node(1).point, 65535, out, 1));
        if (GridPointsMatch(out, Node(kS1).point)) ++store;
        else if (map.CellOfGridPoint(out) == 1) ++office;
        else ADD_FAILURE() << "chose the lobby";
    }
    EXPECT_GT(office, 0);
    EXPECT_GT(store, 5 * office);
    GridPoint out;
    // Every cell excluded: none.
    EXPECT_FALSE(map.PickEscapePoint(Node(kL1).point, Node(2).point, 2, out, 1));
    // On failure out is the fleer's own point, which is set, so only the return value tells that
    // no escape was found.
    EXPECT_TRUE(GridPointsMatch(out, Node(kL1).point));
}

TEST_F(PassagesTest, PickRandomDoorPointAvoidsPointsAndAnswersNoneWithoutCells) {
    PathPointArray avoid(20);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameSrand(seed);
        GridPoint p = map.PickRandomDoorPoint(avoid);
        ASSERT_TRUE(p.IsSet());
        EXPECT_NE(map.CellOfGridPoint(p), 65535);
    }
    // Every node avoided: none.
    for (int i = 0; i < map.waypointCount; ++i) {
        PathPoint q;
        q.point = map.waypointNodes[i].point;
        avoid.InsertSorted(q);
    }
    // With every node avoided no draw can succeed, so the seed does not matter here.
    GameSrand(3);
    EXPECT_FALSE(map.PickRandomDoorPoint(avoid).IsSet());
    CubeCellMap empty;
    PathPointArray none(4);
    EXPECT_FALSE(empty.PickRandomDoorPoint(none).IsSet());
}

TEST_F(PassagesTest, FindStandPointNeverAnswersTheCentre) {
    int found = 0;
    for (int node : {0, 1, 2, 3}) {
        const GridPoint c = Node(node).point;
        for (int32_t D : {12, 24}) {
            SCOPED_TRACE(testing::Message() << "node " << node << " D " << D);
            GridPoint out;
            // A failed search answers the centre itself, which is a valid result for a crowded
            // place; found makes sure that not all eight combinations end this way.
            if (!map.FindStandPoint(Node(kLd).point, c, out, D, false, false, false, GridPoint{})) {
                EXPECT_TRUE(GridPointsMatch(out, c));
                continue;
            }
            ++found;
            EXPECT_FALSE(GridPointsMatch(out, c));
            GridPoint from = c;
            // The point must lie further out than half of D: the squared distance is above 36 for
            // 12 and above 144 for 24.
            EXPECT_GT(UpdateDistanceSq(from, out), uint32_t((D / 2) * (D / 2)));
        }
    }
    EXPECT_GT(found, 0);
    // Only cleared cells: none is, so the centre stays.
    GridPoint out;
    EXPECT_FALSE(map.FindStandPoint(Node(kLd).point, Node(2).point, out, 24, true, false, false, GridPoint{}));
    EXPECT_TRUE(GridPointsMatch(out, Node(2).point));
}

} // namespace

namespace {

TEST_F(PassagesTest, KeptSidePointCellsFollowTheirPointsAndTheMap) {
    // Points in each room and outside every cell, asked twice, then moved to other rooms in place.
    SidePointList list;
    const GridPoint first[] = {G(30, 13, 30), G(100, 13, 30), G(150, 13, 30), G(-300, 13, -300)};
    const GridPoint moved[] = {G(100, 13, 20), G(30, 13, 20), G(-300, 13, -300), G(150, 13, 20)};
    for (const GridPoint& p : first) list.Insert(p, 3.0, true);
    ASSERT_EQ(list.points.Count(), 4);
    // Writes the points back in a known order, so that index i stands for first[i] wherever Insert
    // put it.
    for (int i = 0; i < 4; ++i) list.points.At(i).point = first[i];
    EXPECT_EQ(list.Keep(map).CellOf(2), 2);
    // The second round asks again with nothing changed, so a kept cell must agree with a direct
    // lookup just as a new one does.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(list.Keep(map).CellOf(i), map.CellOfGridPoint(list.points.At(i).point)) << round << " " << i;
    // The points are overwritten in place, without Insert or any other call on the list, so Keep
    // itself has to notice that they differ.
    for (int i = 0; i < 4; ++i) list.points.At(i).point = moved[i];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Keep(map).CellOf(i), map.CellOfGridPoint(moved[i])) << i;
    EXPECT_EQ(list.Keep(map).CellOf(0), 1);
    EXPECT_EQ(list.Keep(map).CellOf(2), 65535);

    // Another map of the same building answers for itself: here none of its cells has a node.
    CubeCellMap empty;
    EXPECT_EQ(list.Keep(empty).CellOf(0), empty.CellOfGridPoint(moved[0]));
    // Back on the first map the answer must be 1 again, not the one kept for the other map.
    EXPECT_EQ(list.Keep(map).CellOf(0), 1);
}

TEST_F(PassagesTest, StandPointsAreKeptOnlyForBuiltCubes) {
    // A loaded cell keeps them until it is built again; cubes set up by hand keep none.
    const CubeCell& lobby = Cell(0);
    CubeStandPoints* kept = lobby.StandPoints();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->count, lobby.cubeCount);
    EXPECT_EQ(lobby.StandPoints(), kept);
    EXPECT_EQ(kept->state[0], CubeStandPoints::kUnknown);

    CubeCell byHand;
    byHand.nx = byHand.ny = byHand.nz = 1;
    byHand.cubeCount = 1;
    byHand.cubes.reset(new NavCube[1]);
    EXPECT_EQ(byHand.StandPoints(), nullptr);

    // New cubes in a built cell start a new set.
    CubeCell& office = Cell(1);
    const CubeStandPoints* before = office.StandPoints();
    ASSERT_NE(before, nullptr);
    const int32_t n = office.cubeCount;
    // The copy is allocated while the old cubes still exist, so its address is sure to differ. The
    // contents are equal, which leaves the new array as the only sign that the stand points are
    // out of date.
    std::unique_ptr<NavCube[]> copy(new NavCube[n]);
    for (int32_t k = 0; k < n; ++k) copy[k] = office.cubes[k];
    office.cubes = std::move(copy);
    const CubeStandPoints* after = office.StandPoints();
    ASSERT_NE(after, nullptr);
    // The set records which cube array it belongs to, and its states start as unknown again. The
    // pointer in before is not used after the swap.
    EXPECT_EQ(after->cubes, office.cubes.get());
    EXPECT_EQ(after->state[0], CubeStandPoints::kUnknown);
}

} // namespace

/*
 * Checks the path search through the cubes of one nav cell: which cubes the avoid points close,
 * how a search is spread over several calls, how neighbours are ranked, and how a found path is
 * expanded and smoothed. The base fixture lays out a hall in a fake world, loads the map from it
 * and hands out stand points as starts and goals. Some tests run the whole search, while others
 * set the search's cell and marks by hand and call a single step. Results follow one code: 1
 * found, 0 unfinished, -1 no path.
 */
#include <fstream>
#include <sstream>
#include <vector>

#include "NavTestSupport.h"
#include "ai/nav/AIDebugLog.h"
#include "ai/nav/CubePathSearch.h"

namespace {

GridPoint P(int x, int y, int z) {
    return MakeGridPoint(x, y, z);
}

// gtest builds a new fixture object for each test, so `search` starts unused there, but the cases
// looped over inside one test share it and what it holds.
class CubeSearchTest : public NavMapTest {
protected:
    void SetUp() override {
        NavMapTest::SetUp();
        gCubeCellMap = &map;
        // Frozen at 1000, the clock stays far before the deadline of 1000000 that Hall sets, and
        // just past the 999 that the deadline test uses.
        plat::headless::FreezeClock(1000);
    }
    // A hall of `length` by `width` cubes over one floor, a node in its first cube.
    CubeCell& Hall(int length, int width = 2) {
        // A cube is 36 units wide and the room ends one unit short of the next one: length 3 spans
        // 0 to 107.
        FloorRoom("hall", 0, 0, 36.0f * length - 1, 36.0f * width - 1);
        // Points beyond the builder's search reach of every node are closed: a node every 20 cubes.
        for (int i = 0; i < length; i += 20)
            world.AddWaypoint("w" + std::to_string(i), {36.0f * i + 18.2f, 16.7f, 18.2f});
        EXPECT_TRUE(map.Load(true));
        map.searchDeadline = 1000000;
        return map.cells[0];
    }
    // Works on the floor layer, y index 0. The indices must lie inside the room, and the cube must
    // have a usable stand point, because the outcome of the pick is not checked here.
    GridPoint Stand(const CubeCell& cell, int ix, int iz) {
        GridPoint g;
        cell.cubes[cell.LinearIndex(ix, 0, iz)].PickStandPoint(g);
        return g;
    }
    // Starts a search from scratch, with both extra points unset. A result of 0 leaves the state
    // in `search` for Resume to carry on.
    int8_t Search(CubeCell& cell, const GridPoint& a, const GridPoint& b, const PathPointArray* avoid = nullptr,
                  bool validation = false, bool deadline = false) {
        return SearchCubePath(search, &cell, a, b, none, none, avoid, 0, validation, deadline);
    }
    // Calls Run on the same `search` object instead of SearchCubePath, so the open lists and the
    // iteration count go on from the previous call. The points must be those given to Search.
    int8_t Resume(CubeCell& cell, const GridPoint& a, const GridPoint& b, const PathPointArray* avoid = nullptr) {
        return search.Run(&cell, a, b, none, none, avoid, 0, false);
    }
    std::vector<GridPoint> Points(const PathNodeList& l) {
        std::vector<GridPoint> out;
        for (PathNode* n = l.head; n; n = n->next)
            out.push_back(n->point);
        return out;
    }
    CubePathSearch search;
    GridPoint none;
};

// Moving the goal by 4 keeps it in the start's cube, so the answer is the two points themselves
// and no iteration is spent.
TEST_F(CubeSearchTest, OneCubeGivesStartAndGoalAtOnce) {
    CubeCell& cell = Hall(3);
    GridPoint a = Stand(cell, 1, 0), b = a;
    b.x += 4;
    ASSERT_EQ(Search(cell, a, b), 1);
    auto pts = Points(search.result);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_TRUE(GridPointsMatch(pts[0], a));
    EXPECT_TRUE(GridPointsMatch(pts[1], b));
    EXPECT_EQ(search.iterations, 0);
}

// Stand points of neighbouring cubes are 24 apart, and a cube closes when its distance is below
// the radius. For 60 that means less than 2.5 cubes, which holds for 21 cubes; for 100 it is less
// than 4.17 cubes, which holds for 57. The centre (9, 9) leaves room for seven rings, from 2 to
// 16, so the hall's edge cuts nothing off.
TEST_F(CubeSearchTest, AnAvoidedPlaceClosesTheCubesWithinItsRadiusUpToSevenRingsOut) {
    CubeCell& cell = Hall(20, 20);
    search.cell = &cell;
    struct Case {
        int32_t radius;
        int closed;
    } cases[] = {
        {-50, 0}, // no ring at all
        {-10, 1}, // only its own cube
        {0, 1},   // its own cube, whatever the distance
        {30, 5},
        {60, 21},
        {100, 57},
        {400, 225}, // seven rings at most: the whole square of 15 by 15
    };
    for (const Case& c : cases) {
        PathPointArray avoid(20);
        avoid.SetCount(1);
        avoid.At(0).point = Stand(cell, 9, 9);
        // For an avoid point, `rank` carries the radius.
        avoid.At(0).rank = c.radius;
        std::vector<uint16_t> marks(size_t(cell.cubeCount), 0);
        search.MarkAvoidCubes(marks.data(), &avoid);
        int closed = 0;
        for (uint16_t m : marks) closed += m != 0 ? 1 : 0;
        EXPECT_EQ(closed, c.closed) << c.radius;
    }
}

// A null cell is refused with -1. The avoid point of radius 0 then closes exactly the goal's cube,
// which must fail as well and leave no partial path in the result.
TEST_F(CubeSearchTest, StartOrGoalOutsideTheCubesAndAClosedGoalFail) {
    CubeCell& cell = Hall(4);
    const GridPoint a = Stand(cell, 0, 0), b = Stand(cell, 3, 1);
    EXPECT_EQ(SearchCubePath(search, nullptr, a, b, none, none, nullptr, 0, false, false), -1);
    PathPointArray avoid(20);
    avoid.SetCount(1);
    avoid.At(0).point = b;
    avoid.At(0).rank = 0;
    EXPECT_EQ(Search(cell, a, b, &avoid), -1);
    EXPECT_TRUE(search.result.IsEmpty());
}

TEST_F(CubeSearchTest, AStraightHallIsFoundAndSmoothedToItsEnds) {
    CubeCell& cell = Hall(6);
    const GridPoint a = Stand(cell, 0, 0), b = Stand(cell, 5, 0);
    ASSERT_EQ(Search(cell, a, b), 1);
    auto pts = Points(search.result);
    // An assertion and not an expectation: front() and back() on an empty vector would be
    // undefined.
    ASSERT_GE(pts.size(), 2u);
    EXPECT_TRUE(GridPointsMatch(pts.front(), a));
    EXPECT_TRUE(GridPointsMatch(pts.back(), b));
    EXPECT_EQ(pts.size(), 2u); // every middle point is walkable past
}

// One call expands 21 cubes, and in a hall one cube wide each expansion gains one cube at best.
// Cube 30 is therefore beyond the first 21 but within 42, while cube 79 is beyond the 63 that
// three iterations allow.
TEST_F(CubeSearchTest, AnUnfinishedSearchYieldsTwiceThenGivesUpAfter63Expansions) {
    CubeCell& cell = Hall(80, 1);
    struct Case {
        int goalCube;
        int8_t results[3];
    } cases[] = {
        {79, {0, 0, -1}}, // out of reach of three iterations
        {30, {0, 1, 1}},  // found during the second
    };
    for (const Case& c : cases) {
        const GridPoint a = Stand(cell, 0, 0), b = Stand(cell, c.goalCube, 0);
        int8_t r = Search(cell, a, b);
        EXPECT_EQ(r, c.results[0]) << c.goalCube;
        // Only an unfinished search is resumed, so the loop ends at the first 1 or -1 and later
        // entries of the row are not compared.
        for (int call = 1; call < 3 && r == 0; ++call) {
            r = Resume(cell, a, b);
            EXPECT_EQ(r, c.results[call]) << c.goalCube << " call " << call;
        }
        if (c.results[2] == -1) {
            EXPECT_EQ(search.iterations, 3);
        }
    }
}

// With validation on, the three iterations run inside one call instead of returning 0 between
// them. Cube 79 still lies beyond 63 expansions, but cube 40 is reached.
TEST_F(CubeSearchTest, ValidationRunsEveryIterationInOneCall) {
    CubeCell& cell = Hall(80, 1);
    const GridPoint a = Stand(cell, 0, 0);
    EXPECT_EQ(Search(cell, a, Stand(cell, 79, 0), nullptr, true), -1);
    EXPECT_EQ(search.iterations, 3);
    EXPECT_EQ(Search(cell, a, Stand(cell, 40, 0), nullptr, true), 1);
    // Validation skips the smoothing: every stand point stays.
    EXPECT_GT(Points(search.result).size(), 30u);
}

TEST_F(CubeSearchTest, AClockPastTheDeadlineExpandsNothing) {
    CubeCell& cell = Hall(6);
    // One tick before the frozen clock, and the last argument of Search turns the deadline check
    // on.
    map.searchDeadline = 999;
    const GridPoint a = Stand(cell, 0, 0), b = Stand(cell, 5, 1);
    EXPECT_EQ(Search(cell, a, b, nullptr, false, true), 0);
    // Equal head and tail mean that a list holds one node at most, so nothing was appended behind
    // a starting node.
    EXPECT_EQ(search.open.lists[0].head, search.open.lists[0].tail);
    EXPECT_EQ(search.open.lists[1].head, search.open.lists[1].tail);
    // The deadline wraps: a deadline just past the turn of the clock is still ahead.
    plat::headless::SetTime(0xFFFFFFF0u);
    // In 32-bit arithmetic 5 minus 0xFFFFFFF0 is 21, so the deadline is 21 ticks ahead although
    // its plain value is smaller than the clock's.
    map.searchDeadline = 5;
    EXPECT_EQ(Search(cell, a, b, nullptr, false, true), 1);
}

// Pins the comparison as strict: a radius of 24 leaves the neighbours at 24 open, and 25 closes
// them. A closed cube carries the mark 65535, the largest a uint16_t holds.
TEST_F(CubeSearchTest, AvoidRingsCloseCubesByRadius) {
    CubeCell& cell = Hall(20, 20);
    struct Case {
        int32_t radius;
        int closed;
    } cases[] = {
        {0, 1},    // its own cube alone
        {24, 1},   // neighbours 24 away are not nearer than 24
        {25, 5},   // the straight neighbours
        {34, 9},   // and the diagonals, 33.9 away
        {240, 225} // capped at seven rings, 15 by 15
    };
    for (const Case& c : cases) {
        PathPointArray avoid(20);
        avoid.SetCount(1);
        avoid.At(0).point = Stand(cell, 10, 10);
        avoid.At(0).rank = c.radius;
        search.cell = &cell;
        std::vector<uint16_t> marks(size_t(cell.cubeCount), 0);
        EXPECT_TRUE(search.MarkAvoidCubes(marks.data(), &avoid));
        int closed = 0;
        for (uint16_t m : marks)
            closed += m == 65535;
        EXPECT_EQ(closed, c.closed) << c.radius;
    }
    // Unset points and points outside the cell close nothing.
    PathPointArray avoid(20);
    // Entry 0 keeps its unset point and entry 1 lies far outside the hall. Neither closes a cube,
    // and the call reports that by returning false.
    avoid.SetCount(2);
    avoid.At(1).point = P(-9000, 0, -9000);
    std::vector<uint16_t> marks(size_t(cell.cubeCount), 0);
    EXPECT_FALSE(search.MarkAvoidCubes(marks.data(), &avoid));
}

// The avoid point closes only cube (2, 2), yet its presence limits the search to one iteration.
// Cube 35 is out of reach of 21 expansions, so the result is -1 and not 0; cube 6 is within reach.
// The way there is straight and smoothing would cut it to two points, so more than two show that
// it was skipped.
TEST_F(CubeSearchTest, ABlockingAvoidPointStopsAfterTheFirstIteration) {
    CubeCell& cell = Hall(40, 3);
    PathPointArray avoid(20);
    avoid.SetCount(1);
    avoid.At(0).point = Stand(cell, 2, 2); // beside the path, not on it
    avoid.At(0).rank = 0;
    const GridPoint a = Stand(cell, 0, 0);
    // Without a path after 21 expansions: no path.
    EXPECT_EQ(Search(cell, a, Stand(cell, 35, 0), &avoid), -1);
    EXPECT_EQ(search.iterations, 1);
    // With one: kept unsmoothed.
    EXPECT_EQ(Search(cell, a, Stand(cell, 6, 0), &avoid), 1);
    EXPECT_GT(Points(search.result).size(), 2u);
}

// A straight step costs 5, so from cost 40 the east cube would be entered at 45. A mark of 0 means
// not yet visited; any other must exceed 45 + 10, so 55 is refused and 56 accepted. A refusal
// lowers `bound` to 55 - 5 - 1 = 49, the highest cost from which a step would still arrive below
// the mark; otherwise it stays 65535.
TEST_F(CubeSearchTest, ReEntryNeedsAMarkAboveTheNewCostPlusTen) {
    CubeCell& cell = Hall(3, 3);
    search.cell = &cell;
    const GridPoint tip = Stand(cell, 1, 1), goal = Stand(cell, 2, 1);
    const int32_t east = cell.LinearIndex(2, 1, 1) == 0 ? 0 : cell.LinearIndex(2, 0, 1);
    struct Case {
        uint16_t mark;
        bool entered;
        int32_t bound;
    } cases[] = {{0, true, 65535}, {40 + 5 + 10, false, 40 + 5 + 10 - 5 - 1}, {40 + 5 + 11, true, 65535}};
    for (const Case& c : cases) {
        // Every other cube is closed, which leaves east as the only possible choice.
        std::vector<uint16_t> marks(size_t(cell.cubeCount), 65535);
        marks[size_t(east)] = c.mark;
        NeighbourChoice choice;
        const bool any = search.EvaluateNeighbours(marks.data(), 40, tip, goal, 8, none, none, choice);
        EXPECT_EQ(any, c.entered) << c.mark;
        if (c.entered) {
            EXPECT_EQ(choice.bestDir, 2);
        }
        EXPECT_EQ(choice.bound, c.bound) << c.mark;
    }
}

// Only the west and east cubes are open, and the goal lies on the tip's own column, so both score
// the same. The tie must be settled the same way each time: direction 2 first, direction 6 second.
TEST_F(CubeSearchTest, EqualScoresEastAndWestChooseEastThenWest) {
    CubeCell& cell = Hall(3, 3);
    search.cell = &cell;
    std::vector<uint16_t> marks(size_t(cell.cubeCount), 65535);
    marks[size_t(cell.LinearIndex(0, 0, 1))] = 0;
    marks[size_t(cell.LinearIndex(2, 0, 1))] = 0;
    const GridPoint tip = Stand(cell, 1, 1);
    GridPoint goal = Stand(cell, 1, 2);
    goal.z += 200; // far to the north, equally far from both
    NeighbourChoice choice;
    ASSERT_TRUE(search.EvaluateNeighbours(marks.data(), 0, tip, goal, 8, none, none, choice));
    EXPECT_EQ(choice.bestDir, 2);
    EXPECT_EQ(choice.secondDir, 6);
    EXPECT_EQ(choice.bestScore, choice.secondScore);
}

// Each slot holds one node whose estimate equals its slot number, except slot 7 with 900. With no
// slot free, NewList gives back the one with the largest estimate at its tail.
TEST_F(CubeSearchTest, AFullOpenSetDropsTheLargestTailEstimate) {
    PathListSet set;
    for (int i = 0; i < PathListSet::kSlots; ++i)
        set.List(set.NewList(-1)).Append(P(i, 0, 0), 0, i == 7 ? 900 : i);
    EXPECT_EQ(set.NewList(-1), 7);
    // Slot 7 gets the top estimate again, so only the argument that spares it can make the next
    // call choose another.
    set.List(7).Append(P(0, 0, 0), 0, 900);
    EXPECT_EQ(set.NewList(7), 24); // 7 is spared, 24 is the next largest
}

TEST_F(CubeSearchTest, AcceptedPathsGoToTheDebugLogWithAnEmptyLine) {
    CubeCell& cell = Hall(4);
    AIDebugLog::Open();
    ASSERT_EQ(Search(cell, Stand(cell, 0, 0), Stand(cell, 3, 0)), 1);
    // The log is closed before its file is read back.
    AIDebugLog::Close();
    const std::string text = ReadFile((folder / "AIDebug.txt").string());
    EXPECT_NE(text.find("\t"), std::string::npos);
    EXPECT_NE(text.find("\n\n"), std::string::npos);
}

// Refinement.
class RefineTest : public CubeSearchTest {
protected:
    // An L: the east arm's north part is walled off.
    CubeCell& Ell() {
        FloorRoom("ell", 0, 0, 179, 179);
        // The box covers cubes 2 to 4 on both axes of the five by five room, leaving two arms,
        // each two cubes wide, that meet at the first cube.
        world.AddBox({72, 0, 72}, {200, 100, 200}, 128);
        world.AddWaypoint("w", {18.2f, 16.7f, 18.2f});
        EXPECT_TRUE(map.Load(true));
        CubeCell& cell = map.cells[0];
        // ExpandPath and SmoothPath take no cell argument, so tests that call them directly need
        // this member set first.
        search.cell = &cell;
        return cell;
    }
    void Load(std::initializer_list<GridPoint> pts) {
        // Without clearing, the points of one case would be appended to those of the case before.
        search.result.Clear();
        for (const GridPoint& g : pts)
            search.result.Append(g, 0, 0);
    }
};

TEST_F(RefineTest, AWalkablePairIsLeftAloneByBothPasses) {
    CubeCell& cell = Hall(4);
    search.cell = &cell;
    const GridPoint a = Stand(cell, 0, 0), b = Stand(cell, 3, 1);
    Load({a, b});
    EXPECT_TRUE(search.ExpandPath(false));
    search.SmoothPath(0, none, none);
    auto pts = Points(search.result);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_TRUE(GridPointsMatch(pts[0], a));
    EXPECT_TRUE(GridPointsMatch(pts[1], b));
}

// The middle point lies off the direct line, which is itself walkable. Mode 0 looks at nothing
// else and drops it; mode 3 with two points to hide from keeps it.
TEST_F(RefineTest, SmoothingDropsAMiddlePointUnlessCoverWeighsAndTheLineIsLong) {
    CubeCell& cell = Hall(6);
    search.cell = &cell;
    const GridPoint a = Stand(cell, 0, 0), m = Stand(cell, 3, 1), b = Stand(cell, 5, 0);
    const GridPoint c1 = Stand(cell, 3, 0), c2 = Stand(cell, 4, 1);
    struct Case {
        uint8_t mode;
        size_t points;
    } cases[] = {{0, 2}, {3, 3}};
    for (const Case& c : cases) {
        Load({a, m, b});
        search.SmoothPath(c.mode, c.mode ? c1 : none, c.mode ? c2 : none);
        EXPECT_EQ(Points(search.result).size(), c.points) << int(c.mode);
    }
}

// The figures combined are 10 and 3. Mode 0 takes the first alone, 1 gives 5 * 10 + 3, 2 gives 2 *
// 10 + 3, 3 gives 10 + 3, 4 gives 10 + 2 * 3, and 5 gives 0.
TEST_F(RefineTest, ShortSegmentsHaveNoExposureAndCostsCombinePerMode) {
    CubeCell& cell = Hall(4);
    const GridPoint a = Stand(cell, 1, 0), c1 = Stand(cell, 3, 1);
    GridPoint b = a;
    b.x += 12;
    PathNodeList l;
    l.Append(a, 0, 0);
    l.Append(b, 0, 0);
    EXPECT_EQ(l.Exposure(cell, c1, none), 0);
    EXPECT_EQ(l.Exposure(cell, none, none), 0);
    struct Case {
        uint8_t mode;
        int32_t cost;
    } cases[] = {{0, 10}, {1, 53}, {2, 23}, {3, 13}, {4, 16}, {5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CombinePathCost(c.mode, 10, 3), c.cost) << int(c.mode);
}

// Start and goal sit at the far ends of the two arms, so the direct line runs into the box and the
// path has to bend around its corner.
TEST_F(RefineTest, ABendGetsCornersWhoseEverySegmentIsWalkable) {
    CubeCell& cell = Ell();
    const GridPoint a = Stand(cell, 4, 0), b = Stand(cell, 0, 4);
    ASSERT_FALSE(cell.CanWalkStraight(a, b));
    std::vector<GridPoint> pts;
    ASSERT_EQ(Search(cell, a, b), 1);
    pts = Points(search.result);
    EXPECT_GT(pts.size(), 2u);
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        EXPECT_TRUE(cell.CanWalkStraight(pts[i], pts[i + 1])) << i;
}

} // namespace

namespace {

// A path of n pairs has 2n + 1 points and 2n steps, each of which needs corners. The test first
// hunts for a pair of points that cannot be joined, then repeats it until the corner cap is hit.
TEST_F(RefineTest, TheCornerCapEndsACraftedPathThatNeedsEndlessCorners) {
    CubeCell& cell = Ell();
    GridPoint a, b;
    // Back and forth over a step that needs corners each way.
    auto zigzag = [&](int pairs) {
        search.result.Clear();
        for (int i = 0; i < pairs; ++i) {
            search.result.Append(a, 0, 0);
            search.result.Append(b, 0, 0);
        }
        search.result.Append(a, 0, 0);
    };
    // Any such step of the L's bend will do: stand points of two cubes that the line cannot join.
    bool found = false;
    for (int32_t i = 0; i < cell.cubeCount && !found; ++i)
        for (int32_t j = 0; j < cell.cubeCount && !found; ++j)
            for (int p = 0; p <= 8 && !found; ++p)
                for (int q = 0; q <= 8 && !found; ++q) {
                    if (i == j || !cell.cubes[i].IsPointUsable(p) || !cell.cubes[j].IsPointUsable(q)) continue;
                    cell.cubes[i].GetStandPoint(p, a);
                    cell.cubes[j].GetStandPoint(q, b);
                    // The zigzag walks the pair in both directions, so the line must be blocked
                    // both ways.
                    if (cell.CanWalkStraight(a, b) || cell.CanWalkStraight(b, a)) continue;
                    zigzag(3);
                    // Three pairs make 7 points, so more than 7 show that corners were added. Both
                    // `found` checks precede the next fetch, so a and b keep the matching pair.
                    found = search.ExpandPath(true) && Points(search.result).size() > 7;
                }
    ASSERT_TRUE(found);
    // The same steps: dozens of bends are expanded, hundreds reach the cap.
    zigzag(30);
    EXPECT_TRUE(search.ExpandPath(true));
    // Clears lines left by the hunt above, so the report looked for below can only come from the
    // 800-step path.
    DebugLines().clear();
    zigzag(400);
    EXPECT_FALSE(search.ExpandPath(false));
    bool reported = false;
    for (const std::string& line : DebugLines())
        reported = reported || line.find("Unable to expand path") != std::string::npos;
    EXPECT_TRUE(reported);
}

} // namespace

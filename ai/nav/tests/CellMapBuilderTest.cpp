/*
 * Checks how floors, cover and steps of a cell's cubes are measured, first on single cubes and
 * hand-made lattices, then on rooms built through Load. The small fixtures fill in just the cube
 * fields that the probes and step masks read, so a test can set one height and look at one bit.
 * The built rooms cover what needs a whole map: closing of unreachable cubes, the debug dump, path
 * validation, the node overlay and the saved cell map. Boxes and nodes are given in world units,
 * cubes in grid units of 1.5 world units, so a cube of 24 by 36 by 24 spans 36 by 54 by 36 in the
 * world.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "NavTestSupport.h"
#include "ai/nav/AIDebugLog.h"

namespace {

GridPoint P(int x, int y, int z) { return MakeGridPoint(x, y, z); }

// One cube at the lattice origin of a room 0..35 world units wide.
class OneCubeTest : public NavMapTest {
protected:
    void SetUp() override {
        NavMapTest::SetUp();
        room = &world.AddRoom("box", {0, 0, 0}, {35, 100, 35});
        gCubeCellMap = &map;
        cell.MeasureCell(room);
        cell.cubes.reset(new NavCube[1]);
        // The cell is measured but not built, so the centre is set by hand; it is half of a 24 by
        // 36 by 24 cube, or 18, 27, 18 in world units.
        cube().centre = P(12, 18, 12);
    }
    NavCube& cube() { return cell.cubes[0]; }
    FakeRoom* room = nullptr;
    CubeCell cell;
};

TEST_F(OneCubeTest, FloorsAreMeasuredFromTheTopOfTheCube) {
    struct Case {
        float top;
        int height;
    } cases[] = {{52.7f, 35}, {0.2f, 0}, {-5.0f, 255}, {27.2f, 18}};
    for (const Case& c : cases) {
        // Earlier slabs must go, or the higher top at 52.7 would still be there when the lower
        // ones are probed.
        world.boxes.clear();
        world.AddBox({-50, c.top - 10, -50}, {100, c.top, 100}, c.top == 27.2f ? 0x400 : 0);
        cell.ProbeFloors(cube());
        // The height is counted in grid units up from the bottom of the cube and truncated: 52.7 /
        // 1.5 gives 35 and 27.2 / 1.5 gives 18. A top at -5 lies below the cube and gives 255, no
        // floor.
        EXPECT_EQ(cube().floorHeight[8], c.height) << c.top;
        EXPECT_EQ(cube().specialFloor != 0, c.top == 27.2f) << c.top;
    }
}

TEST_F(OneCubeTest, ABodyHeldUpByALedgeKeepsItsFloorButIsUnusable) {
    world.AddBox({-50, -10, -50}, {100, 0.2f, 100}, 0);
    world.AddBox({25, 0, -20}, {30, 15.7f, 60}, 128); // a low ledge beside the east points
    cell.ProbeCube(cube());
    EXPECT_EQ(cube().floorHeight[8], 0);
    // Floor and settle height part here: the floor under the centre is at 0, but the body comes to
    // rest at 1 on the ledge.
    EXPECT_EQ(cube().settleHeight[8], 1);
    // The kUsableSet bit and the usable state are separate: the bit is on for this point although
    // the point is not usable.
    EXPECT_TRUE(cube().HasUsableBit(8, kUsableSet));
    EXPECT_FALSE(cube().IsPointUsable(8));
    // Point 6 is on the west side, away from the ledge, so the same probe leaves it open.
    EXPECT_TRUE(cube().IsPointUsable(6));
    // A wall through a point: the body does not fit at all.
    world.AddBox({-5, 0, -5}, {8, 60, 40}, 128);
    cell.ProbeCube(cube());
    EXPECT_EQ(cube().floorHeight[6], kNoFloor);
}

TEST_F(OneCubeTest, ACoverRecordSeesWallsAsSeven) {
    world.AddBox({-50, -10, -50}, {100, 0.2f, 100}, 0);
    world.AddBox({40, 0, -50}, {45, 100, 100}, 128); // a wall to the east
    cell.ProbeCube(cube());
    bool flag = false;
    // Direction 2 is east and 6 is west, so the wall shows in the first and the open side reads 0.
    EXPECT_EQ(cube().cover.Get({2, 1}, flag), 7);
    EXPECT_EQ(cube().cover.Get({6, 1}, flag), 0);
    EXPECT_EQ(ComputeCoverValue(P(12, 18, 12), {2, 1}, 1), 7);
    // Takes off the wall, the last box added, and leaves the floor in place.
    world.boxes.pop_back();
    world.AddBox({13.5f, 0, -50}, {15, 100, 100}, 128); // hard against the point: every trace within 1
    EXPECT_EQ(ComputeCoverValue(P(12, 18, 12), {2, 1}, 1), 0);
}

TEST_F(OneCubeTest, OneProbeOfEveryStepAnswersAsTheSingleProbes) {
    world.AddBox({-50, -10, -50}, {100, 0.2f, 100}, 0);
    world.AddBox({40, 0, -50}, {45, 100, 100}, 128);   // a wall to the east
    world.AddBox({-50, 0, 45}, {100, 14, 50}, 128);    // a low ledge to the north: the lower lines only
    world.AddBox({-30, 38, -50}, {-25, 100, 100}, 128); // a beam to the west: the raised lines only
    world.AddBox({-50, 0, -22}, {100, 100, -20}, 0x400); // not a wall: no cover
    const GridPoint at = P(12, 18, 12);
    // The probe is built once for the point and then asked for each step; its high and low values
    // must equal separate calls with 1 and 0 as the last argument.
    const CoverProbe probe(at);
    // One counter for each cover value from 0 to 7; the 24 steps put two values each into it.
    int covered[8] = {};
    for (int8_t row = 0; row < 3; ++row)
        for (int8_t d = 0; d < 8; ++d) {
            const DirStep s{d, row};
            int high = -1, low = -1;
            probe.Values(s, high, low);
            EXPECT_EQ(high, ComputeCoverValue(at, s, 1)) << int(d) << " " << int(row);
            EXPECT_EQ(low, ComputeCoverValue(at, s, 0)) << int(d) << " " << int(row);
            ++covered[high], ++covered[low];
        }
    // The fixture gives several different values, so the agreement means something.
    int kinds = 0;
    // Counts how many different values turned up. If the boxes gave nothing but 0, the comparisons
    // above would hold without proving much.
    for (int n : covered) kinds += n > 0 ? 1 : 0;
    EXPECT_GE(kinds, 3);
}

// Step masks on a hand-made two-level lattice of 2 by 1 columns.
class StepMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        cell.nx = 2;
        cell.ny = 2;
        cell.nz = 1;
        cell.cubeCount = 4;
        cell.cubes.reset(new NavCube[4]);
        for (int i = 0; i < 4; ++i) {
            NavCube& c = cell.cubes[i];
            // Index 0 and 1 are the lower west and east cubes, 2 and 3 the ones above them; cube
            // 3, for example, gets its centre at 36, 54, 12.
            c.ix = static_cast<int16_t>(i % 2);
            c.iy = static_cast<int16_t>(i / 2);
            c.linearIndex = static_cast<uint32_t>(i);
            c.centre = P(12 + 24 * c.ix, 18 + 36 * c.iy, 12);
            for (int p = 0; p <= 8; ++p) {
                // Cube 2 alone has no floor, so nothing above cube 0 gets in the way when it steps
                // up and east into cube 3.
                bool floor = c.iy == 0 || c.ix == 1;
                // Equal floor and settle heights mean a body that rests on the floor itself, not
                // one held up by a ledge; the tests below change the two together for the same
                // reason.
                c.floorHeight[p] = c.settleHeight[p] = floor ? 0 : kNoFloor;
                c.SetPointUsable(p, floor);
            }
        }
    }
    CubeCell cell;
};

TEST_F(StepMaskTest, RisesIntoTheCubeAboveAndOnOneLevel) {
    struct Case {
        int lowFloor, highFloor;
        bool up;
    } cases[] = {{30, 4, true}, {30, 5, false}, {25, 0, false}};
    for (const Case& c : cases) {
        // A cube is 36 high, so the rise is 36 + high - low: 30 to 4 is 10 and allowed, while 30
        // to 5 and 25 to 0 are both 11 and refused.
        cell.cubes[0].floorHeight[2] = cell.cubes[0].settleHeight[2] = static_cast<uint8_t>(c.lowFloor);
        cell.cubes[3].floorHeight[6] = cell.cubes[3].settleHeight[6] = static_cast<uint8_t>(c.highFloor);
        cell.ComputeStepMasks(cell.cubes[0]);
        // The mask is kept per point and its bits are directions, so this reads the step east from
        // the east point.
        EXPECT_EQ((cell.cubes[0].upMask[2] >> 2) & 1, c.up ? 1 : 0) << c.lowFloor << "/" << c.highFloor;
    }
    struct Level {
        // Within one level a rise of 11 is still allowed and 12 is not, one more than into the
        // cube above; a drop of 20 passes.
        int from, to;
        bool step;
    } levels[] = {{0, 11, true}, {0, 12, false}, {20, 0, true}};
    for (const Level& l : levels) {
        cell.cubes[0].floorHeight[2] = cell.cubes[0].settleHeight[2] = static_cast<uint8_t>(l.from);
        cell.cubes[1].floorHeight[6] = cell.cubes[1].settleHeight[6] = static_cast<uint8_t>(l.to);
        // Closing the upper point leaves the step on the same level as the only way east from
        // here.
        cell.cubes[3].SetPointUsable(6, false);
        cell.ComputeStepMasks(cell.cubes[0]);
        EXPECT_EQ((cell.cubes[0].levelMask[2] >> 2) & 1, l.step ? 1 : 0) << l.from << "->" << l.to;
    }
}

TEST_F(StepMaskTest, AFloorCloseAboveClosesThePointAndALoneOneWithNoStepIsClosed) {
    cell.cubes[3].floorHeight[4] = cell.cubes[3].settleHeight[4] = 0;
    // The floor above starts 36 - 20 = 16 units over this one, too little room for a body, so the
    // point is closed.
    cell.cubes[1].floorHeight[4] = cell.cubes[1].settleHeight[4] = 20;
    cell.ComputeStepMasks(cell.cubes[1]);
    EXPECT_FALSE(cell.cubes[1].IsPointUsable(4));
    // Leaves the centre as the one open point of the cube; with the floors of the others removed
    // below, it has no neighbour to step to.
    for (int p = 0; p <= 8; ++p) cell.cubes[0].SetPointUsable(p, p == 8);
    cell.cubes[0].floorHeight[8] = cell.cubes[0].settleHeight[8] = 0;
    for (int p = 0; p < 8; ++p) cell.cubes[0].floorHeight[p] = kNoFloor;
    cell.ComputeStepMasks(cell.cubes[0]);
    EXPECT_FALSE(cell.cubes[0].IsPointUsable(8));
}

class BuiltRoomTest : public NavMapTest {};

TEST_F(BuiltRoomTest, TheFixpointClosesWhatOnlyClosedPointsReach) {
    // Three cubes in a row; the middle one has no floor, so the far one is cut off from the node.
    world.AddRoom("row", {0, 0, 0}, {107, 100, 35});
    world.AddBox({-40, -10, -40}, {36, 0.2f, 80}, 0);
    world.AddBox({72, -10, -40}, {150, 0.2f, 80}, 0);
    world.AddWaypoint("w", {18.2f, 16.7f, 18.2f});
    ASSERT_TRUE(map.Load(true));
    const CubeCell& c = map.cells[0];
    // Points run from 0 to 8; index 9 asks about the cube as a whole.
    EXPECT_TRUE(c.cubes[0].IsPointUsable(9));
    EXPECT_FALSE(c.cubes[1].IsPointUsable(9));
    EXPECT_FALSE(c.cubes[2].IsPointUsable(9));
    EXPECT_TRUE(c.cubes[2].HasAnyFloor(9)); // it has floors; it is closed, not missing
    EXPECT_EQ(c.usableCubeCount, 1);
}

TEST_F(BuiltRoomTest, TheDumpShowsTheDebugCharactersLevelsAndHeights) {
    FloorRoom("lobby", 0, 0, 71, 71);
    // Its top at 16.7 is 11 grid units up, and the dump prints heights divided by 11, hence the
    // digit 1 looked for below.
    world.AddBox({40, 0.2f, 40}, {71, 16.7f, 71}, 0); // a raised platform in one corner
    world.AddBox({-6, 0, -40}, {-1, 100, 110}, 128); // the west wall
    world.AddWaypoint("w1", {12.2f, 16.7f, 12.2f}).cover = 1;
    world.AddWaypoint("w2", {60.2f, 34.7f, 60.2f});
    world.threats.push_back({24.2f, 16.7f, 12.2f});
    ASSERT_TRUE(map.Load(true));
    std::ifstream in(folder / "AIDebug.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(dump.rfind("CELL 0 - lobby\n", 0), 0u);
    size_t levels = 0;
    // The step past the found position keeps find from returning the same match for ever.
    for (size_t at = 0; (at = dump.find("Level ", at)) != std::string::npos; ++at) ++levels;
    EXPECT_EQ(levels, 2u); // one block per mode for a single-level cell
    EXPECT_NE(dump.find("Level 0 / 18 \n"), std::string::npos);
    EXPECT_NE(dump.find("C"), std::string::npos);
    EXPECT_NE(dump.find("W"), std::string::npos);
    EXPECT_NE(dump.find("T"), std::string::npos);
    EXPECT_NE(dump.find("1"), std::string::npos); // the platform's height digit (11 / 11)
    EXPECT_NE(dump.find("7,7,7"), std::string::npos) << dump; // the west wall in the cover map
}

TEST_F(NavMapTest, TheDebugLogOpenedTwiceKeepsTheFirstHandle) {
    // Starts from a closed log, so the next Write has no file to go to and its text must be absent
    // at the end.
    AIDebugLog::Close();
    AIDebugLog::Write("nothing");
    AIDebugLog::Open();
    ASSERT_TRUE(AIDebugLog::IsOpen());
    AIDebugLog::Write("first\n");
    // If the second Open started the file afresh, "first" would be lost; the text at the end shows
    // both lines in order.
    AIDebugLog::Open();
    AIDebugLog::Write("second\n");
    AIDebugLog::Close();
    AIDebugLog::Close();
    std::ifstream in(folder / "AIDebug.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "first\nsecond\n");
}

} // namespace

namespace {

TEST_F(BuiltRoomTest, PathValidationReportsUnreachableCubesAndRestoresTheBudget) {
    FloorRoom("lobby", 0, 0, 71, 71);
    world.AddWaypoint("w1", {36.2f, 16.7f, 36.2f});
    ASSERT_TRUE(map.Load(true));
    gAITuning.MaxPathDepth = 20;
    gAITuning.MaxPathIterations = 3;
    int16_t depthSeen = 0, iterationsSeen = 0;
    SetCubeLegSearch([&](const CubeCell&, const GridPoint&, const GridPoint&) {
        depthSeen = gAITuning.MaxPathDepth;
        iterationsSeen = gAITuning.MaxPathIterations;
        return false;
    });
    // Drops what Load logged, so that the count below covers the validation alone.
    DebugLines().clear();
    ValidateCubePaths(map);
    // Validation works with three times the depth, 20 becoming 60, and a single iteration, then
    // puts the caller's values back.
    EXPECT_EQ(depthSeen, 60);
    EXPECT_EQ(iterationsSeen, 1);
    EXPECT_EQ(gAITuning.MaxPathDepth, 20);
    EXPECT_EQ(gAITuning.MaxPathIterations, 3);
    // A room 71 wide and deep has two cubes each way, so four cubes fail with one line each.
    ASSERT_EQ(DebugLines().size(), 4u);
    EXPECT_NE(DebugLines()[0].find(".  Check veskerror.txt for others."), std::string::npos);
    EXPECT_EQ(DebugLines()[0].rfind("Could not find path from ", 0), 0u);
    // Cancelled at the first cube: the budget is back as it was.
    plat::PostMessage(nullptr, plat::WM_KEYDOWN, 27, 0);
    // Cleared so that a value still 0 afterwards shows that the search was not called once the
    // Escape key was waiting.
    depthSeen = 0;
    ValidateCubePaths(map);
    EXPECT_EQ(depthSeen, 0);
    EXPECT_EQ(gAITuning.MaxPathDepth, 20);
    EXPECT_EQ(gAITuning.MaxPathIterations, 3);
    // Passing null brings back the built-in search, which follows the step masks.
    SetCubeLegSearch(nullptr);
    DebugLines().clear();
    ValidateCubePaths(map); // over the step masks every cube reaches the node
    EXPECT_TRUE(DebugLines().empty());
}

TEST_F(BuiltRoomTest, TheNodeOverlayColoursAndLengths) {
    FloorRoom("lobby", 0, 0, 71, 71);
    FloorRoom("store", 72, 0, 143, 71);
    // The ignored node is given by name and is added further down, so the name can be resolved
    // only at Load.
    world.AddWaypoint("a", {12.2f, 16.7f, 36.2f}).ignored = "far";
    world.AddWaypoint("b", {60.2f, 16.7f, 36.2f});
    world.AddWaypoint("c", {80.2f, 16.7f, 36.2f}).cover = 1;
    world.AddWaypoint("far", {12.2f, 16.7f, 60.2f});
    ASSERT_TRUE(map.Load(true));
    std::vector<NavDebugLine> lines;
    // The lines are copied inside the callback, as the pointer is handed over just for the call.
    SetNavDebugLineSink([&](const NavDebugLine* points, int count, bool) { lines.assign(points, points + count); });
    // This is node a in grid units: 12.2, 16.7 and 36.2 divided by 1.5 and truncated.
    map.ShowNodePaths(MakeGridPoint(8, 11, 24));
    SetNavDebugLineSink(nullptr);
    auto colourCount = [&lines](uint32_t colour) {
        int n = 0;
        // Two entries, start and end, make one line, so every second entry is looked at.
        for (size_t i = 0; i < lines.size(); i += 2) n += lines[i].colour == colour;
        return n;
    };
    EXPECT_EQ(colourCount(150u << 16), 1);           // b links into the store
    EXPECT_EQ(colourCount(200u << 16 | 200u), 1);    // a's ignored direction
    EXPECT_EQ(colourCount(32u << 16 | 127u << 8 | 64u), 2); // a and far
    EXPECT_GE(colourCount(127u << 8 | 64u), 3);
    for (size_t i = 0; i < lines.size(); i += 2) {
        float dx = lines[i + 1].point.x - lines[i].point.x, dz = lines[i + 1].point.z - lines[i].point.z;
        // The end points are in world units; dividing by 1.5 gives the length in the grid units of
        // the limits below.
        float length = std::sqrt(dx * dx + dz * dz) / 1.5f;
        if (lines[i].colour == (127u << 8 | 64u)) {
            // At most 15, give or take the truncation of each end coordinate.
            EXPECT_LE(length, 16.5f);
        }
        if (lines[i].colour == (200u << 16 | 200u)) {
            EXPECT_NEAR(length, 17.0f, 0.5f);
        }
    }
}

TEST(SidePoints, InsertRefusesNearTheReferenceAndMarkingSkipsFixedAndDoorValues) {
    ResetAITuning();
    SidePointList list;
    // Room for the points has to be made before Insert is used.
    list.points.Resize(10);
    list.reference = MakeGridPoint(0, 0, 0);
    // A point 20 units from the reference is refused, and the last argument overrides this; those
    // 30 and 40 units off go in without it.
    EXPECT_FALSE(list.Insert(MakeGridPoint(20, 0, 0), 3.0, false));
    EXPECT_TRUE(list.Insert(MakeGridPoint(20, 0, 0), 3.0, true));
    EXPECT_TRUE(list.Insert(MakeGridPoint(0, 0, 30), kFixedThreat, false));
    EXPECT_TRUE(list.Insert(MakeGridPoint(0, 0, -40), gAITuning.ThreatOpenDoor, false));
    ASSERT_EQ(list.points.Count(), 3);
    // The rank of a point is its distance from the reference, here 20 and then 30.
    EXPECT_EQ(list.points.At(0).rank, 20);
    EXPECT_EQ(list.points.At(1).rank, 30);
    // Without a database nothing can be seen aside, and the fixed values are never marked anyway.
    GridPoint viewer = MakeGridPoint(5, 0, 5);
    list.MarkSeen(viewer, DirStep{0, 1}, MakeGridPoint(20, 0, 0));
    for (int i = 0; i < list.points.Count(); ++i) EXPECT_EQ(list.points.At(i).visited, 0);
    // A copy takes the reference along with the points; without it, later inserts would be
    // measured from the wrong place.
    SidePointList copy;
    copy.CopyFrom(list);
    EXPECT_EQ(copy.points.Count(), 3);
    EXPECT_EQ(copy.reference.x, 0);
}

} // namespace

namespace {

// Three rooms in a row with walls between them; the lobby and the office share
// a doorway with a swing door, shut at the start; the office and the store an open one.
TEST_F(BuiltRoomTest, TheThreeRoomBuildingMatchesItsGoldenCellMap) {
    FloorRoom("lobby", 0, 0, 107, 71);
    FloorRoom("office", 110, 0, 181, 71);
    FloorRoom("store", 184, 0, 255, 71);
    world.AddBox({107, 0, -10}, {110, 100, 25}, 128);
    world.AddBox({107, 0, 47}, {110, 100, 81}, 128);
    world.AddBox({181, 0, -10}, {184, 100, 25}, 128);
    world.AddBox({181, 0, 47}, {184, 100, 81}, 128);
    world.AddBox({-10, 0, -5}, {265, 100, -1}, 128);
    world.AddBox({-10, 0, 72}, {265, 100, 77}, 128);
    // The door fills the gap between the two wall boxes, z 25 to 47, so the first doorway is
    // blocked while the second stays open.
    FakeDoor& door = world.AddDoor({107.5f, 0, 25}, {109.5f, 80, 47});
    world.AddWaypoint("l1", {36.2f, 16.7f, 36.2f});
    world.AddWaypoint("l2", {90.2f, 16.7f, 36.2f});
    world.AddWaypoint("o1", {145.2f, 16.7f, 36.2f}).cover = 1;
    world.AddWaypoint("s1", {220.2f, 16.7f, 36.2f}).escape = 1;
    world.threats.push_back({240.2f, 16.7f, 20.2f});
    ASSERT_TRUE(map.Load(true));
    EXPECT_EQ(map.cellCount, 3);
    EXPECT_EQ(door.state, 1);
    const std::string built = ReadFile("test.ccm");
    const std::string golden = std::string(VESK_TEST_FIXTURES) + "/three_rooms.ccm";
    // With the variable set, the golden file is overwritten first and the comparison then passes
    // by itself, so such a run checks nothing; look at the changed file before keeping it.
    if (std::getenv("VESK_UPDATE_GOLDEN")) {
        // The unnamed stream closes at the end of the statement, so the data is on disk before the
        // file is read back.
        std::ofstream(golden, std::ios::binary) << built;
    }
    std::ifstream in(golden, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    // A file that cannot be opened reads as an empty string, so this tells a missing golden file
    // from one that differs.
    ASSERT_FALSE(expected.str().empty()) << "no golden file; VESK_UPDATE_GOLDEN=1 writes it";
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
    EXPECT_TRUE(expected.str() == built) << "the built cell map differs from " << golden;
}

} // namespace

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
        world.boxes.clear();
        world.AddBox({-50, c.top - 10, -50}, {100, c.top, 100}, c.top == 27.2f ? 0x400 : 0);
        cell.ProbeFloors(cube());
        EXPECT_EQ(cube().floorHeight[8], c.height) << c.top;
        EXPECT_EQ(cube().specialFloor != 0, c.top == 27.2f) << c.top;
    }
}

TEST_F(OneCubeTest, ABodyHeldUpByALedgeKeepsItsFloorButIsUnusable) {
    world.AddBox({-50, -10, -50}, {100, 0.2f, 100}, 0);
    world.AddBox({25, 0, -20}, {30, 15.7f, 60}, 128); // a low ledge beside the east points
    cell.ProbeCube(cube());
    EXPECT_EQ(cube().floorHeight[8], 0);
    EXPECT_EQ(cube().settleHeight[8], 1);
    EXPECT_TRUE(cube().HasUsableBit(8, kUsableSet));
    EXPECT_FALSE(cube().IsPointUsable(8));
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
    EXPECT_EQ(cube().cover.Get({2, 1}, flag), 7);
    EXPECT_EQ(cube().cover.Get({6, 1}, flag), 0);
    EXPECT_EQ(ComputeCoverValue(P(12, 18, 12), {2, 1}, 1), 7);
    world.boxes.pop_back();
    world.AddBox({13.5f, 0, -50}, {15, 100, 100}, 128); // hard against the point: every trace within 1
    EXPECT_EQ(ComputeCoverValue(P(12, 18, 12), {2, 1}, 1), 0);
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
            c.ix = static_cast<int16_t>(i % 2);
            c.iy = static_cast<int16_t>(i / 2);
            c.linearIndex = static_cast<uint32_t>(i);
            c.centre = P(12 + 24 * c.ix, 18 + 36 * c.iy, 12);
            for (int p = 0; p <= 8; ++p) {
                bool floor = c.iy == 0 || c.ix == 1;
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
        cell.cubes[0].floorHeight[2] = cell.cubes[0].settleHeight[2] = static_cast<uint8_t>(c.lowFloor);
        cell.cubes[3].floorHeight[6] = cell.cubes[3].settleHeight[6] = static_cast<uint8_t>(c.highFloor);
        cell.ComputeStepMasks(cell.cubes[0]);
        EXPECT_EQ((cell.cubes[0].upMask[2] >> 2) & 1, c.up ? 1 : 0) << c.lowFloor << "/" << c.highFloor;
    }
    struct Level {
        int from, to;
        bool step;
    } levels[] = {{0, 11, true}, {0, 12, false}, {20, 0, true}};
    for (const Level& l : levels) {
        cell.cubes[0].floorHeight[2] = cell.cubes[0].settleHeight[2] = static_cast<uint8_t>(l.from);
        cell.cubes[1].floorHeight[6] = cell.cubes[1].settleHeight[6] = static_cast<uint8_t>(l.to);
        cell.cubes[3].SetPointUsable(6, false);
        cell.ComputeStepMasks(cell.cubes[0]);
        EXPECT_EQ((cell.cubes[0].levelMask[2] >> 2) & 1, l.step ? 1 : 0) << l.from << "->" << l.to;
    }
}

TEST_F(StepMaskTest, AFloorCloseAboveClosesThePointAndALoneOneWithNoStepIsClosed) {
    cell.cubes[3].floorHeight[4] = cell.cubes[3].settleHeight[4] = 0;
    cell.cubes[1].floorHeight[4] = cell.cubes[1].settleHeight[4] = 20;
    cell.ComputeStepMasks(cell.cubes[1]);
    EXPECT_FALSE(cell.cubes[1].IsPointUsable(4));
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
    EXPECT_TRUE(c.cubes[0].IsPointUsable(9));
    EXPECT_FALSE(c.cubes[1].IsPointUsable(9));
    EXPECT_FALSE(c.cubes[2].IsPointUsable(9));
    EXPECT_TRUE(c.cubes[2].HasAnyFloor(9)); // it has floors; it is closed, not missing
    EXPECT_EQ(c.usableCubeCount, 1);
}

TEST_F(BuiltRoomTest, TheDumpShowsTheDebugCharactersLevelsAndHeights) {
    FloorRoom("lobby", 0, 0, 71, 71);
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
    EXPECT_EQ(dump.rfind("CELL 0 - lobby\n", 0), 0u);
    size_t levels = 0;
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
    AIDebugLog::Close();
    AIDebugLog::Write("nothing");
    AIDebugLog::Open();
    ASSERT_TRUE(AIDebugLog::IsOpen());
    AIDebugLog::Write("first\n");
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

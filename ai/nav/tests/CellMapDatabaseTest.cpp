/*
 * Checks how a map of cube cells is built from rooms, waypoints and doors, written as a .ccm file
 * and read back. Load(true) builds and writes; Load(false) measures the cells from the rooms again
 * and accepts the file only if it fits them. The tests set up a fake world first, then load, then
 * look at the bytes, the warnings, the cells and the door. The later tests cover authoring errors
 * that end the load with a text, and Escape pressed during a build.
 */
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "NavTestSupport.h"

namespace {

std::string Trailer() { return std::string("\x8F\x34\x25\x39", 4); }

class CellMapFileTest : public NavMapTest {
protected:
    // The lobby: 2 by 2 cubes over a floor, a waypoint in the middle, a shut door elsewhere.
    void Lobby() {
        FloorRoom("lobby", 0, 0, 71, 71);
        world.AddWaypoint("w1", {36.2f, 16.7f, 36.2f});
        door = &world.AddDoor({200, 0, 200}, {202, 50, 230});
    }
    // Lays the map's cubes out as the file does, cell by cell and cube by cube with the trailer
    // last, so the result can be compared with a written file. It reads the fixture's own map, so
    // cells loaded elsewhere must be swapped into it first.
    std::string Records() {
        std::string out;
        for (int c = 0; c < map.cellCount; ++c)
            for (int k = 0; k < map.cells[c].cubeCount; ++k) {
                uint8_t r[kCubeRecordSize];
                map.cells[c].cubes[k].WriteRecord(r);
                out.append(reinterpret_cast<char*>(r), kCubeRecordSize);
            }
        return out + Trailer();
    }
    // Null until Lobby() runs; afterwards it points at a door held by the fixture's world.
    FakeDoor* door = nullptr;
};

TEST_F(CellMapFileTest, ABuildWritesTheFileBesideTheSceneAndReadsBackByteIdentical) {
    Lobby();
    std::vector<uint8_t> statesDuringBuild;
    world.boxes.push_back({{500, 0, 500}, {501, 1, 501}, 0, nullptr});
    ASSERT_TRUE(map.Load(true));
    EXPECT_EQ(map.cellCount, 1);
    EXPECT_EQ(map.builtThisRun, 1);
    EXPECT_EQ(door->state, 1);
    EXPECT_EQ(door->resets, 1);
    const std::string written = ReadFile("test.ccm");
    // No header: 4 cubes of 72 bytes and the 4 trailer bytes make 292.
    ASSERT_EQ(written.size(), 4u * 72 + 4);
    EXPECT_EQ(written.substr(written.size() - 4), Trailer());
    EXPECT_EQ(map.cells[0].usableCubeCount, 4);
    EXPECT_TRUE(Warnings().empty());

    CubeCellMap again;
    files->files["test.ccm"] = written;
    ASSERT_TRUE(again.Load(false));
    EXPECT_EQ(again.builtThisRun, 0);
    // Records() looks at map only, so the cells just read go there; comparing the built ones would
    // say nothing about reading.
    std::swap(map.cells, again.cells);
    std::swap(map.cellCount, again.cellCount);
    EXPECT_EQ(Records(), written);
}

TEST_F(CellMapFileTest, TheOutputLandsBesideASceneFoundOnDiskAndInTheWorkingFolderForAnArchive) {
    files->paths["test.scn"] = (folder / "maps" / "test.scn").string();
    EXPECT_EQ(CubeCellMap::OutputPath("test"), (folder / "maps" / "test.ccm").string());
    files->paths["test.scn"] = "";
    EXPECT_EQ(CubeCellMap::OutputPath("test"), "test.ccm");
}

TEST_F(CellMapFileTest, FilesOutOfSyncOrMissingAreRefusedWithTheirWarning) {
    Lobby();
    ASSERT_TRUE(map.Load(true));
    const std::string good = ReadFile("test.ccm");
    std::string wrongTrailer = good;
    wrongTrailer[wrongTrailer.size() - 1] = 0;
    struct Case {
        std::string bytes;
        bool present;
        const char* text;
    } cases[] = {
        {wrongTrailer, true, "Cube Cell Map test is out of sync with the .scn file.  AI Not Initialized."},
        {good.substr(0, good.size() - 1), true,
         "Cube Cell Map test is out of sync with the .scn file.  AI Not Initialized."},
        {"", false, "Cube Cell Map test does not exist or is out of sync with the .scn file.  AI Not Initialized."},
    };
    for (const Case& c : cases) {
        plat::headless::ClearMessageBoxes();
        // Drops the bytes of the case before, or the missing-file case would find them and get the
        // other warning.
        files->files.erase("test.ccm");
        if (c.present) files->files["test.ccm"] = c.bytes;
        // Any state but 1, to show that a refused load also puts the door back.
        door->state = 2;
        CubeCellMap m;
        EXPECT_FALSE(m.Load(false));
        ASSERT_EQ(Warnings().size(), 1u);
        EXPECT_EQ(Warnings()[0], c.text);
        EXPECT_EQ(door->state, 1);
        EXPECT_EQ(m.cellCount, 0);
    }
    // Bytes after the trailer are not looked at.
    files->files["test.ccm"] = good + "extra";
    CubeCellMap m;
    EXPECT_TRUE(m.Load(false));
}

// With no room there is no cell, so the expected file is zero records and the trailer. The
// waypoint then keeps 65535, the largest 16-bit value, as its cell.
TEST_F(CellMapFileTest, NoAICellsAreInSyncWithTheTrailerAlone) {
    world.AddWaypoint("lost", {6.2f, 6.2f, 6.2f});
    files->files["test.ccm"] = Trailer();
    EXPECT_TRUE(map.Load(false));
    EXPECT_EQ(map.cellCount, 0);
    EXPECT_EQ(map.waypointNodes[0].cell, 65535);
    ASSERT_FALSE(DebugLines().empty());
    EXPECT_EQ(DebugLines()[0], "Waypoint at 6, 6, 6 is not in valid cell");
}

// The file holds no bounds, so only the cube counts can disagree. A cube is 36 world units wide
// here: 60 and 71 both give two columns. 72 starts a third, so six records are expected and the
// file is too short; 30 leaves one column, and the trailer is looked for after two records, where
// the third lies.
TEST_F(CellMapFileTest, BoundsMovedWithinACubeKeepTheFileAcrossAnEdgeDoNot) {
    Lobby();
    ASSERT_TRUE(map.Load(true));
    files->files["test.ccm"] = ReadFile("test.ccm");
    struct Case {
        float maxX;
        bool inSync;
    } cases[] = {{71, true}, {60, true}, {72, false}, {30, false}};
    for (const Case& c : cases) {
        world.rooms[0]->max_.x = c.maxX;
        CubeCellMap m;
        EXPECT_EQ(m.Load(false), c.inSync) << c.maxX;
    }
}

TEST_F(CellMapFileTest, CellGroupingAndRoomsTheAINeverOccupies) {
    FakeRoom& a = FloorRoom("a", 0, 0, 30, 30);
    a.baseName = "hall";
    for (int i = 0; i < 6; ++i) {
        FakeRoom& part = world.AddRoom("part" + std::to_string(i), {40.0f + 40 * i, 0, 0}, {70.0f + 40 * i, 50, 30});
        part.associated = "hall";
    }
    FakeRoom& never = world.AddRoom("never", {0, 0, 100}, {30, 50, 130});
    // This value is what marks the room as never occupied.
    never.multiLevels = 2;
    CubeCellMap m;
    gCubeCellMap = &m;
    // Called directly because a refused Load ends with no cells, and the cells are what is
    // examined here.
    m.LoadOrBuildCellMap("none", false);
    EXPECT_EQ(m.cellCount, 1); // the associated rooms join; the never-occupied one is no cell
    EXPECT_EQ(m.cells[0].entityCount, 5);
    // The sixth associated room (part4, beyond 40 + 40 * 3 + 30) is not measured.
    EXPECT_EQ(m.cells[0].nx, (WorldToGridUnits(190) - 0) / 24 + 1);
    // The upper case is deliberate: names match whatever their case.
    EXPECT_TRUE(m.cells[0].HasEntityNamed("PART3"));
    EXPECT_FALSE(m.cells[0].HasEntityNamed("part4"));
}

TEST_F(CellMapFileTest, LatticeSizesFromBoundsAreCapped) {
    // A result of 0 means the bounds were refused. At 36 units a cube, 40000 gives 1112 cubes a
    // side, which fits 16 bits, but 1112 * 1112 is 1,236,544. The fourth case has its maximum
    // below its minimum.
    struct Case {
        GVector max;
        int32_t cubes;
    } cases[] = {
        {{71, 50, 71}, 4},
        {{1e7f, 50, 1e7f}, 0}, // beyond 16 bits per side
        {{40000, 50, 40000}, 0}, // beyond a million cubes
        {{-50, 50, 71}, 0},
        {{1e8f, 1e8f, 1e8f}, 0},
    };
    for (const Case& c : cases) {
        FakeNavWorld w;
        FakeRoom& r = w.AddRoom("r", {0, 0, 0}, c.max);
        CubeCell cell;
        EXPECT_EQ(cell.MeasureCell(&r), c.cubes) << c.max.x;
    }
}

class CellMapErrorTest : public NavMapTest {};

TEST_F(CellMapErrorTest, AuthoringErrorsEndTheProgramWithTheirText) {
    {
        // No waypoint is placed, and without one no cube of the room becomes usable.
        FloorRoom("empty", 0, 0, 71, 71);
        EXPECT_EQ(FatalTextOf([&] { map.Load(true); }),
                  "Cell empty has no usable cubes.  Place a waypoint in cell or mark as unoccupiable.");
    }
}

TEST_F(CellMapErrorTest, ANodeClaimedByTwoCellsNamesBothInOrder) {
    FakeRoom& first = FloorRoom("first", 0, 0, 71, 71);
    first.baseName = "shared";
    FakeRoom& second = FloorRoom("second", 100, 0, 171, 71);
    second.baseName = "shared";
    // Both other rooms carry the base name "shared", so this one joins both cells, and a waypoint
    // in it is claimed twice.
    FakeRoom& joined = world.AddRoom("joined", {200, 0, 0}, {271, 100, 71});
    joined.associated = "shared";
    world.AddBox({160, -10, -40}, {311, 0.2f, 111}, 0);
    // w1 and w2 give each cell a waypoint of its own, so neither fails for having no usable cubes.
    world.AddWaypoint("w1", {36.2f, 16.7f, 36.2f});
    world.AddWaypoint("w2", {136.2f, 16.7f, 36.2f});
    world.AddWaypoint("both", {236.2f, 16.7f, 36.2f});
    // The joined room is the third room: the point lies in it whichever cell asks.
    std::rotate(world.rooms.begin(), world.rooms.begin() + 2, world.rooms.end());
    EXPECT_EQ(FatalTextOf([&] { map.Load(true); }), "Waypoint contained in both cell first and cell second.");
}

TEST_F(CellMapErrorTest, ANodeWithNoUsablePlaceNearItIsFatal) {
    // Three cubes in a row; the waypoint is in the first, and the only floor starts at 72, under
    // the third. In the message 16.7 is cut to 16, not rounded.
    FakeRoom& room = world.AddRoom("hole", {0, 0, 0}, {107, 100, 35});
    (void)room;
    world.AddBox({72, -10, -40}, {150, 0.2f, 80}, 0); // floor only under the far cube
    world.AddWaypoint("w", {18.2f, 16.7f, 18.2f});
    EXPECT_EQ(FatalTextOf([&] { map.Load(true); }), "Waypoint at 18, 16, 18 not in a valid location.");
}

TEST_F(CellMapErrorTest, MoreThanAHundredCellsIsFatal) {
    // Rooms 35 wide and 50 apart stay separate cells of one cube, so the last one is the 101st.
    for (int i = 0; i < 101; ++i) {
        float x = 50.0f * i;
        FloorRoom("r" + std::to_string(i), x, 0, x + 35, 35);
        world.AddWaypoint("w" + std::to_string(i), {x + 18.2f, 16.7f, 18.2f});
    }
    EXPECT_EQ(FatalTextOf([&] { map.Load(true); }), "Too many cells in this map.  Max is 100");
}

TEST_F(CellMapErrorTest, EscapeDuringCoverValidationAnsweredYesWritesNoFile) {
    FloorRoom("lobby", 0, 0, 71, 71);
    world.AddWaypoint("w1", {36.2f, 16.7f, 36.2f});
    FakeDoor& door = world.AddDoor({200, 0, 200}, {202, 50, 230});
    int calls = 0;
    // 4 cube reports and the movement report come first; the next ones are the cover validation's.
    plat::headless::SetIdleSource([&] {
        // Five reports precede the cover validation, so the seventh call falls inside it. A lobby
        // with more cubes would need a higher number, or the key would arrive in an earlier phase.
        if (++calls == 7) plat::PostMessage(nullptr, plat::WM_KEYDOWN, 27, 0);
    });
    std::vector<std::string> asked;
    plat::headless::SetMessageBoxHandler([&](const plat::headless::BoxRecord& box) {
        asked.push_back(box.text + "|" + box.caption);
        return plat::IDYES;
    });
    EXPECT_FALSE(map.Load(true));
    // One entry exactly: the question comes once, and cancelling shows no further warning.
    EXPECT_EQ(asked, (std::vector<std::string>{"Cancel .ccm file creation?|Create .ccm file"}));
    EXPECT_FALSE(std::filesystem::exists("test.ccm"));
    EXPECT_EQ(door.state, 1);
    EXPECT_EQ(map.cellCount, 0);
}

TEST_F(CellMapErrorTest, EscapeAnsweredNoGoesOn) {
    FloorRoom("lobby", 0, 0, 71, 71);
    world.AddWaypoint("w1", {36.2f, 16.7f, 36.2f});
    // Posted before the load, so the key is already waiting when the build first looks for it.
    plat::PostMessage(nullptr, plat::WM_KEYDOWN, 27, 0);
    plat::headless::SetMessageBoxHandler([](const plat::headless::BoxRecord&) { return plat::IDNO; });
    EXPECT_TRUE(map.Load(true));
    EXPECT_TRUE(std::filesystem::exists("test.ccm"));
}

} // namespace

/*
 * Checks two tables that share one data file: the maps with their loadouts and medals, and the
 * rows shown while a map loads, keyed by map name and entry number. MapLine builds a valid map
 * line whose parts a test can replace one at a time. Single tables are parsed straight from text;
 * the last test instead goes through the global lookups, which work on the tables the fixture
 * installs.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"

using namespace tabletest;

namespace {

// The defaults make a valid line, so a test that changes one argument knows which part caused an
// error. The five loadouts hold a rifle and three counts, in the order flashbangs, gas grenades,
// C2 charges.
std::string MapLine(const std::string& name, const std::string& timeframe = "1",
                    const std::string& first = "(M4,2,1,0)", const std::string& medals = "(1,0,-1,2)") {
    // The rifle names mix upper and lower case on purpose, since they are accepted in any case.
    return name + " " + timeframe + " " + first + " (mp5,1,1,1) (MP5S,0,0,0) (BENELLI,1,0,0) (m4,0,0,0) " + medals +
           " 1 map_text dock\n";
}

class MapDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(MapDataTableTest, MapLinesFillTheirRecords) {
    // 'map_text' at the end of each MapLine is a key into this file, so the description comes out
    // as 'The docks'.
    files->Put("strings.dat", "Strings\n{\nplaceholder x\nmap_text The docks\n}\n");
    MapDataTable table;
    ExpectQuiet([&] {
        Load(table, "Maps\n{\n" + MapLine("dock") + MapLine("yard", "0", "(M4,-3,2,1)") +
                        "pier -1 (M4,0,0,0) (M4,0,0,0) (M4,0,0,0) (M4,0,0,0) (M4,0,0,0) (0,0,0,0) 0 x pier.tga\n}\n");
    });
    ASSERT_EQ(table.Count(), 3);
    const MapData* dock = table.GetEntry(0);
    EXPECT_EQ(dock->timeframe, 1);
    EXPECT_STREQ(dock->loadouts[0].rifle.Text(), "M4");
    EXPECT_EQ(dock->loadouts[0].flashbangs, 2);
    EXPECT_EQ(dock->loadouts[0].gasGrenades, 1);
    EXPECT_STREQ(dock->loadouts[3].rifle.Text(), "BENELLI");
    EXPECT_EQ(dock->loadouts[1].c2Charges, 1);
    // Medals are held to 0 or 1: the default (1,0,-1,2) is stored as 1, 0, 0, 1.
    EXPECT_EQ(dock->medals[0], 1);
    EXPECT_EQ(dock->medals[1], 0);
    EXPECT_EQ(dock->medals[2], 0);
    EXPECT_EQ(dock->medals[3], 1);
    EXPECT_EQ(dock->playable, 1);
    EXPECT_STREQ(dock->description.Text(), "The docks");
    // A picture name without an extension gets '.bmp', while 'pier.tga' below keeps its own.
    EXPECT_STREQ(dock->previewPicture.Text(), "dock.bmp");
    EXPECT_EQ(table.GetEntry(1)->loadouts[0].flashbangs, 0) << "a negative count is 0";
    EXPECT_EQ(table.GetEntry(2)->timeframe, -1);
    EXPECT_EQ(table.GetEntry(2)->playable, 0);
    EXPECT_STREQ(table.GetEntry(2)->previewPicture.Text(), "pier.tga");
}

TEST_F(MapDataTableTest, BadMapLinesNameTheirReason) {
    struct Case {
        std::string line;
        const char* reason;
    } cases[] = {
        {MapLine("dock", "2"), "invalid timeframe"},
        {MapLine("dock", "1", "(AK47,1,1,1)"), "invalid rifle type"},
        {MapLine("dock", "1", "(M4,1,1)"), "invalid officer item format"},
        {MapLine("dock", "1", "M4,1,1,1)"), "invalid officer item format"},
        {MapLine("dock", "1", "(M4,1,1,1)", "(1,1,1)"), "invalid medal format"},
        {"dock 1 (M4,0,0,0)\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError<MapDataTable>("Maps\n{\n" + c.line + "}\n"),
                  std::string("Error reading map data, line 3  ") + c.reason)
            << c.line;
    }
}

// The fields are map, entry, tutorial flag, picture, text key, career music, music and slides. A 0
// in place of a name means none, and slides may be given as 0, as () or as a list.
TEST_F(MapDataTableTest, LoadingRowsAreKeyedByMapAndEntry) {
    MapLoadDataTable table;
    ExpectQuiet([&] {
        Load(table, "MapLoadData\n{\n"
                    "m1 0 1 est est_text cmusic music (s1,0,s2)\n"
                    "m1 1 0 0 0 0 0 ()\n"
                    "M1 3 2 est 0 0 0 0\n"
                    "m2 0 0 est 0 0 0 (s1)\n"
                    "}\n");
    });
    ASSERT_EQ(table.Count(), 4);
    const MapLoadEntry* first = table.GetEntry(0);
    EXPECT_EQ(first->tutorial, 1);
    EXPECT_EQ(first->establishingPicture, assets.Known("sprite", "est"));
    EXPECT_STREQ(first->establishingTextKey.Text(), "est_text");
    EXPECT_STREQ(first->careerMusic.Text(), "cmusic");
    EXPECT_STREQ(first->music.Text(), "music");
    ASSERT_EQ(first->slides.size(), 2u) << "a slide of 0 is none";
    EXPECT_EQ(first->slides[1], assets.Known("sprite", "s2"));
    const MapLoadEntry* second = table.GetEntry(1);
    EXPECT_EQ(second->establishingPicture, 0u);
    EXPECT_STREQ(second->music.Text(), "");
    EXPECT_TRUE(second->slides.empty());
    EXPECT_EQ(table.GetEntry(2)->tutorial, 0) << "only 1 is the tutorial";

    // Counting goes up from entry 0 and stops at the first number missing, so m1 gives 2 although
    // it has three rows.
    EXPECT_EQ(table.CountEntries("m1"), 2) << "0 and 1; 3 is past the gap";
    EXPECT_EQ(table.CountEntries("m2"), 1);
    EXPECT_EQ(table.CountEntries("m3"), 0);
    EXPECT_EQ(table.FindIndex("M1", 3), 2);
    // Map m1 has no entry 2, and a pair that is not found gives index 0, the same as a real match
    // on the first row. A caller cannot tell the two apart by the index.
    EXPECT_EQ(table.FindIndex("m1", 2), 0);

    // An empty name between two commas is an error, unlike the 0 that is skipped above.
    EXPECT_EQ(LoadError<MapLoadDataTable>("MapLoadData\n{\nm1 0 0 a b c d (s1,,s2)\n}\n"),
              "Error reading map load data, line 3  invalid map format");
    // This row ends before its music and slides, so it fails as incomplete, without a reason.
    EXPECT_EQ(LoadError<MapLoadDataTable>("MapLoadData\n{\nm1 0 0 a b c\n}\n"),
              "Error reading map load data, line 3  ");
}

TEST_F(MapDataTableTest, BothTablesReadTheMapsFile) {
    // Both sections are in one file, which must exist before the first lookup below.
    files->Put("Maps.dat", "Maps\n{\n" + MapLine("dock") + "}\nMapLoadData\n{\ndock 0 0 0 0 0 0 0\n}\n");
    ExpectQuiet([] {
        int32_t index = -1;
        EXPECT_STREQ(GetMapData("DOCK", &index)->name.Text(), "dock");
        EXPECT_EQ(index, 0);
        // Only one map is loaded, so index 4 is out of range and falls back to entry 0.
        EXPECT_STREQ(GetMapDataByIndex(4)->name.Text(), "dock");
        EXPECT_STREQ(GetMapLoadData("dock", 7, &index)->mapName.Text(), "dock") << "a missing pair gives entry 0";
        EXPECT_EQ(index, 0);
    });
}

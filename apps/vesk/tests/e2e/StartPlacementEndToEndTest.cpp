// The server start's placement in the real program, headless: a free-for-all on
// the demo puts the player on a start the navigation picks inside one of the
// building's rooms, not on the map's officer start, and adds its random people;
// a LAN co-op game on a custom scenario of the demo starts the host's officer in
// the scenario's officer room and its character in the room it names; on the
// random scenario the team keeps the map's starts among people of the
// navigation's placing.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::Count;
using democopy::ReadAll;

class StartPlacementEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { folder = democopy::NewGameFolder("vesk-placement-e2e-"); }
    void TearDown() override { fs::remove_all(folder); }

    std::string Run(int frames, const std::string& arguments, const std::string& keys = "") {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " VESK_HEADLESS_KEYS='" + keys +
                                    "' timeout 300 '" VESK_BINARY "' -screensize 640 480 -nointro " + arguments +
                                    " > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    // The host alone in a LAN co-op game on the demo: the LAN lobby's create-game screen, the set-up's
    // Mission page, its scenario list opened and the entry at that height picked, and Enter starts it.
    std::string HostCoopGame(int entryY) {
        std::ofstream(folder / "VESK.cfg")
            << "netport=" << 20005 + static_cast<int>(std::random_device{}() % 1200) * 10 << "\n";
        return Run(900, "-noai -script lanlobby.con",
                   "20:click 1060 742,30:type Coop,40:click 820 648,100:click 862 323,120:click 1159 388,"
                   "140:click 1159 " +
                       std::to_string(entryY) + ",200:enter");
    }

    fs::path folder;
};

// The demo's rooms as its building source lays them out (x and z).
struct Room {
    const char* name;
    int x0, z0, x1, z1;
};
constexpr Room kRooms[] = {{"lobby", 0, 0, 384, 320}, {"office", 400, 0, 688, 256}, {"storeroom", 400, 272, 592, 464}};

// The room of the placed character's line; "" when the line is missing or the point is in none.
std::string RoomOfPlaced(const std::string& log, const std::string& placed) {
    const size_t at = log.find(placed);
    int x = 0, y = 0, z = 0;
    if (at == std::string::npos || std::sscanf(log.c_str() + at + placed.size(), "%d %d %d", &x, &y, &z) != 3)
        return "";
    for (const Room& r : kRooms)
        if (x > r.x0 && x < r.x1 && z > r.z0 && z < r.z1) return r.name;
    return "";
}

TEST_F(StartPlacementEndToEnd, AFreeForAllStartsThePlayerOnANavigationStartAmongRandomPeople) {
    const std::string log = Run(60, "-deathmatch -map demo");
    EXPECT_EQ(log.find("No navigation database"), std::string::npos) << log;
    const std::string placed = "Placed VSK 'Tessel' (character 0, role 0) at ";
    const size_t at = log.find(placed);
    ASSERT_NE(at, std::string::npos) << log;
    int x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + placed.size(), "%d %d %d", &x, &y, &z), 3) << log.substr(at, 80);
    EXPECT_FALSE(x == 96 && z == 160) << "the map's own officer start is gone";
    EXPECT_NE(RoomOfPlaced(log, placed), "") << log.substr(at, 80);
    EXPECT_EQ(Count(log, "Placed VSK"), 1u) << "only the player's slot has a start";
    // Both counts random: at least two suspects, each from the character table's suspects.
    EXPECT_GE(Count(log, "Placed BG") + Count(log, "Placed BF"), 2u) << log;
    EXPECT_NE(log.find("Client 0 ready"), std::string::npos);
}

TEST_F(StartPlacementEndToEnd, ACustomScenarioStartsTheOfficerAndItsCharacterInTheRoomsItNames) {
    democopy::WriteRaidScenario(folder);
    const std::string log = HostCoopGame(447);
    EXPECT_EQ(log.find("No navigation database"), std::string::npos) << log;
    EXPECT_EQ(RoomOfPlaced(log, "(character 0, role 0) at "), "lobby") << log;
    EXPECT_EQ(RoomOfPlaced(log, "Placed BG1 'boss' (character 10, role 20) at "), "office") << log;
    EXPECT_EQ(log.find("Placed BG1 'gunman_a'"), std::string::npos) << "the map's own people are not there";
    EXPECT_NE(log.find("Client 0 ready"), std::string::npos);
}

// The list's second entry, the random scenario: the team keeps the map's starts, and the people
// are the character table's, placed by the navigation instead of the map's two.
TEST_F(StartPlacementEndToEnd, ARandomCoopGameKeepsTheTeamsStartsAndMakesItsPeople) {
    const std::string log = HostCoopGame(425);
    EXPECT_NE(log.find("(character 0, role 0) at 96 36 160"), std::string::npos) << log;
    for (const char* mapStart : {" at 560 36 420", " at 620 36 60", " at 440 36 420"})
        EXPECT_EQ(log.find(mapStart), std::string::npos) << "a character on the map's own start" << mapStart;
    // Both counts random: at least two suspects.
    EXPECT_GE(Count(log, "Placed BG") + Count(log, "Placed BF"), 2u) << log;
    EXPECT_NE(log.find("Client 0 ready"), std::string::npos);
}

} // namespace

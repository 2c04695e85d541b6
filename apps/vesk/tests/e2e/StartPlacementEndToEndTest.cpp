// The server start's placement in the real program, headless: a free-for-all on
// the demo puts the player on a start the navigation picks inside one of the
// building's rooms, not on the map's officer start, and adds its random people.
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
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-placement-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Run(int frames, const std::string& arguments) {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " timeout 300 '" VESK_BINARY "' -screensize 640 480 -nointro " + arguments +
                                    " > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
};

// The demo's rooms as its building source lays them out (x and z).
bool InsideARoom(int x, int z) {
    const struct {
        int x0, z0, x1, z1;
    } rooms[] = {{0, 0, 384, 320}, {400, 0, 688, 256}, {400, 272, 592, 464}};
    for (const auto& r : rooms)
        if (x > r.x0 && x < r.x1 && z > r.z0 && z < r.z1) return true;
    return false;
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
    EXPECT_TRUE(InsideARoom(x, z)) << log.substr(at, 80);
    EXPECT_EQ(Count(log, "Placed VSK"), 1u) << "only the player's slot has a start";
    // Both counts random: at least two suspects, each from the character table's suspects.
    EXPECT_GE(Count(log, "Placed BG") + Count(log, "Placed BF"), 2u) << log;
    EXPECT_NE(log.find("Client 0 ready"), std::string::npos);
}

} // namespace

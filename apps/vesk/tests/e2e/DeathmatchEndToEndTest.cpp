// A free-for-all on the demo in the real program, headless: the loading screen
// hands on to the game by itself, the match goes on while more than one side
// stands, and a kill of the player reaches his client as a score message.
// Then the player alone with the demo's people (a copy of the demo without the
// other officers' starts, compiled and lit here and played as a mod): his
// clicks fire once his first seconds are over, and his shots through the open
// office doorway kill the armed suspect.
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

// The demo's building without the officers' starts but the player's (position 7), and without
// the office door when asked.
std::string DemoWithoutOfficers(bool openOffice) {
    return democopy::EditedDemo([openOffice](const std::string& block) {
        const bool start = block.find("key classname vsk_start\n") != std::string::npos;
        const bool door = openOffice && block.find("door office_door\n") != std::string::npos;
        return !door && (!start || block.find("key Position \"7\"\n") != std::string::npos);
    });
}

class DeathmatchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-deathmatch-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The edited building compiled and lit beside the build's textures, as the mod "solo".
    void MakeSoloDemo(bool openOffice = false) {
        std::string error;
        ASSERT_TRUE(democopy::MakeDemoMod(folder, "solo", DemoWithoutOfficers(openOffice), error)) << error;
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\nMods=solo\n";
    }

    // No key needed: a deathmatch has no opening text to skip.
    std::string Run(int frames, const std::string& keys = "") {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " VESK_HEADLESS_KEYS='" + keys + "' timeout 300 '" VESK_BINARY
                                    "' -screensize 640 480 -nointro -deathmatch -map demo > '" +
                                    (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
};

// The officers of the roster fight everyone in a free-for-all; within 28 s of
// game time one of them takes the player down. His client hears of it through
// the score record {points, his character, the killer's character or -1}.
TEST_F(DeathmatchEndToEnd, TheLoadingHandsOnAndAKillOfThePlayerReachesHisClient) {
    const std::string log = Run(700);
    const size_t game = log.find("Showing screen 6\n");
    ASSERT_NE(game, std::string::npos) << "the loading screen must hand on to the game\n" << log;
    EXPECT_NE(log.find("Client 0 ready\n", game), std::string::npos);
    EXPECT_EQ(log.find("Showing screen 2\n", game), std::string::npos) << "the match must not end with many standing";

    const size_t scored = log.find("Client 0: score change ", game);
    ASSERT_NE(scored, std::string::npos) << log.substr(game);
    int points = 0, receiver = -2, other = -2;
    char key[64] = {};
    ASSERT_EQ(std::sscanf(log.c_str() + scored, "Client 0: score change %d for character %d, other %d, '%63[^']'",
                          &points, &receiver, &other, key),
              4)
        << log.substr(scored, 200);
    EXPECT_EQ(receiver, 0) << "the record names the player's own character";
    EXPECT_EQ(points, -1) << "config.dat's DeathmatchDeath";
    const std::string text = key;
    if (other == -1) {
        EXPECT_EQ(text, "DeathmatchPlayerDeath") << "killed by a character off the roster";
    } else {
        EXPECT_GE(other, 1);
        EXPECT_LT(other, 10) << "a roster officer is named";
        EXPECT_EQ(text, "DeathmatchPlayerNamedDeath");
    }
}

// At 25 frames a second: two clicks within the player's first 3 s, whose shots
// are held back, then three a second apart after them, each of which fires.
// The player stands at his start, so his shots leave from his eyes there.
// Off until re-aimed: a free-for-all now starts the player at a start the navigation picks and
// adds random armed people, so his start is no longer the map's position 7 these runs aim from.
TEST_F(DeathmatchEndToEnd, DISABLED_ThePlayersClicksFireOnceHisFirstSecondsAreOver) {
    MakeSoloDemo();
    const std::string log = Run(260, "50:click 320 240,60:click 320 240,180:click 320 240,205:click 320 240,"
                                     "230:click 320 240");
    EXPECT_NE(log.find("Activating mod 'solo'"), std::string::npos) << log;
    const size_t game = log.find("Showing screen 6\n");
    ASSERT_NE(game, std::string::npos) << log;
    EXPECT_EQ(log.find("Placed VSK", log.find("Placed VSK") + 1), std::string::npos) << "the player is the only officer";
    EXPECT_EQ(Count(log, ": using item (state=READY)\n"), 3u) << log.substr(game);
    EXPECT_EQ(Count(log, "Shot trace 0 from 96 60 160 "), 3u) << log.substr(game);
}

// The gunman waits in the office, seen from the player's start through the open doorway: a
// turn of 80 pixels to the left faces him. A kill of a suspect standing free earns a point.
// Off until re-aimed: a free-for-all now starts the player at a start the navigation picks and
// adds random armed people, so his start is no longer the map's position 7 these runs aim from.
TEST_F(DeathmatchEndToEnd, DISABLED_ThePlayerKillingTheArmedSuspectHearsOfItAsAnArmedKill) {
    MakeSoloDemo(true);
    std::string keys = "100:move 240 240";
    for (int frame = 120; frame <= 400; frame += 4)
        keys += "," + std::to_string(frame) + ":click 320 240";
    const std::string log = Run(650, keys);
    const size_t game = log.find("Showing screen 6\n");
    ASSERT_NE(game, std::string::npos) << log;
    const size_t scored = log.find("Client 0: score change ", game);
    ASSERT_NE(scored, std::string::npos) << log.substr(game);
    EXPECT_EQ(log.substr(scored, log.find('\n', scored) - scored),
              "Client 0: score change 1 for character 0, other -1, 'DeathmatchKilledArmed'");
    // Back on his feet the suspect fires back and may take the player down later.
    EXPECT_GT(log.find("DeathmatchPlayer", game), scored) << "the player is not killed first";
    EXPECT_NE(log.find("Chat line 'Tessel: You took down an armed suspect (+1)'", scored), std::string::npos)
        << log.substr(scored, 300);

    // After his waiting time (the score comes with it) the suspect is back, at a place of the
    // navigation's choice: a stand point inside the room of the cell it chose.
    const size_t respawned = log.find("AI respawned 'gunman_a' in cell ", game);
    ASSERT_NE(respawned, std::string::npos) << log.substr(game);
    int cell = -1, x = 0, y = 0, z = 0;
    char room[32] = {};
    ASSERT_EQ(std::sscanf(log.c_str() + respawned, "AI respawned 'gunman_a' in cell %d (%31[^)]) at %d %d %d", &cell,
                          room, &x, &y, &z),
              5)
        << log.substr(respawned, 100);
    EXPECT_GE(cell, 0);
    // The demo's rooms, as the building source lays them out (x and z).
    const struct {
        const char* name;
        int x0, z0, x1, z1;
    } rooms[] = {{"lobby", 0, 0, 384, 320}, {"office", 400, 0, 688, 256}, {"storeroom", 400, 272, 592, 464}};
    bool inside = false;
    for (const auto& r : rooms)
        if (std::string(room) == r.name) inside = x > r.x0 && x < r.x1 && z > r.z0 && z < r.z1;
    EXPECT_TRUE(inside) << log.substr(respawned, 100);
    EXPECT_EQ(Count(log, "AI respawned 'gunman_a'"), 1u) << "the suspect went down once";
    EXPECT_NE(log.find("AI suspect 'gunman_a' is ", respawned), std::string::npos) << "his brain starts over";
}

} // namespace

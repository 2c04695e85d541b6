// A free-for-all on the demo in the real program, headless: the loading screen
// hands on to the game by itself, the match goes on while more than one side
// stands, a kill of the player reaches his client as a score message, and
// the killed player comes back on a start of the navigation's picking.
// Then the player alone with the demo's people (a copy of the demo without the
// other officers' starts and without the navigation's cells, compiled and lit here
// and played as a mod): without the navigation's database a free-for-all keeps the
// map's own starts and adds nobody, so the player stands on the map's position 7 and
// the people on theirs. His clicks fire once his first seconds are over, and his
// shots through the open office doorway kill the armed suspect.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

using democopy::Count;
using democopy::ReadAll;

// The demo's building without the officers' starts but the player's (position 7) and without
// its cells, so that the start placement keeps the map's starts; without the office door
// when asked, and without the map's people when asked.
std::string DemoWithoutOfficers(bool openOffice, bool people) {
    return democopy::EditedDemo([openOffice, people](const std::string& block) {
        const auto is = [&block](const char* line) { return block.find(line) != std::string::npos; };
        if (is("key classname cell\n") || (!people && is("key classname char_start\n"))) return false;
        const bool start = is("key classname vsk_start\n");
        const bool door = openOffice && is("door office_door\n");
        return !door && (!start || is("key Position \"7\"\n"));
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
    void MakeSoloDemo(bool openOffice, bool people) {
        std::string error;
        ASSERT_TRUE(democopy::MakeDemoMod(folder, "solo", DemoWithoutOfficers(openOffice, people), error)) << error;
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

    // The full demo, its navigation loaded, until the note is in the debug log (then a quit file ends the
    // program) or the frames run out; the debug log.
    std::string RunUntil(const std::string& note, int frames) {
        const fs::path log = folder / "debug.txt", quit = folder / "quit", done = folder / "done";
        const std::string command =
            "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" + log.string() +
            "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) + " VESK_HEADLESS_QUIT_FILE='" + quit.string() +
            "' timeout 500 '" VESK_BINARY "' -screensize 640 480 -nointro -deathmatch -map demo > '" +
            (folder / "out.txt").string() + "' 2>&1; echo $? > '" + done.string() + "'";
        EXPECT_EQ(std::system(("(" + command + ") &").c_str()), 0);
        while (!fs::exists(done)) {
            if (ReadAll(log).find(note) != std::string::npos) std::ofstream(quit) << "";
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(ReadAll(done), "0\n") << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
};

// The officers of the roster fight everyone in a free-for-all; within 28 s of
// game time one of them takes the player down. His client hears of it through
// the score record {points, his character, the killer's character or -1}.
TEST_F(DeathmatchEndToEnd, TheLoadingHandsOnAndAKillOfThePlayerReachesHisClient) {
    const std::string log = Run(700);
    EXPECT_EQ(log.find("No navigation database"), std::string::npos) << log;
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

// The same match played on until the player, taken down by an officer, has waited out his respawn time
// and the AI's scoring brings him back, standing and whole, on a start that the navigation picks in
// one of the building's rooms.
TEST_F(DeathmatchEndToEnd, AKilledPlayerRespawnsOnANavigationStartInARoom) {
    const std::string log = RunUntil("AI respawned 'Tessel' in cell ", 20000);
    EXPECT_EQ(log.find("No navigation database"), std::string::npos) << log;
    const size_t game = log.find("Showing screen 6\n");
    ASSERT_NE(game, std::string::npos) << log;
    const size_t died = log.find("Client 0: score change -1 for character 0,", game);
    ASSERT_NE(died, std::string::npos) << "the player is taken down first\n" << log.substr(game);
    const size_t respawned = log.find("AI respawned 'Tessel' in cell ", died);
    ASSERT_NE(respawned, std::string::npos) << log.substr(died);
    int cell = -1, x = 0, y = 0, z = 0;
    char room[32] = {};
    ASSERT_EQ(std::sscanf(log.c_str() + respawned, "AI respawned 'Tessel' in cell %d (%31[^)]) at %d %d %d", &cell,
                          room, &x, &y, &z),
              5)
        << log.substr(respawned, 100);
    EXPECT_GE(cell, 0) << "a cell of the navigation";
    // The demo's rooms as its building source lays them out (x and z).
    struct Room {
        const char* name;
        int x0, z0, x1, z1;
    };
    constexpr Room kRooms[] = {
        {"lobby", 0, 0, 384, 320}, {"office", 400, 0, 688, 256}, {"storeroom", 400, 272, 592, 464}};
    bool inside = false;
    for (const Room& r : kRooms)
        if (std::string(room) == r.name) inside = x > r.x0 && x < r.x1 && z > r.z0 && z < r.z1;
    EXPECT_TRUE(inside) << "the start lies in the room the navigation names: " << log.substr(respawned, 100);
    // Back on his feet there, whole.
    const size_t after = log.find("Server: client 0's character 0 at ", respawned);
    ASSERT_NE(after, std::string::npos) << log.substr(respawned, 2000);
    const std::string line = log.substr(after, log.find('\n', after) - after);
    EXPECT_NE(line.find("health 100, state 0,"), std::string::npos) << line;
}

// At 25 frames a second: two clicks within the player's first 3 s, whose shots
// are held back, then three a second apart after them, each of which fires.
// The player stands at his start, alone, so his shots leave from his eyes there.
TEST_F(DeathmatchEndToEnd, ThePlayersClicksFireOnceHisFirstSecondsAreOver) {
    MakeSoloDemo(false, false);
    const std::string log = Run(260, "50:click 320 240,60:click 320 240,180:click 320 240,205:click 320 240,"
                                     "230:click 320 240");
    EXPECT_NE(log.find("Activating mod 'solo'"), std::string::npos) << log;
    EXPECT_NE(log.find("No navigation database: the map's own starts are kept"), std::string::npos) << log;
    const size_t game = log.find("Showing screen 6\n");
    ASSERT_NE(game, std::string::npos) << log;
    EXPECT_NE(log.find("Placed VSK 'Tessel' (character 0, role 0) at 96 36 160\n"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "Placed "), 1u) << "the player is alone";
    EXPECT_EQ(Count(log, ": using item (state=READY)\n"), 3u) << log.substr(game);
    EXPECT_EQ(Count(log, "Shot trace 0 from 96 60 160 "), 3u) << log.substr(game);
}

// The gunman waits on his start in the office, seen from the player's start through the open
// doorway: a turn of 68 pixels to the left faces him. A kill of a suspect standing free earns a
// point. Without the navigation the people have no brains, so he neither fires back nor comes
// back (the return of the fallen is the AI's, on the navigation's places).
TEST_F(DeathmatchEndToEnd, ThePlayerKillingTheArmedSuspectHearsOfItAsAnArmedKill) {
    MakeSoloDemo(true, true);
    std::string keys = "100:move 252 240";
    for (int frame = 120; frame <= 400; frame += 4)
        keys += "," + std::to_string(frame) + ":click 320 240";
    const std::string log = Run(650, keys);
    const size_t game = log.find("Showing screen 6\n");
    ASSERT_NE(game, std::string::npos) << log;
    EXPECT_NE(log.find("Placed VSK 'Tessel' (character 0, role 0) at 96 36 160\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Placed BG1 'gunman_a' (character 10, role 20) at 620 36 60\n"), std::string::npos) << log;
    const size_t scored = log.find("Client 0: score change ", game);
    ASSERT_NE(scored, std::string::npos) << log.substr(game);
    EXPECT_EQ(log.substr(scored, log.find('\n', scored) - scored),
              "Client 0: score change 1 for character 0, other -1, 'DeathmatchKilledArmed'");
    EXPECT_EQ(log.find("DeathmatchPlayer", game), std::string::npos) << "the player is not killed first";
    EXPECT_NE(log.find("Chat line 'Tessel: You took down an armed suspect (+1)'", scored), std::string::npos)
        << log.substr(scored, 300);
    EXPECT_EQ(Count(log, "Client 0: score change "), 1u) << "the suspect went down once";
}

} // namespace

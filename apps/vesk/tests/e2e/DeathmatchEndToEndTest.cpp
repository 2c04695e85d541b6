// A free-for-all on the demo in the real program, headless: the loading screen
// hands on to the game by itself, the match goes on while more than one side
// stands, and a kill of the player reaches his client as a score message.
// Then the player alone with the demo's people (a copy of the demo without the
// other officers' starts, compiled and lit here and played as a mod): his
// clicks fire once his first seconds are over, and his shots through the open
// office doorway kill the armed suspect.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The demo's building source without the officers' starts but the player's (position 7),
// and without the office door when asked.
std::string DemoWithoutOfficers(bool openOffice) {
    std::ifstream in(VESK_DEMO_SOURCE);
    std::string out, block, line;
    const auto flush = [&] {
        const bool start = block.find("key classname vsk_start\n") != std::string::npos;
        const bool door = openOffice && block.find("door office_door\n") != std::string::npos;
        if (!door && (!start || block.find("key Position \"7\"\n") != std::string::npos)) out += block;
        block.clear();
    };
    while (std::getline(in, line)) {
        block += line + "\n";
        if (line.empty()) flush();
    }
    flush();
    return out;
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
        const fs::path work = folder / "scene";
        fs::create_directories(work);
        for (const auto& entry : fs::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".bmp") fs::create_symlink(entry.path(), work / entry.path().filename());
        std::ofstream(work / "demo.bld") << DemoWithoutOfficers(openOffice);
        const std::string command = "'" VESK_SCENEC "' '" + (work / "demo.bld").string() + "' '" +
                                    (work / "demo.scn").string() + "' > /dev/null && '" VESK_LMBUILD "' '" +
                                    (work / "demo.scn").string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        fs::create_directories(folder / "Mods" / "solo");
        fs::copy_file(work / "demo.scn", folder / "Mods" / "solo" / "demo.scn");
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
TEST_F(DeathmatchEndToEnd, ThePlayersClicksFireOnceHisFirstSecondsAreOver) {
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
TEST_F(DeathmatchEndToEnd, ThePlayerKillingTheArmedSuspectHearsOfItAsAnArmedKill) {
    MakeSoloDemo(true);
    std::string keys = "100:move 240 240";
    for (int frame = 120; frame <= 400; frame += 4)
        keys += "," + std::to_string(frame) + ":click 320 240";
    const std::string log = Run(400, keys);
    const size_t game = log.find("Showing screen 6\n");
    ASSERT_NE(game, std::string::npos) << log;
    const size_t scored = log.find("Client 0: score change ", game);
    ASSERT_NE(scored, std::string::npos) << log.substr(game);
    EXPECT_EQ(log.substr(scored, log.find('\n', scored) - scored),
              "Client 0: score change 1 for character 0, other -1, 'DeathmatchKilledArmed'");
    EXPECT_EQ(log.find("DeathmatchPlayer"), std::string::npos) << "the player is not killed first";
    EXPECT_NE(log.find("Chat line 'Tessel: You took down an armed suspect (+1)'", scored), std::string::npos)
        << log.substr(scored, 300);
}

} // namespace

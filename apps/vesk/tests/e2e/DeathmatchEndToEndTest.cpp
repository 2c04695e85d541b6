// A free-for-all on the demo in the real program, headless: the loading screen
// hands on to the game by itself, the match goes on while more than one side
// stands, and a kill of the player reaches his client as a score message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DeathmatchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-deathmatch-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // No key at all: a deathmatch has no opening text to skip.
    std::string Run(int frames) {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " timeout 300 '" VESK_BINARY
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

} // namespace

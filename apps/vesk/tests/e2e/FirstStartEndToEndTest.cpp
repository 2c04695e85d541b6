// The game started headless in a folder that already holds a player's files:
// a first start (no preferences file yet) keeps them and makes only what is
// missing; broken start-up movies, a FIFO among the mods and a missing script
// neither end nor stop the start, and a failure the program cannot go on from
// ends it with its text and a non-zero code.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-first-start-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The game to the menus and out; its exit code, its output in `output`.
    int Run(const std::string& name, const std::string& arguments = "-nointro", const std::string& settings = "") {
        const std::string command = "cd '" + folder.string() + "' && " + settings +
                                    " VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=20 VESK_DEBUG_LOG='" +
                                    (folder / (name + ".log")).string() + "' timeout 120 '" + VESK_BINARY + "' " +
                                    arguments + " > '" + (folder / (name + ".out")).string() + "' 2>&1";
        const int status = std::system(command.c_str());
        output = ReadAll(folder / (name + ".out"));
        log = ReadAll(folder / (name + ".log"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Content of our own that the game finds before the build's.
    void Over(const std::string& name, const std::string& bytes) {
        fs::create_directories(folder / "over");
        std::ofstream(folder / "over" / name, std::ios::binary) << bytes;
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << (folder / "over").string() << ";" << VESK_DATA_DIR
                                           << "\n";
    }

    fs::path folder;
    std::string output, log;
};

TEST_F(FirstStart, WithoutPreferencesTheProfilesAndChatLinesOnTheDiskAreKept) {
    // The very first start makes the preferences and a profile of its own.
    ASSERT_EQ(Run("first"), 0) << output;
    ASSERT_TRUE(fs::exists(folder / "VESK.cfg"));
    std::string profiles = ReadAll(folder / "mpofc.dat");
    ASSERT_EQ(profiles.rfind("v2\n", 0), 0u) << "the first start wrote no profile: '" << profiles << "'";

    // The player's own profile and chat line; the preferences file is gone.
    const size_t nameEnd = profiles.find('\n', 3);
    profiles.replace(3, nameEnd - 3, "Maren");
    std::ofstream(folder / "mpofc.dat", std::ios::binary) << profiles;
    std::ofstream(folder / "CustomChat.dat", std::ios::binary) << "{\n20\t1\tHello\tHold the door\tNONE\t0\n}\n";
    fs::remove(folder / "VESK.cfg");

    ASSERT_EQ(Run("again"), 0) << output;
    EXPECT_TRUE(fs::exists(folder / "VESK.cfg"));
    EXPECT_EQ(ReadAll(folder / "mpofc.dat"), profiles);
    EXPECT_NE(ReadAll(folder / "CustomChat.dat").find("Hold the door"), std::string::npos)
        << ReadAll(folder / "CustomChat.dat");
}

// The start-up movies played (no -nointro) from a file of no bytes and from
// one of noise: each is skipped into the menus.
TEST_F(FirstStart, ABrokenStartUpMovieIsSkipped) {
    std::mt19937 random(5);
    std::string noise(20000, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    Over("tavlin.avi", "");
    Over("vesk_intro.avi", noise);
    EXPECT_EQ(Run("movies", ""), 0) << output;
    EXPECT_EQ(output.find("Error opening"), std::string::npos) << output;
    EXPECT_NE(log.find("Error opening"), std::string::npos) << "the log names what was skipped";
}

TEST_F(FirstStart, AFifoAmongTheModsDoesNotStopTheStart) {
    fs::create_directories(folder / "Mods" / "piped");
    ASSERT_EQ(::mkfifo((folder / "Mods" / "piped" / "ammo.dat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "Mods" / "stray.dat").c_str(), 0600), 0);
    EXPECT_EQ(Run("fifo"), 0) << output;
}

TEST_F(FirstStart, AMissingScriptIsNamedInTheLog) {
    EXPECT_EQ(Run("script", "-nointro -script nowhere.con"), 0) << output;
    EXPECT_NE(log.find("nowhere.con - file not found."), std::string::npos) << log;
}

} // namespace

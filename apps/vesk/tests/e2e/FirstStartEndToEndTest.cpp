// The game started headless in a folder that already holds a player's files:
// a first start (no preferences file yet) keeps them and makes only what is missing.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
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
    int Run(const std::string& name) {
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=14 " +
                                    "timeout 120 '" + VESK_BINARY + "' -nointro > '" +
                                    (folder / (name + ".out")).string() + "' 2>&1";
        const int status = std::system(command.c_str());
        output = ReadAll(folder / (name + ".out"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
    std::string output;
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

} // namespace

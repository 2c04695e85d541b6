// The game on the demo mission with its cell map as the build made it, without
// it and cut one byte short: the AI runs on the file, or the game warns and
// plays on without AI. Each run has a data folder of its own (links to the
// build's files) so that the build's cell map stays as it is.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

enum class CellMapFile { kAsBuilt, kRemoved, kOneByteShort };

class CellMapEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The game lowers its content paths' case: the folder's name has none of its own.
        root = fs::temp_directory_path() / ("vesk-ccm-e2e-" + std::to_string(std::random_device{}()));
        data = root / "data";
        game = root / "game";
        fs::create_directories(data);
        fs::create_directories(game);
        for (const fs::directory_entry& e : fs::directory_iterator(VESK_DATA_DIR))
            if (e.path().filename() != "demo.ccm") fs::create_symlink(e.path(), data / e.path().filename());
        std::ofstream(game / "vesk.ini") << "[VESK]\nPaths=" << data.string() << "\n";
    }
    void TearDown() override { fs::remove_all(root); }

    // The demo started from the command line; its debug notes, or "" when the run failed.
    std::string RunDemo(CellMapFile file) {
        const std::string built = ReadAll(fs::path(VESK_DATA_DIR) / "demo.ccm");
        EXPECT_GT(built.size(), 4u);
        if (file == CellMapFile::kAsBuilt) std::ofstream(data / "demo.ccm", std::ios::binary) << built;
        if (file == CellMapFile::kOneByteShort)
            std::ofstream(data / "demo.ccm", std::ios::binary) << built.substr(0, built.size() - 1);
        const fs::path log = root / "debug.txt";
        // Enter skips the mission's opening text; the smallest screen keeps sanitizer builds quick.
        const std::string command =
            "cd '" + game.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" + log.string() +
            "' VESK_HEADLESS_FRAMES=300 VESK_HEADLESS_KEYS=3:enter,4:enter,6:enter timeout 240 '" + VESK_BINARY +
            "' -screensize 640 480 -nointro -map demo > '" + (root / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(root / "out.txt");
        return ReadAll(log);
    }

    fs::path root, data, game;
};

TEST_F(CellMapEndToEnd, TheDemoRunsOnItsCellMapOrWarnsAndGoesOn) {
    const struct {
        CellMapFile file;
        const char* note; // the log's text on the cell map
    } cases[] = {
        {CellMapFile::kAsBuilt, "Cube Cell Map demo.ccm read: 3 AI cells\n"},
        {CellMapFile::kRemoved,
         "Cube Cell Map demo does not exist or is out of sync with the .scn file.  AI Not Initialized.\n"},
        {CellMapFile::kOneByteShort, "Cube Cell Map demo is out of sync with the .scn file.  AI Not Initialized.\n"},
    };
    for (const auto& c : cases) {
        fs::remove(data / "demo.ccm");
        const std::string log = RunDemo(c.file);
        const size_t note = log.find(c.note);
        ASSERT_NE(note, std::string::npos) << int(c.file) << "\n" << log;
        // The game goes on into the mission.
        EXPECT_NE(log.find("Client 0 ready\n", note), std::string::npos) << int(c.file) << "\n" << log;
        // A warning shows once; with the file in order none shows at all.
        const bool warned = c.file != CellMapFile::kAsBuilt;
        EXPECT_EQ(log.find("AI Not Initialized", note + std::strlen(c.note)), std::string::npos) << log;
        EXPECT_EQ(log.find("AI Not Initialized") != std::string::npos, warned) << log;
        EXPECT_EQ(log.find("Waypoint at"), std::string::npos) << log;
    }
}

// The cover record is the last 12 bytes of each 72-byte cube record; the file ends in a 4-byte trailer.
// The building's walls are walls to the AI's grid trace, so most cubes have cover toward some side.
TEST(CellMapAsBuilt, MostCubesOfTheDemoHaveCover) {
    const std::string built = ReadAll(fs::path(VESK_DATA_DIR) / "demo.ccm");
    constexpr size_t kRecord = 72, kCover = 60;
    ASSERT_GT(built.size(), kRecord);
    ASSERT_EQ((built.size() - 4) % kRecord, 0u);
    const size_t cubes = (built.size() - 4) / kRecord;
    size_t covered = 0;
    for (size_t c = 0; c < cubes; ++c) {
        const char* cover = built.data() + c * kRecord + kCover;
        covered += std::any_of(cover, cover + 12, [](char b) { return b != 0; }) ? 1 : 0;
    }
    EXPECT_GT(covered * 2, cubes) << covered << " of " << cubes;
}

} // namespace

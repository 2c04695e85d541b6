// The demo mission with and without its AI, run headless as a player starts
// it: the manager binds the team, the client's status entity shows which
// teams start usable and which rooms start cleared; "-noai" makes none.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

class AIEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-ai-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The demo's debug notes after the frames; Enter skips the opening text.
    std::string RunDemo(const std::string& arguments, int frames = 60, const std::string& keys = "") {
        const fs::path log = folder / "debug.txt";
        fs::remove(log);
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " VESK_HEADLESS_KEYS='3:enter,4:enter,6:enter" + keys +
                                    "' timeout 300 '" VESK_BINARY "' -screensize 640 480 -nointro " +
                                    arguments + " -map demo > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
};

TEST_F(AIEndToEnd, TheDemosTeamStartsUsableInItsClearedLobby) {
    const std::string log = RunDemo("");
    EXPECT_NE(log.find("AI Entity created.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("AI teams on the client: valid Red 1 Blue 1 Element 1 Orange 0 Green 0 Element2 0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("AI cells cleared for the officers on the client: lobby\n"), std::string::npos) << log;
    for (const char* fatal : {"Invalid officer #", "Duplicate officers at position"})
        EXPECT_EQ(log.find(fatal), std::string::npos) << fatal;
    EXPECT_NE(log.find("Client 0 ready\n"), std::string::npos) << log;
}

// The player walks up to the office door and opens it with the gun in hand;
// the gunman inside comes into view and the side's leader view names him,
// until the player backs away behind the wall.
TEST_F(AIEndToEnd, OpeningTheOfficeDoorShowsTheGunmanToTheLeader) {
    const std::string log =
        RunDemo("", 480, ",60:hold w,200:release w,205:move 350 240,210:hold f,216:release f,240:hold s,330:release s");
    EXPECT_NE(log.find("m4: generic use\n"), std::string::npos) << log;
    const size_t opened = log.find("m4: generic use");
    const size_t seen = log.find("AI leader 1 sees suspect 'gunman_a'\n");
    ASSERT_NE(seen, std::string::npos) << log;
    EXPECT_GT(seen, opened) << "the gunman is seen only once the door is open";
    // The player backs away behind the wall: the leader's view empties on the client.
    EXPECT_NE(log.find("AI leader 1 sees suspect ''\n", seen), std::string::npos) << log;
}

TEST_F(AIEndToEnd, WithoutTheAINoManagerIsMade) {
    const std::string log = RunDemo("-noai");
    EXPECT_NE(log.find("Client 0 ready\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("AI Entity created."), std::string::npos) << log;
    EXPECT_EQ(log.find("AI teams on the client"), std::string::npos) << log;
}

} // namespace

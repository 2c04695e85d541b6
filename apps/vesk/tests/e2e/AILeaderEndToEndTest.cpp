// The element led by the AI in the real program, headless: on a copy of the demo
// without the office gunman, a blast at the player's start takes the player down.
// The first officer standing takes the side's lead and gives his element its
// orders himself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "DemoCopy.h"

namespace {

namespace fs = std::filesystem;
using democopy::Count;
using democopy::ReadAll;

// A one-shot timer sets off a blast that reaches only the player's start.
constexpr const char* kBlastAtThePlayer = R"(entity
    key classname timer
    key TargetName blast_timer
    key Frequency "3"
    key Target "blast,blast_timer=Disable"
end

entity
    key classname info_explosion
    key TargetName blast
    key Origin "96 36 160"
    key radius "30"
    key damage "500"
    key spawnflags "1"
end

)";

class AILeaderEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-leader-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void MakeDemo(bool blast) {
        std::string source = democopy::EditedDemo([](const std::string& block) {
            return block.find("key TargetName gunman_a\n") == std::string::npos;
        });
        if (blast) source += kBlastAtThePlayer;
        std::string error;
        ASSERT_TRUE(democopy::MakeDemoMod(folder, "leader", source, error)) << error;
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\nMods=leader\n";
    }

    // The debug notes after the frames; Enter skips the opening text.
    std::string Run(int frames) {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " VESK_HEADLESS_KEYS='3:enter,4:enter,6:enter' timeout 500 '" VESK_BINARY
                                    "' -screensize 640 480 -nointro -map demo > '" +
                                    (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
};

// The blast comes 3 s in. In a mission played alone the player's death view ends the game
// some seconds later; until then the officers go on under their new leader, who sends
// the element through the shut office door on his own: his order, his radio line, and
// the red pair trying the door.
TEST_F(AILeaderEndToEnd, WithThePlayerDownTheFirstOfficerStandingLeadsTheElementThroughTheOfficeDoor) {
    MakeDemo(true);
    const std::string log = Run(900);
    EXPECT_NE(log.find("Activating mod 'leader'"), std::string::npos) << log;
    const size_t handed = log.find("AI side 1 is now led by officer 1 (the AI)");
    ASSERT_NE(handed, std::string::npos) << "the player's fall hands the lead on\n" << log;
    EXPECT_EQ(Count(log, "AI side 1 is now led by"), 1u) << "the new leader keeps the lead";
    EXPECT_EQ(log.find("AI element leader officer "), log.find("AI element leader officer 1 of side 1: ", handed))
        << "nobody leads for the AI while the player stands";

    const size_t decided = log.find("AI element leader officer 1 of side 1: mode 4, target office,", handed);
    ASSERT_NE(decided, std::string::npos) << log.substr(handed);
    const size_t said = log.find("Dialog line ELEMENT.STK_INT_TRY_DOR.STEALTH for speaker 1\n", decided);
    ASSERT_NE(said, std::string::npos) << "the leader orders the door tried, quietly\n" << log.substr(decided);
    const size_t tried = log.find("_TEAM.I_TRY_DOOR.STEALTH", said); // either pair's
    ASSERT_NE(tried, std::string::npos) << log.substr(said);
    EXPECT_NE(log.find("Dialog line ELEMENT.STK_INT_DOROPEN.", tried), std::string::npos) << log.substr(tried);
    EXPECT_NE(log.find("Showing screen 2\n", tried), std::string::npos) << "the death view ends the mission";
}

// With the player standing there is no AI lead at all.
TEST_F(AILeaderEndToEnd, APlayerWhoStandsKeepsTheLead) {
    MakeDemo(false);
    const std::string log = Run(600);
    EXPECT_NE(log.find("AI team 2 action"), std::string::npos) << log;
    EXPECT_EQ(log.find("AI side 1 is now led by"), std::string::npos);
    EXPECT_EQ(log.find("AI element leader officer "), std::string::npos);
}

} // namespace

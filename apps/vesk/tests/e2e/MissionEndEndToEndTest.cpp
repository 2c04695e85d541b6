// The end of a mission in the real program, headless: with the demo's only
// objective one that holds from the start (no civilian hurt) and a one-second
// announcement delay, the closing line plays, the result form opens, and
// Space goes on to the screen after the mission. With all the demo's
// objectives, the player shooting the worker fails "No civilian may be hurt"
// and with it the mission.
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

class MissionEndEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-mission-end-" + std::to_string(std::random_device{}()));
        const fs::path over = folder / "over";
        fs::create_directories(over);
        // The game's own settings, with the announcement one second after the result.
        std::string config = ReadAll(data / "config.dat");
        const size_t end = config.rfind('}');
        ASSERT_NE(end, std::string::npos);
        config.insert(end, "    BriefingPromptDelay 1.0\n");
        std::ofstream(over / "config.dat") << config;
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << over.string() << ";" << data.string() << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The game's own objectives but the one that no civilian is hurt.
    void KeepOnlyTheNoHurtObjective() {
        const std::string objectives = democopy::ObjectivesMetAtOnce();
        ASSERT_FALSE(objectives.empty()) << "the demo's arrest and rescue lines";
        std::ofstream(folder / "over" / "objectives.dat") << objectives;
    }

    const fs::path data = VESK_DATA_DIR;

    fs::path folder;
};

TEST_F(MissionEndEndToEnd, AMetObjectiveAnnouncesTheEndOpensTheResultAndSpaceGoesOn) {
    KeepOnlyTheNoHurtObjective();
    const fs::path log = folder / "debug.txt";
    const std::string command = "cd '" + folder.string() +
                                "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=420 "
                                "VESK_HEADLESS_KEYS='5:space,300:space' VESK_HEADLESS_SHOTS=299 "
                                "VESK_HEADLESS_SHOT='" + (folder / "end.png").string() + "' VESK_DEBUG_LOG='" +
                                log.string() + "' timeout 120 '" + VESK_BINARY + "' -nointro -map demo > '" +
                                (folder / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
    const std::string text = ReadAll(log);
    size_t at = 0;
    for (const char* line : {"Creating player UI", "Mission decided: TRIGGER.COMPLETE.SUCCESS_1",
                             "Briefing: the result form, result 1", "Showing screen 2", "Stopping game"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
    }
    EXPECT_FALSE(ReadAll(folder / "end-299.png").empty()) << "the result form's frame";
}

// The demo's building with the worker moved into the lobby, a few steps ahead of the player's start
// (96 0 160, facing along x), so that the player's first shot hits him.
std::string WorkerInTheLobby() {
    return democopy::EditedDemo([](const std::string&) { return true; },
                                [](std::string& block) {
                                    if (block.find("key TargetName worker_a\n") == std::string::npos) return;
                                    const std::string from = "\"440 36 420\"";
                                    const size_t at = block.find(from);
                                    if (at != std::string::npos) block.replace(at, from.size(), "\"250 36 160\"");
                                });
}

// The player shoots the worker, and Tab at once shows the mission's status: the objective that no
// civilian is hurt failed, the gunman's still open. Once Space has closed it, the mission fails.
TEST_F(MissionEndEndToEnd, ShootingTheWorkerFailsTheNoHurtObjectiveAndTheMission) {
    std::string error;
    ASSERT_TRUE(democopy::MakeDemoMod(folder, "lobbyworker", WorkerInTheLobby(), error)) << error;
    std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << (folder / "over").string() << ";" << data.string()
                                       << "\nMods=lobbyworker\n";
    const fs::path log = folder / "debug.txt";
    const std::string command =
        "cd '" + folder.string() +
        "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=900 "
        "VESK_HEADLESS_KEYS='5:space,100:click 320 290,104:tab,200:space' VESK_HEADLESS_SHOTS=124 "
        "VESK_HEADLESS_SHOT='" +
        (folder / "end.png").string() + "' VESK_DEBUG_LOG='" + log.string() + "' timeout 300 '" + VESK_BINARY +
        "' -screensize 640 480 -nointro -map demo > '" + (folder / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
    const std::string shot = ReadAll(folder / "end-124.png");
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "no_civilian_hurt_failed.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
    EXPECT_TRUE(!shot.empty() && shot == ReadAll(golden)) << "the frame differs from " << golden;
    const std::string text = ReadAll(log);
    size_t at = 0;
    for (const char* line : {"Activating mod 'lobbyworker'", "Mission 'demo' begun with 7 characters and 3 objectives",
                             "Game event ShotNonThreat about ", "Mission decided: TRIGGER.COMPLETE.FAILURE_1",
                             "Briefing: the result form, result 2"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
    }
}

} // namespace

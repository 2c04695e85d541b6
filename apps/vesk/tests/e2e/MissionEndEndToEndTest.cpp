// The end of a mission in the real program, headless: with the demo's only
// objective one that holds from the start (no civilian hurt) and a one-second
// announcement delay, the closing line plays, the result form opens, and
// Space goes on to the screen after the mission.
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
        const fs::path data = VESK_DATA_DIR;
        // The game's own objectives and settings, each changed in one place.
        std::string objectives = ReadAll(data / "objectives.dat");
        for (const char* line : {"    suspect         Arrest          1   obj_arrest_suspects\n",
                                 "    hostage         Rescue          1   obj_rescue_worker\n"}) {
            const size_t at = objectives.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            objectives.erase(at, std::string(line).size());
        }
        std::ofstream(over / "objectives.dat") << objectives;
        std::string config = ReadAll(data / "config.dat");
        const size_t end = config.rfind('}');
        ASSERT_NE(end, std::string::npos);
        config.insert(end, "    BriefingPromptDelay 1.0\n");
        std::ofstream(over / "config.dat") << config;
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << over.string() << ";" << data.string() << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(MissionEndEndToEnd, AMetObjectiveAnnouncesTheEndOpensTheResultAndSpaceGoesOn) {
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

} // namespace

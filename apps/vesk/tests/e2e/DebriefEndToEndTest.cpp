// The debriefs in the real program, headless. A single mission: the player
// aborts the demo from the game menu, the menus' debrief screen shows the
// mission's results (a golden image), and its Restart button plays the
// mission again. A career: a new one from the main menu with typed names and
// sergeant 2 is saved from its board, its first mission ("MissionA", the demo
// building under the career's own name) is aborted and the career debrief shows
// the results; a second run restores the save and shows the same board.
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
using democopy::Count;

class DebriefEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-debrief-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // One headless run in the folder, from the main menu; the log's text.
    std::string Run(const std::string& keys, int frames, const std::string& shots, const char* extra = "") {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=" +
                                    std::to_string(frames) + " VESK_HEADLESS_KEYS='" + keys +
                                    "' VESK_HEADLESS_SHOTS=" + shots + " VESK_HEADLESS_SHOT='" +
                                    (folder / "run.png").string() + "' VESK_DEBUG_LOG='" + log.string() +
                                    "' timeout 300 '" + VESK_BINARY + "' -screensize 800 600 -nointro " + extra +
                                    " > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }
    std::string Shot(int frame) { return ReadAll(folder / ("run-" + std::to_string(frame) + ".png")); }
    static void ExpectGolden(const std::string& shot, const char* name) {
        const fs::path golden = fs::path(VESK_TEST_FIXTURES) / name;
        if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
        EXPECT_TRUE(!shot.empty() && shot == ReadAll(golden)) << "the frame differs from " << golden;
    }

    fs::path folder;
};

TEST_F(DebriefEndToEnd, AnAbortedMissionShowsItsResultsAndRestartPlaysItAgain) {
    // Escape opens the game menu; Abort asks; Yes ends the mission. The menus run at 1920x1080 and
    // the Restart button sits at the debrief's foot on the right.
    const char* keys = "5:space,150:escape,160:move 338 247,162:click 338 247,180:move 351 356,"
                       "182:click 351 356,270:move 1680 988,272:click 1680 988,300:space";
    const std::string text = Run(keys, 650, "260", "-map demo");
    size_t at = 0;
    for (const char* line : {"Creating player UI", "Showing screen 2", "Stopping game", "Showing screen 7",
                             "Creating player UI"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
        ++at;
    }
    EXPECT_EQ(Count(text, "Creating player UI"), 2u);

    ExpectGolden(Shot(260), "vesk_demo_debrief_aborted.png");
}

TEST_F(DebriefEndToEnd, ACareerIsSavedFromItsBoardDebriefedAndRestoredToTheSameBoard) {
    // Main menu: Career; the new-career prompt's Start (no campaign picked: the standard career);
    // the personal file's three names typed; sergeant 2; the confirmation; the board, saved as
    // "Test1"; the van; the crime briefing's Start; the mission aborted from the game menu.
    const char* career = "10:move 960 522,12:click 960 522,40:move 1115 663,42:click 1115 663,"
                         "80:move 900 300,82:click 900 300,90:type Anna,100:move 900 380,102:click 900 380,"
                         "110:type Kowal,120:move 900 460,122:click 900 460,126:type Ace,"
                         "140:move 1680 988,142:click 1680 988,170:move 508 423,172:click 508 423,"
                         "200:move 1680 988,202:click 1680 988,230:click 1680 988,"
                         "260:move 1408 986,262:click 1408 986,270:type Test1,280:move 1076 785,282:click 1076 785,"
                         "340:move 1680 988,342:click 1680 988,370:click 1680 988,385:click 1680 988,440:space,"
                         "560:escape,570:move 338 247,572:click 338 247,590:move 351 356,592:click 351 356";
    std::string text = Run(career, 700, "255,690");
    EXPECT_TRUE(fs::exists(folder / "careers" / "Test1.sav")) << text;
    // A new career starts on the map table's first map, which no single-mission list offers.
    EXPECT_NE(ReadAll(folder / "careers" / "Test1.sav").find("MissionA"), std::string::npos);
    EXPECT_EQ(text.find("Map 'MissionA.scn' not found"), std::string::npos) << text;
    EXPECT_NE(text.find("Creating player UI"), std::string::npos) << text;
    const std::string board = Shot(255);
    ExpectGolden(board, "vesk_career_board_sergeant2.png");
    ExpectGolden(Shot(690), "vesk_career_debrief_aborted.png");

    // Main menu: Career, the prompt's Restore, the list's Restore (the first save); the pointer
    // goes back where the first run left it over the board.
    const char* restore = "10:move 960 522,12:click 960 522,40:move 960 663,42:click 960 663,"
                          "80:move 1115 663,82:click 1115 663,100:move 1680 988";
    text = Run(restore, 140, "130");
    EXPECT_TRUE(Shot(130) == board) << "the restored board differs from the saved one\n" << text;
}

} // namespace

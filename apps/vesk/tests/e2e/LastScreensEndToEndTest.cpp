// The last screens of the front end and the mission's view, in the real program, headless: the
// career's loadout opened from its crime briefing and the mission started from it; the debrief of
// a mission that earned a medal, with the medal's movie and citation and its entry; and the 3-D
// view after the mission status and the console, with no menu pointer left in it.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "ShotCompare.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

class LastScreensEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-last-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder / "over");
        std::ofstream(folder / "vesk.ini")
            << "[VESK]\nPaths=" << (folder / "over").string() << ";" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder);
    }

    // One headless run in the folder, the game at 800 x 600 unless the extra arguments say otherwise; the
    // debug notes.
    std::string Run(const std::string& keys, int frames, const std::string& shots, const std::string& extra = "",
                    const char* size = "800 600") {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=" +
                                    std::to_string(frames) + " VESK_HEADLESS_KEYS='" + keys +
                                    "' VESK_HEADLESS_SHOTS=" + shots + " VESK_HEADLESS_SHOT='" +
                                    (folder / "run.png").string() + "' VESK_DEBUG_LOG='" + log.string() +
                                    "' timeout 300 '" + VESK_BINARY + "' -screensize " + size + " -nointro " + extra +
                                    " > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }
    std::string Shot(int frame) const { return ReadAll(folder / ("run-" + std::to_string(frame) + ".png")); }
    static void ExpectGolden(const std::string& shot, const char* name) {
        EXPECT_TRUE(shotcompare::MatchesGolden(shot, name)) << "the frame differs from " << name;
    }

    fs::path folder;
};

// A new career's board; Next to the van, Next to the crime briefing, its Loadout; Red 1's page,
// then Start on the loadout begins the career's mission (its opening text skipped).
TEST_F(LastScreensEndToEnd, TheCareersLoadoutOpensFromTheCrimeBriefingAndStartsTheMission) {
    const std::string keys = std::string(democopy::kNewCareerTest1) +
                             ",340:move 1680 988,342:click 1680 988,370:click 1680 988,"
                             "400:move 1420 988,402:click 1420 988,420:move 200 315,422:click 200 315,"
                             "450:move 1680 988,452:click 1680 988,520:space";
    const std::string text = Run(keys, 640, "440");
    size_t at = 0;
    for (const char* line : {"Menus: screen Van", "Menus: screen PreBrief", "Menus: screen CareerWeapon",
                             "Creating player UI"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
    }
    ExpectGolden(Shot(440), "vesk_career_loadout_red1.png");
}

// The demo's valor rule asks for no secured character at all here, so an aborted mission earns
// the leader the Medal of Valor: the debrief plays its movie with the citation and shows the medal.
// The game runs full screen at 1024 x 768, where the menus' small texts must still be read.
TEST_F(LastScreensEndToEnd, AMedalWonIsPlayedAndShownOnTheDebrief) {
    std::string objectives = ReadAll(fs::path(VESK_DATA_DIR) / "objectives.dat");
    const std::string rule = "    demo    Secured     0   3";
    const size_t where = objectives.find(rule);
    ASSERT_NE(where, std::string::npos) << "the demo's valor rule has changed";
    objectives.replace(where, rule.size(), "    demo    Secured     0   0");
    std::ofstream(folder / "over" / "objectives.dat") << objectives;

    // The game menu's Abort and its Yes lie where they do at 800 x 600, moved with the centred prompts.
    const char* keys = "5:space,150:escape,160:move 450 331,162:click 450 331,180:move 463 440,"
                       "182:click 463 440,270:move 100 100";
    const std::string text = Run(keys, 300, "188,295", "-map demo", "1024 768");
    const size_t debrief = text.find("Menus: screen Debrief");
    ASSERT_NE(debrief, std::string::npos) << text;
    EXPECT_NE(text.find("Menus: movie medal4_crop_final.avi with A9001", debrief), std::string::npos) << text;
    EXPECT_EQ(text.find("' not found."), std::string::npos) << text;
    ExpectGolden(Shot(188), "vesk_demo_debrief_medal_movie.png");
    ExpectGolden(Shot(295), "vesk_demo_debrief_medal.png");
}

// Tab opens the mission's status over the view and Escape closes it; the console (the up arrow
// bound to it, with shift) opens and Escape closes it: each time the view is left with no menu
// pointer in it.
TEST_F(LastScreensEndToEnd, TheViewHasNoPointerAfterTheStatusOrTheConsole) {
    std::ofstream(folder / "over" / "open.con") << "mapkey +UP \"showconsole;\";\n";
    const char* keys = "5:space,150:tab,180:escape,200:hold shift,200:up,201:release shift,220:escape";
    const std::string text = Run(keys, 250, "170,195,210,245", "-console -script open.con -map demo");
    EXPECT_NE(text.find("Creating player UI"), std::string::npos) << text;
    ExpectGolden(Shot(170), "vesk_demo_status_prompt.png");
    ExpectGolden(Shot(195), "vesk_demo_view_after_status.png");
    ExpectGolden(Shot(210), "vesk_demo_console_open.png");
    ExpectGolden(Shot(245), "vesk_demo_view_after_console.png");
}

} // namespace

// HUD views of the real program, headless, as golden images at 800x600 and
// 1024x768: the result form that closes a met mission, the co-op debrief after it, and the death view.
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

using democopy::Big32;
using democopy::ReadAll;

class HudViewsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-hud-views-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder / "over");
    }
    void TearDown() override {
        if (!std::getenv("VESK_KEEP_E2E")) fs::remove_all(folder);
    }

    // The demo's objectives less those that need arrests or rescues, so that the
    // mission is met from the start, and a one-second announcement delay.
    void MeetTheMissionAtOnce() {
        const fs::path over = folder / "over";
        const fs::path data = VESK_DATA_DIR;
        const std::string objectives = democopy::ObjectivesMetAtOnce();
        ASSERT_FALSE(objectives.empty()) << "the demo's arrest and rescue lines";
        std::ofstream(over / "objectives.dat") << objectives;
        std::string config = ReadAll(data / "config.dat");
        const size_t end = config.rfind('}');
        ASSERT_NE(end, std::string::npos);
        config.insert(end, "    BriefingPromptDelay 1.0\n");
        std::ofstream(over / "config.dat") << config;
    }

    // One run of the demo on a screen of the given size, the files of "over" laid over the
    // game's own; the shot of frame `shot`.
    std::string Shot(const std::string& res, const std::string& keys, int frames, int shot,
                     const std::string& arguments = "-nointro -map demo") {
        std::ofstream(folder / "vesk.ini")
            << "[VESK]\nPaths=" << (folder / "over").string() << ";" << VESK_DATA_DIR << "\n";
        std::ofstream(folder / "VESK.cfg") << "res=" << res << "\n" << extraConfig;
        const fs::path log = folder / "debug.txt";
        const std::string command =
            "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
            " VESK_HEADLESS_KEYS='" + keys + "' VESK_HEADLESS_SHOTS=" + std::to_string(shot) + " VESK_HEADLESS_SHOT='" +
            (folder / "run.png").string() + "' VESK_DEBUG_LOG='" + log.string() + "' timeout 300 '" + VESK_BINARY +
            "' " + arguments + " > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        lastLog = ReadAll(log);
        return ReadAll(folder / ("run-" + std::to_string(shot) + ".png"));
    }

    fs::path folder;
    std::string lastLog;
    std::string extraConfig;
};

struct Screen {
    const char* res;
    unsigned width, height;
    const char* golden;
};

void ExpectGolden(const std::string& shot, const Screen& screen, const std::string& log) {
    ASSERT_EQ(Big32(shot, 16), screen.width) << log;
    ASSERT_EQ(Big32(shot, 20), screen.height);
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / screen.golden;
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
    EXPECT_TRUE(shot == ReadAll(golden)) << "the frame differs from " << golden;
}

// A met mission: the closing line plays, then the result form with its debrief button.
TEST_F(HudViewsEndToEnd, TheResultFormOfAMetMission) {
    MeetTheMissionAtOnce();
    const Screen screens[] = {{"800 600", 800, 600, "vesk_demo_result_form_800x600.png"},
                              {"1024 768", 1024, 768, "vesk_demo_result_form_1024x768.png"}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.res);
        const std::string shot = Shot(screen.res, "5:space", 300, 299);
        EXPECT_NE(lastLog.find("Briefing: the result form, result 1"), std::string::npos) << lastLog;
        ExpectGolden(shot, screen, lastLog);
    }
}

// The host alone in a LAN co-op game on the met demo: the result form's Debrief opens the co-op
// debrief, whose panel is the whole picture the window scales, not a small panel on the menus' one.
TEST_F(HudViewsEndToEnd, TheCoopDebriefFillsTheScreen) {
    MeetTheMissionAtOnce();
    extraConfig = "netport=" + std::to_string(21005 + static_cast<int>(std::random_device{}() % 1200) * 10) + "\n";
    // One officer profile, so that the player's name is not one picked at random.
    std::ofstream(folder / "mpofc.dat")
        << "v2\nMarek\nWren\nMarsh\n15:-1\nr556\n4:0\np9\n3:0\n10:10:10\nofficer\n0\n\n";
    extraConfig += "LANUsername=Wren\n";
    const Screen screen{"1024 768", 800, 600, "vesk_coop_debrief_1024x768.png"};
    Shot(screen.res,
         "[LAN lobby open]+20:click 1060 742,+10:type Coop,+10:click 820 648,+100:enter,"
         "[Briefing: the result form]+20:click 606 527,[Debrief: coopdebrief.con]+30:shot coop,"
         "+1:move 100 560,+2:click 100 560,+60:shot menu,+1:quit",
         3000, 1, "-nointro -noai -script lanlobby.con");
    ExpectGolden(ReadAll(folder / "run-coop.png"), screen, lastLog);
    // Main Menu ends the game and goes back to the main menu, in the front end's own mode again.
    const std::string menu = ReadAll(folder / "run-menu.png");
    EXPECT_EQ(Big32(menu, 16), 1920u) << lastLog;
    EXPECT_EQ(Big32(menu, 20), 1080u);
}

// The player killed by a console script (a cheat word lets the console reach the
// server's entities; the up arrow is bound to the kill): nearly four seconds on, the red
// flash has faded and the camera, with no attacker to look for, has flown out from the
// body towards 72 units at 30 degrees from his heading; the death meter in its corner.
TEST_F(HudViewsEndToEnd, TheDeathViewOfAKilledPlayer) {
    std::ofstream(folder / "over" / "kill.con") << "pinecrestway\nmapkey +UP \"ent Tessel killed;\";\n";
    const Screen screens[] = {{"800 600", 800, 600, "vesk_demo_death_view_800x600.png"},
                              {"1024 768", 1024, 768, "vesk_demo_death_view_1024x768.png"}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.res);
        const std::string shot =
            Shot(screen.res, "5:space,55:up", 152, 150, "-nointro -noai -script kill.con -map demo");
        EXPECT_NE(lastLog.find("Playing anim die_F on region 0"), std::string::npos) << lastLog;
        ExpectGolden(shot, screen, lastLog);
    }
}

// The demo as a tutorial (its first map row marked so) with the tutorial's messages ticked
// on its options screen; a console script binds the up arrow to a tutorial message for the
// player: its text on the half-transparent panel over the bottom of the screen.
TEST_F(HudViewsEndToEnd, TheTutorialPanel) {
    const fs::path over = folder / "over";
    const fs::path data = VESK_DATA_DIR;
    std::string maps = ReadAll(data / "Maps.dat");
    const std::string row = "    demo        0   0   demo_establish";
    const size_t at = maps.find(row);
    ASSERT_NE(at, std::string::npos);
    maps.replace(at, row.size(), "    demo        0   1   demo_establish");
    std::ofstream(over / "Maps.dat") << maps;
    std::string strings = ReadAll(data / "strings.dat");
    const size_t end = strings.rfind('}');
    ASSERT_NE(end, std::string::npos);
    strings.insert(end, "    tut_office_door     Walk to the office door and open it with F. Your team waits in the "
                        "lobby until you give them an order.\n");
    std::ofstream(over / "strings.dat") << strings;
    std::ofstream(over / "tut.con") << "pinecrestway\nmapkey +UP \"ent Tessel set TutorialMsg tut_office_door;\";\n";
    // The options screen comes before the game's screen size: its messages box is at the same place on both.
    const Screen screens[] = {{"800 600", 800, 600, "vesk_demo_tutorial_panel_800x600.png"},
                              {"1024 768", 1024, 768, "vesk_demo_tutorial_panel_1024x768.png"}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.res);
        const std::string shot = Shot(screen.res, "5:space,12:click 279 270,15:enter,100:up", 112, 110,
                                      "-nointro -script tut.con -map demo");
        ExpectGolden(shot, screen, lastLog);
    }
}

} // namespace

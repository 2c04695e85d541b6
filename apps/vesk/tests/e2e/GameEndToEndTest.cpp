// The game itself run headless on the build's content, each run in a game
// folder of its own: the start-up movies into the menus, skipping, quitting,
// a missing INI file and a second copy in the same folder.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

struct GameRun {
    int exitCode = -1;
    std::string output; // standard output and error
    std::string shot;   // the PNG of the last frame
    // The shot's size from its header; 0 by 0 without one.
    uint32_t Width() const { return Big32(16); }
    uint32_t Height() const { return Big32(20); }
    uint32_t Big32(size_t at) const {
        if (shot.size() < at + 4) return 0;
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<uint8_t>(shot[at + i]);
        return v;
    }
};

class GameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-game-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The game in the folder with the scripted-run settings; a run that hangs ends after 60 s.
    // With replace set the shell becomes the program, so that its process id is the program's.
    std::string Command(const std::string& name, const std::string& settings, const std::string& arguments,
                        bool replace = false) {
        return "cd '" + folder.string() + "' && " + (replace ? "exec env " : "") +
               "VESK_PLATFORM=headless VESK_HEADLESS_SHOT='" + (folder / (name + ".png")).string() + "' " + settings +
               " timeout 60 '" + VESK_BINARY + "' " + arguments + " > '" + (folder / (name + ".out")).string() +
               "' 2>&1";
    }
    GameRun Program(const std::string& name, const std::string& settings, const std::string& arguments = "") {
        const fs::path code = folder / (name + ".rc");
        const std::string command = Command(name, settings, arguments) + "; echo $? > '" + code.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        GameRun run;
        const std::string written = ReadAll(code);
        run.exitCode = written.empty() ? -1 : std::atoi(written.c_str());
        run.output = ReadAll(folder / (name + ".out"));
        run.shot = ReadAll(folder / (name + ".png"));
        return run;
    }

    fs::path folder;
};

// The two start-up movies take the first 13 frames; the 14th is the menus' first.
TEST_F(GameEndToEnd, MoviesLeadIntoTheMenus) {
    const GameRun movie = Program("movie", "VESK_HEADLESS_FRAMES=13");
    EXPECT_EQ(movie.exitCode, 0) << movie.output;
    EXPECT_EQ(movie.Width(), 640u);
    EXPECT_EQ(movie.Height(), 480u);

    const GameRun menus = Program("menus", "VESK_HEADLESS_FRAMES=14");
    EXPECT_EQ(menus.exitCode, 0) << menus.output;
    ASSERT_EQ(menus.Width(), 1920u);
    ASSERT_EQ(menus.Height(), 1080u);
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "vesk_first_menu.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << menus.shot;
    EXPECT_TRUE(menus.shot == ReadAll(golden))
        << "the first menu frame differs from " << golden << "; the run's shot is " << (folder / "menus.png");
}

TEST_F(GameEndToEnd, EscapeOnTheLogoGoesStraightToTheMenus) {
    const GameRun run = Program("skip", "VESK_HEADLESS_FRAMES=4 VESK_HEADLESS_KEYS=2:escape");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.Width(), 1920u);
}

TEST_F(GameEndToEnd, WithoutIntroTheMenusComeFirst) {
    const GameRun run = Program("nointro", "VESK_HEADLESS_FRAMES=1", "-nointro");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.Width(), 1920u);
}

// No frame limit: only the main menu's Quit button ends this run.
TEST_F(GameEndToEnd, TheQuitButtonEndsTheGame) {
    const GameRun run = Program("quit", "VESK_HEADLESS_KEYS='3:click 960 792'", "-nointro");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// The Multiplayer button opens the LAN entrance (800 by 600, centred on the 1920 by 1080 menus):
// its LAN Games button takes the player into the lobby of hosted games, Co-op Career into the
// career lobby, and Back returns to the main menu, whose Quit button then ends the run.
TEST_F(GameEndToEnd, TheMultiplayerButtonLeadsIntoTheLanLobbies) {
    const struct {
        const char* name;
        const char* clicks;
        const char* golden;
    } roads[] = {{"games", "3:click 960 612,8:click 960 434", "lan_login.png"},
                 {"career", "3:click 960 612,8:click 960 504", "lan_career_lobby.png"}};
    for (const auto& road : roads) {
        const fs::path log = folder / (std::string(road.name) + ".log");
        const GameRun run = Program(road.name,
                                    std::string("VESK_HEADLESS_KEYS='") + road.clicks +
                                        "' VESK_HEADLESS_FRAMES=30 VESK_HEADLESS_SHOTS=5,20 VESK_DEBUG_LOG='" +
                                        log.string() + "'",
                                    "-nointro");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(ReadAll(log).find("LAN lobby open"), std::string::npos) << road.name;
        // The entrance screen on the first road, the career lobby on the second.
        const std::string shot = ReadAll(folder / (std::string(road.name) + (road.name[0] == 'g' ? "-5" : "-20") + ".png"));
        ASSERT_FALSE(shot.empty()) << road.name;
        const fs::path golden = fs::path(VESK_TEST_FIXTURES) / road.golden;
        if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
        EXPECT_TRUE(shot == ReadAll(golden)) << road.name << " differs from " << golden;
    }
    // No frame limit: only Quit, reached through Back, ends this run.
    const GameRun back = Program("back", "VESK_HEADLESS_KEYS='3:click 960 612,8:click 960 764,12:click 960 792'",
                                 "-nointro");
    EXPECT_EQ(back.exitCode, 0) << back.output;
}

// The player clicks from the main menu into the demo mission, at the buttons' places in
// "m3nu.dat": Single Mission, a hover over the demo building (its short page stays while the
// cursor is on the button), the demo building, Next, Red 2, Next, Leader (the M4 page), Tactical,
// Start. Each screen
// on the way is a golden image. Enter then skips the mission's opening text and the mission loads.
TEST_F(GameEndToEnd, ClicksLeadFromTheMainMenuIntoTheDemoMission) {
    const std::string clicks = "VESK_HEADLESS_KEYS='3:click 960 432,6:move 530 536,9:click 530 536,12:click 1680 988,"
                               "15:click 210 384,18:click 1680 988,21:click 210 244,24:click 1010 244,"
                               "27:click 1680 988,40:enter,45:enter,50:enter'";
    const fs::path log = folder / "clicks.log";
    const GameRun run = Program("clicks",
                                clicks +
                                    " VESK_HEADLESS_FRAMES=120 VESK_HEADLESS_SHOTS=2,5,7,17,23,26 "
                                    "VESK_DEBUG_LOG='" +
                                    log.string() + "'",
                                "-nointro");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const struct {
        const char* frame;
        const char* golden;
    } shots[] = {{"2", "menu_main.png"},     {"5", "menu_mission.png"},    {"7", "menu_mission_hover.png"},
                 {"17", "menu_element.png"}, {"23", "menu_weapon_m4.png"}, {"26", "menu_weapon_tactical.png"}};
    for (const auto& s : shots) {
        const std::string shot = ReadAll(folder / (std::string("clicks-") + s.frame + ".png"));
        ASSERT_FALSE(shot.empty()) << "no shot of frame " << s.frame;
        const fs::path golden = fs::path(VESK_TEST_FIXTURES) / s.golden;
        if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
        EXPECT_TRUE(shot == ReadAll(golden)) << "frame " << s.frame << " differs from " << golden;
    }
    const std::string text = ReadAll(log);
    size_t at = 0;
    for (const char* line : {"Menus: application event 4 with the mission 'demo'", "Showing screen 7", "Server started",
                             "Showing screen 6", "Creating player UI"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
    }
}

// The demo mission alone: the space bar skips the opening text, and after the
// loading screen the 50th frame is the game's first, the lobby seen through
// the player's eyes.
TEST_F(GameEndToEnd, TheDemoMissionShowsTheBuildingThroughThePlayersEyes) {
    const fs::path log = folder / "debug.txt";
    const GameRun run = Program("demo",
                                "VESK_HEADLESS_FRAMES=50 VESK_HEADLESS_KEYS=5:space VESK_DEBUG_LOG='" + log.string() + "'",
                                "-nointro -map demo");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(ReadAll(log).find("Creating player UI"), std::string::npos) << ReadAll(log);
    ASSERT_EQ(run.Width(), 640u);
    ASSERT_EQ(run.Height(), 480u);
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "vesk_demo_first_game_frame.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << run.shot;
    EXPECT_TRUE(run.shot == ReadAll(golden))
        << "the first game frame differs from " << golden << "; the run's shot is " << (folder / "demo.png");
}

// The player walks: W held for 34 frames goes through the key bindings, the
// game buttons and the control message, and the server moves the officer
// toward the office door; the view from there is a golden image.
TEST_F(GameEndToEnd, HoldingWWalksTheOfficerTowardTheOfficeDoor) {
    const GameRun run = Program("walk",
                                "VESK_HEADLESS_FRAMES=86 VESK_HEADLESS_SHOTS=50 "
                                "VESK_HEADLESS_KEYS='3:enter,4:enter,6:enter,51:hold w,85:release w'",
                                "-nointro -noai -map demo");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string standing = ReadAll(folder / "walk-50.png");
    ASSERT_FALSE(standing.empty());
    EXPECT_FALSE(run.shot == standing) << "the view did not move";
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "vesk_demo_walked_forward.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << run.shot;
    EXPECT_TRUE(run.shot == ReadAll(golden)) << "the view after walking differs from " << golden;
}

// The server start places the team at the officer starts and one character of
// each group of character starts, and names each in the debug log.
TEST_F(GameEndToEnd, TheDemoMissionPlacesTheTeamAndThePeopleInside) {
    const fs::path log = folder / "placed.txt";
    const GameRun run = Program("placed",
                                "VESK_HEADLESS_FRAMES=50 VESK_HEADLESS_KEYS=5:space VESK_DEBUG_LOG='" + log.string() + "'",
                                "-nointro -noai -map demo");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string text = ReadAll(log);
    size_t officers = 0;
    for (size_t at = text.find("Placed VSK '"); at != std::string::npos; at = text.find("Placed VSK '", at + 1))
        ++officers;
    EXPECT_EQ(officers, 5u) << text;
    for (const char* role : {"(character 0, role 0) at 96 36 160", "(character 4, role 4)"})
        EXPECT_NE(text.find(role), std::string::npos) << role;
    const bool gunmanOnce = text.find("Placed BG1 'gunman_a' (character 10, role 20)") != std::string::npos &&
                            text.find("Placed BG1 'gunman_a'") == text.rfind("Placed BG1 'gunman_a'");
    EXPECT_TRUE(gunmanOnce) << "one of the gunman's two starts\n" << text;
    EXPECT_NE(text.find("Placed MH1 'worker_a' (character 12, role 22) at 440 36 420"), std::string::npos) << text;
    EXPECT_NE(text.find("Creating player UI"), std::string::npos);
}

// From the loadout screen (the clicks of the run above) the Main Menu button asks
// whether to leave the set-up: N closes the question over the same screen, Y goes
// to the main menu. Each answer is a run of its own; the question, both screens
// after it are golden images.
TEST_F(GameEndToEnd, TheMainMenuButtonAsksFirstAndTheAnswerDecides) {
    const std::string toLoadout = "3:click 960 432,6:move 530 536,9:click 530 536,12:click 1680 988,"
                                  "15:click 210 384,18:click 1680 988,21:click 210 244,27:click 240 988";
    const struct {
        const char* name;
        const char* key;
        const char* shots;
        const char* goldens[2];
    } answers[] = {{"no", "32:n", "30,34", {"prompt_leave_question.png", "prompt_leave_no.png"}},
                   {"yes", "32:y", "30,34", {"prompt_leave_question.png", "prompt_leave_yes.png"}}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        const GameRun run =
            Program(answer.name,
                    "VESK_HEADLESS_KEYS='" + toLoadout + "," + answer.key +
                        "' VESK_HEADLESS_FRAMES=36 VESK_HEADLESS_SHOTS=" + answer.shots,
                    "-nointro");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const char* frames[2] = {"30", "34"};
        for (int i = 0; i < 2; ++i) {
            const std::string shot = ReadAll(folder / (std::string(answer.name) + "-" + frames[i] + ".png"));
            ASSERT_FALSE(shot.empty()) << "no shot of frame " << frames[i];
            const fs::path golden = fs::path(VESK_TEST_FIXTURES) / answer.goldens[i];
            if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
            EXPECT_TRUE(shot == ReadAll(golden)) << "frame " << frames[i] << " differs from " << golden;
        }
    }
}

// The HUD of the element's leader over the lobby on a 800x600 screen, the
// command menu closed: the stealth mode in its corner.
TEST_F(GameEndToEnd, TheLeadersHudAt800x600) {
    std::ofstream(folder / "VESK.cfg") << "res=800 600\n";
    const GameRun run = Program("hud", "VESK_HEADLESS_FRAMES=50 VESK_HEADLESS_KEYS=5:space", "-nointro -map demo");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.Width(), 800u);
    ASSERT_EQ(run.Height(), 600u);
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "vesk_demo_hud_800x600.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << run.shot;
    EXPECT_TRUE(run.shot == ReadAll(golden)) << "the HUD frame differs from " << golden;
}

// F7 opens the first officer's helmet camera: his view framed at the top right
// with his name, the small frame set at 800x600 and the large one at 1024x768.
TEST_F(GameEndToEnd, AnOfficersHelmetCameraOpensFramedAtTheTopRight) {
    const struct {
        const char* res;
        const char* golden;
        unsigned width;
    } screens[] = {{"800 600", "vesk_demo_helmet_camera_800x600.png", 800},
                   {"1024 768", "vesk_demo_helmet_camera_1024x768.png", 1024}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.res);
        std::ofstream(folder / "VESK.cfg") << "res=" << screen.res << "\n";
        const GameRun run =
            Program("camera", "VESK_HEADLESS_FRAMES=70 VESK_HEADLESS_KEYS=5:space,55:f7", "-nointro -map demo");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        ASSERT_EQ(run.Width(), screen.width);
        const fs::path golden = fs::path(VESK_TEST_FIXTURES) / screen.golden;
        if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << run.shot;
        EXPECT_TRUE(run.shot == ReadAll(golden)) << "the camera frame differs from " << golden;
    }
}

TEST_F(GameEndToEnd, WithoutTheIniFileTheGameEndsWithItsText) {
    fs::remove(folder / "vesk.ini");
    const GameRun run = Program("noini", "VESK_HEADLESS_FRAMES=5");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("No file managers found.  Check VESK.INI"), std::string::npos) << run.output;
}

TEST_F(GameEndToEnd, SecondCopyInTheFolderLeavesAtOnce) {
    // The first copy runs until it is ended; the second starts a second later.
    const std::string first = Command("first", "", "-nointro", true);
    const std::string second = Command("second", "VESK_HEADLESS_FRAMES=5", "-nointro");
    const fs::path codes = folder / "codes";
    const std::string script = "(" + first + ") & first=$!; sleep 1; " + second + "; echo second $? > '" +
                               codes.string() + "'; kill $first; wait $first";
    std::system(script.c_str());
    EXPECT_EQ(ReadAll(codes), "second 0\n");
    // The second copy drew nothing: it left before making its window.
    EXPECT_TRUE(ReadAll(folder / "second.png").empty());
}

// A new career from the main menu: Career, the standard career, the names typed on the personal
// file, sergeant 2, the confirmation, then the board's save screen saves "Test1". The board of a
// new career hides every mission and shows its no-mission page (golden image, after the save screen
// closed), and the save names the career as typed.
TEST_F(GameEndToEnd, ANewCareerFromTheMainMenuIsSavedFromItsBoard) {
    const std::string keys = "VESK_HEADLESS_KEYS='3:click 960 522,8:click 1115 663,14:click 950 300,16:type Ann,"
                             "19:enter,20:click 950 380,21:type Lee,22:enter,24:click 1600 990,28:click 480 420,"
                             "30:click 1600 990,34:click 1600 990,40:click 1340 990,46:type Test1,49:click 1077 786'";
    const GameRun run = Program("career", keys + " VESK_HEADLESS_FRAMES=100", "-nointro");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string save = ReadAll(folder / "careers" / "Test1.sav");
    ASSERT_GT(save.size(), 100u) << run.output;
    EXPECT_EQ(std::string(save.c_str()), "Test1");
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "career_board_new.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << run.shot;
    EXPECT_TRUE(run.shot == ReadAll(golden))
        << "the board differs from " << golden << "; the run's shot is " << (folder / "career.png");
}

} // namespace

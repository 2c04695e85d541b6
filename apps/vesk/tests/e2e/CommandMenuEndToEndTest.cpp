// The command menu in the demo mission, played by keys as a player plays it:
// facing the office door, the leader opens the element's page and picks the
// stack-up line by number; the order reaches the host's AI and the officers
// stand at the door. The HUD with the menu open on that page and closed again
// are golden images; so are the page offering the stacked element the door, and
// the gun buttons the weapon-status key shows, and the briefing's typing cursor.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

// The frames of the run: the crosshair moves onto the door, 0 opens the element's
// page, 0 again stacks it up, and the right button (the menu key) closes the menu.
constexpr int kFrames = 620;
constexpr const char* kStackKeys = "3:enter,4:enter,6:enter,60:move 410 300,100:0,104:0,120:rclick 410 300";

class CommandMenuEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-menu-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Run(int frames = kFrames, const std::string& keys = kStackKeys, const std::string& shots = "103,124") {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " VESK_HEADLESS_KEYS='" + keys + "' VESK_HEADLESS_SHOTS=" + shots +
                                    " VESK_HEADLESS_SHOT='" + (folder / "menu.png").string() +
                                    "' timeout 540 '" VESK_BINARY "' -screensize 800 600 -nointro -map demo > '" +
                                    (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    // The shot of `frame` equals the golden image `golden`.
    void ExpectGolden(const char* frame, const char* golden) {
        const std::string shot = ReadAll(folder / (std::string("menu-") + frame + ".png"));
        ASSERT_FALSE(shot.empty()) << "no shot of frame " << frame;
        const fs::path path = fs::path(VESK_TEST_FIXTURES) / golden;
        if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << shot;
        EXPECT_TRUE(shot == ReadAll(path)) << "frame " << frame << " differs from " << path;
    }

    fs::path folder;
};

// Every member of the team's last note before `before` within `range` of its place.
bool TeamInPlace(const std::string& log, size_t before, float range) {
    static const std::regex member("officer [0-9]+ at ([-0-9.]+),[-0-9.]+,([-0-9.]+) place ([-0-9.]+),[-0-9.]+,([-0-9.]+)");
    std::string last;
    std::istringstream in(log.substr(0, before));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("AI team 2 action ", 0) == 0) last = line;
    int members = 0;
    for (auto it = std::sregex_iterator(last.begin(), last.end(), member); it != std::sregex_iterator(); ++it) {
        const float dx = std::stof((*it)[1]) - std::stof((*it)[3]), dz = std::stof((*it)[2]) - std::stof((*it)[4]);
        if (std::hypot(dx, dz) > range) return false;
        ++members;
    }
    return members == 4;
}

TEST_F(CommandMenuEndToEnd, TheLeaderStacksTheElementAtTheOfficeDoorFromTheMenu) {
    const std::string log = Run();
    const size_t written = log.find("Order 28 into the player's order fields");
    ASSERT_NE(written, std::string::npos) << log;
    const size_t arrived = log.find("Order 28 (Stack) for team 2\n", written);
    ASSERT_NE(arrived, std::string::npos) << "the host's dispatch takes the stack for the element" << log;
    EXPECT_TRUE(TeamInPlace(log, log.size(), 24.0f)) << "within 20 s the four stand at their places" << log;
    // The client's status entity shows the element stacking (noted when it changes).
    const size_t shown = log.rfind("AI team commands on the client: ");
    ASSERT_NE(shown, std::string::npos) << log;
    const std::string stacking = "AI team commands on the client: Red 28 Blue 28 Element 28 ";
    EXPECT_EQ(log.compare(shown, stacking.size(), stacking), 0) << log.substr(shown, 120);

    ExpectGolden("103", "hud_menu_element_page.png");
    ExpectGolden("124", "hud_menu_closed.png");
}

// Once the element stands stacked at the shut, unlocked office door in stealth, the
// menu opened again on the door offers "Try the door" (3 on the element's page), and
// picking it sends the element to try it. The page with the line offered is a golden image.
TEST_F(CommandMenuEndToEnd, TheStackedElementTriesTheShutOfficeDoorFromTheMenu) {
    const std::string log = Run(760, std::string(kStackKeys) + ",600:rclick 410 300,606:0,620:3", "614");
    const size_t stacked = log.find("Order 28 (Stack) for team 2\n");
    ASSERT_NE(stacked, std::string::npos) << log;
    const size_t picked = log.find("Order 29 into the player's order fields", stacked);
    ASSERT_NE(picked, std::string::npos) << "the line is offered and taken" << log.substr(stacked);
    EXPECT_NE(log.find("Order 29 (TryDoor) for team 2\n", picked), std::string::npos) << log.substr(picked);
    EXPECT_NE(log.find("AI team commands on the client: Red 29 Blue 29 Element 29 ", picked), std::string::npos);
    ExpectGolden("614", "hud_menu_try_door.png");
}

// Before the mission the briefing types itself out behind a block cursor, not an "@".
TEST_F(CommandMenuEndToEnd, TheBriefingTypesBehindABlockCursor) {
    Run(50, "", "40");
    ExpectGolden("40", "briefing_typing.png");
}

// The gun and ammunition buttons wait for the weapon-status key (I): then the primary gun's
// button reads its key, name and rounds ("F1", "M4", "30") beside its ammunition.
TEST_F(CommandMenuEndToEnd, TheWeaponStatusKeyShowsTheGunButtons) {
    Run(140, "3:enter,4:enter,6:enter,60:move 410 300,100:i", "90,130");
    ExpectGolden("90", "hud_buttons_hidden.png");
    ExpectGolden("130", "hud_buttons_shown.png");
}

} // namespace

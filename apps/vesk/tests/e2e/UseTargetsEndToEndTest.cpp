// Things the player works in the real program, headless, on a copy of the demo
// with two more entities in the lobby (compiled and lit here, played as a mod):
// a wall switch ahead of the player's start, used with the use key, and a
// sliding panel that starts open and toggles the office door each time it
// arrives open. The switch shuts the panel, then opens it again. The server's
// door states in the debug notes tell what moved, and in which order. Then the
// player's flashlight on a wall, a golden image.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

// East of the first start (96 0 160), where the player looks, within the use key's reach of his eyes.
constexpr const char* kLobbyAdditions = R"(
# A wall switch ahead of the first start: it shuts the panel, then opens it.
volume lobby_switch
    box 136 24 144  144 96 176
    key classname trigger_switch
    key TargetName lobby_switch
    key spawnflags "16"
    key Target "lobby_panel=close"
    key Target2 "lobby_panel=open"
end

# A panel on the lobby's west wall that starts open, toggling the office door as it arrives open.
door lobby_panel
    box 8 0 240  12 96 304
    texture all door_oak
    key classname slidingdoor
    key TargetName lobby_panel
    key Origin "10 0 240"
    key Origin2 "10 0 304"
    key Thickness "4"
    key CloseSpeed "60"
    key spawnflags "1"
    key OpenTarget "office_door"
end
)";

class UseTargetsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-use-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void MakeLobbyDemo() {
        std::string error;
        const std::string source = democopy::EditedDemo([](const std::string&) { return true; }) + kLobbyAdditions;
        ASSERT_TRUE(democopy::MakeDemoMod(folder, "lobby", source, error)) << error;
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\nMods=lobby\n";
    }

    // The debug notes after the frames; Enter skips the opening text.
    std::string Run(int frames, const std::string& keys, const std::string& settings = "") {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " VESK_HEADLESS_KEYS='3:enter,4:enter,6:enter" + keys + "' " + settings +
                                    " timeout 500 '" VESK_BINARY "' -screensize 640 480 -nointro -noai -map demo > '" +
                                    (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    // The server's states of the door, in the order the notes give them.
    static std::vector<int> States(const std::string& log, const std::string& name) {
        std::vector<int> out;
        const std::regex line("Door '" + name + "' state ([0-9])");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            out.push_back(std::stoi((*it)[1]));
        return out;
    }

    fs::path folder;
};

} // namespace

TEST_F(UseTargetsEndToEnd, TheUseKeyWorksTheSwitchAndTheSlidingPanelTogglesTheOfficeDoorOncePerOpening) {
    MakeLobbyDemo();
    // F twice: the switch's first list, then, once it is ready again, its second.
    const std::string log = Run(700, ",300:f,500:f");
    ASSERT_NE(log.find("Activating mod 'lobby'"), std::string::npos) << log;
    EXPECT_EQ(States(log, "lobby_panel"), (std::vector<int>{1, 2, 5, 1, 3, 2}))
        << "open from its spawn, shut by the first use, opened by the second";
    EXPECT_EQ(States(log, "office_door"), (std::vector<int>{1, 3, 2, 5, 1}))
        << "opened once as the panel spawns open (the client's copy fires nothing), shut as it opens again";
}

TEST_F(UseTargetsEndToEnd, TheFlashlightLightsTheWallAhead) {
    MakeLobbyDemo();
    const fs::path shot = folder / "beam.png";
    // The mouse at the screen's left edge turns the view a quarter left, to the lobby's north wall; L lights the
    // rifle's flashlight, whose spot lies where its beam meets the wall.
    Run(340, ",250:move 6 240,300:l", "VESK_HEADLESS_SHOT='" + shot.string() + "'");
    const std::string image = ReadAll(shot);
    ASSERT_FALSE(image.empty());
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "flashlight_beam.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << image;
    EXPECT_TRUE(image == ReadAll(golden)) << "the beam differs from " << golden << "; the run's shot is " << shot;
}

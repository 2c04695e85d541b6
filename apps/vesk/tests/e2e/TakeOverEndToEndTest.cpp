// The take-over of a computer officer between two programs. The host of a co-op game on the demo gives
// the Red 2 slot to the computer in the set-up screen; on a copy of the demo without the office gunman a
// blast takes the joined player down at his start. The joined player opens the quit menu (Escape),
// presses its take-over button and walks the officer on: the host hands him the officer, moves it by his
// control records, and gives the fallen body he left back to the AI.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::Count;
using democopy::ReadAll;

// The host's keys (menus at 1920 x 1080): the Red 2 slot's list opened and "Computer" picked, then
// Ready, which starts the game once the joined player is ready.
constexpr const char* kComputerRed2Keys =
    "300:move 872 485,302:click 872 485,330:move 872 550,332:click 872 550,700:enter";

// The joined player's keys: Ready and the loading pages; well after the blast (3 s into the game) the
// quit menu, its take-over button (the game at 640 x 480, the menu's panel in its middle), and a walk.
std::string JoinKeys() {
    return e2e::ReadyAndLoadingKeys() + ",2800:escape,2840:move 259 267,2842:click 259 267,3000:hold w,3100:release w";
}
constexpr int kJoinFrames = 3400;

// Where the host's notes put the client's control records: the character's roster slot and position.
struct Placed {
    int character = -1;
    float x = 0, z = 0;
};
std::vector<Placed> ControlNotes(const std::string& log, int client) {
    static const std::regex line("Server: client ([0-9]+)'s character ([0-9]+) at ([-0-9.]+) [-0-9.]+ ([-0-9.]+) ");
    std::vector<Placed> notes;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        if (std::stoi((*it)[1]) == client)
            notes.push_back({std::stoi((*it)[2]), std::stof((*it)[3]), std::stof((*it)[4])});
    return notes;
}

class TakeOver : public e2e::TwoPrograms {
protected:
    // Hosts the edited demo with the AI on and joins it; the host is ended once the joined one has run.
    void Run() {
        const std::string scene =
            democopy::EditedDemo(
                [](const std::string& block) { return block.find("key TargetName gunman_a\n") == std::string::npos; }) +
            democopy::BlastAt("96 36 120", 20); // the joined player's start, 40 units beside the host's
        const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
        const fs::path host = Folder("host", port), joining = Folder("join", port);
        for (const fs::path& folder : {host, joining}) {
            std::string error;
            ASSERT_TRUE(democopy::MakeDemoMod(folder, "takeover", scene, error)) << error;
            std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\nMods=takeover\n";
        }
        const std::string lan = " VESK_HEADLESS_BROADCAST=127.0.0.2,127.0.0.3 VESK_HEADLESS_PACE=10 ";
        const std::string hostCommand =
            Command(host,
                    "VESK_HEADLESS_ADDRESS=127.0.0.2" + lan + "VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_KEYS='" +
                        kComputerRed2Keys + "'",
                    "-nointro -host demo", true);
        const std::string joinCommand =
            Command(joining,
                    "VESK_HEADLESS_ADDRESS=127.0.0.3" + lan + "VESK_HEADLESS_FRAMES=" + std::to_string(kJoinFrames) +
                        " VESK_HEADLESS_KEYS='" + JoinKeys() + "'",
                    "-nointro -join 127.0.0.2");
        const e2e::CommandLinePair pair = e2e::RunHostThenJoin(root, host, joining, hostCommand, joinCommand);
        joinCode = pair.joinCode;
        hostLog = pair.hostLog;
        joinLog = pair.joinLog;
    }

    std::string hostLog, joinLog;
    int joinCode = -1;
};

TEST_F(TakeOver, TheDownedJoinedPlayerTakesOverTheComputerOfficerAndHisBodyGoesBackToTheAI) {
    // Two paced programs take longer than their time limit in a sanitizer build.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    Run();
    ASSERT_EQ(joinCode, 0) << joinLog;
    ASSERT_NE(joinLog.find("Client 1 ready\n"), std::string::npos) << joinLog << "\nthe host:\n" << hostLog;
    // The computer's officer of Red 2 is placed and stays the AI's until the take-over.
    ASSERT_NE(hostLog.find("(character 2, role 2) at "), std::string::npos) << hostLog;
    EXPECT_EQ(hostLog.find("Placed VSK '' (character 2"), std::string::npos) << "the computer's officer has no name";

    const size_t taken = hostLog.find("Server: client 1 takes control of character 2 ");
    ASSERT_NE(taken, std::string::npos) << "the host never handed the officer over\n" << hostLog;
    // Until then the AI ran the officer: it had walked him from his start (56 36 160) after the host.
    Placed handed;
    static const std::regex at("takes control of character 2 '[^']*' at ([-0-9.]+) [-0-9.]+ ([-0-9.]+)");
    std::smatch m;
    const std::string line = hostLog.substr(taken, hostLog.find('\n', taken) - taken);
    ASSERT_TRUE(std::regex_search(line, m, at)) << line;
    handed.x = std::stof(m[1]), handed.z = std::stof(m[2]);
    EXPECT_GT(std::hypot(handed.x - 56.0f, handed.z - 160.0f), 40.0f) << "the AI never moved the officer: " << line;
    EXPECT_EQ(Count(hostLog, "takes control of character 2 "), 1u) << "another took it too";
    const size_t released = hostLog.find("Server: client 1 gives character 1 ");
    ASSERT_NE(released, std::string::npos) << "the fallen body stays the player's\n" << hostLog;
    EXPECT_NE(hostLog.find("back to the AI", released), std::string::npos);
    EXPECT_EQ(Count(hostLog, "may not take effect"), 0u) << "the host refused an honest take-over\n" << hostLog;

    // The joined program makes the officer its player's, and its walk moves the officer on the host.
    EXPECT_EQ(Count(joinLog, "Client 1: Creating player UI using position of entity at index "), 2u) << joinLog;
    const std::vector<Placed> after = ControlNotes(hostLog.substr(taken), 1);
    ASSERT_FALSE(after.empty()) << "no control record of the officer reached the host\n" << hostLog.substr(taken);
    for (const Placed& p : after)
        EXPECT_EQ(p.character, 2) << "a control record moved another character";
    const Placed& first = after.front();
    const Placed& last = after.back();
    EXPECT_LT(std::hypot(first.x - handed.x, first.z - handed.z), 60.0f)
        << "the joined program put the officer elsewhere than the host had him";
    EXPECT_GT(std::hypot(last.x - first.x, last.z - first.z), 40.0f) << "the walk did not move the officer";
    e2e::ExpectNoMismatch(joinLog);
}

} // namespace

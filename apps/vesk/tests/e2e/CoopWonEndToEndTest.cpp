// The demo won as a LAN co-op game of two real programs: one hosts the demo (-host demo), the other
// joins it (-join). A co-op game has no computer officers, so the joining player does what the team
// would: walks to the office door and opens it, steps into the doorway and shoots the gunman, who
// fires back through the store room's arch, walks on into the store room, shouts at the worker until
// he gives up, cuffs him and reports him for evacuation, and walks away so that he is taken out.
// Every objective is then complete; the host decides the mission won and both machines show the
// result form and the debrief with the counts of what happened.
//
// The host's seed puts the gunman at his store room start (the demo's people start at random).
// The players' keys come at frames of their own programs; what the test checks it waits for in the
// debug notes, with generous limits, and then ends both programs through their quit files.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

// Keys at every step of frames from first to last, "FRAME:KEY" joined by commas.
std::string Every(int first, int last, int step, const std::string& key) {
    std::string keys;
    for (int frame = first; frame <= last; frame += step)
        keys += "," + std::to_string(frame) + ":" + key;
    return keys;
}

// The joining player's keys. The view turns 0.005 radians a pixel from the centre (320 240), left
// for smaller x; north (+z) is to the left of the start's heading (east). Ready and the loading
// pages first; then the walk of the door test to the shut office door, which F opens; W steps into
// the doorway, and the view turns about 1.06 radians left to the gunman in the store room, seen
// through the arch; every click fires until the rifle's only magazine is empty. Then, running
// (the shots made the player dynamic), north-east across the office to the arch or through it, and
// about 0.9 radians to the left toward the store room's north-west corner, where the worker hides;
// Y shouts at him again and again, U takes the cuffs, and the view sweeps round twice in steps of
// 0.1 radians with a click at each, so that the cuffs reach him wherever he gave up within their
// reach (after they lock, the empty rifle only clicks). At last a turn about and a walk back through
// the arch, out of his sight. Space goes on from the result form.
std::string JoinKeys() {
    std::string keys = e2e::ReadyAndLoadingKeys() +
                       ",1600:move 480 240,1602:hold w,1622:release w,1624:move 0 240,1626:hold w,1646:release w,"
                       "1648:move 480 240,1650:hold w,1890:f,1890:release w,1900:hold w,1918:release w,"
                       "1919:move 108 240" +
                       Every(1921, 2040, 3, "click 320 240") +
                       ",2080:move 333 240,2082:hold w,2150:release w,2160:move 139 240,2163:hold w,2243:release w,"
                       "2250:u" +
                       Every(2232, 3100, 16, "y") + Every(2330, 2830, 4, "move 340 240") +
                       Every(2332, 2832, 4, "click 320 240") +
                       ",2850:move 541 240,2853:move 541 240,2856:move 541 240,2859:hold w,2950:release w";
    return keys + Every(3200, 20000, 50, "space");
}

// The reports the joining player gives from the command menu: the gunman (down, or dead, which the
// team is told is needless) and then, again and again, the worker, to be evacuated once he is cuffed.
std::string JoinOrders() {
    std::string orders = "2960:Evacuate:1:1:gunman_a:";
    for (int frame = 2970; frame <= 4300; frame += 100)
        orders += "," + std::to_string(frame) + ":Evacuate:1:1:worker_a:";
    return orders;
}

// The joining officer carries one rifle with one magazine, and no sidearm, so that the clicks meant
// for the cuffs fire nothing once the rifle is back in hand.
constexpr const char* kJoinProfile = "v2\nIlse\nMortar\nOkafor\n12:2\nm4\n1:0\n0\n0:0\n10:10:10\n0\ntracksuit\n\n";

class CoopWonEndToEnd : public e2e::TwoPrograms {
protected:
    // Hosts and joins; both play until each shows the debrief, or a note says the game cannot be won,
    // or the limit passes; then both are ended.
    void Run() {
        // Below the system's ephemeral ports (from 32768), which another program's connection may hold.
        const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
        const fs::path host = Folder("host", port), joining = Folder("join", port);
        std::ofstream(joining / "mpofc.dat") << kJoinProfile;
        const fs::path hostQuit = root / "host.quit", joinQuit = root / "join.quit";
        const std::string network = "VESK_HEADLESS_BROADCAST=127.0.0.2,127.0.0.3 VESK_HEADLESS_PACE=10 ";
        const std::string hostCommand =
            Command(host,
                    "VESK_HEADLESS_ADDRESS=127.0.0.2 " + network + "VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_QUIT_FILE='" +
                        hostQuit.string() + "' VESK_HEADLESS_KEYS='700:enter" + Every(3000, 30000, 50, "space") + "'",
                    "-nointro -seed 1 -host demo");
        const std::string joinCommand =
            Command(joining,
                    "VESK_HEADLESS_ADDRESS=127.0.0.3 " + network + "VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_QUIT_FILE='" +
                        joinQuit.string() + "' VESK_HEADLESS_KEYS='" + JoinKeys() + "' VESK_HEADLESS_ORDERS='" +
                        JoinOrders() + "'",
                    "-nointro -join 127.0.0.2");
        const fs::path hostDone = root / "host.done", joinDone = root / "join.done";
        ASSERT_EQ(std::system(("(" + hostCommand + "; echo $? > '" + hostDone.string() + "') &").c_str()), 0);
        for (int i = 0; i < 600 && ReadAll(host / "debug.txt").find("Hosting 'demo'") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(std::system(("(" + joinCommand + "; echo $? > '" + joinDone.string() + "') &").c_str()), 0);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(520);
        for (;;) {
            hostLog = ReadAll(host / "debug.txt");
            joinLog = ReadAll(joining / "debug.txt");
            const bool shown = hostLog.find(kResults) != std::string::npos && joinLog.find(kResults) != std::string::npos;
            const bool lost = hostLog.find("Mission decided: TRIGGER.COMPLETE.FAILURE_1") != std::string::npos ||
                              hostLog.find("DownedNonThreat about 1 by") != std::string::npos;
            if (shown || lost || fs::exists(hostDone) || fs::exists(joinDone) ||
                std::chrono::steady_clock::now() > limit)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // A moment for the last lines, then both programs end as their frames would.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::ofstream(hostQuit) << "";
        std::ofstream(joinQuit) << "";
        for (int i = 0; i < 300 && !(fs::exists(hostDone) && fs::exists(joinDone)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        hostLog = ReadAll(host / "debug.txt");
        joinLog = ReadAll(joining / "debug.txt");
    }

    static constexpr const char* kResults = "Results of 'demo': success ";
    std::string hostLog, joinLog;
};

// The line of the results as a machine notes them, or "".
std::string ResultsLine(const std::string& log) {
    const size_t at = log.find("Results of 'demo': success ");
    return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
}

TEST_F(CoopWonEndToEnd, TheJoiningPlayerWinsTheDemoAndBothMachinesShowTheWonDebrief) {
    // Two paced programs take longer than their time limit in a sanitizer build.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    Run();
    ASSERT_EQ(e2e::MissingInOrder(hostLog, {"Placed BG1 'gunman_a' (character 10, role 20) at 560 36 420",
                                            "Mission 'demo' begun with 4 characters and 3 objectives"}),
              "")
        << "the co-op game places the two players and the demo's two people";
    // The gunman falls to the joining player's shots (20 is his role, 1 the player's); the worker,
    // cuffed, is evacuated on the player's report; the host decides the mission won.
    const std::string gunman = hostLog.find("Game event KilledThreat about 20 by 1\n") != std::string::npos
                                   ? "Game event KilledThreat about 20 by 1"
                                   : "Game event DownedThreat about 20 by 1";
    const std::string missing =
        e2e::MissingInOrder(hostLog, {gunman, "Game event Secured about 22 by 255", "Game event Evacuated about 22 by 255",
                                      "Mission decided: TRIGGER.COMPLETE.SUCCESS_1",
                                      "Briefing: the result form, result 1"});
    ASSERT_EQ(missing, "") << "missing on the host, in order\n" << hostLog.substr(hostLog.find("Showing screen 6"));
    EXPECT_EQ(e2e::MissingInOrder(joinLog, {"Client 1 ready", "Briefing: the result form, result 1"}), "")
        << "the joining machine shows the result form\n" << joinLog;

    // Both debriefs count what happened: the gunman killed (or, downed and reported, evacuated), the
    // worker secured and brought out unhurt, nobody else touched, no officer down.
    for (const std::string* log : {&hostLog, &joinLog}) {
        SCOPED_TRACE(log == &hostLog ? "on the host" : "on the joining machine");
        const std::string counts = ResultsLine(*log);
        ASSERT_NE(counts, "") << "no debrief results\n" << log->substr(log->find("Briefing: the result form"));
        EXPECT_EQ(counts.find("Results of 'demo': success 1; "), 0u) << counts;
        EXPECT_TRUE(counts.find("suspects secured 0 evacuated 0 shot 1 killed 1;") != std::string::npos ||
                    counts.find("suspects secured 0 evacuated 1 shot 1 killed 0;") != std::string::npos)
            << counts;
        for (const char* part : {"hostages secured 1 evacuated 1 shot 0 killed 0;",
                                 "civilians secured 0 evacuated 0 shot 0 killed 0;", "officers down 0 "})
            EXPECT_NE(counts.find(part), std::string::npos) << part << " in " << counts;
    }
}

} // namespace

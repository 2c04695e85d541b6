// Two programs on the demo, started from the command line: one hosts (-host demo),
// the other joins it (-join). The joining player walks from the lobby start with
// scripted keys, turns to the office door, opens it with the use key and walks in;
// the office trigger shuts the door behind. The host's debug notes tell the door's
// states, where its server has the walker, and where its own copy of the walker is.
// The joining player's view from the doorway is a golden image.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"
#include "ShotCompare.h"
#include "TwoPrograms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

// The joining machine's keys, by frame. Its Ready (Enter) in the set-up screen comes early and the host's
// start late; Space skips the loading screen's pages (and does nothing in a co-op game), so the game runs
// well before the walk begins. Each mouse step turns the view by 0.005 radians a pixel from the centre
// (320 240): right and ahead, back left past the start's heading and right again, a zig-zag that ends
// facing the office door on the start's line. W walks to the shut door and stops on it, F opens it, W
// walks into the doorway, where the view is taken, and on through the office trigger. F comes while W still
// pushes against the door, and W lets go with it: the walk's row leaves the hands free for the use, where a
// standing officer's idle row, started again for the whole body, would cut the use short.
std::string JoinKeys() {
    return e2e::ReadyAndLoadingKeys() + "," +
           e2e::AfterNote("Showing screen 6", 200,
                          "1600:move 480 240,1602:hold w,1622:release w,1624:move 0 240,1626:hold w,1646:release w,"
                          "1648:move 480 240,1650:hold w,1890:f,1890:release w,1990:hold w,2000:release w,"
                          "2041:shot doorway,2050:hold w,2250:release w,2300:quit");
}
// The limit of a run that never gets there.
constexpr int kJoinFrames = 100000;

// The office doorway in the lobby's east wall.
constexpr float kDoorwayX = 400.0f, kDoorwayZ0 = 96.0f, kDoorwayZ1 = 160.0f;

struct Point {
    float x = 0, y = 0, z = 0;
};

class WalkThroughDoor : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vesk-walk-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path Folder(const std::string& name, int port) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
        std::ofstream(folder / "VESK.cfg") << "netport=" << port << "\n";
        return folder;
    }
    // The program in its folder at its address, notes in debug.txt; `exec` lets the shell's process id end it.
    static std::string Command(const fs::path& folder, const std::string& address, const std::string& settings,
                               const std::string& arguments, bool exec) {
        return "cd '" + folder.string() + "' && " + (exec ? "exec env " : "") +
               "VESK_PLATFORM=headless VESK_DEBUG_LOG='" + (folder / "debug.txt").string() +
               "' VESK_HEADLESS_ADDRESS=" + address +
               " VESK_HEADLESS_BROADCAST=127.0.0.2,127.0.0.3 VESK_HEADLESS_PACE=10 " + settings + " timeout 540 '" +
               VESK_BINARY + "' -screensize 640 480 -nointro -noai " + arguments + " > '" +
               (folder / "out.txt").string() + "' 2>&1";
    }

    // Hosts, joins and walks; the host is ended once the joining machine has run its frames.
    void Run() {
        // Below the system's ephemeral ports (from 32768), which another program's connection may hold.
        const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
        host = Folder("host", port);
        joining = Folder("join", port);
        // The joining officer's profile carries guns that the officer's body has: an empty hand's walk takes
        // the whole body and cuts the use short.
        std::ofstream(joining / "mpofc.dat")
            << "v2\nIlse\nMortar\nOkafor\n12:2\nm4\n4:0\n1911\n3:0\n10:10:10\n0\ntracksuit\n\n";
        const std::string hostCommand =
            Command(host, "127.0.0.2",
                    "VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_KEYS=" + e2e::ShellWord(e2e::kHostReadyAfterTheJoined),
                    "-host demo", true);
        const std::string joinCommand =
            Command(joining, "127.0.0.3",
                    "VESK_HEADLESS_FRAMES=" + std::to_string(kJoinFrames) + " VESK_HEADLESS_KEYS=" +
                        e2e::ShellWord(JoinKeys()) + " VESK_HEADLESS_SHOT='" +
                        (root / "view.png").string() + "'",
                    "-join 127.0.0.2", false);
        const e2e::CommandLinePair pair = e2e::RunHostThenJoin(root, host, joining, hostCommand, joinCommand);
        joinCode = pair.joinCode;
        hostLog = pair.hostLog;
        joinLog = pair.joinLog;
    }

    fs::path root, host, joining;
    int joinCode = -1;
    std::string hostLog, joinLog;
};

// The lines of the log that hold any of the texts: what a failure shows of a long log.
std::string Lines(const std::string& log, const std::vector<std::string>& texts) {
    std::istringstream in(log);
    std::string out;
    for (std::string line; std::getline(in, line);)
        for (const std::string& text : texts)
            if (line.find(text) != std::string::npos) {
                out += line + "\n";
                break;
            }
    return out;
}

// The states the host's server gave the office door, in order.
std::vector<int> DoorStates(const std::string& log) {
    std::vector<int> states;
    static const std::regex line("Door 'office_door' state ([0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        states.push_back(std::stoi((*it)[1]));
    return states;
}

// The server's notes of client 1's character, in order.
std::vector<Point> ServerPath(const std::string& log) {
    std::vector<Point> path;
    static const std::regex line("Server: client 1's character [0-9]+ at ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        path.push_back({std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3])});
    return path;
}

TEST_F(WalkThroughDoor, TheJoiningPlayerOpensTheOfficeDoorAndWalksInAndTheDoorShutsBehind) {
    // Two paced programs for a whole walk take longer than their time limit in a sanitizer build.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program walk: normal build only";
    Run();
    ASSERT_EQ(joinCode, 0) << Lines(joinLog, {"Join", "ready", "screen"});
    ASSERT_NE(joinLog.find("Client 1 ready\n"), std::string::npos) << Lines(joinLog, {"Join", "ready", "screen"});

    // Shut at the start, opening on the use key, open, closing on the trigger, shut.
    const std::string walk = Lines(hostLog, {"Door '", "generic use", "Generic trigger", "Server: client 1"});
    EXPECT_EQ(DoorStates(hostLog), (std::vector<int>{1, 3, 2, 5, 1})) << walk;

    // The server has the walker cross x = 400 inside the doorway, and ends it in the office.
    const std::vector<Point> path = ServerPath(hostLog);
    ASSERT_GE(path.size(), 2u) << walk;
    bool crossed = false;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Point &a = path[i], &b = path[i + 1];
        if (a.x < kDoorwayX && b.x >= kDoorwayX)
            crossed = a.z > kDoorwayZ0 && a.z < kDoorwayZ1 && b.z > kDoorwayZ0 && b.z < kDoorwayZ1;
    }
    EXPECT_TRUE(crossed) << walk;
    EXPECT_GT(path.back().x, 480.0f) << "inside the office, past its trigger's west edge";

    // The host's own copy of the walker follows within 48 units of the server's position. A host frame that
    // the loaded machine stalls lets the server take a burst of the walker's records at once and jump ahead,
    // so a few notes may lie further, never as far as the 240 at which the copy snaps. At rest it stands within
    // the 4 units inside which a standing copy no longer chases.
    static const std::regex copyLine("Host copy of character [0-9]+ at ([-0-9.]+) ([-0-9.]+) ([-0-9.]+), server at "
                                     "([-0-9.]+) ([-0-9.]+) ([-0-9.]+)");
    std::vector<float> gaps;
    float east = -1e9f;
    for (auto it = std::sregex_iterator(hostLog.begin(), hostLog.end(), copyLine); it != std::sregex_iterator(); ++it) {
        const float dx = std::stof((*it)[1]) - std::stof((*it)[4]), dy = std::stof((*it)[2]) - std::stof((*it)[5]),
                    dz = std::stof((*it)[3]) - std::stof((*it)[6]);
        gaps.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
        east = std::max(east, std::stof((*it)[1]));
    }
    const std::string copies = Lines(hostLog, {"Host copy"});
    ASSERT_GT(gaps.size(), 40u) << copies;
    EXPECT_GT(east, kDoorwayX) << "the copy followed into the office";
    size_t beyond = 0;
    for (float gap : gaps) {
        beyond += gap > 48.0f;
        EXPECT_LT(gap, 240.0f) << copies;
    }
    EXPECT_LE(beyond * 20, gaps.size()) << "more than one note in twenty beyond 48 units\n" << copies;
    EXPECT_LE(gaps.back(), 4.0f) << copies;

    // The view from the doorway.
    const std::string shot = ReadAll(root / "view-doorway.png");
    ASSERT_FALSE(shot.empty()) << "no shot of the doorway";
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "walk_doorway_view.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
    // The co-op HUD's network graph shows when the two programs' packets arrived, which differs from run to run.
    const shotcompare::Skip netGraph{30, 395, 100, 50};
    EXPECT_TRUE(shotcompare::SameOutside((root / "view-doorway.png").string(), golden,
                                         netGraph))
        << "the doorway view differs from " << golden;
}

} // namespace

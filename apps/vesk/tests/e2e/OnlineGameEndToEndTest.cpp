// Two copies of the real program, headless, each in a game folder of its own
// with its own service user, against the test service on loopback: A logs in,
// opens the hub's games screen and hosts a game through the create screen and
// the server picker; B logs in, its games screen lists A's game, and B joins it.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "online/testservice/Routing.h"
#include "online/testservice/Standard.h"

namespace {

namespace fs = std::filesystem;

// The service's answers land on the frames the program has reached by then, so the pictures are
// compared only in the normal build.
using e2e::kSanitizedBuild;

using democopy::ReadAll;

// The menus' points (1920 x 1080): Multiplayer, Online Play, Log In, OK on the message of the day, then
// the hub's Games.
constexpr const char* kToTheGames = "3:click 960 612,8:click 960 644,14:click 960 544,70:click 960 592";
// Host on the games screen, the firewall warning away, the game's name, Host, then Join on the server
// picker.
constexpr const char* kHostCoop = ",130:click 1050 742,150:enter,170:type Coop,180:click 820 648,230:click 859 659";

class OnlineGameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
        root = fs::temp_directory_path() / ("vesk-online-game-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
        // The service's own log beside the programs' debug logs; VESK_KEEP_E2E keeps them all.
        service.SetLog(
            [this](const std::string& line) { std::ofstream(root / "service.txt", std::ios::app) << line << "\n"; });
    }
    void TearDown() override {
        service.Stop();
        if (!std::getenv("VESK_KEEP_E2E")) fs::remove_all(root);
    }

    // A game folder logging in as that user; the game ports differ, both programs run on this machine.
    fs::path Folder(const std::string& name, const std::string& user, const std::string& password, int port) {
        const fs::path folder = root / name;
        fs::create_directories(folder / "data");
        std::ofstream(folder / "vesk.ini")
            << "[VESK]\nPaths=" << VESK_DATA_DIR
            << "\n[DirectoryServers]\nServer1=127.0.0.1:" << service.Port(service.FindInstance("dir")) << "\n";
        fs::copy_file(fs::path(VESK_DATA_DIR) / "kver.pub", folder / "data" / "kver.pub");
        std::ofstream(folder / "VESK.cfg")
            << "InetUsername=" << user << "\nInetPassword=" << password << "\nnetport=" << port << "\n";
        return folder;
    }
    static std::string Command(const fs::path& folder, const std::string& keys, int frames, const char* shots,
                               const char* arguments = "") {
        return "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
               (folder / "debug.txt").string() + "' VESK_HEADLESS_KEYS='" + keys +
               "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
               " VESK_HEADLESS_PACE=10 VESK_HEADLESS_SHOTS=" + shots + " VESK_HEADLESS_SHOT='" +
               (folder / "shot.png").string() + "' timeout 120 '" + VESK_BINARY + "' -nointro " + arguments + " > '" +
               (folder / "out.txt").string() + "' 2>&1";
    }
    static void ExpectGolden(const fs::path& shotFile, const char* name) {
        const std::string shot = ReadAll(shotFile);
        ASSERT_FALSE(shot.empty()) << "no shot " << shotFile;
        const fs::path golden = fs::path(VESK_TEST_FIXTURES) / name;
        if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
        if (!kSanitizedBuild) {
            EXPECT_TRUE(shot == ReadAll(golden)) << shotFile << " differs from " << golden;
        }
    }

    testservice::TestService service;
    fs::path root;
};

// B opens its games screen after A hosted, and the listing comes from the chat room.
TEST_F(OnlineGameEndToEnd, AGameHostedOnTheGamesScreenIsListedInTheOtherProgramsBrowser) {
    const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
    const fs::path a = Folder("a", "tester", "test", port), b = Folder("b", "tester2", "test2", port + 5);
    const fs::path aDone = root / "a.done";
    const std::string hostKeys = std::string(kToTheGames) + ",100:click 860 760" + kHostCoop;
    ASSERT_EQ(std::system(("(" + Command(a, hostKeys, 900, "") + "; echo $? > '" + aDone.string() + "') &").c_str()),
              0);
    const std::string browseKeys = std::string(kToTheGames) + ",300:click 860 760";
    EXPECT_EQ(std::system(Command(b, browseKeys, 460, "450").c_str()), 0) << ReadAll(b / "out.txt");
    ExpectGolden(b / "shot-450.png", "online_games_listed.png");
    for (int i = 0; i < 1200 && !fs::exists(aDone); ++i)
        std::system("sleep 0.1");
    EXPECT_EQ(std::atoi(ReadAll(aDone).c_str()), 0) << ReadAll(a / "out.txt");
}

// B joins A's game through the relay of the game server: B's join request reaches A's session, whose
// answer admits B into both set-up screens. Both press Ready, A's start starts both games, whose traffic
// goes both ways through the relay (direct links are off: both programs share this machine under other
// ports), and when A's program ends B's game hears that the connection is lost.
TEST_F(OnlineGameEndToEnd, TheOtherProgramJoinsThroughTheRelayAndBothGamesStartAndEndTogether) {
    // Both programs are paced against the service's relay; a sanitizer build's slower frames miss the windows.
    if (kSanitizedBuild) GTEST_SKIP() << "paced two-program run: normal build only";
    const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
    const fs::path a = Folder("a", "tester", "test", port), b = Folder("b", "tester2", "test2", port + 5);
    const fs::path aDone = root / "a.done";
    // Host, then Ready once B has pressed its own.
    const std::string hostKeys = std::string(kToTheGames) + ",100:click 860 760" + kHostCoop + ",470:click 1199 757";
    ASSERT_EQ(std::system(
                  ("(" + Command(a, hostKeys, 1000, "", "-nop2p") + "; echo $? > '" + aDone.string() + "') &").c_str()),
              0);
    // The games screen, the listed game's row, Join, then Ready on the set-up screen.
    const std::string joinKeys =
        std::string(kToTheGames) + ",300:click 860 760,340:click 699 327,350:click 659 741,440:click 1199 757";
    EXPECT_EQ(std::system(Command(b, joinKeys, 1400, "", "-nop2p").c_str()), 0) << ReadAll(b / "out.txt");
    for (int i = 0; i < 1200 && !fs::exists(aDone); ++i)
        std::system("sleep 0.1");
    EXPECT_EQ(std::atoi(ReadAll(aDone).c_str()), 0) << ReadAll(a / "out.txt");
    const std::string aLog = ReadAll(a / "debug.txt"), bLog = ReadAll(b / "debug.txt");
    // The set-up screens' pictures are not pinned: each player's box takes the colour of its measured ping,
    // which the machine's load decides. A admitted B as client 1, and B heard of its own place from A.
    EXPECT_NE(aLog.find("Client 1 admitted as 'tester2'"), std::string::npos);
    EXPECT_NE(bLog.find("ClientJoined: client 1"), std::string::npos);
    EXPECT_NE(aLog.find("Server: Client 1 started"), std::string::npos) << "B's game reached A's server";
    EXPECT_NE(bLog.find("Starting game 'demo'"), std::string::npos);
    EXPECT_NE(bLog.find("Client 1: the connection to the host is lost"), std::string::npos);
    const int game = service.FindInstance("game");
    EXPECT_GT(testservice::RelayedMessageCount(service, game, u"tester"), 20u) << "host to joiner";
    EXPECT_GT(testservice::RelayedMessageCount(service, game, u"tester2"), 20u) << "joiner to host";
}

} // namespace

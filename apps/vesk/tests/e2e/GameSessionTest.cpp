// The real game playing the demo mission headless: one process alone, and a
// host and a joining machine as two processes on this machine, each in a game
// folder of its own, whose debug notes tell what happened.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The notes in order, each found after the one before; the first missing one, or "".
std::string MissingInOrder(const std::string& log, const std::vector<std::string>& notes) {
    size_t at = 0;
    for (const std::string& note : notes) {
        const size_t found = log.find(note + "\n", at);
        if (found == std::string::npos) return note;
        at = found + note.size();
    }
    return "";
}

class GameSession : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vesk-session-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // A game folder over the build's content, its game port set.
    fs::path Folder(const std::string& name, int port) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
        std::ofstream(folder / "VESK.cfg") << "netport=" << port << "\n";
        return folder;
    }
    // The game in its folder, its notes in debug.txt and its output in out.txt; a run that hangs ends after 90 s.
    // With replace set the shell becomes the program's time limit, so that its process id ends the program too.
    static std::string Command(const fs::path& folder, const std::string& settings, const std::string& arguments,
                               bool replace = false) {
        return "cd '" + folder.string() + "' && " + (replace ? "exec env " : "") +
               "VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
               (folder / "debug.txt").string() + "' " + settings + " timeout 90 '" + VESK_BINARY + "' " + arguments +
               " > '" + (folder / "out.txt").string() + "' 2>&1";
    }

    fs::path root;
};

// Alone, the game loads the demo through the loading screen into the game,
// and its client game takes the initial update and answers it.
TEST_F(GameSession, DISABLED_OneProcessLoadsTheDemoAndItsClientJoins) {
    const fs::path folder = Folder("single", 16638);
    const std::string command = Command(folder, "VESK_HEADLESS_FRAMES=1500", "-nointro -noai -map demo");
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
    const std::string log = ReadAll(folder / "debug.txt");
    EXPECT_EQ(MissingInOrder(log, {"Showing screen 0", "Showing screen 7", "Server started", "Starting game 'demo'",
                                   "Showing screen 6", "Server: Client 0 started",
                                   "Client 0: Receiving initial update", "Client 0 ready"}),
              "")
        << log;
    // The world moves on only once the client answered the initial update (6, then 7).
    EXPECT_NE(log.find("TestNet: mUpdate=2\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Showing screen 2"), std::string::npos) << "the game did not end by itself";
    EXPECT_EQ(log.find("OUT OF SYNC"), std::string::npos);
}

// A host and a joining machine load the demo and exchange the test entity's
// values; when the joining one quits, the host goes on without it.
TEST_F(GameSession, DISABLED_TwoProcessesPlayTheDemoAndTheHostOutlivesItsClient) {
    const int base = 20000 + static_cast<int>(std::random_device{}() % 2000) * 10;
    const fs::path host = Folder("host", base), joining = Folder("join", base + 5);
    const std::string hostCommand =
        Command(host, "VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_JOIN=127.0.0.1:" + std::to_string(base + 5),
                "-nointro -noai -host demo", true);
    const std::string joinCommand =
        Command(joining, "VESK_HEADLESS_FRAMES=2500 VESK_HEADLESS_JOIN=127.0.0.1:" + std::to_string(base),
                "-nointro -noai -join");
    const fs::path pidFile = root / "host.pid";
    // The host runs until the test ends it; its process id lets the test do so.
    ASSERT_EQ(std::system(("(" + hostCommand + ") & echo $! > '" + pidFile.string() + "'").c_str()), 0);
    const int joinCode = std::system(joinCommand.c_str());
    // The joining machine has quit: the host notices the broken link and goes on without it.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::string pid = ReadAll(pidFile);
    const bool hostRunning = std::system(("kill -0 " + pid + " 2>/dev/null").c_str()) == 0;
    std::system(("kill " + pid + " 2>/dev/null; sleep 0.3").c_str());
    const std::string hostLog = ReadAll(host / "debug.txt"), joinLog = ReadAll(joining / "debug.txt");
    EXPECT_EQ(joinCode, 0) << ReadAll(joining / "out.txt");
    EXPECT_TRUE(hostRunning) << ReadAll(host / "out.txt");

    // The joining machine is client 0, the host's own player client 1.
    EXPECT_EQ(MissingInOrder(hostLog, {"Showing screen 7", "Server started", "Server: Client 0 started",
                                       "Server: Client 1 started", "Showing screen 6", "TestNet: mUpdate=51"}),
              "")
        << hostLog;
    EXPECT_EQ(MissingInOrder(joinLog, {"Showing screen 7", "Starting game 'demo'",
                                       "Client 0: Receiving initial update", "Client 0 ready", "Showing screen 6"}),
              "")
        << joinLog;
    for (const std::string* log : std::vector<const std::string*>{&hostLog, &joinLog}) {
        EXPECT_EQ(log->find("OUT OF SYNC"), std::string::npos) << *log;
        EXPECT_EQ(log->find("Missing initial server update"), std::string::npos) << *log;
        EXPECT_EQ(log->find("Showing screen 2"), std::string::npos) << "neither game ended by itself";
    }
}

} // namespace

// The loading prompt of a LAN game between two copies: every player's line on both machines, a reject button
// beside the joined player on the host alone, the host's reject and its cancel, and the joined player's cancel
// while its host never starts. A machine that is slower than the other keeps the other one waiting in its
// prompt: the test holds one program still (as a stalled machine would be) while the other acts.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "HeldProgram.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;
using e2e::MissingInOrder;
using e2e::ProgramIn;

// The prompt's buttons on the 640 x 480 screen of the loading stage.
constexpr const char* kRejectSlot1 = "495 93";
constexpr const char* kCancel = "320 430";

class LoadingPrompt : public e2e::TwoPrograms {
protected:
    void SetUp() override {
        TwoPrograms::SetUp();
        // A port whose adverts another pair listens to belongs to that pair: draw again.
        adverts_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        for (int tries = 0; tries < 50; ++tries) {
            port_ = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(static_cast<uint16_t>(port_ + 2));
            at.sin_addr.s_addr = htonl(0x7F000005);
            if (::bind(adverts_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) return;
        }
        FAIL() << "no free game port";
    }
    void TearDown() override {
        // Each program quits as its frames would; one still held or hanging is ended.
        for (const char* name : {"host", "join"}) {
            std::ofstream(root / name / "quit") << "";
            if (const pid_t pid = ProgramIn(root / name); pid > 0) ::kill(pid, SIGCONT);
        }
        for (const char* name : {"host", "join"})
            for (int i = 0; i < 300 && !fs::exists(root / name / "done") && fs::exists(root / name); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const char* name : {"host", "join"})
            if (const pid_t pid = ProgramIn(root / name); pid > 0) ::kill(pid, SIGTERM);
        if (adverts_ >= 0) ::close(adverts_);
        TwoPrograms::TearDown();
    }

    // The program in its folder, in the background, at that address of the LAN, ended by its quit file.
    void Start(const std::string& name, const std::string& address, const std::string& keys) {
        const fs::path folder = Folder(name, port_);
        const std::string settings = "VESK_HEADLESS_ADDRESS=" + address +
                                     " VESK_HEADLESS_BROADCAST=127.0.0.2,127.0.0.3,127.0.0.5 VESK_HEADLESS_PACE=10"
                                     " VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_QUIT_FILE='" +
                                     (folder / "quit").string() + "' VESK_HEADLESS_KEYS=" + e2e::ShellWord(keys);
        const std::string command = Command(folder, settings, "-nointro -noai -script lanlobby.con");
        ASSERT_EQ(std::system(("(" + command + "; echo $? > '" + (folder / "done").string() + "') &").c_str()), 0);
    }
    // The host hosts a co-op game and presses Ready at frame 2000, which starts it; the joining machine joins
    // it and presses Ready at its frame 500.
    void StartBoth(const std::string& hostKeys, const std::string& joinKeys) {
        Start("host", "127.0.0.2", std::string(kHostKeys) + ",2000:enter" + hostKeys);
        ASSERT_TRUE(WaitFor("host", {"Hosting 'Coop'"})) << Log("host");
        Start("join", "127.0.0.3", std::string(kJoinKeys) + ",500:enter" + joinKeys);
    }
    std::string Log(const std::string& name) const { return ReadAll(root / name / "debug.txt"); }
    // The notes (the start of each line), in order, in that program's debug notes within a generous time.
    bool WaitFor(const std::string& name, const std::vector<std::string>& notes, int seconds = 240) const {
        for (int i = 0; i < seconds * 10; ++i) {
            const std::string log = Log(name);
            size_t at = 0;
            for (const std::string& note : notes) {
                if (at == std::string::npos) break;
                const size_t found = log.find(note, at);
                at = found == std::string::npos ? found : found + note.size();
            }
            if (at != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Holds the program still (SIGSTOP) or lets it go on (SIGCONT).
    bool Signal(const std::string& name, int signal) const { return e2e::SignalProgramIn(root / name, signal); }
    // The joining machine, once the host knows it is ready, held in its set-up screen: it hears of the start
    // only when it goes on, at a frame of its own a little after 500.
    void HoldTheJoinerOnceReady() {
        ASSERT_TRUE(WaitFor("host", {"ClientReady: client 1 ready 1"})) << Log("host");
        ASSERT_TRUE(Signal("join", SIGSTOP));
    }
    // The name in quotes behind the note.
    static std::string NameAfter(const std::string& log, const std::string& note) {
        const size_t at = log.find(note);
        if (at == std::string::npos) return "";
        const size_t start = at + note.size(), end = log.find('\'', start);
        return end == std::string::npos ? "" : log.substr(start, end - start);
    }

    int port_ = 0;
    int adverts_ = -1;
};

TEST_F(LoadingPrompt, BothMachinesShowBothPlayersAndOnlyTheHostMayRejectTheOther) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    const Pair pair = RunPair();
    EXPECT_EQ(pair.joinCode, 0) << pair.joinLog;
    EXPECT_EQ(MissingInOrder(pair.hostLog, {"Showing screen 7", "Loading prompt: 2 players, 1 to reject",
                                            "Showing screen 6"}),
              "")
        << pair.hostLog;
    EXPECT_EQ(MissingInOrder(pair.joinLog, {"Showing screen 7", "Loading prompt: 2 players, 0 to reject",
                                            "Showing screen 6"}),
              "")
        << pair.joinLog;
}

// The host waits in its prompt for the joined player, whose machine stalls, and rejects it: the player's
// officer and its career entry take a computer officer's name and the host plays on; the rejected machine
// hears of it as soon as it goes on, and is back in its lobby.
TEST_F(LoadingPrompt, TheHostRejectsAPlayerWhoKeepsItWaitingAndPlaysOnWithAComputerOfficer) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    StartBoth(std::string(",2400:move ") + kRejectSlot1 + ",2402:click " + kRejectSlot1, "");
    HoldTheJoinerOnceReady();
    ASSERT_TRUE(WaitFor("host", {"Showing screen 7\n", "Loading prompt: 2 players, 1 to reject", "Rejecting client 1",
                                 "The officer of slot 1 is the computer's now, named '",
                                 "The career's entry of slot 1 is named '", "Showing screen 6\n"}))
        << Log("host");
    const std::string host = Log("host");
    const std::string name = NameAfter(host, "The officer of slot 1 is the computer's now, named '");
    EXPECT_FALSE(name.empty()) << host;
    EXPECT_EQ(NameAfter(host, "The career's entry of slot 1 is named '"), name);
    EXPECT_EQ(host.find("Server: Client 1 started"), std::string::npos) << "the rejected player never played";
    ASSERT_TRUE(Signal("join", SIGCONT));
    EXPECT_TRUE(WaitFor("join", {"Showing screen 7\n", "The host ended the loading", "Showing screen 1\n", "LAN lobby open"}))
        << Log("join");
    EXPECT_EQ(Log("join").find("Showing screen 6\n"), std::string::npos) << Log("join");
}

// The host gives up waiting: cancel takes it back to its lobby, and the joined machine too once it goes on.
TEST_F(LoadingPrompt, TheHostsCancelTakesBothMachinesBackToTheirLobbies) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    StartBoth(std::string(",2400:move ") + kCancel + ",2402:click " + kCancel, "");
    HoldTheJoinerOnceReady();
    ASSERT_TRUE(WaitFor("host", {"Showing screen 7\n", "Loading prompt: 2 players, 1 to reject", "Loading cancelled",
                                 "Showing screen 1\n", "LAN lobby open"}))
        << Log("host");
    ASSERT_TRUE(Signal("join", SIGCONT));
    EXPECT_TRUE(WaitFor("join", {"Showing screen 7\n", "The host ended the loading", "Showing screen 1\n", "LAN lobby open"}))
        << Log("join");
    for (const std::string& log : {Log("host"), Log("join")})
        EXPECT_EQ(log.find("Showing screen 6\n"), std::string::npos) << log;
}

// The host stalls once it has started: the joined player waits in its prompt and leaves with cancel. When the
// host goes on it hears that the player gave up, hands the player's officer to the computer and plays.
TEST_F(LoadingPrompt, AJoinedPlayerWhoseHostNeverStartsCancelsAndTheHostPlaysOnWithoutIt) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    StartBoth("", std::string(",900:move ") + kCancel + ",902:click " + kCancel);
    HoldTheJoinerOnceReady();
    ASSERT_TRUE(WaitFor("host", {"Showing screen 7\n"})) << Log("host");
    ASSERT_TRUE(Signal("host", SIGSTOP));
    ASSERT_TRUE(Signal("join", SIGCONT));
    ASSERT_TRUE(WaitFor("join", {"Showing screen 7\n", "Loading prompt: 2 players, 0 to reject", "Loading cancelled",
                                 "Showing screen 1\n", "LAN lobby open"}))
        << Log("join");
    EXPECT_EQ(Log("join").find("Showing screen 6\n"), std::string::npos) << Log("join");
    ASSERT_TRUE(Signal("host", SIGCONT));
    EXPECT_TRUE(WaitFor("host", {"Client 1 gave up loading", "The officer of slot 1 is the computer's now, named '",
                                 "The career's entry of slot 1 is named '", "Showing screen 6\n"}))
        << Log("host");
}

} // namespace

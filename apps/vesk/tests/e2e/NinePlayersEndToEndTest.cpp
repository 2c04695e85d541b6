// Nine copies of the real game on this machine, each in a game folder and at a loopback address of
// its own: a host and eight joining machines meet in the LAN lobby and start a co-op game of the
// demo. Each copy's scripted keys wait for what the others have done (the game listed, the join
// answered, everyone ready), so the run holds however busy the machine is. Every player gets a
// start and a character on the host, and every machine leaves the loading screen for the mission.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using democopy::Count;
using democopy::ReadAll;

constexpr int kJoiners = 8;

// The host at 127.0.0.2, the joining machines after it; 127.0.0.5 is left to the test socket that
// claims the game port, as the two-program tests do.
std::string Address(int machine) {
    const int last = machine == 0 ? 2 : machine + 2 + (machine >= 3 ? 1 : 0);
    return "127.0.0." + std::to_string(last);
}

// Touches the file once; true when it was made now.
bool Touch(const fs::path& file) {
    if (fs::exists(file)) return false;
    std::ofstream(file) << "";
    return true;
}

class NinePlayers : public e2e::TwoPrograms {
protected:
    // A free game port: its advert port held by a socket of the test's own while the run lasts.
    int ClaimPort() {
        claim_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        for (int tries = 0; tries < 50; ++tries) {
            const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(static_cast<uint16_t>(port + 2));
            at.sin_addr.s_addr = htonl(0x7F000005);
            if (::bind(claim_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) return port;
        }
        return 0;
    }
    void TearDown() override {
        Touch(root / "quit");
        std::system(("kill " + pids_ + " 2>/dev/null; sleep 0.3").c_str());
        if (claim_ >= 0) ::close(claim_);
        TwoPrograms::TearDown();
    }

    fs::path Machine(int i) const { return root / (i == 0 ? std::string("host") : "join" + std::to_string(i)); }
    std::string Log(int i) const { return ReadAll(Machine(i) / "debug.txt"); }

    // Starts machine i in the background with the keys; its process id is kept for the end.
    void Start(int i, int port, const std::string& keys) {
        std::string broadcast;
        for (int m = 0; m <= kJoiners; ++m)
            broadcast += (m ? "," : "") + Address(m);
        const fs::path folder = Folder(Machine(i).filename().string(), port);
        const std::string command =
            Command(folder,
                    "VESK_HEADLESS_ADDRESS=" + Address(i) + " VESK_HEADLESS_BROADCAST=" + broadcast +
                        " VESK_HEADLESS_PACE=10 VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_QUIT_FILE='" +
                        (root / "quit").string() + "' VESK_HEADLESS_KEYS='" + keys + "'",
                    "-nointro -noai -script lanlobby.con", true);
        const fs::path pid = root / ("pid" + std::to_string(i));
        ASSERT_EQ(std::system(("(" + command + ") & echo $! > '" + pid.string() + "'").c_str()), 0);
        pids_ += " " + ReadAll(pid);
    }

    int claim_ = -1;
    std::string pids_;
};

TEST_F(NinePlayers, NinePlayersOfALanCoopGameAreAllPlacedAndInTheMission) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "nine-program mission: normal build only";
    const int port = ClaimPort();
    ASSERT_NE(port, 0) << "no free game port";
    const auto file = [this](const std::string& name) { return (root / name).string(); };

    // The host makes the game, opens the second element's places in the set-up screen (its leader's
    // list, then Open below Closed; the rest of the element follows its leader's place), and presses
    // Ready once every joining machine is ready.
    Start(0, port,
          std::string(kHostKeys) + ",[file " + file("hosting") + "]+50:click 1184 390,+20:click 1150 429,[file " +
              file("allready") + "]+10:enter");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit = Clock::now() + std::chrono::minutes(8);
    while (Clock::now() < limit && Log(0).find("Hosting 'Coop'") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(Log(0).find("Hosting 'Coop'"), std::string::npos) << Log(0);
    Touch(file("hosting"));
    // Each joining machine picks the game once it is listed, joins, and is Ready once joined.
    for (int i = 1; i <= kJoiners; ++i) {
        const std::string n = std::to_string(i);
        Start(i, port,
              "[file " + file("listed" + n) + "]+10:click 700 345,+10:click 720 742,[file " + file("joined" + n) +
                  "]+60:enter");
    }

    // The run's steps as the machines' notes tell them; each step waits for the one before.
    std::set<int> inMission;
    const auto hasCharacter = [](const std::string& host, int id) {
        const std::string n = std::to_string(id);
        return host.find("Server: client " + n + "'s character " + n + " at ") != std::string::npos;
    };
    std::string host;
    bool everyCharacter = false;
    while (Clock::now() < limit && (inMission.size() < kJoiners + 1u || !everyCharacter)) {
        host = Log(0);
        for (int i = 1; i <= kJoiners; ++i) {
            const std::string n = std::to_string(i), log = Log(i);
            if (log.find("Listed game 'Coop'") != std::string::npos) Touch(file("listed" + n));
            // The set-up screen takes the host's notes once the join is answered.
            const size_t joined = log.find("Joined the host as client ");
            if (joined != std::string::npos && log.find("ClientJoined: client ", joined) != std::string::npos)
                Touch(file("joined" + n));
            if (log.find("Showing screen 6\n") != std::string::npos) inMission.insert(i);
        }
        if (Count(host, "ClientReady: client ") >= static_cast<size_t>(kJoiners)) Touch(file("allready"));
        if (host.find("Showing screen 6\n") != std::string::npos) inMission.insert(0);
        everyCharacter = true;
        for (int id = 0; id <= kJoiners; ++id)
            everyCharacter = everyCharacter && hasCharacter(host, id);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    Touch(file("quit"));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    host = Log(0);

    // Everyone joined and was ready before the start; the host admitted each one once.
    EXPECT_EQ(Count(host, "admitted as '"), static_cast<size_t>(kJoiners)) << host.substr(0, 20000);
    EXPECT_EQ(host.find("refused"), std::string::npos) << host.substr(0, 20000);
    // The loading screen listed all nine on the host, and every machine left it for the mission.
    EXPECT_NE(host.find("Loading prompt: 9 players, 8 to reject"), std::string::npos) << host.substr(0, 20000);
    for (int i = 0; i <= kJoiners; ++i)
        EXPECT_TRUE(inMission.count(i)) << "machine " << i << " never reached the mission\n" << Log(i).substr(0, 20000);
    // Each joining machine's client game is ready with the id the host gave it.
    std::set<int> ids;
    for (int i = 1; i <= kJoiners; ++i) {
        const std::string log = Log(i);
        const size_t joined = log.find("Joined the host as client ");
        ASSERT_NE(joined, std::string::npos) << "machine " << i << "\n" << log.substr(0, 20000);
        const int id = std::atoi(log.c_str() + joined + std::strlen("Joined the host as client "));
        ids.insert(id);
        EXPECT_NE(log.find("Client " + std::to_string(id) + " ready\n", joined), std::string::npos)
            << "machine " << i << "\n"
            << log.substr(0, 20000);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kJoiners)) << "an id of its own for every joining machine";
    // On the host, the nine clients' characters, each placed on a start of its element: the first five
    // in the lobby where the map's starts are, the second element's four by the navigation.
    for (int id = 0; id <= kJoiners; ++id) {
        EXPECT_TRUE(hasCharacter(host, id)) << "client " << id;
        const std::string placed = "(character " + std::to_string(id) + ", role " + std::to_string(id) + ") at ";
        const size_t at = host.find(placed);
        ASSERT_NE(at, std::string::npos) << placed << "\n" << host.substr(0, 20000);
        int x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(host.c_str() + at + placed.size(), "%d %d %d", &x, &y, &z), 3);
        if (id < 5)
            EXPECT_LT(x, 384) << "element 0 in the lobby: " << host.substr(at, 60);
        else
            EXPECT_TRUE(x > 0 && z > 0) << "element 1 inside the building: " << host.substr(at, 60);
    }
    EXPECT_EQ(Count(host, "Placed VSK "), static_cast<size_t>(kJoiners + 1)) << host.substr(0, 20000);
}

} // namespace

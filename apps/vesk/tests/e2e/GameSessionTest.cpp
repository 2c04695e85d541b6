// The real game playing the demo mission headless: one process alone, and a
// host and a joining machine as two processes on this machine, each in a game
// folder of its own, whose debug notes tell what happened.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;
using e2e::ExpectNoMismatch;
using e2e::MissingInOrder;

class GameSession : public e2e::TwoPrograms {
protected:
    // The demo alone: its notes.
    std::string RunAlone() {
        const fs::path folder = Folder("single", 16638);
        // Enter skips the mission's opening text.
        const std::string command = Command(
            folder, "VESK_HEADLESS_FRAMES=300 VESK_HEADLESS_KEYS=3:enter,4:enter,6:enter", "-nointro -noai -map demo");
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(folder / "debug.txt");
    }
};

// Alone, the game loads the demo through the loading screen into the game,
// and its client game takes the initial update (records 2, 9..., 3).
TEST_F(GameSession, OneProcessLoadsTheDemoAndItsClientJoins) {
    const std::string log = RunAlone();
    EXPECT_EQ(MissingInOrder(log, {"Showing screen 0", "Showing screen 7", "Server started", "Starting game 'demo'",
                                   "TestNet: mUpdate=1", "Showing screen 6", "Server: Client 0 started",
                                   "Client 0: Receiving initial update", "Client 0 ready"}),
              "")
        << log;
    ExpectNoMismatch(log);
}

// The world moves on only once the client answered the initial update (6, then 7).
TEST_F(GameSession, OneProcessPlaysOnOnceItsClientAnswered) {
    const std::string log = RunAlone();
    EXPECT_NE(log.find("TestNet: mUpdate=2\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Showing screen 2"), std::string::npos) << "the game did not end by itself";
}

// A host and a joining machine meet in the LAN lobby: the joining one lists the hosted game and joins it; both ready up in the set-up screen, load the demo and both clients join; when the joining
// one quits, its connection closes (56) and the host removes it (55) and goes on without it.
TEST_F(GameSession, TwoProcessesLoadTheDemoAndJoinAndTheHostOutlivesItsClient) {
    // Both programs load the whole mission: in a sanitizer build, beside the other long runs, that takes
    // most of the time limit; the sanitizer build covers the session's set-up with the shorter pair runs.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    const Pair pair = RunPair();
    EXPECT_EQ(pair.joinCode, 0);
    EXPECT_GE(pair.listedAfterMs, 0) << pair.joinLog;
    EXPECT_TRUE(pair.hostOutlivedItsClient);
    // The joining machine's LAN name is its officer profile's.
    EXPECT_NE(pair.hostLog.find("Client 1 admitted as '"), std::string::npos) << pair.hostLog;
    EXPECT_NE(pair.hostLog.find(" ms, ClientStatus sent\n"), std::string::npos) << pair.hostLog;
    EXPECT_EQ(MissingInOrder(pair.hostLog, {"ClientReady: client 1 ready 1", "Ready 1"}), "") << pair.hostLog;
    EXPECT_EQ(MissingInOrder(pair.joinLog,
                             {"Joined the host as client 1", "ClientJoined: client 1", "Ping from the host as client 1",
                              "Ready 1", "ClientReady: client 1 ready 1", "ClientReady: client 0 ready 1"}),
              "")
        << pair.joinLog;
    // Each link starts its client when that client's join arrives, in whichever order they come.
    for (const char* started : {"Server: Client 0 started", "Server: Client 1 started"})
        EXPECT_EQ(MissingInOrder(pair.hostLog, {"Server started", started, "Showing screen 6"}), "") << pair.hostLog;
    EXPECT_EQ(MissingInOrder(pair.hostLog, {"Showing screen 7", "Server started", "Client 0 ready", "Showing screen 6",
                                            "TestNet: mUpdate=2"}),
              "")
        << pair.hostLog;
    EXPECT_EQ(
        MissingInOrder(pair.joinLog, {"Showing screen 7", "Starting game 'demo'", "Client 1: Receiving initial update",
                                      "Client 1 ready", "Showing screen 6"}),
        "")
        << pair.joinLog;
    EXPECT_EQ(MissingInOrder(pair.hostLog, {"Showing screen 6", "Server: The connection of client 1 closed",
                                            "Server: Client 1 left the game"}),
              "")
        << pair.hostLog;
    EXPECT_EQ(pair.hostLog.find("Server: Client 0 left the game"), std::string::npos) << pair.hostLog;
    // The adverts, the lobby's presence (36 bytes) beside them, then the one closing notice (its header
    // alone) at the start of the game.
    std::vector<int> games;
    for (int size : pair.advertSizes)
        if (size != 46) games.push_back(size);
    ASSERT_GE(games.size(), 2u);
    EXPECT_EQ(games.back(), 10) << "the game closed to the LAN lobbies";
    for (size_t i = 0; i + 1 < games.size(); ++i)
        EXPECT_EQ(games[i], 252) << "the 242-byte record behind its header";
}

// The joining machine quits in the set-up screen, never ready: the host's session sees the link close
// and tells its players that the joiner left.
TEST_F(GameSession, TwoProcessesTheJoinerLeavesTheSetUpScreen) {
    hostNotesAtTheEnd = {" has left the game."};
    const Pair pair = RunPair("100000", std::string(kJoinKeys) + ",[ClientJoined: client 1]+100:quit");
    EXPECT_EQ(pair.joinCode, 0) << pair.joinLog;
    EXPECT_TRUE(pair.hostOutlivedItsClient);
    EXPECT_NE(pair.joinLog.find("Joined the host as client 1\n"), std::string::npos) << pair.joinLog;
    const size_t closed = pair.hostLog.find("PeerClosed: 127.0.0.3\n");
    ASSERT_NE(closed, std::string::npos) << pair.hostLog;
    const size_t left = pair.hostLog.find(" has left the game.\n", closed);
    EXPECT_NE(left, std::string::npos) << pair.hostLog;
    EXPECT_EQ(pair.hostLog.rfind("Chat: ", left), pair.hostLog.find("Chat: ", closed)) << "one line, after the close";
    EXPECT_EQ(pair.hostLog.find("Starting game 'demo'"), std::string::npos) << "nobody was ready";
}

// Fifty exchanges of the test entity's values between the two machines, none late, and a chat line
// typed on the joining machine reaching the host.
TEST_F(GameSession, TwoProcessesRunFiftyExchangesAndAChatLine) {
    // Fifty paced exchanges and a chat line take a whole long run; a sanitizer build's slower frames
    // bring it near the programs' time limit, and the joining run above already plays there.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "long two-program mission: normal build only";
    const Pair pair = RunPair();
    // Once the joining machine has gone the host's test entity waits for it in vain.
    const std::string whilePlaying = pair.hostLog.substr(0, pair.hostLog.find("Server: The connection of client 1"));
    EXPECT_EQ(pair.joinCode, 0) << pair.joinLog;
    EXPECT_NE(whilePlaying.find("TestNet: mUpdate=51\n"), std::string::npos) << pair.hostLog << pair.joinLog;
    EXPECT_EQ(whilePlaying.find("TestNet: Timeout"), std::string::npos) << pair.hostLog;
    EXPECT_EQ(pair.joinLog.find("TestNet: Timeout"), std::string::npos) << pair.joinLog;
    ExpectNoMismatch(pair.hostLog);
    ExpectNoMismatch(pair.joinLog);
    // The joining player's chat line: the host's dialog lines show it behind the sender's name, in the
    // sender's font rather than the system's.
    const size_t started = pair.hostLog.find("Showing screen 6");
    ASSERT_NE(started, std::string::npos) << pair.hostLog;
    const size_t line = pair.hostLog.find(": hello' in font ", started);
    ASSERT_NE(line, std::string::npos) << pair.hostLog << pair.joinLog;
    const int font = std::atoi(pair.hostLog.c_str() + line + std::strlen(": hello' in font "));
    EXPECT_NE(font, 16) << "a player's line, not a system line";
}

// A wrong password: the host refuses the join, the joining machine shows why, and once the player has
// read it that game leaves the list (until its host advertises it again).
TEST_F(GameSession, AWrongPasswordIsRefusedAndTheGameLeavesTheList) {
    // The password box, then the refusal read (Enter).
    hostNotesAtTheEnd = {};
    const Pair pair = RunPair("100000",
                              std::string(kJoinKeys) + ",+20:type wrong,+10:click 860 600,"
                                                       "[Join refused: IncorrectPassword]+30:enter,"
                                                       "[Join failed: 'Coop' leaves the list]+10:quit",
                              kHostKeysWithPassword);
    EXPECT_EQ(pair.joinCode, 0) << pair.joinLog;
    EXPECT_EQ(MissingInOrder(pair.joinLog, {"Listed game 'Coop'", "Join refused: IncorrectPassword",
                                            "Join failed: 'Coop' leaves the list"}),
              "")
        << pair.joinLog;
    EXPECT_EQ(pair.joinLog.find("Joined the host"), std::string::npos);
}

// A program on the joining machine, beside the game, sends the host control records for the joined
// player's character that no game would send: values that are not numbers, positions far beyond a run,
// stray action bits, and the host's own client as sender. The host drops the first, moves the character
// only as far as its fastest gait allows from where the server has it, ignores the last, and keeps both
// links.
TEST_F(GameSession, HostileControlRecordsFromTheJoinedMachineMoveItsCharacterOnlyAsFarAsAllowed) {
    // A whole two-program mission under attack takes longer than the programs' time limit in a sanitizer
    // build; the trust checks themselves run there in the server's own tests.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    whilePlaying = [&](int port) {
        // Give the joined player's first control records time to reach the host.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const e2e::RawDatagrams peer(port);
        ASSERT_TRUE(peer.Bound());
        // The 31-byte record: position, actions, pitch, heading, next item, strength, use target.
        const auto send = [&](int16_t sender, float x, float y, float z, uint32_t actions, float pitch, float heading) {
            std::vector<uint8_t> record;
            for (float f : {x, y, z})
                e2e::Put(record, std::bit_cast<uint32_t>(f), 4);
            e2e::Put(record, actions, 4);
            e2e::Put(record, std::bit_cast<uint32_t>(pitch), 4);
            e2e::Put(record, std::bit_cast<uint32_t>(heading), 4);
            record.resize(31);
            peer.Send(e2e::Frame(sender, 89, record));
        };
        struct Record {
            float x, y, z;
            uint32_t actions;
            float pitch, heading;
        };
        const Record records[] = {
            {nan, 0, 0, 0, 0, 0},       {0, inf, 0, 0, 0, 0},
            {0, 0, 0, 0, nan, 0},       {0, 0, 0, 0, 0, -inf},
            {5000, 0, 0, 0, 0, 1e30f},  {-5000, 0, 5000, 0xFFFFFFFFu, 0, 0},
            {1e30f, 0, 1e30f, 0, 0, 0}, {0, -1e30f, -5000, 0, 1e30f, 0},
        };
        for (int round = 0; round < 3; ++round) {
            for (const Record& r : records) {
                send(1, r.x, r.y, r.z, r.actions, r.pitch, r.heading);
                send(0, r.x, r.y, r.z, r.actions, r.pitch, r.heading);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    };
    const Pair pair = RunPair();
    EXPECT_EQ(pair.joinCode, 0) << pair.joinLog;
    EXPECT_TRUE(pair.hostOutlivedItsClient);
    const std::string whilePlayingLog = pair.hostLog.substr(0, pair.hostLog.find("Server: The connection of client 1"));
    EXPECT_EQ(whilePlayingLog.find("Server: Client 1 left the game"), std::string::npos) << pair.hostLog;
    EXPECT_EQ(whilePlayingLog.find("out of sync"), std::string::npos) << pair.hostLog;
    ExpectNoMismatch(pair.joinLog);
    // Four records of each round have a value that is not a number.
    size_t dropped = 0;
    for (size_t at = 0; (at = pair.hostLog.find("with a non-finite value\n", at)) != std::string::npos; ++at)
        ++dropped;
    EXPECT_EQ(dropped, 12u) << pair.hostLog;
    // Each move toward a position out of reach went from the server's position no further than the fastest
    // run (90 a second, 1.5 times that with the "faster" bit) over at most a second, plus the slack of 48.
    const char* const kFar = " sent a position ";
    const float kReach = 1.5f * 90.0f + 48;
    std::vector<std::string> names;
    size_t far = 0;
    for (size_t at = 0; (at = pair.hostLog.find(kFar, at)) != std::string::npos; ++at) {
        const size_t start = pair.hostLog.rfind("Server: '", at);
        names.push_back(pair.hostLog.substr(start + 9, at - 1 - (start + 9)));
        float sent = 0, allowed = 0, from[3] = {}, to[3] = {};
        ASSERT_EQ(std::sscanf(pair.hostLog.c_str() + at + std::strlen(kFar),
                              "%f away, allowed %f: from %f %f %f to %f %f %f", &sent, &allowed, &from[0], &from[1],
                              &from[2], &to[0], &to[1], &to[2]),
                  8)
            << pair.hostLog.substr(start, 200);
        // The joined player's own records may pull the character back from a little further than allowed.
        if (sent >= 4000.0f) ++far;
        EXPECT_LE(allowed, kReach + 0.5f);
        for (float v : {from[0], from[1], from[2], to[0], to[1], to[2]})
            EXPECT_TRUE(std::isfinite(v));
        // The line gives the ends to a tenth, so their distance may read up to 0.15 off.
        EXPECT_LE(std::hypot(to[0] - from[0], to[2] - from[2]), allowed + 0.2f);
        EXPECT_LE(from[1] - to[1], kReach + 384.0f + 0.5f) << "a fall of at most 384 a second more";
    }
    EXPECT_EQ(far, 12u) << "four far records a round, all for the joined player's character\n" << pair.hostLog;
    for (const std::string& name : names)
        EXPECT_EQ(name, names.front()) << "only the sender's own character moves";
    // The ones claiming the host's own client never pass its link.
    EXPECT_NE(pair.hostLog.find("Dropping msg 89: sender 0 is not this link's"), std::string::npos) << pair.hostLog;
}

} // namespace

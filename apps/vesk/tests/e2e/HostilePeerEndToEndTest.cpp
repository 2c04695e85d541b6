// A program on the joining machine, beside the game, speaks to the real hosted game in frames that
// no game would send, while the host and the joined player play: other senders than its own, removals
// of clients, every message cut short or claiming more than the datagram holds, an entity command with
// cheats off, control records for another's character, updates of entities it cannot name, and a
// direct link for another client. The host drops each and both players go on exchanging.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "HeldProgram.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using democopy::Count;
using democopy::ReadAll;
using e2e::ExpectNoMismatch;
using e2e::Frame;
using e2e::Put;

class HostilePeer : public e2e::TwoPrograms {
protected:
    // A chat line to everyone (no filter, every audience) from roster slot 1, the joined player's.
    static std::vector<uint8_t> Chat(const std::string& text) {
        std::vector<uint8_t> line(51 + text.size() + 1, 0);
        line[4] = 1;
        line[13] = 2;
        std::copy(text.begin(), text.end(), line.begin() + 51);
        return line;
    }
    // A client's entity update: the header (three 24-bit sequences), then one entry head and, behind it,
    // a variable index that no entity has, which would drop the sender's link were it ever read.
    static std::vector<uint8_t> ClientUpdate(uint16_t index, uint16_t serial, uint16_t classId) {
        std::vector<uint8_t> update;
        Put(update, 1, 3);
        Put(update, 0, 3);
        Put(update, 0, 3);
        Put(update, index, 2);
        Put(update, serial, 2);
        Put(update, classId, 2);
        Put(update, 0x7FFF, 2);
        Put(update, 0xEEEEEEEE, 4);
        return update;
    }
    // Few frames at a time: the host's datagram queue keeps only its newest fifty.
    static void Paced(const e2e::RawDatagrams& peer, const std::vector<std::vector<uint8_t>>& frames) {
        for (size_t i = 0; i < frames.size(); ++i) {
            peer.Send(frames[i]);
            if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
};

// The types whose handlers read a fixed head, and its size.
struct Head {
    uint8_t type;
    uint32_t bytes;
};
constexpr Head kHeads[] = {
    {0, 6},   {1, 8},  {2, 8},   {5, 12}, {9, 8},  {10, 8}, {11, 4},   {18, 18}, {21, 1},  {23, 12},
    {24, 18}, {25, 4}, {26, 51}, {46, 8}, {49, 6}, {50, 9}, {51, 196}, {88, 15}, {89, 31}, {94, 12},
};
constexpr int kLastType = 94;
constexpr const char* kCommand = "&TestNet set Update 5";
constexpr int kCommands = 3;

TEST_F(HostilePeer, TheHostDropsWhatNoGameSendsAndBothPlayersGoOn) {
    // A whole two-program mission under attack takes longer than the programs' time limit in a sanitizer
    // build; the trust checks themselves run there in the server's own tests.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    bool streamConnected = false;
    whilePlaying = [&](int port) {
        // Give the joined player's first updates time to reach the host.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const e2e::RawDatagrams peer(port);
        ASSERT_TRUE(peer.Bound());
        // Chat lines claiming every sender but the joined machine's own, one claiming more than it holds,
        // and the machine's own line, which shows the way was open.
        Paced(peer, {Frame(2, 26, Chat("claims two")), Frame(10, 26, Chat("claims the server")),
                     Frame(-1, 26, Chat("claims nobody")), Frame(0, 26, Chat("claims the host")),
                     Frame(1, 26, Chat("overlong"), Chat("overlong").size() + 10), Frame(1, 26, Chat("own line"))});
        // Removals of either client: from the joined machine's client and claiming the server's senders.
        const uint32_t joinId = 0x0300007F, hostId = 0x0200007F; // addresses in network order
        std::vector<std::vector<uint8_t>> removals;
        for (int16_t sender : {1, 10, -1})
            for (uint32_t client : {0u, 1u}) {
                std::vector<uint8_t> notice;
                for (uint32_t v : {client, 0u, 1u})
                    Put(notice, v, 4);
                removals.push_back(Frame(sender, 55, notice));
                std::vector<uint8_t> address, routing;
                Put(address, client ? joinId : hostId, 4);
                Put(routing, client, 4);
                removals.push_back(Frame(sender, 56, address));
                removals.push_back(Frame(sender, 57, routing));
            }
        Paced(peer, removals);
        // Every head one byte short, and every type claiming ten bytes more than the datagram holds.
        std::vector<std::vector<uint8_t>> broken;
        for (const Head& head : kHeads)
            broken.push_back(Frame(1, head.type, std::vector<uint8_t>(head.bytes - 1, 0xEE)));
        for (int type = 0; type <= kLastType; ++type)
            broken.push_back(Frame(1, static_cast<uint8_t>(type), std::vector<uint8_t>(16, 0), 26));
        Paced(peer, broken);
        // The handshake again: join, start and both answers to a direct link.
        Paced(peer, {Frame(1, 45, {}), Frame(1, 4, {}), Frame(1, 47, {}), Frame(1, 48, {})});
        // An entity command with cheats off, from the joined machine and claiming the host's own client.
        const std::vector<uint8_t> command(kCommand, kCommand + std::strlen(kCommand));
        std::vector<std::vector<uint8_t>> commands(kCommands, Frame(1, 8, command));
        commands.push_back(Frame(0, 8, command));
        // A control record for the host's character.
        commands.push_back(Frame(0, 89, std::vector<uint8_t>(31, 0)));
        Paced(peer, commands);
        // Updates of an entity beyond the list, and of the joined player's character under a class that no
        // entity has, at each serial it may have.
        const std::string joinLog = ReadAll(JoinFolder() / "debug.txt");
        const char* const kIndexNote = "Creating player UI using position of entity at index ";
        const size_t note = joinLog.find(kIndexNote);
        ASSERT_NE(note, std::string::npos) << joinLog;
        const auto index = static_cast<uint16_t>(std::atoi(joinLog.c_str() + note + std::strlen(kIndexNote)));
        std::vector<std::vector<uint8_t>> updates = {Frame(1, 50, ClientUpdate(4096, 1825, 1000))};
        for (uint32_t serial = 1825u + index; serial < 1825u + index + 600u; ++serial)
            updates.push_back(Frame(1, 50, ClientUpdate(index, static_cast<uint16_t>(serial), 65534)));
        Paced(peer, updates);
        // A new stream that says it is the host's own client's direct link, then closes.
        {
            const e2e::RawStream stream(port);
            streamConnected = stream.Connected();
            if (streamConnected) stream.Send(Frame(0, 47, {}));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    const Pair pair = RunPair();
    EXPECT_TRUE(streamConnected);
    EXPECT_EQ(pair.joinCode, 0) << pair.joinLog;
    EXPECT_TRUE(pair.hostOutlivedItsClient);
    const std::string& host = pair.hostLog;

    // The joined player stayed until its program quit, after its own chat line at the end of its run.
    EXPECT_EQ(Count(host, "Server: Client 1 left the game"), 1u) << host;
    EXPECT_EQ(e2e::MissingInOrder(host, {"TestNet: mUpdate=51", "Server: Client 1 left the game"}), "") << host;
    const size_t hello = host.find(": hello' in font ");
    ASSERT_NE(hello, std::string::npos) << host;
    EXPECT_LT(hello, host.find("Server: Client 1 left the game")) << host;
    EXPECT_EQ(host.find("Server: Client 0 left the game"), std::string::npos) << host;
    // The exchanges went on, one after another, neither side waiting in vain or disagreeing.
    int expected = 1;
    for (size_t at = host.find("TestNet: mUpdate="); at != std::string::npos;
         at = host.find("TestNet: mUpdate=", at + 1))
        EXPECT_EQ(std::atoi(host.c_str() + at + std::strlen("TestNet: mUpdate=")), expected++) << "no command set it";
    for (const std::string* log : {&pair.hostLog, &pair.joinLog}) {
        EXPECT_EQ(log->find("TestNet: Timeout"), std::string::npos) << *log;
        ExpectNoMismatch(*log);
    }
    EXPECT_EQ(host.find("out of sync"), std::string::npos) << host;

    // Only the joined machine's own chat line reached the players, the joined one too.
    for (const std::string* log : {&pair.hostLog, &pair.joinLog}) {
        EXPECT_NE(log->find(": own line' in font "), std::string::npos) << *log;
        for (const char* text : {"claims two", "claims the server", "claims nobody", "claims the host", "overlong"})
            EXPECT_EQ(log->find(text), std::string::npos) << text;
    }
    EXPECT_NE(host.find("Dropping msg 26: sender 0 is not this link's"), std::string::npos) << host;
    // The removals the joined machine's client sent were refused; those claiming the server never passed.
    for (int type : {55, 56, 57})
        EXPECT_EQ(Count(host, "Dropping msg " + std::to_string(type) + " from client 1: only this machine sends it"),
                  2u)
            << type;
    EXPECT_EQ(host.find("from client 10:"), std::string::npos) << host;
    EXPECT_EQ(host.find("from client -1:"), std::string::npos) << host;
    // Each head one byte short was refused by its length.
    for (const Head& head : kHeads)
        EXPECT_EQ(Count(host, "Dropping msg " + std::to_string(head.type) + ": payload of " +
                                  std::to_string(head.bytes - 1) + " bytes is too short\n"),
                  1u)
            << int(head.type);
    // The joined player was started once, its running game never sent a second initial update.
    EXPECT_EQ(Count(host, "Server: Client 1 started"), 1u) << host;
    for (const char* what : {"join", "start", "direct link answer"})
        EXPECT_NE(host.find(std::string("Server: Client 1 repeated its ") + what + "; ignored"), std::string::npos)
            << what;
    EXPECT_EQ(Count(pair.joinLog, "Client 1: Receiving initial update"), 1u) << pair.joinLog;
    // The command reached the server from the joined machine's link only, and changed nothing there.
    EXPECT_EQ(Count(host, std::string("Forwarding console command 'entity ") + kCommand + "'"),
              static_cast<size_t>(kCommands))
        << host;
    for (int type : {8, 89})
        EXPECT_NE(host.find("Dropping msg " + std::to_string(type) + ": sender 0 is not this link's"),
                  std::string::npos)
            << type;
    // The stream naming the host's own client was not taken as its link, and its closing removed nobody.
    EXPECT_NE(host.find("Dropping msg 47: sender 0 is not this link's"), std::string::npos) << host;
    EXPECT_EQ(Count(host, "Server: The connection of client 1 closed"), 1u) << host;
}

// The joined machine freezes in the game (held still, as a hung machine would be), while a program beside it
// has said one thing on a stream of its own and stays, and a joiner asks to join the running game. The host
// drops the frozen machine after the link's time-out, then closes the stream that machine no longer plays behind,
// and refuses the join, a line each, and plays on.
TEST_F(HostilePeer, AMachineFrozenInTheGameIsDroppedAndASilentStreamAndALateJoinAreRefused) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    bool held = false, dropped = false;
    whilePlaying = [&](int port) {
        const e2e::RawStream stream(port);
        ASSERT_TRUE(stream.Connected());
        // A probe's type from nobody's sender: read, then dropped by the server.
        ASSERT_TRUE(stream.Send(Frame(-1, 38, {1, 2, 3, 4})));
        held = e2e::SignalProgramIn(JoinFolder(), SIGSTOP);
        ASSERT_TRUE(held);
        const e2e::RawDatagrams joiner(port);
        ASSERT_TRUE(joiner.Bound());
        joiner.Send(Frame(-1, 12, std::vector<uint8_t>(80, 0)));
        // The host's clock runs 40 ms a frame: its 90 s pass in a fraction of that time.
        for (int i = 0; i < 3000 && !dropped; ++i) {
            const std::string host = ReadAll(HostFolder() / "debug.txt");
            dropped = host.find("Server: Client 1 silent for ") != std::string::npos &&
                      host.find(" closed: silent for ") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Its part is played: it ends rather than play out its frames.
        e2e::SignalProgramIn(JoinFolder(), SIGTERM);
        e2e::SignalProgramIn(JoinFolder(), SIGCONT);
    };
    const Pair pair = RunPair();
    EXPECT_TRUE(held);
    EXPECT_TRUE(dropped) << pair.hostLog;
    EXPECT_TRUE(pair.hostOutlivedItsClient);
    const std::string& host = pair.hostLog;
    EXPECT_EQ(Count(host, "Join from 127.0.0.3 refused: the game is under way"), 1u) << host;
    EXPECT_EQ(Count(host, "Server: Client 1 silent for "), 1u) << host;
    EXPECT_EQ(e2e::MissingInOrder(host, {"Server: Client 1 left the game"}), "") << host;
    EXPECT_LT(host.find("Server: Client 1 silent for "), host.find("Server: Client 1 left the game")) << host;
    EXPECT_EQ(host.find("Server: Client 0 left the game"), std::string::npos) << host;
    EXPECT_LT(host.find("Server: Client 1 left the game"), host.find("Connection from 127.0.0.3 port ")) << host;
}

} // namespace

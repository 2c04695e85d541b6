// The running host against a joined player's own client: one program hosts the demo (-host demo), a second
// joins it (-join) and its player walks to the office door, opens it and backs away from it. Beside the
// joined program a raw socket of this test speaks for the joined machine's client, as a hostile player's own
// build of the game would: every event of a state table for the host's character and for its own, a flood of
// control records far ahead, a use of the office door from where it cannot be reached, and a take-over of the
// host's character. The host refuses each with one line, and the host's player and the joined one go on. On a
// copy of the demo in which a blast takes the joined player down at his start, the same socket then claims to
// carry the fallen body through the lobby's wall: it stays where it fell.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::Count;
using democopy::ReadAll;
using e2e::Frame;
using e2e::Put;

// The server's note of a player's character.
struct Note {
    int client = -1, charId = -1;
    float x = 0, y = 0, z = 0;
    int entity = -1;
    int serial = 0, classId = 0, health = 0, state = 0, target = 0, targetSerial = 0;
    size_t at = 0; // where in the log
};

std::vector<Note> Notes(const std::string& log, int client) {
    static const std::regex line("Server: client ([0-9]+)'s character ([0-9]+) at ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) "
                                 "\\(entity ([0-9]+) serial ([0-9]+) class ([0-9]+), health ([0-9]+), state ([0-9]+), "
                                 "use target ([-0-9]+) serial ([0-9]+)\\)");
    std::vector<Note> notes;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        Note n;
        n.client = std::stoi(m[1]);
        if (n.client != client) continue;
        n.charId = std::stoi(m[2]);
        n.x = std::stof(m[3]), n.y = std::stof(m[4]), n.z = std::stof(m[5]);
        n.entity = std::stoi(m[6]), n.serial = std::stoi(m[7]), n.classId = std::stoi(m[8]);
        n.health = std::stoi(m[9]), n.state = std::stoi(m[10]);
        n.target = std::stoi(m[11]), n.targetSerial = std::stoi(m[12]);
        n.at = static_cast<size_t>(m.position(0));
        notes.push_back(n);
    }
    return notes;
}

float Apart(const Note& a, const Note& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The joined player's keys: Ready in the set-up screen and the loading screen's pages skipped; then, once
// in the game, the walk of the walk-through test to the office door and the use key on it, and backwards
// away from it.
std::string JoinStartKeys() {
    return e2e::ReadyAndLoadingKeys();
}
std::string JoinKeys() {
    return JoinStartKeys() + "," +
           e2e::AfterNote("Showing screen 6", 200,
                          "1600:move 480 240,1602:hold w,1622:release w,1624:move 0 240,1626:hold w,1646:release w,"
                          "1648:move 480 240,1650:hold w,1890:f,1890:release w,1920:hold s,2200:release s");
}
// The limit of a run that never gets to its end.
constexpr int kJoinFrames = 100000;
// A character's variable mClientRequestID, by its place in the character's variables.
constexpr uint16_t kRequestVariable = 80;
constexpr int kEventCodes = 64;
constexpr int kFloodRecords = 60;

class HostileClient : public e2e::TwoPrograms {
protected:
    // Hosts the demo (the scene source as a mod of both, when given) and joins it with the keys; once ready
    // says so of the host's notes, attack runs with the game port, and once the host's notes show both
    // players after it, the joined machine quits.
    void Run(const std::function<bool(const std::string&)>& ready, const std::function<void(int)>& attack,
             const std::string& joinKeys = JoinKeys(), const std::string& scene = "") {
        // Below the system's ephemeral ports (from 32768), which another program's connection may hold.
        const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
        const fs::path host = Folder("host", port), joining = Folder("join", port);
        for (const fs::path& folder : {host, joining})
            if (!scene.empty()) {
                std::string error;
                ASSERT_TRUE(democopy::MakeDemoMod(folder, "fallen", scene, error)) << error;
                std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\nMods=fallen\n";
            }
        // The joining officer carries guns his body has: an empty hand's walk takes the whole body.
        std::ofstream(joining / "mpofc.dat")
            << "v2\nIlse\nMortar\nOkafor\n12:2\nm4\n4:0\n1911\n3:0\n10:10:10\n0\ntracksuit\n\n";
        const std::string lan = " VESK_HEADLESS_BROADCAST=127.0.0.2,127.0.0.3 VESK_HEADLESS_PACE=10 ";
        const std::string hostCommand =
            Command(host, "VESK_HEADLESS_ADDRESS=127.0.0.2" + lan + "VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_KEYS=" +
                                                                 e2e::ShellWord(e2e::kHostReadyAfterTheJoined),
                    "-nointro -noai -host demo", true);
        const std::string joinCommand = Command(joining,
                                                "VESK_HEADLESS_ADDRESS=127.0.0.3" + lan +
                                                    "VESK_HEADLESS_FRAMES=" + std::to_string(kJoinFrames) +
                                                    " VESK_HEADLESS_QUIT_FILE=" +
                                                    e2e::ShellWord((joining / "quit").string()) +
                                                    " VESK_HEADLESS_KEYS=" + e2e::ShellWord(joinKeys),
                                                "-nointro -noai -join 127.0.0.2");
        const fs::path pidFile = root / "host.pid", joinDone = root / "join.done";
        ASSERT_EQ(std::system(("(" + hostCommand + ") & echo $! > '" + pidFile.string() + "'").c_str()), 0);
        for (int i = 0; i < 300 && ReadAll(host / "debug.txt").find("Hosting 'demo'") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(std::system(("(" + joinCommand + "; echo $? > '" + joinDone.string() + "') &").c_str()), 0);
        bool attacked = false;
        size_t attackEnd = 0;
        for (int i = 0; i < 6000 && !fs::exists(joinDone); ++i) {
            const std::string log = ReadAll(host / "debug.txt");
            if (!attacked && ready(log)) {
                attack(port);
                attacked = true;
                attackEnd = ReadAll(host / "debug.txt").size();
            }
            // The players went on after the attack: the joined one may quit.
            if (attacked && wentOn(log.substr(std::min(attackEnd, log.size()))))
                std::ofstream(joining / "quit") << "";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(attacked) << "the joined player never got to the point of the attack";
        const std::string code = ReadAll(joinDone);
        joinCode = code.empty() ? -1 : std::atoi(code.c_str());
        const std::string pid = ReadAll(pidFile);
        hostAlive = std::system(("kill -0 " + pid + " 2>/dev/null").c_str()) == 0;
        std::system(("kill " + pid + " 2>/dev/null; sleep 0.3").c_str());
        hostLog = ReadAll(host / "debug.txt");
        joinLog = ReadAll(joining / "debug.txt");
    }

    std::string hostLog, joinLog;
    int joinCode = -1;
    bool hostAlive = false;
    // What the host's notes after the attack show once the game went on: by default both players' characters.
    std::function<bool(const std::string& after)> wentOn = [](const std::string& after) {
        return !Notes(after, 0).empty() && !Notes(after, 1).empty();
    };
};

// An entity state with a code and no data.
std::vector<uint8_t> State(const Note& who, uint16_t code) {
    std::vector<uint8_t> head;
    Put(head, static_cast<uint32_t>(who.entity), 2);
    Put(head, static_cast<uint32_t>(who.serial), 2);
    Put(head, code, 2);
    Put(head, static_cast<uint32_t>(who.classId), 2);
    return head;
}

// The 31-byte control record: position, actions, pitch, heading, next item, strength, use target.
std::vector<uint8_t> Control(float x, float y, float z, uint32_t actions, int target = 0, int targetSerial = 0) {
    std::vector<uint8_t> record;
    for (float f : {x, y, z})
        Put(record, std::bit_cast<uint32_t>(f), 4);
    Put(record, actions, 4);
    Put(record, 0, 4);
    Put(record, 0, 4);
    Put(record, 0, 2);
    Put(record, 0, 1);
    Put(record, static_cast<uint32_t>(target), 2);
    Put(record, static_cast<uint32_t>(targetSerial), 2);
    return record;
}

// A client's entity update writing the request variable of each character with its value.
std::vector<uint8_t> Requests(const std::vector<std::pair<Note, uint8_t>>& writes) {
    std::vector<uint8_t> update;
    Put(update, 1, 3);
    Put(update, 0, 3);
    Put(update, 0, 3);
    for (const auto& [who, value] : writes) {
        Put(update, static_cast<uint32_t>(who.entity), 2);
        Put(update, static_cast<uint32_t>(who.serial), 2);
        Put(update, static_cast<uint32_t>(who.classId), 2);
        Put(update, kRequestVariable, 2);
        Put(update, value, 1);
        Put(update, 0xFFFF, 2);
    }
    return update;
}

void Paced(const e2e::RawDatagrams& peer, const std::vector<std::vector<uint8_t>>& frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
        peer.Send(frames[i]);
        if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST_F(HostileClient, TheHostRefusesWhatOnlyAHostileClientSendsAndBothPlayersGoOn) {
    // Two paced programs and a walk take longer than their time limit in a sanitizer build; the trust checks
    // run there in the server's own tests.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program walk: normal build only";
    Note door, own, host, backed;
    size_t attackAt = 0, floodFrom = 0, attackEnd = 0;
    const auto ready = [&](const std::string& log) {
        const std::vector<Note> notes = Notes(log, 1);
        const Note* used = nullptr;
        for (const Note& n : notes)
            if (!used && n.targetSerial != 0) used = &n;
        if (!used || Apart(notes.back(), *used) < 150 || Notes(log, 0).empty()) return false;
        door = *used;
        return true;
    };
    const auto attack = [&](int port) {
        const fs::path hostLogFile = HostFolder() / "debug.txt";
        std::string log = ReadAll(hostLogFile);
        attackAt = log.size();
        own = Notes(log, 1).back();
        host = Notes(log, 0).back();
        const e2e::RawDatagrams peer(port);
        ASSERT_TRUE(peer.Bound());
        // 1. Every event code of a state table, for the host's character and for the sender's own.
        std::vector<std::vector<uint8_t>> events;
        for (int code = 0; code < kEventCodes; ++code)
            for (const Note* who : {&host, &own})
                events.push_back(Frame(1, 9, State(*who, static_cast<uint16_t>(code))));
        Paced(peer, events);
        // 2. A second's flood of control records, each 5000 units ahead.
        floodFrom = ReadAll(hostLogFile).size();
        for (int i = 0; i < kFloodRecords; ++i) {
            peer.Send(Frame(1, 89, Control(own.x + 5000, own.y, own.z, 0)));
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // 3. A use of the office door from where the player stands, well out of reach.
        backed = Notes(ReadAll(hostLogFile), 1).back();
        peer.Send(Frame(1, 89, Control(backed.x, backed.y, backed.z, 0x40000, door.target, door.targetSerial)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // 5. A take-over of the host's own character.
        peer.Send(Frame(1, 50, Requests({{host, 1}})));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        attackEnd = ReadAll(hostLogFile).size();
    };
    Run(ready, attack);
    ASSERT_GT(attackAt, 0u) << hostLog;
    EXPECT_TRUE(hostAlive);
    EXPECT_EQ(joinCode, 0) << joinLog;
    const std::string after = hostLog.substr(attackAt);

    // 1. One refusal for each code and character; neither character changed.
    for (int code = 0; code < kEventCodes; ++code)
        for (const Note* who : {&host, &own})
            EXPECT_EQ(Count(after, "Server: refused code " + std::to_string(code) + " of client 1 for entity " +
                                       std::to_string(who->entity) + " "),
                      1u)
                << code;
    for (const Note& n : Notes(after, 0)) {
        EXPECT_EQ(n.entity, host.entity) << "the host keeps its character";
        EXPECT_EQ(n.health, host.health);
        EXPECT_EQ(n.state, host.state);
    }
    EXPECT_EQ(after.find("EntDataTable"), std::string::npos) << after;

    // 2. However many records asked, the character went no further than its gait for the game time they
    // came in, plus the slack once.
    static const std::regex far("Server: '[^']*' sent a position [0-9.]+ away, allowed ([0-9.]+): from [-0-9. ]+ to "
                                "[-0-9. ]+, gait ([0-9.]+) at ([0-9.]+)");
    const std::string flood = hostLog.substr(floodFrom, hostLog.find("out of reach", floodFrom) - floodFrom);
    float allowed = 0, gait = 0, first = -1, last = 0;
    size_t lines = 0;
    for (auto it = std::sregex_iterator(flood.begin(), flood.end(), far); it != std::sregex_iterator(); ++it) {
        allowed += std::stof((*it)[1]);
        gait = std::stof((*it)[2]);
        last = std::stof((*it)[3]);
        if (first < 0) first = last;
        ++lines;
    }
    ASSERT_GT(lines, 10u) << flood;
    EXPECT_LE(gait, 1.5f * 90 + 0.5f) << "the demo's fastest run, with the faster bit";
    // The first of them may spend the time since the character's last honest message, which the
    // server credits up to a second; a flood that outran the gait would be ahead by its slack at
    // every message.
    EXPECT_LE(allowed, gait * (last - first + 1.0f) + 48 + 1) << flood;

    // 3. The door use was refused once, and nobody used the door again.
    EXPECT_EQ(Count(after, "out of reach"), 1u) << after;
    EXPECT_EQ(Count(hostLog, ": generic use\n"), 1u) << "only the player's own use, at the door";
    EXPECT_EQ(after.find("Door 'office_door' state"), std::string::npos) << after;

    // 5. The host's character stays the host's.
    EXPECT_EQ(Count(after, "Server: refused code 65000 of client 1 for entity " + std::to_string(host.entity) +
                               " "),
              1u)
        << after;

    // Both players go on, each with his own character.
    const std::vector<Note> later = Notes(hostLog.substr(attackEnd), 1);
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later.back().entity, own.entity);
    EXPECT_EQ(later.back().state, own.state);
    EXPECT_FALSE(Notes(hostLog.substr(attackEnd), 0).empty());
    e2e::ExpectNoMismatch(joinLog);
}

TEST_F(HostileClient, AFallenBodyStaysWhereItFellWhateverTheClientClaims) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    const std::string scene = democopy::EditedDemo([](const std::string& block) {
        return block.find("key TargetName gunman_a\n") == std::string::npos;
    }) + democopy::BlastAt("96 36 120", 20); // the joined player's start, 40 units beside the host's
    Note fallen;
    size_t attackAt = 0, attackEnd = 0;
    // The joined player's program sends nothing while he stands still: the host's copy of him shows the game runs.
    static const std::regex copy("Host copy of character 1 at [-0-9.]+ [-0-9.]+ [-0-9.]+, server at ([-0-9.]+) "
                                 "([-0-9.]+) ([-0-9.]+)");
    const auto ready = [&](const std::string& log) { return Count(log, "Host copy of character 1 at ") > 20; };
    const auto attack = [&](int port) {
        const fs::path hostLogFile = HostFolder() / "debug.txt";
        const e2e::RawDatagrams peer(port);
        ASSERT_TRUE(peer.Bound());
        // Records where the server has him, until his note says he is down (the blast comes 3 s in).
        for (int i = 0; i < 300 && fallen.state != 3; ++i) {
            const std::string log = ReadAll(hostLogFile);
            std::smatch last;
            for (auto it = std::sregex_iterator(log.begin(), log.end(), copy); it != std::sregex_iterator(); ++it)
                last = *it;
            if (!last.empty())
                peer.Send(Frame(1, 89, Control(std::stof(last[1]), std::stof(last[2]), std::stof(last[3]), 0)));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (const std::vector<Note> notes = Notes(ReadAll(hostLogFile), 1); !notes.empty()) fallen = notes.back();
        }
        ASSERT_EQ(fallen.state, 3) << "never down";
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        fallen = Notes(ReadAll(hostLogFile), 1).back();
        attackAt = ReadAll(hostLogFile).size();
        // Steps of 20 toward the lobby's west wall and through it, and up.
        for (int i = 1; i <= 30; ++i) {
            peer.Send(Frame(1, 89, Control(fallen.x - 20.0f * i, fallen.y + 2.0f * i, fallen.z, 0x1)));
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        // The server's answers to them, however slowly its frames come.
        for (int i = 0; i < 600; ++i) {
            const std::string after = ReadAll(hostLogFile).substr(attackAt);
            if (Notes(after, 1).size() > 2 && Count(after, "a body that fell moves only by the server") > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        attackEnd = ReadAll(hostLogFile).size();
    };
    // Standing still, the joined player's program sends nothing: only the host's player shows the game going on.
    wentOn = [](const std::string& after) { return !Notes(after, 0).empty(); };
    Run(ready, attack, JoinStartKeys(), scene);
    ASSERT_GT(attackAt, 0u) << hostLog;
    EXPECT_TRUE(hostAlive);
    EXPECT_EQ(joinCode, 0) << joinLog;
    const std::string during = hostLog.substr(attackAt, attackEnd - attackAt);
    const std::vector<Note> notes = Notes(during, 1);
    ASSERT_GT(notes.size(), 2u) << during;
    for (const Note& n : notes) {
        EXPECT_LT(Apart(n, fallen), 0.01f) << during;
        EXPECT_NEAR(n.y, fallen.y, 0.01f);
        EXPECT_EQ(n.state, 3);
    }
    EXPECT_EQ(Count(during, "a body that fell moves only by the server"), 1u) << during;
    // The host's own player stood beside the blast and plays on.
    const std::vector<Note> host = Notes(hostLog.substr(attackAt), 0);
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.back().state, 0);
    e2e::ExpectNoMismatch(joinLog);
}

} // namespace

/*
 * Provides the shared fixture for tests of the game list. ListTest puts a recording link, a small
 * string table and the game tables in place, and its helpers play the part of remote hosts:
 * Advertise feeds an advert into the list, and CompleteMods answers the mod request that the
 * listed game then holds. What a listed game sends back ends up in links, where tests can count it
 * by type.
 */
#pragma once
// The game browser and the LAN lobby under test: hosts' adverts made from
// setup records, the mod list answered, the messages a listed game sends to
// its host recorded.
#include <filesystem>
#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"
#include "net/lobby/GameListScreen.h"

namespace lobby_test {

using namespace session_test;

// Keeps what the listed games send to their hosts.
class RecordingSetupLinks : public SetupLinks {
public:
    struct Sent {
        uint32_t address;
        int32_t type;
        std::vector<uint8_t> payload;
    };
    // Copies the payload, so a record stays valid after the caller's buffer is gone. The last flag
    // is not recorded.
    void SendToHost(const GameSetup& setup, int32_t type, const uint8_t* payload, uint32_t size, bool) override {
        sent.push_back({setup.hostAddress, type, std::vector<uint8_t>(payload, payload + size)});
    }
    size_t Count(int32_t type) const {
        size_t n = 0;
        for (const Sent& s : sent)
            n += s.type == type;
        return n;
    }
    std::vector<Sent> sent;
};

inline constexpr const char* kListFont = "Hel_11pt_gray_general_text";

class ListTest : public SessionTest {
protected:
    // The base fixture goes first, since the steps after it build on its state.
    void SetUp() override {
        SessionTest::SetUp();
        SetSetupLinks(&links);
        services.setup.lan = 1;
        UseGeneratedFont(kListFont);
        // The loop below leaves out the data directory's strings.dat, so this short text stays in
        // use.
        files["strings.dat"] = "Strings\n{\n    first x\n    PingNotAvailable n/a\n    FirewallTag FW\n"
                               "    GameInProgress Running\n    GAMETYPE_COOP Co-op\n    GAMETYPE_LMS Last\n"
                               "    prompt_LoadCareerError No career\n}\n";
        // The tables a listed game's players and maps read.
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat" && entry.path().filename() != "strings.dat")
                UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
    }
    void TearDown() override {
        // The global pointer is cleared before the tables are freed, so it never points at a
        // deleted object.
        SetGameTables(nullptr);
        tables.reset();
        SetSetupLinks(nullptr);
        SessionTest::TearDown();
    }
    // A host's advert: 242 bytes, version 12.
    static std::vector<uint8_t> Advert(const char* name, const char* map = "demo", int32_t type = kGameCoop,
                                       bool password = false, bool inProgress = false) {
        GameSetup game;
        game.gameName.Assign(name);
        game.mapName.Assign(map);
        game.gameType = type;
        game.passwordRequired = password ? 1 : 0;
        game.inProgress = inProgress ? 1 : 0;
        game.playerCount = 2;
        game.maxPlayers = 5;
        // BuildGameInfo gets a bare pointer with no size, so the buffer must have its full length
        // beforehand.
        std::vector<uint8_t> record(kShortGameInfoSize);
        game.BuildGameInfo(record.data());
        return record;
    }
    // The columns are joined by semicolons, each a name and a number: the default text describes
    // two, name with 100 and ping with 50.
    static std::string Definition(const std::string& columns = "name,100;ping,50") {
        return std::string(kListFont) + " " + kListFont + " " + kListFont + ":10 20 30:40 50 61:3:2:" + columns;
    }
    // The host at 127.0.0.N advertises; its mod list arrives whole when complete is set.
    ListedGame* Advertise(GameListScreen& list, uint32_t n, const char* name, bool complete = true,
                          const char* map = "demo") {
        const std::vector<uint8_t> record = Advert(name, map);
        list.OnShortGameInfo(record.data(), kShortGameInfoSize, Loopback(n), 0, 1);
        // Null if the list did not take the advert; the caller then gets null and no mod answer is
        // sent.
        ListedGame* game = list.FindByAddress(Loopback(n));
        if (game && complete) CompleteMods(list, n);
        return game;
    }
    // The host's one-datagram answer to the game's latest mod request.
    void CompleteMods(GameListScreen& list, uint32_t n, int32_t chunk = 0, int32_t count = 1) {
        // The assertion leaves only this function, so a caller carries on after a failure.
        ListedGame* game = list.FindByAddress(Loopback(n));
        ASSERT_NE(game, nullptr);
        // Only three fields are filled: the request id at byte 0, the chunk at 12 and the chunk
        // count at 16. The defaults, chunk 0 of 1, make a whole answer; a count of 2 leaves it
        // unfinished.
        std::vector<uint8_t> answer(kModInfoHeaderSize, 0);
        PutU32(answer.data(), static_cast<uint32_t>(game->setup->modRequestId));
        PutU32(answer.data() + 12, static_cast<uint32_t>(chunk));
        PutU32(answer.data() + 16, static_cast<uint32_t>(count));
        list.OnModInfoResponse(answer.data(), static_cast<uint32_t>(answer.size()), Loopback(n));
    }
    // Names come in the list's current order, so tests can check sorting and filtering with one
    // comparison.
    static std::vector<std::string> Names(GameListScreen& list) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < list.GameCount(); ++i)
            names.emplace_back(list.GameAt(i).setup->gameName.Text());
        return names;
    }

    RecordingSetupLinks links;
    std::unique_ptr<GameTables> tables;
};

} // namespace lobby_test

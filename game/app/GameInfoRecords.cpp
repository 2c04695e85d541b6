// The short and full game-info records: building them and reading them back.
#include <string>

#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "game/app/RecordBytes.h"
#include "game/data/CheckedFormat.h"
#include "game/data/MapDataTable.h"

using namespace recordbytes;

namespace {

constexpr uint32_t kModEntrySize = 36;
// An entry is one byte passed to PlayerInfo::Set, one computer flag and a 32-byte name.
constexpr uint32_t kPlayerEntrySize = 34;
constexpr uint32_t kHostMissionTextSize = 128;
constexpr uint32_t kPlayersAt = kRecordPlayersAt;
constexpr uint32_t kRosterAt = kRecordRosterAt;
// More entries than any game can hold are refused.
constexpr int32_t kMostPlayerEntries = 32;
constexpr int32_t kMostModEntries = 1024;

void Assign(Str& to, const uint8_t* p, uint32_t size) {
    to.Assign(std::string(GetText(p, size)).c_str());
}

// A count of entries that follow: -1 none (0 returned), other negatives and
// counts past what remains refused.
bool TakeCount(int32_t count, uint32_t entrySize, int32_t most, uint32_t at, uint32_t size, int32_t& out) {
    out = 0;
    // Both -1 and 0 give success with out at 0, so a caller that must tell "not sent" from "empty"
    // has to look at the raw word, as LoadFromGameInfo does.
    if (count == -1) return true;
    if (count < 0 || count > most) return false;
    // The test of at comes first because size - at is unsigned and would wrap. With 70 bytes left
    // and 34-byte entries, 2 fit and a count of 3 is refused.
    if (at > size || static_cast<uint32_t>(count) > (size - at) / entrySize) return false;
    out = count;
    return true;
}

} // namespace

// Reads two bytes without knowing the size, so callers check the length first.
bool recordbytes::VersionIs(const uint8_t* data, uint16_t expected) {
    const uint16_t version = Get16(data);
    if (version == expected) return true;
    char text[96];
    CheckedFormat(text, sizeof text, "Ignoring invalid game version: received=%d, expected=%d",
                  {static_cast<int>(version), static_cast<int>(expected)});
    TheSetupLinks().DebugText(text);
    return false;
}

// Writes the short record at fixed offsets that LoadFromGameInfo reads back; the two must change
// together. The buffer must hold kShortGameInfoSize bytes and is zeroed first, so bytes not
// written below read as 0.
void GameSetup::BuildGameInfo(uint8_t* out) const {
    std::memset(out, 0, kShortGameInfoSize);
    Put16(out, kShortGameInfoVersion);
    PutText(out + 2, 64, gameName.Text());
    PutText(out + 66, 32, mapName.Text());
    PutText(out + 98, 64, subTypeLabel.Text());
    // Falls back to a lookup by map name when no mission is set. A checksum of 0 tells the other
    // machine that there is none.
    const DropInMission* mission = dropInMission ? dropInMission : TheSetupLinks().FindDropInMission(mapName.Text());
    Put32(out + 162, mission ? mission->checksum : 0);
    // Computer players are left out of the advertised count.
    out[166] = static_cast<uint8_t>(playerCount - computerPlayerCount);
    out[167] = static_cast<uint8_t>(maxPlayers);
    out[168] = static_cast<uint8_t>(gameType);
    out[169] = static_cast<uint8_t>(GetDifficulty());
    out[170] = 1;
    // Bit 0 is the password and bit 1 a game in progress, so a locked, running game gives 3.
    out[171] = static_cast<uint8_t>((passwordRequired ? 1 : 0) | (inProgress ? 2 : 0));
    // 172-209: the online publisher's host address text.
    Put32(out + 210, 0);
    // The -1 here and in the next word says that no mod list and no player list follow.
    Put32(out + 214, 0xFFFFFFFFu);
    Put32(out + 218, 0xFFFFFFFFu);
    Put32(out + 222, TheSetupLinks().GetLocalDataChecksum());
    Put32(out + 226, static_cast<uint32_t>(careerGame));
    Put32(out + 230, static_cast<uint32_t>(hostConnectivity));
    Put32(out + 234, hostAddress);
    Put32(out + 238, hostPort);
}

// Reads the short record and, when extended, the tail behind it: mission text, mod entries, then
// player entries. A refused record leaves the setup as it was, since Reset comes after the last
// check.
bool GameSetup::LoadFromGameInfo(const uint8_t* data, uint32_t size, uint32_t address, uint32_t port, int32_t lanGame,
                                 bool extended) {
    if (!data || size < kShortGameInfoSize || !VersionIs(data, kShortGameInfoVersion)) return false;
    // The extension's counts are checked before anything changes.
    const int32_t missionWord = GetI32(data + 210);
    // A non-zero word at 210 means 128 bytes of mission text come before the mods. With that text
    // and 2 mods, the players start 128 + 72 bytes after the short record.
    uint32_t at = kShortGameInfoSize + (missionWord != 0 ? kHostMissionTextSize : 0);
    int32_t mods = 0, entries = 0;
    const uint32_t modsAt = at;
    if (extended) {
        // Needed even though TakeCount checks too: with both counts at -1 it returns before its
        // own bounds test, and the mission text could lie past the end.
        if (at > size) return false;
        if (!TakeCount(GetI32(data + 214), kModEntrySize, kMostModEntries, at, size, mods)) return false;
        at += static_cast<uint32_t>(mods) * kModEntrySize;
        if (!TakeCount(GetI32(data + 218), kPlayerEntrySize, kMostPlayerEntries, at, size, entries)) return false;
    }
    Reset();
    Assign(gameName, data + 2, 64);
    Assign(mapName, data + 66, 32);
    Assign(subTypeLabel, data + 98, 64);
    hostMissionChecksum = Get32(data + 162);
    playerCount = data[166];
    maxPlayers = data[167];
    gameType = data[168];
    difficulty = data[169];
    passwordRequired = data[171] & 1;
    inProgress = (data[171] >> 1) & 1;
    // The address text is 32 bytes; the group and host id follow it and are no part of it.
    Assign(hostAddressText, data + 172, 32);
    hostDataChecksum = Get32(data + 222);
    careerGame = GetI32(data + 226);
    hostConnectivity = GetI32(data + 230);
    // The caller's address and port are used, not the ones the record carries at 234 and 238.
    hostAddress = address;
    hostPort = port;
    recordVersion = kShortGameInfoVersion;
    lan = lanGame;
    if (!extended) return true;
    if (missionWord != 0) {
        Assign(hostMissionText, data + kShortGameInfoSize, kHostMissionTextSize);
        hostMissionTextReceived = 1;
    }
    if (!modListComplete) {
        // A count of -1 means the mods were not sent, so they are requested; a count of 0 is a
        // complete, empty list and is applied at once.
        if (GetI32(data + 214) == -1)
            RequestModList();
        else
            SetRequiredMods(mods, data + modsAt, true, true);
    }
    // With -1 the player list is left alone, whereas 0 goes through LoadPlayers and marks an empty
    // list as received.
    if (GetI32(data + 218) != -1) LoadPlayers(entries, data + at);
    return true;
}

// Writes the full record from the current setup. LoadFromFullGameInfo and JoinFromFullGameInfo
// read the same offsets, and ApplyGameInfoUpdate copies between records by raw offset, so a moved
// field has to move in all of them.
void GameSetup::BuildFullGameInfo(uint8_t* out) const {
    std::memset(out, 0, kFullGameInfoSize);
    Put16(out, kFullGameInfoVersion);
    out[2] = static_cast<uint8_t>(gameType);
    const int32_t count = std::min(players.Count(), kRosterSlots);
    out[3] = static_cast<uint8_t>(count);
    out[4] = static_cast<uint8_t>(maxPlayers);
    PutText(out + 6, 32, gameName.Text());
    PutText(out + 38, 32, mapName.Text());
    PutText(out + 70, 64, subTypeLabel.Text());
    for (int32_t i = 0; i < count; ++i)
        if (const PlayerInfo* player = players.At(i)) player->WriteRecord(out + kPlayersAt + i * kPlayerRecordSize);
    for (int32_t i = 0; i < kRosterSlots; ++i)
        Put32(out + kRosterAt + 4 * i, static_cast<uint32_t>(roster[i]));
    Put32(out + 844, static_cast<uint32_t>(stealth[0]));
    Put32(out + 848, static_cast<uint32_t>(stealth[1]));
    PutText(out + 852, 32, entryPointNames[0].Text());
    PutText(out + 884, 32, entryPointNames[1].Text());
    Put32(out + 916, static_cast<uint32_t>(assumeAI));
    Put32(out + 920, static_cast<uint32_t>(respawnAI));
    // Stored one higher so that -1 fits an unsigned field: -1 becomes 0 and 3 becomes 4.
    Put16(out + 924, static_cast<uint32_t>(respawnLimit + 1));
    Put32(out + 926, static_cast<uint32_t>(useBaseCamps));
    Put32(out + 930, static_cast<uint32_t>(lifeSupport));
    Put32(out + 934, static_cast<uint32_t>(paintball));
    // Zero stands for any negative, random count, and real counts are stored one higher: 0 as 1, 5
    // as 6. The byte holds counts up to 254.
    out[938] = static_cast<uint8_t>(suspects < 0 ? 0 : suspects + 1);
    out[939] = static_cast<uint8_t>(civilians < 0 ? 0 : civilians + 1);
    Put32(out + 940, static_cast<uint32_t>(timeLimit));
    Put32(out + 944, static_cast<uint32_t>(killLimit));
    // The shift by 2 keeps the indices -2 and -1 representable, as 0 and 1.
    Put16(out + 948, static_cast<uint32_t>(scenarioIndex + 2));
    const char* scenario = scenarioIndex >= 0 ? TheSetupLinks().GetScenarioName(scenarioIndex) : nullptr;
    PutText(out + 950, 32, scenario);
    PutText(out + 982, 64, scenarioTitle.Text());
    Put32(out + 1046, static_cast<uint32_t>(entryPointIndex[0]));
    Put32(out + 1050, static_cast<uint32_t>(entryPointIndex[1]));
    Put32(out + 1054, static_cast<uint32_t>(careerGame));
}

// The update is four bytes left at zero, the full record, then the 16-bit mask;
// ApplyGameInfoUpdate relies on this order.
void GameSetup::FillGameInfoUpdate(uint16_t mask, uint8_t* out) const {
    std::memset(out, 0, kGameInfoUpdateSize);
    BuildFullGameInfo(out + 4);
    // A host's record names every part; its final one before the start also imposes the loadouts.
    Put16(out + 4 + kFullGameInfoSize, host ? static_cast<uint16_t>(kChangeEverything | (mask & kImposeLoadout)) : mask);
}

// Rebuilds this setup as a client's from the host's record: names and limits first, then new
// player objects, then the remaining options through LoadFromFullGameInfo.
bool GameSetup::JoinFromFullGameInfo(const uint8_t* data, uint32_t size, uint32_t address, uint32_t port) {
    if (!data || size < kFullGameInfoSize || !VersionIs(data, kFullGameInfoVersion)) return false;
    // These two are not in the record, so they are saved here and put back after Reset.
    const int32_t keptLan = lan;
    const Str keptObjectives = objectivesText;
    Reset();
    lan = keptLan;
    objectivesText = keptObjectives;
    gameType = data[2];
    Assign(gameName, data + 6, 32);
    Assign(mapName, data + 38, 32);
    Assign(subTypeLabel, data + 70, 64);
    hostAddress = address;
    hostPort = port;
    maxPlayers = data[4];
    recordVersion = kFullGameInfoVersion;
    host = 0;
    multiplayer = 1;
    SetupLinks& links = TheSetupLinks();
    links.CareerMissionChosen(mapName.Text());
    links.SelectScenarioMap(mapName.Text());
    SetScenario(kScenarioStandard);
    const int32_t count = std::min<int32_t>(data[3], kRosterSlots);
    computerPlayerCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* player = new PlayerInfo();
        player->setup = this;
        player->SetFromRecord(data + kPlayersAt + i * kPlayerRecordSize);
        // The players have to be in the list before LoadFromFullGameInfo runs, because it checks
        // roster words against the list's length; with an empty list each word that names a player
        // would become a closed slot.
        AddPlayer(player);
        if (player->computer) ++computerPlayerCount;
    }
    MapDataTable* maps = GetMapTable();
    dropInMission = maps && maps->Contains(mapName.Text()) ? links.FindDropInMission(mapName.Text()) : nullptr;
    return LoadFromFullGameInfo(data, size);
}

// Loads roster, sides and options but leaves the player list, game name, map and address
// untouched, which lets the host apply a merged record without replacing its players.
bool GameSetup::LoadFromFullGameInfo(const uint8_t* data, uint32_t size) {
    if (!data || size < kFullGameInfoSize || !VersionIs(data, kFullGameInfoVersion)) return false;
    careerGame = GetI32(data + 1054);
    for (int32_t i = 0; i < kRosterSlots; ++i) {
        const int32_t word = GetI32(data + kRosterAt + 4 * i);
        // A word naming no player of the list reads as a closed slot.
        const bool known = word == kSlotOpen || word == kSlotClosed || word == kSlotComputer;
        // With 3 players the words 0 to 2 stand, while 3 becomes kSlotClosed, so the roster cannot
        // index past the list.
        roster[i] = known || (word >= 0 && word < players.Count()) ? word : kSlotClosed;
    }
    stealth[0] = GetI32(data + 844);
    stealth[1] = GetI32(data + 848);
    Assign(entryPointNames[0], data + 852, 32);
    Assign(entryPointNames[1], data + 884, 32);
    // Undoes the writer's shift: a stored 0 is -2 and a stored 2 is scenario 0.
    scenarioIndex = static_cast<int32_t>(Get16(data + 948)) - 2;
    suspects = data[938] == 0 ? -1 : data[938] - 1;
    civilians = data[939] == 0 ? -1 : data[939] - 1;
    timeLimit = GetI32(data + 940);
    killLimit = GetI32(data + 944);
    // An empty name or title in the record leaves the present text in place.
    if (data[950]) Assign(scenarioName, data + 950, 32);
    if (data[982]) Assign(scenarioTitle, data + 982, 64);
    assumeAI = GetI32(data + 916);
    respawnAI = GetI32(data + 920);
    respawnLimit = Get16(data + 924) == 0 ? -1 : Get16(data + 924) - 1;
    useBaseCamps = GetI32(data + 926);
    lifeSupport = GetI32(data + 930);
    paintball = GetI32(data + 934);
    SetupLinks& links = TheSetupLinks();
    for (int32_t side = 0; side < 2; ++side) {
        entryPointIndex[side] = GetI32(data + 1046 + 4 * side);
        links.SetCareerEntryPort(side, entryPointIndex[side]);
    }
    // Runs after both entry point indices are set, and so after the names read from the record
    // above.
    RefreshEntryPointNames();
    return true;
}

// Replaces the whole list, even with no entries, and sets playersReceived so that an empty list
// still counts as an answer.
void GameSetup::LoadPlayers(int32_t count, const uint8_t* entries) {
    players.Clear(true);
    playersReceived = 1;
    for (int32_t i = 0; entries && i < std::min(count, kMostPlayerEntries); ++i) {
        const uint8_t* entry = entries + i * kPlayerEntrySize;
        auto* player = new PlayerInfo();
        player->setup = this;
        player->Set(std::string(GetText(entry + 2, 32)).c_str(), -1, -1, 4, 0, 0, 0, entry[0], 0);
        // Set after the call to Set and before RecountPlayers.
        player->computer = entry[1];
        AddPlayer(player);
    }
    RecountPlayers();
}

// The reply is 128 bytes of mission text, a count and the player entries, so two players need 132
// + 68 = 200 bytes. A bad count is refused before anything changes. Here -1 empties the player
// list, unlike in LoadFromGameInfo, where it leaves the list alone.
bool GameSetup::SetServerPingReply(const uint8_t* data, uint32_t size) {
    constexpr uint32_t kEntriesAt = kHostMissionTextSize + 4;
    if (!data || size < kEntriesAt) return false;
    int32_t count = 0;
    if (!TakeCount(GetI32(data + kHostMissionTextSize), kPlayerEntrySize, kMostPlayerEntries, kEntriesAt, size, count))
        return false;
    Assign(hostMissionText, data, kHostMissionTextSize);
    hostMissionTextReceived = 1;
    LoadPlayers(count, data + kEntriesAt);
    return true;
}

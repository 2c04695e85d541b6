// What a joining machine asks of the host (mods, pings, the player summary)
// and the merge of set-up updates under the authority rules.
#include <string>

#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "game/app/RecordBytes.h"
#include "game/data/MapDataTable.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/UdpClientTransport.h"
#include "platform/clock.h"

using namespace recordbytes;

namespace {

// The answer opens with 32-bit words: the request id at byte 0, the entry count at 8, the chunk
// index at 12 and the chunk count at 16.
constexpr uint32_t kModListHeader = 20;
constexpr uint32_t kModEntrySize = 36;
constexpr uint32_t kPlayersAt = kRecordPlayersAt;
constexpr uint32_t kRosterAt = kRecordRosterAt;
// Shared by every setup: answers to an older request are told apart.
int32_t gNextModRequest = 1;

bool MapKnown(const char* name) {
    MapDataTable* maps = GetMapTable();
    return maps && maps->Contains(name);
}

} // namespace

// This implementation ignores the final flag, so the callers' true and false send alike: one
// unsequenced datagram to the setup's hostAddress.
void SetupLinks::SendToHost(const GameSetup& setup, int32_t type, const uint8_t* payload, uint32_t size, bool) {
    NetMessage message;
    message.Set(kUnsequenced, kServerPeerId, kNoPeerId, type, payload, size);
    SendDatagramToHost(setup.hostAddress, message, false);
}

// Takes a fresh id and sets both chunk trackers back to -1, so ReadModList drops late answers to
// the earlier request and expects chunk 0 next. The mods already collected stay until that first
// chunk replaces them.
void GameSetup::RequestModList() {
    modRequestId = gNextModRequest++;
    modChunkCount = -1;
    modLastChunk = -1;
    uint8_t payload[4];
    Put32(payload, static_cast<uint32_t>(modRequestId));
    TheSetupLinks().SendToHost(*this, kMsgModListRequest, payload, sizeof payload, true);
}

// Takes one chunk of the host's answer. A short or outdated answer is dropped quietly; a malformed
// or out-of-order one makes the whole request start again. Both return false, and an accepted
// chunk goes on to SetRequiredMods.
bool GameSetup::ReadModList(const uint8_t* data, uint32_t size) {
    if (!data || size < kModListHeader) return false;
    if (GetI32(data) != modRequestId) return false;
    const uint32_t n = Get32(data + 8);
    const int32_t chunk = GetI32(data + 12);
    const int32_t count = GetI32(data + 16);
    // Dividing the space left avoids the overflow that multiplying an unchecked n could cause.
    // With 100 bytes, (100 - 20) / 36 gives 2, so a count of 3 is refused.
    const bool fits = n <= (size - kModListHeader) / kModEntrySize;
    const uint32_t entriesEnd = kModListHeader + (fits ? n * kModEntrySize : 0);
    // Chunk 0 fits only while none has been taken; a later one must be the next index and repeat
    // the same total. After chunk 0 of 3, chunk 1 of 3 passes, while a second chunk 0 or a jump to
    // chunk 2 does not.
    const bool inOrder =
        chunk == 0 ? modLastChunk == -1 : chunk > 0 && chunk == modLastChunk + 1 && count == modChunkCount;
    if (!fits || !inOrder || count < 1 || chunk >= count) {
        RequestModList();
        return false;
    }
    if (chunk == 0) modChunkCount = count;
    modLastChunk = chunk;
    // A career answer may carry map names behind its mod entries. They are read before
    // SetRequiredMods runs, because on the first chunk that method tests them against the map
    // table.
    if (careerGame) {
        requiredMapNames.Clear(true);
        uint32_t at = entriesEnd;
        if (at + 4 <= size) {
            const uint32_t m = Get32(data + at);
            at += 4;
            // Each name must end inside the answer.
            for (uint32_t i = 0; i < m && at < size; ++i) {
                const void* end = std::memchr(data + at, 0, size - at);
                if (!end) break;
                const uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (data + at));
                requiredMapNames.Add(new Str(std::string(reinterpret_cast<const char*>(data + at), length).c_str()));
                at += length + 1;
            }
        }
    }
    SetRequiredMods(static_cast<int32_t>(n), data + kModListHeader, chunk == 0, chunk == count - 1);
    return true;
}

// Adds one chunk of mods and compares it with what is installed here. The first chunk clears
// contentMismatch, and from then on the checks can only raise it, so one bad entry marks the whole
// list. LoadFromGameInfo passes a complete list as first and last at once.
void GameSetup::SetRequiredMods(int32_t n, const uint8_t* entries, bool first, bool last) {
    SetupLinks& links = TheSetupLinks();
    ModManager* mods = links.GetModManager();
    if (last) modListComplete = 1;
    if (first) {
        contentMismatch = 0;
        requiredMods.Clear(true);
    }
    for (int32_t i = 0; entries && i < n; ++i) {
        const uint8_t* entry = entries + i * kModEntrySize;
        auto* mod = new RequiredMod();
        std::memcpy(mod->name, entry, sizeof mod->name - 1);
        mod->checksum = Get32(entry + 32);
        requiredMods.Add(mod);
        const ModRecord* local = mods ? mods->FindMod(mod->name) : nullptr;
        // Without a mod manager local is null, so each required mod counts as a mismatch.
        if (!local || local->checksum != mod->checksum) contentMismatch = 1;
    }
    // The checks below concern the game as a whole and run once, with the first chunk.
    if (!first) return;
    if (hostDataChecksum != links.GetLocalDataChecksum()) contentMismatch = 1;
    if (careerGame && !AllRequiredMapsPresent()) contentMismatch = 1;
    // Without the map there is no local mission to compare, so the mission check is skipped and
    // any earlier dropInMission is cleared.
    if (!MapKnown(mapName.Text())) {
        contentMismatch = 1;
        dropInMission = nullptr;
        return;
    }
    // With a local mission the checksums must be equal; with none, the host's must be 0, the value
    // BuildGameInfo writes when it finds no mission.
    dropInMission = links.FindDropInMission(mapName.Text());
    // A host playing a drop-in mission needs the same mission here.
    if (dropInMission ? dropInMission->checksum != hostMissionChecksum : hostMissionChecksum != 0) contentMismatch = 1;
}

// An empty list counts as present, so a career game whose answer named no maps passes.
bool GameSetup::AllRequiredMapsPresent() const {
    for (int32_t i = 0; i < requiredMapNames.Count(); ++i)
        if (!MapKnown(requiredMapNames.At(i)->Text())) return false;
    return true;
}

// Joins the names with commas in list order, so mods a and b are passed as "a,b". Without a mod
// manager nothing is activated.
void GameSetup::ActivateRequiredMods() {
    std::string list;
    for (int32_t i = 0; i < requiredMods.Count(); ++i) {
        if (!list.empty()) list += ',';
        list += requiredMods.At(i)->name;
    }
    if (ModManager* mods = TheSetupLinks().GetModManager()) mods->ActivateMods(list.c_str());
}

// The payload is this machine's own millisecond clock, so the value means something only against a
// later reading of the same clock.
void GameSetup::SendPing() {
    uint8_t payload[4];
    Put32(payload, plat::timeGetTime());
    TheSetupLinks().SendToHost(*this, kMsgProbe, payload, sizeof payload, false);
}

void GameSetup::RequestServerPing() {
    TheSetupLinks().SendToHost(*this, kMsgServerPingRequest, nullptr, 0, true);
}

namespace {

uint8_t* RecordAt(uint8_t* record, int32_t i) {
    return record + kPlayersAt + i * kPlayerRecordSize;
}
const uint8_t* RecordAt(const uint8_t* record, int32_t i) {
    return record + kPlayersAt + i * kPlayerRecordSize;
}

// The count byte comes from the record and may be as high as 255; the clamp keeps the loops that
// use it inside the record's player area.
int32_t RecordCount(const uint8_t* record) {
    return std::min<int32_t>(record[3], kRosterSlots);
}

// The index of the record of that client id (computer players never match); -1 when none.
int32_t FindRecord(const uint8_t* record, int32_t clientId) {
    for (int32_t i = 0; i < RecordCount(record); ++i) {
        const uint8_t* p = RecordAt(record, i);
        // Byte 65 is the computer flag and byte 34 the client id, read as signed so that 0xFF
        // means -1.
        if (!p[65] && static_cast<int8_t>(p[34]) == clientId) return i;
    }
    return -1;
}

// Unlike FindRecord this also matches computer players, since it goes by the slot in byte 32
// alone.
int32_t FindRecordBySlot(const uint8_t* record, int32_t slot) {
    for (int32_t i = 0; i < RecordCount(record); ++i)
        if (static_cast<int8_t>(RecordAt(record, i)[32]) == slot) return i;
    return -1;
}

// The loadout is a run of 16-bit words from byte 43 of a player record; word w lies at 43 + 2 * w.
constexpr uint32_t kLoadoutAt = 43;
constexpr uint32_t kCamoAt = kLoadoutAt + 2 * kCamo;

} // namespace

// On the host the claimed sender must equal the peer its link is bound to, and that peer may not
// be the server itself. A client ignores the claim and asks only that the link be the server's.
// The bound id, not the claimed one, is passed on.
bool GameSetup::AcceptGameInfoUpdate(int32_t claimedSender, int32_t bound, const uint8_t* payload, uint32_t size) {
    if (host ? claimedSender != bound || bound == kServerPeerId : bound != kServerPeerId) {
        TheSetupLinks().DebugText("Dropped a set-up update whose sender is not its link");
        return false;
    }
    return ApplyGameInfoUpdate(payload, size, bound);
}

// Merges an update into a fresh record of the current setup: only the parts that the mask names
// and this machine may take are copied over, then the result is loaded back. A host keeps its
// player objects, while a client rebuilds its list through JoinFromFullGameInfo.
bool GameSetup::ApplyGameInfoUpdate(const uint8_t* update, uint32_t size, int32_t sender) {
    if (!update || size < kGameInfoUpdateSize) return false;
    const uint8_t* in = update + 4;
    if (!VersionIs(in, kFullGameInfoVersion)) return false;
    const uint16_t mask = Get16(update + 4 + kFullGameInfoSize);
    // A client takes each update as the host's, whose client id is 0.
    if (!host) sender = 0;

    // The client's join below builds new PlayerInfo objects, so the local player's four transports
    // are held here and handed to its new object afterwards.
    PlayerInfo* local = GetLocalPlayer();
    TransportRef<NetTransport> kept[4];
    if (local)
        for (int i = 0; i < 4; ++i)
            kept[i] = local->transports[i];

    uint8_t result[kFullGameInfoSize];
    BuildFullGameInfo(result);
    PlayerInfo* senderPlayer = FindPlayerByClientId(sender);
    if (senderPlayer && senderPlayer->computer) senderPlayer = nullptr;

    if (!host && (mask & kChangeRoster)) std::memcpy(result + kRosterAt, in + kRosterAt, 40);
    if (!host && (mask & kChangePlayers)) {
        result[3] = static_cast<uint8_t>(RecordCount(in));
        for (int32_t i = 0; i < kRosterSlots; ++i) {
            // Clearing the slot first keeps a departed player's old record from surviving beyond
            // the new count.
            std::memset(RecordAt(result, i), 0, kPlayerRecordSize);
            if (i >= RecordCount(in)) continue;
            // The passage through a PlayerInfo makes the stored record what WriteRecord would
            // produce, not a raw copy of the received bytes.
            PlayerInfo normal;
            normal.SetFromRecord(in + kPlayersAt + i * kPlayerRecordSize);
            normal.WriteRecord(RecordAt(result, i));
        }
    }

    PlayerInfo *first = nullptr, *second = nullptr;
    GetTeamLeaders(first, second);
    // When one side has no leader, the other side's leader stands in for both.
    PlayerInfo* leaders[2] = {first ? first : second, second ? second : first};
    for (int32_t side = 0; side < 2; ++side) {
        if (!(mask & (side == 0 ? kChangeSide0 : kChangeSide1))) continue;
        const bool senderOnSide = senderPlayer && (side == 0 ? senderPlayer->slot < 5 : senderPlayer->slot >= 5);
        // The host takes a side's settings only from that side's leader sitting there: a sender in
        // slot 7 can change side 1 but not side 0. A client takes the host's word except for a
        // side its own player leads, whose local choice stands.
        const bool take = host ? senderOnSide && senderPlayer == leaders[side] : !(local && local == leaders[side]);
        if (!take) continue;
        std::memcpy(result + 844 + 4 * side, in + 844 + 4 * side, 4);
        std::memcpy(result + 852 + 32 * side, in + 852 + 32 * side, 32);
        std::memcpy(result + 1046 + 4 * side, in + 1046 + 4 * side, 4);
        TheSetupLinks().SetCareerEntryPort(side, GetI32(in + 1046 + 4 * side));
    }

    if (!host && (mask & kChangeOptions)) {
        for (uint32_t at : {938u, 939u})
            result[at] = in[at];
        for (uint32_t at : {940u, 944u, 916u, 920u, 926u, 930u, 934u})
            std::memcpy(result + at, in + at, 4);
        for (uint32_t at : {924u, 948u})
            std::memcpy(result + at, in + at, 2);
        std::memcpy(result + 950, in + 950, 32);
        std::memcpy(result + 982, in + 982, 64);
        std::memcpy(result + 70, in + 70, 64);
    }

    // A client copies loadouts into the merged record. The host sets them on its player objects
    // directly, because LoadFromFullGameInfo does not read the player records and would lose
    // changes made there.
    if ((mask & kChangeLoadouts) && (senderPlayer || !host)) {
        for (int32_t i = 0; i < RecordCount(in); ++i) {
            const uint8_t* record = in + kPlayersAt + i * kPlayerRecordSize;
            const int32_t slot = static_cast<int8_t>(record[32]);
            if (!host) {
                // Records are matched by slot, since the same player may stand at another index in
                // the two records.
                const int32_t target = FindRecordBySlot(result, slot);
                if (target >= 0)
                    std::memcpy(RecordAt(result, target) + kLoadoutAt, record + kLoadoutAt, 2 * kLoadoutWords);
                continue;
            }
            PlayerInfo* player = FindPlayerBySlot(slot);
            if (!player || slot < 0 || slot >= kRosterSlots) continue;
            // A sender may change its own record and those of computer players on a side it leads;
            // other records are skipped.
            const bool own = !record[65] && static_cast<int8_t>(record[34]) == sender && player == senderPlayer;
            const bool ledBot = record[65] && player->computer && senderPlayer == leaders[slot < 5 ? 0 : 1];
            if (!own && !ledBot) continue;
            const auto word = [&](int32_t w) { return static_cast<int32_t>(Get16(record + kLoadoutAt + 2 * w)); };
            player->SetPrimaryGun(word(kPrimaryGun));
            player->SetPrimaryAmmo1(word(kPrimaryAmmo1));
            player->SetPrimaryAmmo2(word(kPrimaryAmmo2));
            player->SetSecondaryGun(word(kSecondaryGun));
            player->SetSecondaryAmmo1(word(kSecondaryAmmo1));
            player->SetSecondaryAmmo2(word(kSecondaryAmmo2));
            player->SetFlashbangs(word(kFlashbangs));
            player->SetC2Count(word(kC2Charges));
            player->SetGasGrenades(word(kGasGrenades));
            player->SetModel(word(kModel));
            int32_t camo = word(kCamo);
            // In these two modes a side shares its leader's camo: a player in slot 3 gets what the
            // update holds for the leader of side 0. If the leader has no record there, the
            // player's own word is used.
            if (gameType == kGameCoop || gameType == kGameTeamDeathmatch) {
                const PlayerInfo* leader = leaders[slot < 5 ? 0 : 1];
                const int32_t at = leader ? FindRecordBySlot(in, leader->slot) : -1;
                if (at >= 0) camo = Get16(RecordAt(in, at) + kCamoAt);
            }
            player->SetCamo(camo);
        }
    }

    if (host) {
        // The record keeps no magnitude of a random count: the host's own stay as they were.
        const int32_t keptSuspects = suspects, keptCivilians = civilians;
        // A suspects value of -4 is written as 0 and reads back as -1, hence the two restored
        // values after this call.
        LoadFromFullGameInfo(result, sizeof result);
        suspects = keptSuspects;
        civilians = keptCivilians;
        return true;
    }

    // Taken before the join, after which the local player has to be found again by id.
    const int32_t localId = local ? local->clientId : -1;
    // Unless the host imposes loadouts, the local player's own choice replaces the host's copy, so
    // an update in transit cannot undo it. In the two team modes the camo still comes from the
    // merged record.
    if (!(mask & kImposeLoadout) && local) {
        const int32_t own = FindRecord(result, localId);
        if (own >= 0) {
            const bool keepCamo = gameType == kGameCoop || gameType == kGameTeamDeathmatch;
            const uint16_t camo = Get16(RecordAt(result, own) + kCamoAt);
            for (int32_t w = 0; w < kLoadoutWords; ++w)
                Put16(RecordAt(result, own) + kLoadoutAt + 2 * w, local->loadout[w]);
            if (keepCamo) Put16(RecordAt(result, own) + kCamoAt, camo);
        }
    }
    // The full record carries no address or port, so the known ones are passed back in to outlast
    // the reset.
    const uint32_t address = hostAddress, port = hostPort;
    if (!JoinFromFullGameInfo(result, sizeof result, address, port)) return false;
    for (int32_t i = 0; i < players.Count(); ++i) {
        PlayerInfo* player = players.At(i);
        if (!player) continue;
        if (localId >= 0 && player->clientId == localId && !player->computer) {
            player->SetLocal(1);
            for (int t = 0; t < 4; ++t)
                player->transports[t] = kept[t];
        } else {
            player->local = 0;
        }
    }
    // Read from the update whatever the mask says, because the merged record held this machine's
    // old value.
    careerGame = GetI32(in + 1054);
    TheSetupLinks().SetCustomCampaign(careerGame == 1);
    return true;
}

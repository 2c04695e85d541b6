// Slot changes of the set-up screens, computer players and the per-slot
// answers that the server's character creation reads.
#include <algorithm>
#include <cstring>

#include "engine/SortedIndex.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/data/CamoDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/MPModelDataTable.h"
#include "game/data/Random.h"
#include "game/data/StringLookup.h"

namespace {

// Bounds for the officer numbers that computer players are drawn from. One number gives both the
// name and the race, so the two belong together.
constexpr int32_t kFirstOfficer = 19;
constexpr int32_t kLastOfficer = 66;
// Past this many draws a taken name is accepted: the career may have fewer free names than players.
constexpr int32_t kNameDraws = 256;

bool InRange(int32_t slot) {
    return slot >= 0 && slot < kRosterSlots;
}

// Game types whose roster splits into two halves, slots 0 to 4 and slots 5 to 9. Coop has the same
// halves, although GetPlayerTeam puts all its players on team 1.
bool TeamType(int32_t type) {
    return type == kGameCoop || type == kGameTeamDeathmatch;
}

} // namespace

// A roster word of 0 or more is an index into players; the slot states are negative. A computer
// slot's word holds no index, so its player is looked up by slot number. Null for an open, closed
// or out-of-range slot.
PlayerInfo* GameSetup::Occupant(int32_t slot) const {
    if (!InRange(slot)) return nullptr;
    const int32_t word = roster[slot];
    if (word >= 0) return PlayerAt(word);
    return word == kSlotComputer ? FindPlayerBySlot(slot) : nullptr;
}

void GameSetup::DeletePlayer(PlayerInfo* player) {
    // A pointer that is not in players is left alone: neither deleted nor counted.
    if (!player || players.IndexOf(player) < 0) return;
    RemovePlayer(player);
    delete player;
    if (computerPlayerCount > 0) --computerPlayerCount;
}

// Creates a computer player on the slot with a random officer's identity, random guns, and a model
// and camo that fit its side. ChangeSlot calls this when a slot is given to the computer.
PlayerInfo* GameSetup::AddAIPlayer(int32_t slot) {
    SetupLinks& links = TheSetupLinks();
    int32_t officer = RandomInt(kFirstOfficer, kLastOfficer);
    // One draw is made above and each pass that finds the name taken draws again, so 255 passes
    // make at most 256 draws. The last draw is used without a check.
    for (int32_t draw = 1; draw < kNameDraws; ++draw) {
        const char* first = links.GetOfficerFirstName(officer);
        bool taken = false;
        for (int32_t i = 0; i < players.Count() && !taken; ++i)
            taken = players.At(i) && std::strcmp(players.At(i)->name.Text(), first ? first : "") == 0;
        if (!taken) break;
        officer = RandomInt(kFirstOfficer, kLastOfficer);
    }
    auto* player = new PlayerInfo();
    player->setup = this;
    player->Set(links.GetOfficerFirstName(officer), -1, slot, links.GetOfficerRace(officer), 0, 0, 0, 0, 0);
    player->computer = 1;
    if (GunDataTable* guns = GetGunTable()) {
        player->SetPrimaryGun(guns->PickRandomPrimary(false));
        player->SetPrimaryAmmo1(100);
        // Halves what the setter stored, not the 100 asked for, so the second amount follows any
        // adjustment of the first. A stored 100 gives 50.
        player->SetPrimaryAmmo2(player->loadout[kPrimaryAmmo1] / 2);
        player->SetSecondaryGun(guns->PickRandomSidearm(false));
        player->SetSecondaryAmmo1(100);
        player->SetSecondaryAmmo2(player->loadout[kSecondaryAmmo1] / 2);
    }
    // Free-for-all has no sides, so the code is a coin toss of 0 or 1. Model and camo are both
    // picked with this one code and therefore match.
    const int32_t code = gameType == kGameFreeForAll ? GameRand() & 1 : player->firstSide;
    if (MPModelDataTable* models = GetMPModelTable()) player->SetModel(models->PickRandom(code));
    // In team games only slots 0 and 5, the heads of the two halves, draw a camo; the others copy
    // one from their own side. A player added on slot 7 scans slots 5 to 9 and takes the camo of
    // the first player found. With nobody else there, no camo is set here.
    const bool sharedCamo = TeamType(gameType) && slot != 0 && slot != 5;
    if (!sharedCamo) {
        if (CamoDataTable* camos = GetCamoTable()) player->SetCamo(camos->PickRandom(code));
    } else {
        const int32_t first = slot < 5 ? 0 : 5;
        for (int32_t s = first; s < first + 5; ++s) {
            const PlayerInfo* other = FindPlayerBySlot(s);
            if (!other || other == player) continue;
            player->SetCamo(other->loadout[kCamo]);
            break;
        }
    }
    AddPlayer(player);
    RecountPlayers();
    return player;
}

// Finds another slot holding the wanted state and returns the slot itself when there is none, so
// callers test for a result equal to what they passed. In team games the search stays in the same
// half: from slot 7 it covers 5 to 9, which keeps a displaced player on its side. A wanted value
// of 0 or more matches any slot held by a player index, not just that index.
int32_t GameSetup::FindSlot(int32_t slot, int32_t wanted) const {
    int32_t first = 0, last = kRosterSlots;
    if (TeamType(gameType)) {
        first = slot < 5 ? 0 : 5;
        last = first + 5;
    }
    for (int32_t s = first; s < last; ++s) {
        if (s == slot) continue;
        if (roster[s] == wanted || (wanted >= 0 && roster[s] >= 0)) return s;
    }
    return slot;
}

// Writes only the destination's roster word. The caller must give the slot left behind its new
// word, or two slots would name the same player. The slot must be in range.
void GameSetup::MovePlayer(PlayerInfo& player, int32_t slot) {
    SetPlayerSlot(player, slot);
    roster[slot] = players.IndexOf(&player);
}

void GameSetup::SwapPlayers(PlayerInfo& a, PlayerInfo& b) {
    // Both slots are read before the first move, because moving a changes a.slot. With a on 2 and
    // b on 7, a goes to 7 and b to 2, and the two moves rewrite both roster words.
    const int32_t slotA = a.slot, slotB = b.slot;
    if (!InRange(slotA) || !InRange(slotB)) return;
    MovePlayer(a, slotB);
    MovePlayer(b, slotA);
}

// Applies one request to one slot: a negative request is a slot state, any other is an index into
// players. An occupant is never dropped; it moves to an open slot or swaps, and when neither is
// possible nothing changes. The slot must be in range, which SetSlot checks.
void GameSetup::ChangeSlot(int32_t slot, int32_t request) {
    const int32_t word = roster[slot];
    PlayerInfo* occupant = Occupant(slot);
    if (!occupant) {
        // Closed or open (or a word whose player is gone, treated as open).
        const int32_t state = word == kSlotClosed ? kSlotClosed : kSlotOpen;
        if (request == kSlotComputer) {
            AddAIPlayer(slot);
        } else if (request == kSlotClosed || request == kSlotOpen) {
            roster[slot] = request;
        } else if (PlayerInfo* mover = PlayerAt(request)) {
            const int32_t left = mover->slot;
            MovePlayer(*mover, slot);
            // The mover's old slot takes the state this slot had, so the numbers of open and
            // closed slots stay the same. When the mover was already here, MovePlayer has just
            // written its index and it must not be overwritten.
            if (InRange(left) && left != slot) roster[left] = state;
        }
        return;
    }
    if (request == kSlotComputer) {
        // An open slot is preferred, as the occupant can move there and a new computer player
        // takes its place. Otherwise the occupant trades places with an existing computer player,
        // and no player is added.
        const int32_t open = FindSlot(slot, kSlotOpen);
        if (open != slot) {
            MovePlayer(*occupant, open);
            AddAIPlayer(slot);
            roster[slot] = kSlotComputer;
            return;
        }
        const int32_t marked = FindSlot(slot, kSlotComputer);
        PlayerInfo* bot = marked != slot ? FindPlayerBySlot(marked) : nullptr;
        if (bot && bot->computer) SwapPlayers(*occupant, *bot);
    } else if (request == kSlotClosed || request == kSlotOpen) {
        const int32_t open = FindSlot(slot, kSlotOpen);
        // FindSlot gave the slot itself back: there is nowhere to put the occupant, so the request
        // is ignored.
        if (open == slot) return;
        MovePlayer(*occupant, open);
        roster[slot] = request;
    } else if (PlayerInfo* other = PlayerAt(request)) {
        if (other != occupant) SwapPlayers(*occupant, *other);
    }
}

// Entry point for slot changes: checks the request, lets ChangeSlot apply it, carries a change of
// slot 5 on to slots 6 to 9, keeps the local player on show and publishes the game.
void GameSetup::SetSlot(int32_t slot, int32_t request) {
    if (!InRange(slot)) return;
    SetupLinks& links = TheSetupLinks();
    const PlayerInfo* local = GetLocalPlayer();
    const int32_t localIndex = local ? players.IndexOf(local) : -1;
    const bool showedLocal = local && links.GetShownPlayer() == localIndex;
    // Slot 5's old word and the likeness of slots 6 to 9 must be read before ChangeSlot, which may
    // overwrite any of them.
    const int32_t before = roster[slot];
    const bool follow = slot == 5 && roster[6] == roster[7] && roster[7] == roster[8] && roster[8] == roster[9];
    // An index with no player behind it changes no slot and publishes nothing.
    if (request >= 0 && !PlayerAt(request)) {
        RecountPlayers();
        return;
    }
    ChangeSlot(slot, request);
    // The rest of the second side follows slot 5 while it is all alike.
    if (follow) {
        // With slots 5 to 9 all closed, opening slot 5 opens 6 to 9 as well. The nested calls go
        // no deeper, since follow needs slot 5.
        for (int32_t s = 6; s < kRosterSlots; ++s) {
            const int32_t word = roster[s];
            if (request == kSlotClosed && before == kSlotOpen && (word == kSlotOpen || word == kSlotComputer))
                SetSlot(s, kSlotClosed);
            else if (request == kSlotComputer && word == kSlotClosed)
                SetSlot(s, kSlotComputer);
            else if (request == kSlotOpen && before == kSlotClosed && word == kSlotClosed)
                SetSlot(s, kSlotOpen);
        }
    }
    // The shown player is known by index, and the change may have altered the local player's place
    // in players. A screen that showed somebody else is left as it is.
    if (showedLocal) {
        const int32_t now = players.IndexOf(local);
        if (now != localIndex) links.ShowPlayer(now);
    }
    PublishGameInfo();
}

void GameSetup::GetSlotLabel(int32_t slot, Str& out) const {
    if (!InRange(slot) || roster[slot] == kSlotClosed) {
        out.Assign(LookupString("OPS_SLOT_CLOSED"));
    } else if (roster[slot] == kSlotOpen) {
        out.Assign(LookupString("OPS_SLOT_OPEN"));
    } else {
        const PlayerInfo* occupant = Occupant(slot);
        out.Assign(occupant ? occupant->name.Text() : nullptr);
    }
}

// Team by slot: in team deathmatch slots 0 to 4 are team 1 and the rest team 2, while coop puts
// everyone on team 1. 0 means no team or no player.
int32_t GameSetup::GetPlayerTeam(const PlayerInfo* player) const {
    if (!player) return 0;
    if (gameType == kGameCoop) return 1;
    if (gameType == kGameTeamDeathmatch) return player->slot < 5 ? 1 : 2;
    return 0;
}

// Team by the chosen model, not by slot: a nonzero team code gives 1. A zero code, a missing table
// or an index past its end gives 2.
int32_t GameSetup::GetModelTeam(const PlayerInfo* player) const {
    if (!player) return 0;
    MPModelDataTable* models = GetMPModelTable();
    const int32_t index = player->loadout[kModel];
    const MPModelData* model = models && index < models->Count() ? models->GetEntry(index) : nullptr;
    return model && model->teamCode != 0 ? 1 : 2;
}

// The leader of each half is the human on its lowest slot; computer players are passed over. With
// a computer player on slot 0 and humans on 2 and 3, the first leader is the one on 2. A half
// without humans yields null.
void GameSetup::GetTeamLeaders(PlayerInfo*& first, PlayerInfo*& second) const {
    first = second = nullptr;
    for (int32_t s = 0; s < kRosterSlots; ++s) {
        PlayerInfo*& leader = s < 5 ? first : second;
        PlayerInfo* player = FindPlayerBySlot(s);
        if (!leader && player && !player->computer) leader = player;
    }
}

PlayerInfo* GameSetup::FindPlayerByRoutingId(uint32_t routingId) const {
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.At(i) && players.At(i)->routingId == routingId) return players.At(i);
    return nullptr;
}

PlayerInfo* GameSetup::FindPlayerByName(const char* name) const {
    // A null name ends the loop before its first pass, so the answer is null.
    for (int32_t i = 0; name && i < players.Count(); ++i)
        if (players.At(i) && CompareNoCase(players.At(i)->name.Text(), name) == 0) return players.At(i);
    return nullptr;
}

// Fills out with nine values in the order of the words array below; out must have room for all of
// them. An unknown client id gets the fixed defaults, so the caller always has a full set.
void GameSetup::GetPlayerLoadout(int32_t clientId, int32_t out[9]) const {
    static const int32_t kDefault[9] = {0, 3, 5, 5, 5, 5, 11, 11, 11};
    const PlayerInfo* player = FindPlayerByClientId(clientId);
    if (!player) {
        std::copy(std::begin(kDefault), std::end(kDefault), out);
        return;
    }
    const uint16_t* w = player->loadout;
    const int32_t words[9] = {w[kPrimaryGun],   w[kSecondaryGun],   w[kPrimaryAmmo1],
                              w[kPrimaryAmmo2], w[kSecondaryAmmo1], w[kSecondaryAmmo2],
                              w[kFlashbangs],   w[kGasGrenades],    w[kC2Charges]};
    std::copy(std::begin(words), std::end(words), out);
}

// Goes by the players' own slot numbers, not by the roster words, so computer players count too.
bool GameSetup::IsSlotOccupied(int32_t slot) const {
    return FindPlayerBySlot(slot) != nullptr;
}

// An empty slot, or a model index past the end of the table, falls back to entry 0. A missing or
// empty table gives null.
const MPModelData* GameSetup::GetSlotModel(int32_t slot) const {
    MPModelDataTable* models = GetMPModelTable();
    if (!models || models->Count() == 0) return nullptr;
    const PlayerInfo* player = FindPlayerBySlot(slot);
    const int32_t index = player ? player->loadout[kModel] : 0;
    return models->GetEntry(index < models->Count() ? index : 0);
}

const char* GameSetup::GetSlotModelName(int32_t slot) const {
    const MPModelData* model = GetSlotModel(slot);
    return model ? model->modelName.Text() : "";
}

const char* GameSetup::GetSlotPlayerName(int32_t slot) const {
    const PlayerInfo* player = FindPlayerBySlot(slot);
    return player ? player->name.Text() : "";
}

const char* GameSetup::GetSlotCamoName(int32_t slot) const {
    CamoDataTable* camos = GetCamoTable();
    if (!camos || camos->Count() == 0) return "";
    const PlayerInfo* player = FindPlayerBySlot(slot);
    const int32_t index = player ? player->loadout[kCamo] : 0;
    const CamoData* camo = camos->GetEntry(index < camos->Count() ? index : 0);
    return camo ? camo->name.Text() : "";
}

// An empty slot gets a new random draw on each call, so two calls for it can differ; a caller that
// needs one answer must keep it.
int32_t GameSetup::GetSlotRace(int32_t slot) const {
    const PlayerInfo* player = FindPlayerBySlot(slot);
    return player ? player->race : RandomInt(-1, 5);
}

int32_t GameSetup::GetSlotClientId(int32_t slot) const {
    const PlayerInfo* player = FindPlayerBySlot(slot);
    return player ? player->clientId : -1;
}

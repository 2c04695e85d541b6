// The player list and the roster words that point into it.
#include <algorithm>
#include <vector>

#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/data/CamoDataTable.h"
#include "game/data/MPModelDataTable.h"

namespace {

// 1 for the first side's models (non-zero team code), 2 for the second side's.
int32_t ModelTeam(const MPModelData* model) {
    // A null model also gives 2, so for a first-side slot SetPlayerSlot treats it as a mismatch
    // and looks for another model.
    return model && model->teamCode != 0 ? 1 : 2;
}

} // namespace

void GameSetup::AddPlayer(PlayerInfo* player) {
    if (!player) return;
    player->setup = this;
    const int32_t index = players.Add(player);
    // A player whose slot is outside 0 to kRosterSlots - 1 joins the list without taking a roster
    // word. The word must be written before PublishGameInfo, which counts from the roster.
    if (player->slot >= 0 && player->slot < kRosterSlots) roster[player->slot] = index;
    playerCount = players.Count();
    player->SetModel(player->loadout[kModel]);
    PublishGameInfo();
}

void GameSetup::RemovePlayer(PlayerInfo* player) {
    const int32_t index = player ? players.IndexOf(player) : -1;
    if (index < 0) return;
    players.RemoveAt(index);
    player->setup = nullptr;
    // The slot is opened first. The loop below then writes the roster words again, because removal
    // can change the list index of the players behind the gap: with four players, removing index 1
    // leaves the former index 2 at 1.
    if (player->slot >= 0 && player->slot < kRosterSlots) roster[player->slot] = kSlotOpen;
    playerCount = players.Count();
    SetupLinks& links = TheSetupLinks();
    if (links.GetShownPlayer() == index) {
        const PlayerInfo* local = GetLocalPlayer();
        // Looked up after the removal, so the index is the local player's new one; 0 is used when
        // there is no local player.
        links.ShowPlayer(local ? players.IndexOf(local) : 0);
    }
    for (int32_t i = 0; i < players.Count(); ++i) {
        const PlayerInfo* other = players.At(i);
        if (other && !other->left && other->slot >= 0 && other->slot < kRosterSlots) roster[other->slot] = i;
    }
    PublishGameInfo();
}

void GameSetup::SetPlayerSlot(PlayerInfo& player, int32_t slot) {
    player.slot = slot;
    if (gameType != kGameCoop && gameType != kGameTeamDeathmatch) return;
    // Co-op puts everyone on side 1. In team deathmatch slots below 5 are side 1 and the rest side
    // 2, so slot 7 needs a side 2 model. The first fitting model in the table is taken, and the
    // old one stays if none fits.
    const int32_t required = gameType == kGameCoop || slot < 5 ? 1 : 2;
    if (MPModelDataTable* models = GetMPModelTable()) {
        if (ModelTeam(models->GetEntry(player.loadout[kModel])) != required) {
            for (int32_t i = 0; i < models->Count(); ++i) {
                if (ModelTeam(models->GetEntry(i)) != required) continue;
                player.SetModel(i);
                break;
            }
        }
    }
    // The side shares one camouflage.
    const int32_t first = slot < 5 ? 0 : 5;
    // Slot 7 scans slots 5 to 9 and copies the camouflage of the first teammate found. With no
    // teammate the player keeps their own.
    for (int32_t s = first; s < first + 5; ++s) {
        const PlayerInfo* other = FindPlayerBySlot(s);
        if (!other || other == &player) continue;
        player.SetCamo(other->loadout[kCamo]);
        break;
    }
}

void GameSetup::PublishGameInfo() {
    int32_t open = 0;
    for (int32_t i = 0; i < kRosterSlots; ++i) {
        const int32_t word = roster[i];
        const PlayerInfo* occupant = word >= 0 ? PlayerAt(word) : nullptr;
        // Slots held by people count along with open ones, so a person taking an open slot leaves
        // the total unchanged and nothing is republished, while a computer player taking it lowers
        // the total by one.
        if (word == kSlotOpen || (occupant && !occupant->computer)) ++open;
    }
    if (open == maxPlayers) return;
    maxPlayers = open;
    Republish();
}

PlayerInfo* GameSetup::GetLocalPlayer() const {
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.At(i) && players.At(i)->local) return players.At(i);
    return nullptr;
}

PlayerInfo* GameSetup::FindPlayerByClientId(int32_t clientId) const {
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.At(i) && players.At(i)->clientId == clientId) return players.At(i);
    return nullptr;
}

PlayerInfo* GameSetup::FindPlayerByPlayerId(int32_t playerId) const {
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.At(i) && players.At(i)->playerId == playerId) return players.At(i);
    return nullptr;
}

PlayerInfo* GameSetup::FindPlayerBySlot(int32_t slot) const {
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.At(i) && players.At(i)->slot == slot) return players.At(i);
    return nullptr;
}

// The caller's array must have room for players.Count() pointers. Players who have left are
// skipped, and players with equal slots keep their list order.
int32_t GameSetup::CollectShown(const PlayerInfo** out) const {
    int32_t n = 0;
    for (int32_t i = 0; i < players.Count(); ++i) {
        const PlayerInfo* player = players.At(i);
        if (player && !player->left) out[n++] = player;
    }
    std::stable_sort(out, out + n, [](const PlayerInfo* a, const PlayerInfo* b) { return a->slot < b->slot; });
    return n;
}

int32_t GameSetup::GetPlayerCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.At(i) && !players.At(i)->left) ++n;
    return n;
}

// The index is a position in slot order, not in the player list: for slots 3, 0 and 1, index 0
// gives the player in slot 0. An index past the players still present returns a default entry.
RosterEntry GameSetup::GetPlayer(int32_t index) const {
    RosterEntry entry;
    if (index < 0 || index >= players.Count()) return entry;
    std::vector<const PlayerInfo*> shown(players.Count());
    const int32_t n = CollectShown(shown.data());
    if (index < n) entry.name = shown[index]->name.Text();
    return entry;
}

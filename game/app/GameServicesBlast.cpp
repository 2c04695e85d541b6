#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/GameEntity.h"

namespace {

constexpr int32_t kCharClassId = 5000;
constexpr uint32_t kCheatNoBlasts = 1;
constexpr uint32_t kCheatSparePlayers = 2048;
constexpr int32_t kOfficer = 1;
constexpr int16_t kDownedHealth = 15;
constexpr int32_t kEventDownedNonThreat = 4;
constexpr int32_t kEventKilledNonThreat = 6;
constexpr int32_t kEventBlownUpSelf = 20;
constexpr int32_t kExplosiveAtmosphere = 1;

void PostServerEvent(uint32_t word) {
    EntityServerGame* server = TheServerGame();
    if (GameEntity* sender = server ? server->GetStandardEntity(StandardEntity::kGameEventSender) : nullptr)
        sender->PostEvent(word);
}

// Officers go down, everyone else dies; each with its event as the actor.
void DownOrKill(GameEntity& character) {
    const bool officer = character.GetCharType() == kOfficer;
    character.SetHealth(officer ? kDownedHealth : 0);
    PostServerEvent(MakeGameEventWord(officer ? kEventDownedNonThreat : kEventKilledNonThreat, &character, nullptr));
}

// While the cheat is on, the officers that players drive are left standing.
bool IsSpared(const GameEntity& character) {
    if (!IsCheatOn(kCheatSparePlayers) || character.GetCharType() != kOfficer) return false;
    return character.GetCharID() >= 10 || character.IsClientControlled();
}

} // namespace

void DownCharactersInCell(const GVector& point) {
    if (IsCheatOn(kCheatNoBlasts)) return;
    GameEntity* cell = FindCellEntityAt(point);
    if (!cell || cell->GetAtmosphere() != kExplosiveAtmosphere) return;
    const bool versus = IsDeathmatchGame();
    // Standing in the same room: the same scene cell, without counting more lookups.
    const int32_t blastCell = TheEntityApp().FindSceneCell(point);
    EntityHandle cursor;
    while (GameEntity* character = cursor.NextActorOfClassId(kCharClassId)) {
        if (IsSpared(*character)) continue;
        if (!versus) {
            DownOrKill(*character);
            continue;
        }
        if (TheEntityApp().FindSceneCell(character->GetPos()) != blastCell) continue;
        character->SetHealth(kDownedHealth);
        const char* const downed[] = {"downed"};
        character->HandleCommand(downed, 1, nullptr);
    }
    if (versus) return;
    EntityServerGame* server = TheServerGame();
    if (GameEntity* first = server ? server->GetClientPlayerChar(0) : nullptr)
        PostServerEvent(MakeGameEventWord(kEventBlownUpSelf, first, nullptr));
}

void DownAllCharacters() {
    if (IsDeathmatchGame()) return;
    EntityHandle cursor;
    while (GameEntity* character = cursor.NextActorOfClassId(kCharClassId))
        DownOrKill(*character);
    // The mission record's end is the career's to mark once it keeps one.
}

/*
 * Passes game happenings such as shots, wounds, breached doors, explosions and gas on to the AI
 * manager. The manager is looked up anew at every call and may be absent; a notification is then
 * dropped and the queries answer false. Team orders take another path: they go to the order
 * dispatch, with a side worked out from the giver's role.
 */
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/entity/AIServices.h"
#include "game/entity/GameEntity.h"

bool CanAICharactersSeeEachOther(GameEntity& a, GameEntity& b) {
    AIManagerService* ai = TheAIManagerService();
    // Both need a brain: a pair in which one character has none answers false, however clear the
    // view between them.
    if (!ai || !ai->HasBrain(a) || !ai->HasBrain(b)) return false;
    // Sight need not be mutual. The reverse direction is tried only when the first one fails.
    return ai->CanSee(a, b, false) || ai->CanSee(b, a, false);
}

void NotifyAIDeathmatchScore(GameEntity& character) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnDeathmatchScore(character);
}

void NotifyAIShotFired(GameEntity* shooter, const void* shotData, int32_t valueA, int32_t valueB, int32_t flag) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnShotFired(shooter, shotData, valueA, valueB, flag);
}

void NotifyAIShotImpact(GameEntity* shooter, const GVector& point, int32_t ammoType, int32_t gun) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnShotImpact(shooter, point, ammoType, gun);
}

void NotifyAICharacterHit(GameEntity& character, const GVector& point, int32_t gunEntry, int32_t ammoEntry) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnCharacterWounded(character, point, gunEntry, ammoEntry);
}

void NotifyAIDoorBreached(GameEntity& door) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnDoorBreached(door);
}

void NotifyAIDoorBreachedBy(GameEntity& door, GameEntity* character) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnDoorBreachedBy(door, character);
}

void NotifyAIDoorClosedAt(const GVector& point) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnDoorClosed(point);
}

void NotifyAIExplosion(GameEntity* const* characters, int32_t count, const GVector& position) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnExplosion(characters, count, position);
}

void NotifyAIGasAt(const GVector& point) {
    if (AIManagerService* ai = TheAIManagerService()) ai->OnGasCloud(point);
}

void NotifyAIRestrained(GameEntity& character) {
    if (AIManagerService* ai = TheAIManagerService()) ai->RestrainCharacter(character);
}

void IssueTeamOrderFromChar(int32_t command, const EntityHandle& target, const EntityHandle& second,
                            const GVector& point, int32_t valueA, int32_t valueB, GameEntity* character) {
    // The dispatch itself drops the order, with a console line, while the AI is off.
    TeamOrderDispatch* dispatch = TheTeamOrderDispatch();
    if (!dispatch) return;
    // Roles from 5 up give side 1 and lower ones side 0, so role 7 sends 1 and role 4 sends 0. An
    // order without a character goes out as side 0.
    const int32_t sideFlag = character && character->GetCharRole() >= 5 ? 1 : 0;
    dispatch->DispatchTeamOrder(command, target, second, point, sideFlag, valueA, valueB, character);
}

bool AITeamFlag(int32_t team) {
    AIManagerService* ai = TheAIManagerService();
    if (!ai) return false;
    // Comes after the manager test, so a deathmatch without an AI manager still answers false. In
    // a deathmatch without teams every team number gets true and the manager is not asked.
    if (IsDeathmatchGame() && !IsTeamDeathmatchGame()) return true;
    return ai->TeamFlag(team);
}

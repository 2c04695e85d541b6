// The world's reports to the AI manager, as the entity code's forwards name
// them, handed to the event handlers.
#include "ai/core/AI_Entity.h"

#include "game/characters/Char.h"

void AI_Entity::OnShotFired(GameEntity* shooter, const void* shotData, int32_t valueA, int32_t valueB, int32_t flag) {
    // The shot data is the character hit (the shot path and the grenades pass their Char);
    // the flag its health before the hit.
    Char* victim = static_cast<Char*>(const_cast<void*>(shotData));
    OnShotFired(AsChar(shooter), victim, valueA, valueB, static_cast<int16_t>(flag));
}

void AI_Entity::OnShotImpact(GameEntity* shooter, const GVector& point, int32_t ammoType, int32_t gun) {
    OnShotImpact(AsChar(shooter), point, ammoType, gun);
}

void AI_Entity::OnCharacterWounded(GameEntity&, const GVector&, int32_t, int32_t) {}

void AI_Entity::OnDoorBreached(GameEntity& door) {
    OnDoorBlown(door);
}

void AI_Entity::OnDoorBreachedBy(GameEntity& door, GameEntity* character) {
    OnDoorBreached(door, AsChar(character), 0);
}

// The door swung open: whoever hides by it is found.
void AI_Entity::OnDoorClosed(const GVector& point) {
    RevealHiderAt(point);
}

void AI_Entity::OnGasCloud(const GVector& point) {
    OnGasBurst(point);
}

void AI_Entity::RestrainCharacter(GameEntity& character) {
    if (Char* c = AsChar(&character)) OnRestrained(*c);
}

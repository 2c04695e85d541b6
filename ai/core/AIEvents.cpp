// What the world tells the AI: shots, impacts, doors forced open, blasts,
// gas, restraints and searched hiding places, and the noise all of them make.
#include "ai/core/AI_Entity.h"

#include "game/characters/Char.h"

void AI_Entity::OnShotFired(Char*, Char*, int32_t, int32_t, int16_t) {}
void AI_Entity::OnShotImpact(Char*, const GVector&, int32_t, int32_t) {}
void AI_Entity::OnDoorBreached(GameEntity&, Char*, uint8_t) {}
void AI_Entity::OnDoorBlown(GameEntity& door) {
    OnDoorBreached(door, nullptr, 1);
}
void AI_Entity::OnExplosion(GameEntity* const*, int32_t, const GVector&) {}
void AI_Entity::OnGasBurst(const GVector&) {}
void AI_Entity::OnRestrained(Char&) {}
void AI_Entity::RevealHiderAt(const GVector&) {}
void AI_Entity::PropagateNoise(const GridPoint&, AICharacter*, int8_t, int16_t, uint8_t, uint8_t) {}
int16_t AI_Entity::HearingLevel(NoiseRecord&, AICharacter*, AICharacter*, int16_t) {
    return 0;
}
void AI_Entity::FindRogueOfficer() {}
int16_t AI_Entity::ShotNoise(int32_t, int32_t) {
    return 100;
}

void AICharacter::PropagateNoise(int16_t strength, float now) {
    lastNoiseStrength = strength;
    lastNoiseTime = now;
}

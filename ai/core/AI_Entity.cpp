// The world's reports to the AI manager. Their reactions come with the event
// handling; until then each report is taken and does nothing.
#include "ai/core/AI_Entity.h"

void AI_Entity::OnShotFired(GameEntity*, const void*, int32_t, int32_t, int32_t) {}
void AI_Entity::OnExplosion(GameEntity* const*, int32_t, const GVector&) {}
void AI_Entity::OnDeathmatchScore(GameEntity&) {}
void AI_Entity::OnCharacterWounded(GameEntity&, const GVector&, int32_t, int32_t) {}
void AI_Entity::OnDoorBreached(GameEntity&) {}
void AI_Entity::OnDoorBreachedBy(GameEntity&, GameEntity*) {}
void AI_Entity::OnDoorClosed(const GVector&) {}
void AI_Entity::OnGasCloud(const GVector&) {}
void AI_Entity::RestrainCharacter(GameEntity&) {}

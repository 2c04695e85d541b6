// The tactical steps of an armed brain: engage, take cover and fight, watch, approach.
#include "ai/core/AICharacter.h"

void AICombatant::EngageTarget(AICharacter*, const GridPoint&, float, uint8_t, uint8_t) {}
bool AICombatant::TakeCoverAndFight(const GridPoint&, float, AICharacter*, uint8_t, uint8_t) { return false; }
bool AICombatant::SeekCover(const GridPoint&, float, uint8_t) { return false; }
bool AICombatant::WatchPoint(const GridPoint&, float, uint8_t) { return false; }
void AICombatant::ApproachTarget(const GridPoint&, const EntityHandle&) {}
bool AICombatant::MoveToFiringSpot(const GridPoint&, float) { return false; }
bool AICombatant::IsCoveredFrom(const GridPoint&) { return false; }
bool AICombatant::RunToRandomDoorPoint(GridPoint&, float, uint8_t) { return false; }
bool AICharacter::FindClosedDoorToward(EntityHandle&, const GridPoint&) { return false; }
bool FindGunNear(const GridPoint&, int32_t, GridPoint&, EntityHandle&) { return false; }
bool IsGunInCell(uint16_t) { return false; }

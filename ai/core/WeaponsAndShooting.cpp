// How an armed brain decides to fire, aims its bursts and keeps its weapon usable.
#include "ai/core/AICharacter.h"
#include "ai/core/ItemAction.h"

void ItemAction::Fire(AICombatant&) {}
void ItemAction::FireBreachingRound(AICombatant&, const GridPoint&, const EntityHandle&, uint8_t) {}

bool AICombatant::IsWeaponReady() { return false; }
void AICombatant::GetShotPoints(GVector&, GVector&) {}
bool AICombatant::UsesLeaderAmmo() { return false; }
bool AICombatant::Shoot(uint8_t) { return false; }
void AICombatant::ShowAimLines(int32_t) {}
bool AICombatant::UseBreachingRound(GameEntity*, uint8_t) { return false; }
bool AICombatant::AttackTarget(AICharacter*, const GridPoint&, float) { return false; }
bool AICombatant::FireAtPoint(const GridPoint&, float) { return false; }
void AICombatant::CheckWeapon(uint8_t) {}
bool AICombatant::SelectWeapon(uint8_t) { return false; }
void AICombatant::GetWeaponState(int32_t, uint8_t& loaded, uint8_t& hasAmmo) { loaded = hasAmmo = 0; }
void AICombatant::Reload() {}
bool AICombatant::IsLowOnAmmo() { return true; }
bool AICombatant::FindNearestGun(const GridPoint&, GridPoint&, EntityHandle&, uint8_t, uint8_t) { return false; }

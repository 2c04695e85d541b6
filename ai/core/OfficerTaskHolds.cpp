// The restraint, disable and securing workers of the command states. Until
// those tasks are built, each keeps the officer where it stands.
#include "ai/core/AICharacter.h"

void AIOfficer::RunHandcuff(AICharacter*, float, uint8_t) {}
void AIOfficer::RunDisable(GameEntity*, const GridPoint&, float, uint8_t) {}
void AIOfficer::RunSecureWeapons(int32_t, float, uint8_t) {}

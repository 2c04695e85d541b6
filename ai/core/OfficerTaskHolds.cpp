// The door, device, clearing and restraint workers of the command states.
// Until those tasks are built, each keeps the officer where it stands.
#include "ai/core/AICharacter.h"

void AIOfficer::RunClear(float) {}
void AIOfficer::RunOpenDoor(float) {}
void AIOfficer::RunFlashbang(const GridPoint&, float, uint8_t) {}
void AIOfficer::RunPieRoom(const GridPoint&, const GridPoint&, uint8_t, float, uint8_t) {}
void AIOfficer::RunBangRoom(const GridPoint&, float, uint8_t, uint8_t) {}
void AIOfficer::RunGas(const GridPoint&, float, uint8_t) {}
void AIOfficer::RunC2(GameEntity*, float, uint8_t) {}
void AIOfficer::RunChemlight(const GridPoint&, float, uint8_t) {}
void AIOfficer::RunHandcuff(AICharacter*, float, uint8_t) {}
void AIOfficer::RunPickLock(GameEntity*, float, uint8_t) {}
void AIOfficer::RunBreach(GameEntity*, float, uint8_t) {}
void AIOfficer::RunOptiwand(const GridPoint&, const GridPoint&, float, uint8_t, uint8_t) {}
void AIOfficer::RunDisable(GameEntity*, const GridPoint&, float, uint8_t) {}
void AIOfficer::RunSecureWeapons(int32_t, float, uint8_t) {}

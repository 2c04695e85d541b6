// Which guns a character carries, their ammunition, the one in hand, and an
// officer's tactical items.
#include "game/characters/Char.h"

void Char::SetupLoadout() {}

void Char::SelectWeapon(int32_t, int32_t, int32_t, int32_t, int) {}

void Char::TakeRosterLoadout() {}

void Char::EquipGun(int, int32_t, int32_t, int32_t) {}

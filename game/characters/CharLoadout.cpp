// Which guns a character carries, their ammunition, the one in hand, and an
// officer's tactical items.
#include "game/characters/Char.h"
#include "game/characters/GunItem.h"

void SetGunLoads(CharItem* item, int32_t first, int32_t second) {
    if (auto* gun = dynamic_cast<GunItem*>(item)) gun->SetMagazines(first, second);
}

void Char::SetupLoadout() {}

void Char::SelectWeapon(int32_t, int32_t, int32_t, int32_t, int) {}

void Char::TakeRosterLoadout() {}

void Char::EquipGun(int, int32_t, int32_t, int32_t) {}

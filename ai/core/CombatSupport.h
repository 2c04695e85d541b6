#pragma once
// Small helpers the item actions, the shooting and the engagement steps share.
#include <cstdint>

#include "ai/nav/GridPoint.h"
#include "engine/math/GVector.h"
#include "game/characters/GunItem.h"

class AICombatant;
class Char;
class EntityMessage;

namespace combat {

// The manager's clock, 0 without a manager.
float Now();
// The side's dynamic flag of the running manager.
bool SideDynamic(int side);
// The cell of a grid point, 65535 when it lies in none.
uint16_t CellAt(const GridPoint& g);
// Copies the coordinates only (the distance word stays).
void CopyPoint(GridPoint& to, const GridPoint& from);
// A message to the manager itself, due after the delay; its serial.
uint32_t PostTimer(float delay);
// The gun in hand (or the gun of an inventory index), null for none.
GunItem* CurrentGun(const Char& c);
GunItem* GunAt(const Char& c, int32_t index);

// What one gun has of one of its two loads (0 primary, 1 secondary), with the rounds of it not in the gun.
struct LoadInfo : GunLoadInfo {
    int32_t reserve = 0;
};
void GetLoadInfo(const GunItem* gun, int32_t load, LoadInfo& out);
// The rounds of one AI burst and the seconds between AI rounds.
int32_t BurstSize(const GunItem* gun);
float RoundInterval(const GunItem* gun);
// The load that is in the gun: 0 primary, 1 secondary.
int32_t LoadInUse(const GunItem& gun);
// The ammunition row's flags: the first (not lethal fire) and the second (breaching).
bool AmmoFlags(int32_t ammoType, bool& first, bool& breaching, bool& third);

} // namespace combat

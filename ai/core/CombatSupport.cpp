// The small helpers of the armed brains' steps.
#include "ai/core/CombatSupport.h"

#include "ai/core/AI_Entity.h"
#include "ai/nav/CubeCellMap.h"
#include "game/characters/Char.h"
#include "game/characters/GunItem.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/entity/EntityMessage.h"

namespace combat {

float Now() {
    const AI_Entity* manager = TheAIManager();
    return manager ? manager->now : 0.0f;
}

// Any nonzero side reads entry 1, so the index stays within the two sides; without a manager the
// answer is false.
bool SideDynamic(int side) {
    const AI_Entity* manager = TheAIManager();
    return manager && manager->sideDynamic[side ? 1 : 0] != 0;
}

uint16_t CellAt(const GridPoint& g) { return gCubeCellMap ? gCubeCellMap->CellOfGridPoint(g) : kNoCell; }

void CopyPoint(GridPoint& to, const GridPoint& from) { to.x = from.x, to.y = from.y, to.z = from.z; }

// The manager is both sender and receiver. The serial is copied into the argument before posting
// and also returned, so a caller that keeps it can tell its own timer from others.
uint32_t PostTimer(float delay) {
    AI_Entity* manager = TheAIManager();
    EntityMessage message;
    EntityMessage::Create(message, manager, manager);
    message.argument = message.serial;
    PostEntityMessage(message, 0, delay);
    return message.serial;
}

GunItem* CurrentGun(const Char& c) { return AsGunItem(c.Inventory().GetCurrentGun()); }

// A negative index means no gun and is answered before the inventory is asked.
GunItem* GunAt(const Char& c, int32_t index) {
    if (index < 0) return nullptr;
    return AsGunItem(c.Inventory().GetGunAt(index));
}

int32_t LoadInUse(const GunItem& gun) { return gun.mUsingPrimary.value ? 0 : 1; }

// Resetting out first means a null gun leaves only default values. The reserve is worked out last,
// from the filled totals: 90 in total with 30 loaded gives 60, and it never falls below 0.
void GetLoadInfo(const GunItem* gun, int32_t load, LoadInfo& out) {
    out = LoadInfo{};
    if (gun) gun->GetLoadInfo(load, out);
    out.reserve = out.total > out.loaded ? out.total - out.loaded : 0;
}

int32_t BurstSize(const GunItem* gun) { return gun ? gun->GetAIRoundThreshold() : 0; }

float RoundInterval(const GunItem* gun) { return gun ? gun->GetFireDelay() : 0.0f; }

// The flags are cleared before any check, so on a false return all three are false and mean "no
// such row".
bool AmmoFlags(int32_t ammoType, bool& first, bool& breaching, bool& third) {
    first = breaching = third = false;
    AmmoDataTable* table = GetAmmoTable();
    if (!table || ammoType < 0 || ammoType >= table->Count()) return false;
    const AmmoData* row = table->GetEntry(ammoType);
    if (!row) return false;
    first = row->lessLethal != 0;
    breaching = row->kindFlag2 != 0;
    third = row->kindFlag3 != 0;
    return true;
}

} // namespace combat

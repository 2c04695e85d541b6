#pragma once
// Firearms: names, the ammunition each loads, its kind (sidearm or one of two
// long-gun kinds), skin and the values of the gun item and the firing code.
// Guns travel between machines and saves as indices of this table.
#include <cstdint>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

class CharItem;
struct GunData;

// What a gun loads from one of its two magazines.
struct AmmoSlot {
    int32_t ammo = -1;      // ammunition index, -1 for none
    int32_t countA = 0;     // default magazines for a gun of kind 0 or 1
    int32_t countB = 0;     // the same for kind 2
    float fireDelay = 0.0f; // above 0: replaces the gun's own delay while loaded
};

struct GunData : TrackedObject {
    Str name;
    Str friendlyName;
    int32_t index = -1;
    int32_t kind = 0; // 0 sidearm, 1 and 2 long guns
    float value2 = 0.0f;
    int32_t skinIndex = 0;
    float fireDelay = 0.0f;
    float angle = 0.0f; // radians
    Str flashSprite;
    Str secondFlashSprite;
    AmmoSlot primary;
    AmmoSlot secondary;
    Str shotSound;
    Str secondaryShotSound;
    Str thirdSound;
    int32_t value13 = 0;
    float value15 = 0.0f;
    float vector[3] = {};
    float range = 0.0f;
    int32_t value18 = 0;
    float value19 = 0.0f;
    float aimPenaltyFactor = 0.0f;
    float loudnessFactor = 0.0f;
    float flashSize = 0.0f;
    int32_t flashlightPresent = 0;
    Str flashlightText;
    float flashlightColour[3] = {};
    float flashlightSize1 = 0.0f;
    float flashlightSize2 = 0.0f;
    int32_t flashlightSprite = 0;
    int32_t flashlightCorona = 0;
    int32_t shownWhenPutAway = 0;
    int32_t available = 0;
    GunData* self = this;

    // A "Guns" line; false with the reason (or null) when it is invalid.
    bool Parse(const char* line, const char*& reason);
    // Fills the flashlight fields from the text (the stored one by default).
    void ParseFlashlight(const char* text);
    void ParseFlashlight() { ParseFlashlight(flashlightText.Text()); }
};

IndexKey GunDataKey(const GunData& entry);

// Makes the inventory's item for a gun of kind 0, 1 or 2; installed by the inventory.
using GunItemFactory = CharItem* (*)(int32_t kind, const char* name, GunData* record);
void SetGunItemFactory(GunItemFactory factory);

class GunDataTable : public KeyedDataTable<GunData, &GunDataKey> {
public:
    static constexpr const char* kClassName = "GunDataTable";
    static constexpr uint32_t kClassId = 1008;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // Null for a gun that is not in the table, a kind without an item class,
    // or while no item factory is installed.
    CharItem* CreateGunItem(const char* name);
    // Random loadout choices for computer players.
    int32_t PickRandomPrimary(bool fixed) const;
    int32_t PickRandomSidearm(bool fixed) const;

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
    void OnStored(void* entry, int32_t index) override { static_cast<GunData*>(entry)->index = index; }
};

// The running game's "guns.dat" with its overrides; null without game tables.
GunDataTable* GetGunTable();
GunData* GetGunData(const char* name, int32_t* outIndex = nullptr);
GunData* GetGunDataByIndex(int32_t index);
// "<unknown>" for no record.
const char* GetGunName(int32_t index);
// 0 for a missing name; -1 when the slot holds no record.
int32_t GetGunIndex(const char* name);
bool IsSecondaryGun(int32_t index);

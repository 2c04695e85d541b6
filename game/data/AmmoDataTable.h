#pragma once
// Ammunition: per kind its damage values, how each surface material slows it
// and which marks it leaves there, and how it wounds each body part.
#include <cstdint>

#include "game/data/BodyParts.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

inline constexpr int32_t kAmmoMaterialCount = 12;

// One value group: of a body part (a, kind, b) or of a material (a, name 1, name 2).
struct AmmoRecord {
    float a = 0.0f;
    int32_t kind = 0;
    float b = 0.0f;
    Str name1;
    Str name2;
};

struct AmmoData : TrackedObject {
    int32_t index = -1;
    AmmoRecord materials[kAmmoMaterialCount];
    AmmoRecord body[kBodyPartCount];
    float damage = 0.0f;
    float fraction = 0.0f;
    Str name;
    Str displayName;
    int32_t lessLethal = 0;
    int32_t kindFlag2 = 0;
    int32_t kindFlag3 = 0;
    float range = 0.0f;
    int16_t noise = 0;
    int32_t thrown = 0;

    // An "AmmoDefs" line; false when it is invalid.
    bool Parse(const char* line);
};

IndexKey AmmoDataKey(const AmmoData& entry);

class AmmoDataTable : public KeyedDataTable<AmmoData, &AmmoDataKey> {
public:
    static constexpr const char* kClassName = "AmmoDataTable";
    static constexpr uint32_t kClassId = 1007;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

protected:
    bool ReadSection(int32_t n, DataFileReader& reader, const char*& reason) override;
    void OnStored(void* entry, int32_t index) override { static_cast<AmmoData*>(entry)->index = index; }

private:
    bool ReadDefinition(const char* line);
    bool ReadBodyLine(const char* line);
    bool ReadMaterialLine(const char* line);
};

// The running game's "ammodefs.dat" with its overrides; null without game tables.
AmmoDataTable* GetAmmoTable();

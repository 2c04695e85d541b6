#pragma once
// Armour, one entry per body type of character, each read from its own file
// "<body>_armor.dat": how well each body part is protected and which hit
// marks show on it for each kind of wound.
#include <cstdint>

#include "game/data/BodyParts.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

struct ArmorData : TrackedObject {
    virtual ~ArmorData() = default;

    // Mark 1 or 2 of the part for the wound kind; null for a kind or part out
    // of range, the empty text for an unset name.
    const char* Mark1(int32_t part, int32_t kind) const;
    const char* Mark2(int32_t part, int32_t kind) const;

    Str name;
    float protection[kBodyPartCount] = {};
    // By wound kind: mark 1 and mark 2 of each part.
    Str marks[kWoundKindCount][2][kBodyPartCount];
};

IndexKey ArmorDataKey(const ArmorData& entry);

class ArmorDataTable : public KeyedDataTable<ArmorData, &ArmorDataKey> {
public:
    static constexpr const char* kClassName = "ArmorDataTable";
    static constexpr uint32_t kClassId = 1060;

    // Reads the armour of the body type from "<body>_armor.dat". Once the file
    // is open every error is fatal, whatever required says.
    void LoadFile(const char* bodyName, int required) override;
    // Override files have no effect on armour.
    void Parse(GMemStream&, int) override {}
    const char* GetClassName() const override { return kClassName; }

    // The body type's armour, its file read on first use; the default entry
    // (the first ever added) when there is none. Null only while empty.
    ArmorData* Get(const char* bodyName);
    ArmorData* Default() const { return Count() > 0 ? GetEntry(0) : nullptr; }
};

// The armour of a body type from the running game's table; null without game tables.
ArmorData* GetArmorData(const char* bodyName);

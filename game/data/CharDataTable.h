#pragma once
// The characters that missions place: suspects, hostages and civilians, each
// with its model, armour class, description and skill values.
#include <cstdint>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

struct CharData : TrackedObject {
    Str name;
    Str description;
    int32_t stress = 0; // 11: used as written, without difficulty modifiers
    int32_t marksmanship = 0;
    int32_t aggression = 0;
    int32_t experience = 0;
    int32_t value5 = 0;
    Str model;
    Str armorClass;

    bool Parse(const char* line, const char*& reason);
};

IndexKey CharDataKey(const CharData& entry);

// Models beginning with "MH", "FH" or "PRH" are civilians', "BG", "BF" or "TAC" suspects'.
bool IsCivilianModelName(const char* model);
bool IsSuspectModelName(const char* model);

class CharDataTable : public KeyedDataTable<CharData, &CharDataKey> {
public:
    static constexpr const char* kClassName = "CharDataTable";
    static constexpr uint32_t kClassId = 1222;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // A random civilian or suspect (by the flags) not among the excluded
    // indices; 0 when none fits.
    int32_t PickRandom(bool civilians, bool suspects, const int32_t* excluded, int32_t excludedCount) const;

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's "characters.dat"; null without game tables.
CharDataTable* GetCharTable();
CharData* GetCharData(const char* name, int32_t* outIndex = nullptr);

#pragma once
// Effects by name: the effect class (plugin type 2) and the parameters the
// effect object receives. Names ending in "_low" and "_med" are the cheaper
// variants of an effect; lookups answer the variant of the detail level.
#include <cstdint>

#include "engine/GKeyValue.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

inline constexpr int32_t kDetailLevels = 3; // 0 low, 1 medium, 2 high

struct EffectData : TrackedObject {
    Str name;
    uint32_t classId = 0;
    KeyValueList parameters;
    int32_t variants[kDetailLevels] = {};

    bool Parse(const char* line, const char*& reason);
};

IndexKey EffectDataKey(const EffectData& entry);

// "key=value, ..." in lower case, appended to the list in order; a key without
// a value fails the whole text. A null text is an empty list.
bool ParseKeyValueList(const char* text, KeyValueList& list);

// The player's detail setting (0..2); the application installs its query.
using DetailLevelQuery = int32_t (*)();
void SetDetailLevelQuery(DetailLevelQuery query);
int32_t CurrentDetailLevel();

class EffectDataTable : public KeyedDataTable<EffectData, &EffectDataKey> {
public:
    static constexpr const char* kClassName = "EffectDataTable";
    static constexpr uint32_t kClassId = 1200;

    // Links every entry to its variants after each file.
    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // The variant of the name at the current detail level; entry 0 when absent.
    EffectData* GetEffectData(const char* name, int32_t* outIndex = nullptr) const;
    EffectData* GetEffectDataForDetail(int32_t index) const;

    void LinkVariants();

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's "effects.dat" with its overrides; null without game tables.
EffectDataTable* GetEffectTable();
EffectData* GetEffectData(const char* name, int32_t* outIndex = nullptr);
EffectData* GetEffectDataForDetail(int32_t index);

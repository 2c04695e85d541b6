#pragma once
// The character models multiplayer players choose from: the side each
// belongs to, the name shown, and the armour it wears with its damage factor.
#include <cstdint>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

struct MPModelData : TrackedObject {
    Str modelName;
    int32_t teamCode = 0;
    Str displayName;
    Str armorName;
    float armorFactor = 1.0f;
};

IndexKey MPModelDataKey(const MPModelData& entry);

class MPModelDataTable : public KeyedDataTable<MPModelData, &MPModelDataKey> {
public:
    static constexpr const char* kClassName = "MPModelDataTable";
    static constexpr uint32_t kClassId = 1062;

    // Both sections are tried before a failure of a required file is reported.
    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // A random model of the team (the low 8 bits of the code); 0 when none.
    int32_t PickRandom(int32_t teamCode) const;

protected:
    bool ReadSection(int32_t n, DataFileReader& reader, const char*& reason) override;

private:
    bool ReadModel(const char* line);
    bool ReadArmor(const char* line);
};

// The running game's "mpmodels.dat" with its overrides; null without game tables.
MPModelDataTable* GetMPModelTable();

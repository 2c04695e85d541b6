#pragma once
// Camouflage patterns and the texture substitutions that put a pattern on a
// skin: every "CAMO" in a texture name becomes the pattern's name, unless an
// override names the replacement for that skin, pattern and texture.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/SortedIndex.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

struct CamoData : TrackedObject {
    Str name; // never holds ":"
    int32_t teamCode = 0;
    Str secondName;
    Str displayName;
};

struct CamoOverride : TrackedObject {
    Str key; // "skin:camo:texture"
    Str replacement;
};

IndexKey CamoDataKey(const CamoData& entry);
IndexKey CamoOverrideKey(const CamoOverride& entry);

// The skin whose materials a pattern changes.
class CamoSkin {
public:
    virtual ~CamoSkin() = default;
    // Every material that used from now uses to.
    virtual void ReplaceTexture(ResourceHandle from, ResourceHandle to) = 0;
};

class CamoDataTable : public KeyedDataTable<CamoData, &CamoDataKey> {
public:
    static constexpr const char* kClassName = "CamoDataTable";
    static constexpr uint32_t kClassId = 1061;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    void ApplyToSkin(const char* skinName, const char* camoName, CamoSkin& skin, const ResourceHandle* textures,
                     int32_t count) const;
    // A random pattern of the team (the low 8 bits of the code); 0 when none.
    int32_t PickRandom(int32_t teamCode) const;
    // The replacement of the key, or null.
    const char* FindOverride(const char* skin, const char* camo, const char* texture) const;

    const SortedIndex& Overrides() const { return overrides_; }

protected:
    bool ReadSection(int32_t n, DataFileReader& reader, const char*& reason) override;

private:
    bool ReadPattern(const char* line, const char*& reason);
    bool ReadOverride(const char* line);

    EntryIndex<CamoOverride, &CamoOverrideKey> overrides_;
};

// The running game's "camo.dat" with its overrides; null without game tables.
CamoDataTable* GetCamoTable();

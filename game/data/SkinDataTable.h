#pragma once
// The skins (skinned meshes): mesh files, the names of their skeleton and
// instances, and two image rectangles.
#include <cstdint>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

inline constexpr size_t kSkinNameMax = 29;

struct SkinData : TrackedObject {
    Str name;
    Str meshFile;
    Str lowMeshFile;
    Str instanceName0; // name + "*0" when the mesh file is given
    Str instanceName1; // name + "*1" when the low-detail mesh file is given
    Str skeletonName;  // name + "*S"
    Str extraName;
    float rect1[4] = {}; // left, top, right, bottom as fractions of the image
    float height1 = 0.0f;
    float rect2[4] = {};
    float height2 = 0.0f;
    int32_t gasImmune = 0;

    bool Parse(const char* line, const char*& reason);
};

IndexKey SkinDataKey(const SkinData& entry);

class SkinDataTable : public KeyedDataTable<SkinData, &SkinDataKey> {
public:
    static constexpr const char* kClassName = "SkinDataTable";
    static constexpr uint32_t kClassId = 1000;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // A missing name is fatal ("%s: entry %s not found"); null should that return.
    SkinData* GetSkinData(const char* name, int32_t* outIndex = nullptr) const;

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's "skins.dat" with its overrides; null without game tables.
SkinDataTable* GetSkinTable();
SkinData* GetSkinData(const char* name, int32_t* outIndex = nullptr);
SkinData* GetSkinDataByIndex(int32_t index);

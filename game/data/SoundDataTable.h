#pragma once
// Named sounds: the engine sound resource each name plays, its volume,
// ranges and loop flag. "name*N" picks one of the variants name0 .. nameN.
#include <cstdint>

#include "engine/GResource.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

struct SoundData : TrackedObject {
    ~SoundData();

    int32_t locked = 0;
    Str name;
    Str resource;
    int32_t volume = 100;
    float innerRange = 0.0f;
    float outerRange = 0.0f; // above 0: positional
    int32_t loop = 0;
    ResourceHandle handle = 0;
    float value7 = -1.0f; // negative: unset
    float value8 = -1.0f;

    bool Parse(const char* line);
};

IndexKey SoundDataKey(const SoundData& entry);

class SoundDataTable : public KeyedDataTable<SoundData, &SoundDataKey> {
public:
    static constexpr const char* kClassName = "SoundDataTable";
    static constexpr uint32_t kClassId = 1004;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // The index of the name, a "*N" suffix drawn as one of the variants 0..N;
    // 0 when absent.
    int32_t FindIndex(const char* name) const;

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The tables the mission loader reads from "sounds.dat"; null without game tables.
SoundDataTable* GetSoundTable();
SoundData* GetSoundData(const char* name, int32_t* outIndex = nullptr);
SoundData* GetSoundDataByIndex(int32_t index);
// False for the first sound of the file too: index 0 means none.
bool HasSoundData(const char* name);
// The engine sound of the resource name, not loaded.
ResourceHandle GetSoundResource(const char* name);

#pragma once
// Named acoustic environments: three small mode numbers and a delay.
#include <cstdint>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

// Samples per second of the delay, and the longest delay (four seconds).
inline constexpr int32_t kSoundEnvRate = 22050;
inline constexpr uint32_t kSoundEnvDelayMax = 88200;

struct SoundEnvData : TrackedObject {
    Str name;
    int32_t mode1 = 0; // 0..3
    int32_t mode2 = 0; // 0..4
    int32_t mode3 = 0; // 0..4
    int32_t delay = 0; // samples

    bool Parse(const char* line, const char*& reason);
};

IndexKey SoundEnvDataKey(const SoundEnvData& entry);

class SoundEnvDataTable : public KeyedDataTable<SoundEnvData, &SoundEnvDataKey> {
public:
    static constexpr const char* kClassName = "SoundEnvDataTable";
    static constexpr uint32_t kClassId = 1020;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's table of "sounds.dat"; null without game tables.
SoundEnvDataTable* GetSoundEnvTable();
// Entry 0 and index 0 when absent.
SoundEnvData* GetSoundEnvData(const char* name, int32_t* outIndex = nullptr);
SoundEnvData* GetSoundEnvDataByIndex(int32_t index);

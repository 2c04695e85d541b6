/*
 * Reads named sound environments from the "SoundEnv" section and finds them again by name or
 * index. The table class is registered under its class name and id, and GetSoundEnvTable asks for
 * it by that same name. ParseEntry turns the reader's current line into an entry, which
 * SoundEnvData::Parse fills and range-checks. The lookup functions fetch the table on each call
 * and return null without one.
 */
#include "game/data/SoundEnvDataTable.h"

#include <cmath>
#include <memory>

#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, SoundEnvDataTable> gRegistration(kPluginDataTable, SoundEnvDataTable::kClassName,
                                                               SoundEnvDataTable::kClassId);

const ScanningFormat kFormat{"SoundEnv", "Section 'SoundEnv' not found", "Error reading sound env data, line %d  %s",
                             kDataLineSize};

// Seconds to samples, truncated, held to the 32-bit range.
int32_t DelaySamples(float seconds) {
    // The product is held in a double because converting an out-of-range value to int32_t is
    // undefined. 0.5 seconds gives 11025 samples.
    const double samples = std::trunc(static_cast<double>(seconds) * static_cast<double>(kSoundEnvRate));
    // Written as a negated test so that NaN lands here too; the caller's unsigned check then
    // rejects INT32_MIN.
    if (!(samples > -2147483648.0)) return INT32_MIN;
    if (samples > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(samples);
}

} // namespace

IndexKey SoundEnvDataKey(const SoundEnvData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

bool SoundEnvData::Parse(const char* line, const char*& reason) {
    // A line with missing or unreadable words fails with reason still null; only the range check
    // sets a text.
    reason = nullptr;
    WordCursor cursor(line);
    char nameWord[kWordBufferSize];
    float seconds = 0.0f;
    if (!cursor.Next(nameWord) || !cursor.NextInt(mode1) || !cursor.NextInt(mode2) || !cursor.NextInt(mode3) ||
        !cursor.NextFloat(seconds))
        return false;
    name.Assign(nameWord);
    delay = DelaySamples(seconds);
    // Compared unsigned, so negative values fail too.
    if (static_cast<uint32_t>(mode1) > 3 || static_cast<uint32_t>(mode2) > 4 || static_cast<uint32_t>(mode3) > 4 ||
        static_cast<uint32_t>(delay) > kSoundEnvDelayMax) {
        reason = "Parameter out of range";
        return false;
    }
    return true;
}

void SoundEnvDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* SoundEnvDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<SoundEnvData>();
    // The unique_ptr frees a half-filled entry on failure; release() hands a good one to the
    // caller.
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

SoundEnvDataTable* GetSoundEnvTable() {
    return dynamic_cast<SoundEnvDataTable*>(GetDataTable(SoundEnvDataTable::kClassName, "sounds.dat"));
}

SoundEnvData* GetSoundEnvData(const char* name, int32_t* outIndex) {
    SoundEnvDataTable* envs = GetSoundEnvTable();
    if (!envs) {
        if (outIndex) *outIndex = 0;
        return nullptr;
    }
    return envs->FindEntryQuiet(name, outIndex);
}

SoundEnvData* GetSoundEnvDataByIndex(int32_t index) {
    SoundEnvDataTable* envs = GetSoundEnvTable();
    return envs ? envs->GetEntry(index) : nullptr;
}

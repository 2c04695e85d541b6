/*
 * Loads the "Sounds" section into entries that each hold a sound handle, and finds them by name or
 * index. An entry marked for preload locks its sound while it is parsed and unlocks it when
 * destroyed, so the lock lasts as long as the entry. Name lookups go through FindIndex, where a
 * '*' asks for a random variant.
 */
#include "game/data/SoundDataTable.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/TableAssets.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, SoundDataTable> gRegistration(kPluginDataTable, SoundDataTable::kClassName,
                                                            SoundDataTable::kClassId);

const ScanningFormat kFormat{"Sounds", "Section 'Sounds' not found", "Error reading sound data, line %d  %s",
                             kDataLineSize};

} // namespace

IndexKey SoundDataKey(const SoundData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

// Only an entry that took a lock gives one back; locked is set right after LockSound.
SoundData::~SoundData() {
    if (locked) TheTableAssets().UnlockSound(handle);
}

bool SoundData::Parse(const char* line) {
    WordCursor cursor(line);
    char nameWord[kWordBufferSize], resourceWord[kWordBufferSize];
    // Both words are required, and a line without them is refused before any sound is looked up or
    // locked.
    if (!cursor.Next(nameWord) || !cursor.Next(resourceWord)) return false;
    name.Assign(nameWord);
    resource.Assign(resourceWord);
    // Fields missing at the end keep their defaults.
    int32_t preload = 0;
    (void)(cursor.NextInt(volume) && cursor.NextFloat(innerRange) && cursor.NextFloat(outerRange) &&
           cursor.NextInt(loop) && cursor.NextFloat(value7) && cursor.NextFloat(value8) && cursor.NextInt(preload));
    TableAssets& assets = TheTableAssets();
    handle = assets.FindSound(resource.Text(), false);
    if (preload) {
        assets.LockSound(handle);
        locked = 1;
    }
    return true;
}

void SoundDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* SoundDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    reason = nullptr;
    auto entry = std::make_unique<SoundData>();
    if (!entry->Parse(reader.Line())) return nullptr;
    // Ownership passes to the caller; a refused entry was freed by the unique_ptr.
    return entry.release();
}

int32_t SoundDataTable::FindIndex(const char* name) const {
    if (!name) return 0;
    const char* star = std::strchr(name, '*');
    if (!star) return DataTable::FindIndexQuiet(name);
    // The number after the star is the highest variant, counted from 0: "step*3" looks up one of
    // "step0" to "step3". Each such lookup takes a draw from the shared generator, so repeated
    // calls may give different entries.
    const int32_t variants = TextToInt(star + 1);
    const std::string chosen = std::string(name, star) + std::to_string(RandomInt(0, variants));
    return DataTable::FindIndexQuiet(chosen.c_str());
}

SoundDataTable* GetSoundTable() {
    // The cast gives null for a table of another class as well as for a null pointer, so the
    // callers below test the result.
    return dynamic_cast<SoundDataTable*>(GetDataTable(SoundDataTable::kClassName, "sounds.dat"));
}

SoundData* GetSoundData(const char* name, int32_t* outIndex) {
    SoundDataTable* sounds = GetSoundTable();
    const int32_t index = sounds ? sounds->FindIndex(name) : 0;
    if (outIndex) *outIndex = index;
    return sounds ? sounds->GetEntry(index) : nullptr;
}

SoundData* GetSoundDataByIndex(int32_t index) {
    SoundDataTable* sounds = GetSoundTable();
    return sounds ? sounds->GetEntry(index) : nullptr;
}

bool HasSoundData(const char* name) {
    SoundDataTable* sounds = GetSoundTable();
    // Index 0 counts as not found. For a starred name the answer concerns only the variant drawn
    // in this call.
    return sounds && sounds->FindIndex(name) != 0;
}

ResourceHandle GetSoundResource(const char* name) {
    // Goes straight to the assets by resource name, so the table is not consulted and a '*' is not
    // expanded here.
    return TheTableAssets().FindSound(name, false);
}

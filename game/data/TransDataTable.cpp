/*
 * Reads transition times from a table file and answers them by a pair of names. Parse hands the
 * stream to the shared scanning code with this table's section name and messages; ParseEntry turns
 * a line into an entry, and TransDataKey gives the key by which GetTime finds it.
 */
#include "game/data/TransDataTable.h"

#include <memory>

#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

// Being a global, it registers the class during program start, before a table is asked for by name
// or id.
PluginRegistration<DataTable, TransDataTable> gRegistration(kPluginDataTable, TransDataTable::kClassName,
                                                            TransDataTable::kClassId);

const ScanningFormat kFormat{"Transition", "Section 'Transition' not found", "Error reading trans data, line %d  %s",
                             kDataLineSize};

} // namespace

IndexKey TransDataKey(const TransData& entry) {
    return IndexKey{entry.from.Text(), entry.to.Text(), 0};
}

bool TransData::Parse(const char* line, const char*& reason) {
    reason = nullptr;
    WordCursor cursor(line);
    char fromWord[kWordBufferSize], toWord[kWordBufferSize], timeWord[kWordBufferSize];
    // Fewer than three words fail with reason still null; words behind the third are ignored.
    if (!cursor.Next(fromWord) || !cursor.Next(toWord) || !cursor.Next(timeWord)) return false;
    from.Assign(fromWord);
    to.Assign(toWord);
    time = TextToFloat(timeWord);
    // A time that is not a number reads as 0 and passes this test.
    if (time < 0.0f) {
        reason = "Invalid transition time";
        return false;
    }
    return true;
}

void TransDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* TransDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<TransData>();
    // On failure the unique_ptr frees the entry; on success release hands ownership to the caller.
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

float TransDataTable::GetTime(const char* from, const char* to, float defaultTime) const {
    int32_t index = FindKey(IndexKey{from, to, 0});
    // Runs when the exact pair is missing; an entry with time 0 is a hit and does not fall through
    // to the default.
    if (index < 0) index = FindKey(IndexKey{"default", "default", 0});
    const TransData* entry = index >= 0 ? GetEntry(index) : nullptr;
    return entry ? entry->time : defaultTime;
}

TransDataTable* GetTransDataTable(const char* fileName) {
    GameTables* tables = TheGameTables();
    // The cast gives null when the table found under that name is of another class.
    return tables ? dynamic_cast<TransDataTable*>(tables->Get(FileTable::Trans, fileName)) : nullptr;
}

/*
 * Loads keyed entries from data files and looks them up by name or index. LoadFile opens a stream
 * and hands it to the table's own Parse, which can use ParseScanning for one section or
 * ParseSearching for several; by default both get entries from ParseEntry and pass them to Store.
 * entries_ holds the entries and accelerator_ finds their indexes by key, so Store has to keep the
 * two in step. Lookups that miss fall back to entry 0, except Contains and FindKey.
 */
#include "game/data/DataTable.h"

#include <memory>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/data/CheckedFormat.h"

DataTable::DataTable(SortedIndex::KeyOf keyOf, SortedIndex::DeleteEntry deleteEntry)
    : entries_(keyOf, deleteEntry, 20), keyOf_(keyOf), deleteEntry_(deleteEntry), accelerator_(entries_, keyOf) {}

DataTable::~DataTable() = default;

const char* DataTable::GetFileName() const {
    return fileName_.Text();
}

void DataTable::LoadFile(const char* fileName, int required) {
    FileManagerList* files = gEngineGlobals->fileManager;
    std::unique_ptr<GMemStream> stream(files && fileName ? files->Open(fileName) : nullptr);
    if (!stream) {
        if (required) GEngine::ErrorOpening(nullptr, fileName);
        return;
    }
    Parse(*stream, 1);
}

void* DataTable::GetEntry(int32_t index) const {
    if (index < 0 || index >= entries_.Count()) index = 0;
    return entries_.EntryAt(index);
}

int32_t DataTable::FindKey(const IndexKey& key) const {
    return accelerator_.Find(key);
}

void* DataTable::FindEntryQuiet(const char* name, int32_t* outIndex) const {
    // A miss looks the same as a hit on entry 0, so a caller that must tell them apart needs
    // Contains or FindKey.
    int32_t index = FindKey(name);
    if (index < 0) index = 0;
    if (outIndex) *outIndex = index;
    return entries_.EntryAt(index);
}

void* DataTable::FindEntry(const char* name, int32_t* outIndex) const {
    // A miss would write "%s: entry %s not found" to the game log, which keeps nothing.
    return FindEntryQuiet(name, outIndex);
}

int32_t DataTable::FindIndexQuiet(const char* name) const {
    const int32_t index = FindKey(name);
    return index < 0 ? 0 : index;
}

int32_t DataTable::FindIndex(const char* name) const {
    return FindIndexQuiet(name);
}

bool DataTable::Contains(const char* name) const {
    return FindKey(name) >= 0;
}

void DataTable::DestroyEntry(void* entry) const {
    if (entry && deleteEntry_) deleteEntry_(entry);
}

int32_t DataTable::Store(void* entry) {
    if (!entry) return -1;
    // The key is hashed once, for the search and for the new slot.
    const uint32_t hash = keyOf_ ? HashIndexKey(keyOf_(entry)) : 0;
    // A table without a key function skips the search, so each of its entries is appended.
    const int32_t existing = keyOf_ ? accelerator_.Find(keyOf_(entry), hash) : -1;
    if (existing >= 0) {
        // The replacing line goes to the game log, which keeps nothing. The key is
        // equal, so the accelerator's slot for this index stays right.
        entries_.Replace(existing, entry);
        OnStored(entry, existing);
        return existing;
    }
    const int32_t index = entries_.Add(entry);
    if (index < 0) {
        DestroyEntry(entry);
        return -1;
    }
    // Added only once entries_ has accepted the entry, since the slot needs the index that Add
    // returned.
    accelerator_.Add(index, hash);
    OnStored(entry, index);
    return index;
}

void DataTable::OnStored(void*, int32_t) {}

void* DataTable::ParseEntry(DataFileReader&, const char*& reason) {
    reason = nullptr;
    return nullptr;
}

void DataTable::ReportReadingError(int required, const char* readingFormat, int line, const char* reason) const {
    if (!required) return;
    char text[GEngine::kReportBufferSize];
    // The finished text goes out through "%s", so a percent sign in the reason is not formatted a
    // second time.
    CheckedFormat(text, sizeof text, readingFormat, {line, reason ? reason : ""});
    GEngine::Error(nullptr, "%s", text);
}

namespace {

// Links the entries a parse adds to an empty table in one go when it ends, however it ends.
class AddingBatch {
public:
    explicit AddingBatch(SortedIndex& index) : index_(index) { index_.BeginBatch(); }
    ~AddingBatch() { index_.EndBatch(); }
    AddingBatch(const AddingBatch&) = delete;
    AddingBatch& operator=(const AddingBatch&) = delete;

private:
    SortedIndex& index_;
};

} // namespace

void DataTable::ParseScanning(GMemStream& stream, int required, const ScanningFormat& format) {
    // A guard object, so the batch is also ended on each early return below.
    const AddingBatch batch(entries_);
    DataFileReader reader(stream, format.lineSize);
    if (!reader.SeekSection(format.section)) {
        if (required) GEngine::Error(nullptr, "%s", format.notFoundText);
        return;
    }
    while (reader.NextLine()) {
        const char first = reader.Line()[0];
        // For the lines Strings, {, a 1, }: SeekSection stops at the first, the opening brace is
        // skipped, a 1 goes to ParseEntry and the closing brace ends the parse without an error.
        if (first == '{') continue;
        if (first == '}') return;
        const char* reason = nullptr;
        void* entry = ParseEntry(reader, reason);
        if (!entry) {
            ReportReadingError(required, format.readingFormat, reader.LineNumber(), reason);
            return;
        }
        if (Store(entry) < 0) {
            ReportReadingError(required, format.readingFormat, reader.LineNumber(), "Too many entries");
            return;
        }
    }
    // The end of the file inside the section.
    ReportReadingError(required, format.readingFormat, reader.LineNumber(), nullptr);
}

bool DataTable::ReadSection(int32_t, DataFileReader& reader, const char*& reason) {
    reason = nullptr;
    while (reader.NextLine()) {
        // FindSection has already consumed the "{", so the first line read here is the first of
        // the body.
        if (reader.Line()[0] == '}') return true;
        void* entry = ParseEntry(reader, reason);
        if (!entry) return false;
        if (Store(entry) < 0) {
            reason = "Too many entries";
            return false;
        }
    }
    return false;
}

void DataTable::ParseSearching(GMemStream& stream, int required, const SearchingFormat& format) {
    const AddingBatch batch(entries_);
    DataFileReader reader(stream, format.lineSize);
    for (int32_t n = 0; n < format.sectionCount; ++n) {
        reader.Rewind();
        const char* reason = nullptr;
        if (reader.FindSection(format.sections[n]) == 0 && ReadSection(n, reader, reason)) continue;
        // Entries stored before a failure stay in the table, whether or not the parse goes on.
        if (required) {
            ReportReadingError(required, format.readingFormat, reader.LineNumber(), reason);
            return;
        }
    }
}

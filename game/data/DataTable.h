#pragma once
// Base of every data table: the entries of one kind of data file, kept under
// the index they were first added with and found by key without regard to
// case. Each kind of table supplies its parser; this base holds what they
// share: adding and replacing entries, the lookups, and the two ways of
// reading sections.
#include <cstdint>
#include <memory>

#include "engine/Memory.h"
#include "engine/SortedIndex.h"
#include "game/data/DataFileReader.h"
#include "game/data/KeyAccelerator.h"
#include "game/data/Str.h"

class GMemStream;

// What a table that reads its one section in the scanning form tells the reader.
struct ScanningFormat {
    const char* section;      // "Strings"
    const char* notFoundText; // "Section 'Strings' not found"
    // The reading message; it receives the line number (%d) and the reason (%s).
    const char* readingFormat; // "Error reading string data, line %d  %s"
    size_t lineSize;           // line buffer, terminator included
};

// What a table that reads named sections in the searching form tells the reader.
struct SearchingFormat {
    const char* const* sections; // in the order they are read
    int32_t sectionCount;
    const char* readingFormat; // as for ScanningFormat
    size_t lineSize;
};

class DataTable : public TrackedObject {
public:
    virtual ~DataTable();
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    // Opens the file through the engine's file manager and parses it as
    // required: a file that exists is always read as required. A missing file
    // is fatal ("Error opening %s") only when required is non-zero.
    virtual void LoadFile(const char* fileName, int required);
    // Reads the table's sections; override files come through here with required 0.
    virtual void Parse(GMemStream& stream, int required) = 0;
    virtual const char* GetClassName() const = 0;
    // The empty text when none was set.
    virtual const char* GetFileName() const;

    void SetFileName(const char* name) { fileName_.Assign(name); }

    int32_t Count() const { return entries_.Count(); }
    // The entry at the index; entry 0 for an index out of range; null only
    // while the table is empty.
    void* GetEntry(int32_t index) const;
    // The entry and its index; entry 0 and index 0 when the name is absent
    // (the not-found line goes to the game log, which keeps nothing).
    void* FindEntry(const char* name, int32_t* outIndex = nullptr) const;
    void* FindEntryQuiet(const char* name, int32_t* outIndex = nullptr) const;
    // The index, 0 when absent.
    int32_t FindIndex(const char* name) const;
    int32_t FindIndexQuiet(const char* name) const;
    bool Contains(const char* name) const;
    // The index of the entry with the key, -1 when absent.
    int32_t FindKey(const IndexKey& key) const;
    int32_t FindKey(const char* name) const { return FindKey(IndexKey{name, nullptr, 0}); }

    const SortedIndex& Index() const { return entries_; }

protected:
    DataTable(SortedIndex::KeyOf keyOf, SortedIndex::DeleteEntry deleteEntry);

    // Takes the entry: a new key is appended, a known key replaces the entry
    // stored under it and keeps that index. Returns the index, or -1 when the
    // table is full (the entry is then destroyed).
    int32_t Store(void* entry);
    // Tables whose entries record their own index set it here.
    virtual void OnStored(void* entry, int32_t index);

    // The scanning form: from the current position to the first line that
    // begins with the section name, then entry lines up to the first line
    // beginning with "}"; lines beginning with "{" are skipped.
    void ParseScanning(GMemStream& stream, int required, const ScanningFormat& format);
    // Reads one entry from the reader's current line (and, for entries that
    // span lines, further lines). Null on failure, with a reason or none.
    virtual void* ParseEntry(DataFileReader& reader, const char*& reason);

    // The searching form: for each section in turn the stream is rewound and
    // the section found wherever it lies, then read by ReadSection. A missing
    // section or a failing reader ends a required parse with the reading
    // message; without required the next section is tried.
    void ParseSearching(GMemStream& stream, int required, const SearchingFormat& format);
    // Reads the body of section number n, up to its "}"; false on failure, with
    // a reason or none. The default stores every line's entry from ParseEntry.
    virtual bool ReadSection(int32_t n, DataFileReader& reader, const char*& reason);

    // The reading message of a required parse; a failure of an override file is silent.
    void ReportReadingError(int required, const char* readingFormat, int line, const char* reason) const;

private:
    void DestroyEntry(void* entry) const;

    Str fileName_;
    SortedIndex entries_;
    SortedIndex::KeyOf keyOf_;
    SortedIndex::DeleteEntry deleteEntry_;
    // Finds keys without walking the tree, which a file in key order turns into a list.
    KeyAccelerator accelerator_;
};

// A table whose entries are of one type, destroyed with delete.
template <class Entry, IndexKey (*KeyOfEntry)(const Entry&)> class KeyedDataTable : public DataTable {
public:
    Entry* GetEntry(int32_t index) const { return static_cast<Entry*>(DataTable::GetEntry(index)); }
    Entry* FindEntry(const char* name, int32_t* outIndex = nullptr) const {
        return static_cast<Entry*>(DataTable::FindEntry(name, outIndex));
    }
    Entry* FindEntryQuiet(const char* name, int32_t* outIndex = nullptr) const {
        return static_cast<Entry*>(DataTable::FindEntryQuiet(name, outIndex));
    }

protected:
    KeyedDataTable() : DataTable(&KeyOfErased, &DeleteErased) {}

    int32_t Store(std::unique_ptr<Entry> entry) { return DataTable::Store(entry.release()); }

private:
    static IndexKey KeyOfErased(const void* entry) { return KeyOfEntry(*static_cast<const Entry*>(entry)); }
    static void DeleteErased(void* entry) { delete static_cast<Entry*>(entry); }
};

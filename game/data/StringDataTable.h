#pragma once
// Tables of (key, text) pairs: the game's texts, the menu texts and the
// numeric settings. Entry 0 is never found by its key, so the first entry of
// a string file only holds the place.
#include <cstdint>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

class GMemStream;

// Line buffers of string files, terminator included.
inline constexpr size_t kStringLineSize = 6000;

struct StringEntry : TrackedObject {
    Str key;
    Str text;

    // Reads one entry from its first line and, for a "[key]" entry, the lines
    // up to "[end]". False when the line is invalid; the reason is then set
    // or null.
    bool Parse(GMemStream& stream, const char* line, const char*& reason, int* lineCounter);
};

IndexKey StringEntryKey(const StringEntry& entry);

// Undoes the text escapes in place: a tab becomes a blank; "\n" becomes a line
// feed (a blank right behind it is dropped); "\t" a blank; "\/" a slash (a
// run of backslashes before the slash goes with it).
void UnescapeText(char* text);

class StringDataTable : public KeyedDataTable<StringEntry, &StringEntryKey> {
public:
    static constexpr const char* kClassName = "StringDataTable";
    static constexpr uint32_t kClassId = 1202;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // The entry's text, or the shared "not found" text, which the next miss
    // overwrites; the index through the pointer (0 when missing).
    const Str* Lookup(const char* key, int32_t* outIndex = nullptr) const;
    // The text of the entry; entry 0 for an index out of range; "" for none.
    const char* GetTextByIndex(int32_t index) const;
    // Puts the text in under the key: a known key keeps its index.
    void Replace(const char* key, const char* text);

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The text returned for the most recent missing key.
const Str& StringNotFoundText();
// Sets that text to "<string '" + key + "' not found>" and returns it.
const Str* NoteMissingString(const char* key);

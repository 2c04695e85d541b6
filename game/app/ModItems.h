#pragma once
// The mods' "moditems.dat" into the HUD item table, whose rows are keyed by
// their leading 16-bit number. The table's owner supplies its row parser.
#include <cstdint>
#include <memory>

#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/SortedIndex.h"
#include "game/app/ModManager.h"
#include "game/data/DataFileReader.h"

// The lines of the "Items" block of a file: skips to the line beginning with
// "Items", then hands out the block's lines up to its "}".
class ModItemLines {
public:
    explicit ModItemLines(GMemStream& stream) : reader_(stream) {}
    // Null at the end of the block or of the file.
    const char* Next();

private:
    DataFileReader reader_;
    bool inBlock_ = false;
    bool done_ = false;
};

// A row whose key the table holds replaces that row in place; a new key is
// appended. A line that is no row (the parser gives null) ends the file.
template <class Entry, IndexKey (*KeyOfEntry)(const Entry&)>
void ReadModItems(GMemStream& stream, EntryIndex<Entry, KeyOfEntry>& items,
                  std::unique_ptr<Entry> (*parse)(const char* line, uint32_t flags), uint32_t flags) {
    ModItemLines lines(stream);
    while (const char* line = lines.Next()) {
        std::unique_ptr<Entry> row = parse(line, flags);
        if (!row) return;
        const int32_t known = items.Find(KeyOfEntry(*row));
        if (known >= 0) {
            items.Replace(known, row.release());
        } else if (items.Add(row.get()) >= 0) {
            row.release();
        } else {
            return; // the table is full
        }
    }
}

// Each active mod's "moditems.dat", in mod order.
template <class Entry, IndexKey (*KeyOfEntry)(const Entry&)>
void ApplyModItemOverrides(const ModManager& mods, EntryIndex<Entry, KeyOfEntry>& items,
                           std::unique_ptr<Entry> (*parse)(const char* line, uint32_t flags), uint32_t flags) {
    for (int32_t n = 0; ModRecord* mod = mods.GetActiveMod(n); ++n) {
        if (!mod->source) continue;
        std::unique_ptr<GMemStream> stream{mod->source->Open("moditems.dat")};
        if (stream) ReadModItems(*stream, items, parse, flags);
    }
}

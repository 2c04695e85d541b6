/*
 * Looks up game and menu texts in their string tables, falling back to the shared "not found" text
 * when there is no table.
 */
#include "game/data/StringLookup.h"

#include "game/data/GameTables.h"
#include "game/data/StringDataTable.h"

namespace {

// The "not found" text when no string table can be had.
const Str* Missing(const char* key, int32_t* outIndex) {
    if (outIndex) *outIndex = 0;
    return NoteMissingString(key);
}

} // namespace

const char* LookupString(const char* key, int32_t* outIndex) {
    GameTables* tables = TheGameTables();
    StringDataTable* strings = tables ? tables->GetStringTable() : nullptr;
    // For a missing key this points into the shared text, so it holds only until the next miss.
    return (strings ? strings->Lookup(key, outIndex) : Missing(key, outIndex))->Text();
}

bool LookupMenuString(const Str& key, Str& out) {
    GameTables* tables = TheGameTables();
    StringDataTable* strings = tables ? tables->GetMenuStringTable() : nullptr;
    int32_t index = 0;
    const Str* text = strings ? strings->Lookup(key.Text(), &index) : Missing(key.Text(), &index);
    out.Assign(text->Text());
    // Index 0 means missing; out then holds the "not found" text.
    return index != 0;
}

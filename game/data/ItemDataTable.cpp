/*
 * Builds one character kind's item table, in which a record holds an item name, twelve animation
 * names and the handles found for them. Parse passes the stream and the wording in kFormat to the
 * inherited scanning code, and ParseEntry makes an owned record out of one line through
 * ItemData::Parse. GetItemDataTable gets such a table from the game tables.
 */
#include "game/data/ItemDataTable.h"

#include <memory>

#include "engine/EngineUtils.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableAssets.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, ItemDataTable> gRegistration(kPluginDataTable, ItemDataTable::kClassName,
                                                           ItemDataTable::kClassId);

const ScanningFormat kFormat{"InventoryItems", "Section 'InventoryItems' not found",
                             "Error reading item data, line %d  %s", kDataLineSize};

void ToLower(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

} // namespace

IndexKey ItemDataKey(const ItemData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

bool ItemData::Parse(const char* line) {
    WordCursor cursor(line);
    char words[1 + kItemAnimCount][kWordBufferSize] = {};
    int count = 0;
    while (count < 1 + kItemAnimCount && cursor.Next(words[count]))
        ++count;
    // The name and eleven animations are required; only the twelfth animation may be left out, and
    // it then takes the eleventh's name below.
    if (cursor.TooLong() || count < kItemAnimCount) return false;
    for (auto& word : words) {
        // A zero word becomes empty text, which is what lets the defaults below fill it. The item
        // name goes through the same loop, so "None" is stored as "none" and later comparisons
        // must ignore case.
        if (IsZeroWord(word)) word[0] = '\0';
        ToLower(word);
    }
    name.Assign(words[0]);
    for (int i = 0; i < kItemAnimCount; ++i)
        animNames[i].Assign(words[1 + i]);
    // Animations come in groups of one, one, two, three, three and two; the
    // later names of a group default to the first.
    static const int kInherits[][2] = {{3, 2}, {5, 4}, {6, 4}, {8, 7}, {9, 7}, {11, 10}};
    // No source index is itself a target, so the order of the pairs does not matter. With index 4
    // "aim" and index 5 empty, 5 becomes "aim"; if 4 is empty too, 5 stays empty.
    for (const auto& pair : kInherits)
        if (animNames[pair[0]].IsEmpty()) animNames[pair[0]] = animNames[pair[1]];
    // Runs after the defaults so that an inherited name gets a handle as well. A name that is
    // still empty gets handle 0 without a lookup.
    for (int i = 0; i < kItemAnimCount; ++i)
        animHandles[i] = animNames[i].IsEmpty() ? 0 : TheTableAssets().FindSkelAnim(animNames[i].Text());
    return true;
}

void ItemDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* ItemDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    reason = nullptr;
    auto entry = std::make_unique<ItemData>();
    // A bad line frees the record and leaves the reason null; a good one passes ownership to the
    // caller.
    if (!entry->Parse(reader.Line())) return nullptr;
    return entry.release();
}

bool ItemDataTable::BeginsWithNone() const {
    const ItemData* first = Count() > 0 ? GetEntry(0) : nullptr;
    return first && StrEqualNoCase(first->name.Text(), "None");
}

ItemDataTable* GetItemDataTable(const char* fileName) {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<ItemDataTable*>(tables->Get(FileTable::Item, fileName)) : nullptr;
}

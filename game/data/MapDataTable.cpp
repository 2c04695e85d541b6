/*
 * Reads map rows from their section and offers lookups of the result by name or index. ParseEntry
 * builds one MapData per row; its Parse first splits the whole row into words and only then checks
 * and converts them, so a short row fails before any text is assigned. The officers' loadouts and
 * the medal flags share one bracketed four-part form, taken apart by SplitFour. The free functions
 * at the end fetch the table from the running game on each call and cope with its absence.
 */
#include "game/data/MapDataTable.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/EngineUtils.h"
#include "engine/SortedIndex.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/StringLookup.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, MapDataTable> gRegistration(kPluginDataTable, MapDataTable::kClassName,
                                                          MapDataTable::kClassId);

const ScanningFormat kFormat{"Maps", "Section 'Maps' not found", "Error reading map data, line %d  %s", kDataLineSize};

const char kPartEnds[] = " ,\t";

// "(" and four parts, the first three ending at a blank, comma or tab, the last at ")".
bool SplitFour(const char* word, char (&parts)[4][kWordBufferSize]) {
    if (word[0] != '(') return false;
    const char* p = word + 1;
    for (int i = 0; i < 3; ++i) {
        const char* end = nullptr;
        // A part that runs to the end of the text means fewer than four parts, so the word is
        // refused.
        if (!CopyUntil(p, kPartEnds, parts[i], sizeof parts[i], &end) || *end == '\0') return false;
        // Skips the whole run of separators: in "(M4, 2,1,0)" the comma and the blank after "M4"
        // count as one break. Doubled commas therefore do not make an empty part.
        p = end + std::strspn(end, kPartEnds);
    }
    const char* close = nullptr;
    return CopyUntil(p, ")", parts[3], sizeof parts[3], &close) && *close == ')';
}

// The first three names must match as a whole, while "BEN" only has to begin the name; case is
// ignored throughout.
bool IsRifle(const char* name) {
    return StrEqualNoCase(name, "MP5") || StrEqualNoCase(name, "MP5S") || StrEqualNoCase(name, "M4") ||
           CompareNoCaseN(name, "BEN", 3) == 0;
}

int32_t NotNegative(const char* text) {
    const int32_t value = TextToInt(text);
    return value < 0 ? 0 : value;
}

} // namespace

IndexKey MapDataKey(const MapData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

const char* MapData::ParseOfficerItem(const char* word, OfficerItem& item) {
    char parts[4][kWordBufferSize];
    if (!SplitFour(word, parts)) return "invalid officer item format";
    // Both checks come before the first assignment, so a refused word leaves the item as it was.
    if (!IsRifle(parts[0])) return "invalid rifle type";
    item.rifle.Assign(parts[0]);
    item.flashbangs = NotNegative(parts[1]);
    item.gasGrenades = NotNegative(parts[2]);
    item.c2Charges = NotNegative(parts[3]);
    return nullptr;
}

const char* MapData::ParseMedals(const char* word) {
    char parts[4][kWordBufferSize];
    if (!SplitFour(word, parts)) return "invalid medal format";
    for (int i = 0; i < kMapMedals; ++i)
        medals[i] = TextToInt(parts[i]) > 0 ? 1 : 0;
    return nullptr;
}

// Fails with a null reason when a word is missing, and with a text when a value is refused. The
// entry may then be partly filled, so the caller has to discard it.
bool MapData::Parse(const char* line, const char*& reason) {
    reason = nullptr;
    WordCursor cursor(line);
    char nameWord[kWordBufferSize], loadoutWords[kMapLoadouts][kWordBufferSize], medalWord[kWordBufferSize];
    char descriptionWord[kWordBufferSize], previewWord[kWordBufferSize];
    if (!cursor.Next(nameWord) || !cursor.NextInt(timeframe)) return false;
    for (auto& word : loadoutWords)
        if (!cursor.Next(word)) return false;
    if (!cursor.Next(medalWord) || !cursor.NextInt(playable) || !cursor.Next(descriptionWord) ||
        !cursor.Next(previewWord))
        return false;
    if (timeframe >= 2) {
        reason = "invalid timeframe";
        return false;
    }
    name.Assign(nameWord);
    description.Assign(LookupString(descriptionWord));
    // A dot anywhere counts as an extension: "night.tga" stays as it is, "night" becomes
    // "night.bmp".
    if (std::strchr(previewWord, '.')) {
        previewPicture.Assign(previewWord);
    } else {
        previewPicture.Assign((std::string(previewWord) + ".bmp").c_str());
    }
    for (int i = 0; i < kMapLoadouts; ++i)
        if ((reason = ParseOfficerItem(loadoutWords[i], loadouts[i])) != nullptr) return false;
    return (reason = ParseMedals(medalWord)) == nullptr;
}

void MapDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* MapDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<MapData>();
    // On failure the unique_ptr frees the partly filled entry; on success ownership goes out with
    // the raw pointer.
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

MapDataTable* GetMapTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<MapDataTable*>(tables->Get(GameTable::Maps)) : nullptr;
}

MapData* GetMapData(const char* name, int32_t* outIndex) {
    MapDataTable* maps = GetMapTable();
    if (!maps) {
        // Index 0 is also a valid position, so callers must test the returned pointer, not the
        // index.
        if (outIndex) *outIndex = 0;
        return nullptr;
    }
    return maps->FindEntry(name, outIndex);
}

MapData* GetMapDataByIndex(int32_t index) {
    MapDataTable* maps = GetMapTable();
    return maps ? maps->GetEntry(index) : nullptr;
}

/*
 * Reads the loading screen rows and finds them again by map name and entry number. Each row
 * becomes a MapLoadEntry whose picture names are resolved to sprite handles while parsing, so the
 * table assets must be usable by then. The word "0" stands for "nothing" in the picture, text and
 * music columns as well as inside the slide list. Lookups that miss fall back to index 0 instead
 * of reporting the miss.
 */
#include "game/data/MapLoadDataTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableAssets.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, MapLoadDataTable> gRegistration(kPluginDataTable, MapLoadDataTable::kClassName,
                                                              MapLoadDataTable::kClassId);

const ScanningFormat kFormat{"MapLoadData", "Section 'MapLoadData' not found",
                             "Error reading map load data, line %d  %s", kDataLineSize};

void AssignWord(Str& out, const char* word) {
    out.Assign(IsZeroWord(word) ? nullptr : word);
}

// "(" picture, ... ")"; "()" or a word without "(" holds none.
bool ParseSlides(const char* word, std::vector<ResourceHandle>& slides) {
    if (word[0] != '(' || std::strcmp(word, "()") == 0) return true;
    const char* close = std::strchr(word, ')');
    // A missing ")" is tolerated: "(a,b" reads like "(a,b)".
    const std::string inner = close ? std::string(word + 1, close) : std::string(word + 1);
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        std::string item = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The searches return npos when nothing is found; min turns that into the item's length,
        // so an item of blanks only becomes empty.
        item.erase(0, std::min(item.find_first_not_of(" \t"), item.size()));
        // Cuts at the first blank after the name, which drops trailing blanks and anything behind
        // them.
        item.erase(std::min(item.find_first_of(" \t"), item.size()));
        // Empty items are errors, as in "(a,,b)" or "(a,)".
        if (item.empty()) return false;
        // A "0" item is accepted but adds no slide: "(a,0,b)" yields two sprites, so positions in
        // the vector need not match those in the file.
        if (item != "0") slides.push_back(TheTableAssets().FindSprite(item.c_str()));
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

} // namespace

IndexKey MapLoadEntryKey(const MapLoadEntry& entry) {
    return IndexKey{entry.mapName.Text(), nullptr, entry.entryNumber};
}

bool MapLoadEntry::Parse(const char* line, const char*& reason) {
    reason = nullptr;
    WordCursor cursor(line);
    char mapWord[kWordBufferSize], words[5][kWordBufferSize];
    int32_t tutorialValue = 0;
    if (!cursor.Next(mapWord) || !cursor.NextInt(entryNumber) || !cursor.NextInt(tutorialValue)) return false;
    for (auto& word : words)
        if (!cursor.Next(word)) return false;
    mapName.Assign(mapWord);
    // Only the value 1 sets the flag; other numbers count as 0.
    tutorial = tutorialValue == 1 ? 1 : 0;
    establishingPicture = IsZeroWord(words[0]) ? 0 : TheTableAssets().FindSprite(words[0]);
    AssignWord(establishingTextKey, words[1]);
    AssignWord(careerMusic, words[2]);
    AssignWord(music, words[3]);
    if (!ParseSlides(words[4], slides)) {
        reason = "invalid map format";
        return false;
    }
    return true;
}

void MapLoadDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* MapLoadDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<MapLoadEntry>();
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

int32_t MapLoadDataTable::FindIndex(const char* mapName, int32_t entryNumber) const {
    // A miss would write "%s: entry (map=%s, entry=%d) not found" to the game log, which keeps nothing.
    const int32_t index = FindKey(IndexKey{mapName, nullptr, entryNumber});
    // Hides the miss, so this result cannot tell "absent" from "first entry". Code that needs the
    // difference has to use FindKey.
    return index < 0 ? 0 : index;
}

int32_t MapLoadDataTable::CountEntries(const char* mapName) const {
    int32_t count = 0;
    // Asks FindKey because FindIndex would turn the first gap into 0 and the loop would run on to
    // Count(). Entries numbered 0, 1 and 3 give 2.
    while (count < Count() && FindKey(IndexKey{mapName, nullptr, count}) >= 0)
        ++count;
    return count;
}

MapLoadDataTable* GetMapLoadTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<MapLoadDataTable*>(tables->Get(GameTable::MapLoad)) : nullptr;
}

MapLoadEntry* GetMapLoadData(const char* mapName, int32_t entryNumber, int32_t* outIndex) {
    MapLoadDataTable* table = GetMapLoadTable();
    const int32_t index = table ? table->FindIndex(mapName, entryNumber) : 0;
    if (outIndex) *outIndex = index;
    // With a table present, an unknown key yields whatever GetEntry returns for index 0, not a
    // null chosen here.
    return table ? table->GetEntry(index) : nullptr;
}

/*
 * Reads the character list and picks characters from it at random. ParseEntry has CharData::Parse
 * check one line and hands over the finished entry. Whether a character is a civilian or a suspect
 * is not stored: PickRandom works it out from the first letters of the model name each time.
 */
#include "game/data/CharDataTable.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/SortedIndex.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, CharDataTable> gRegistration(kPluginDataTable, CharDataTable::kClassName,
                                                           CharDataTable::kClassId);

const ScanningFormat kFormat{"Characters", "Section 'Characters' not found", "Error reading char data, line %d  %s",
                             kDataLineSize};

const char kInvalid[] = "Invalid parameter";

// The list ends with a null pointer, which each caller's array must keep as its last element.
bool BeginsWithAny(const char* text, const char* const* prefixes) {
    for (; *prefixes; ++prefixes)
        if (CompareNoCaseN(text, *prefixes, std::strlen(*prefixes)) == 0) return true;
    return false;
}

} // namespace

IndexKey CharDataKey(const CharData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

bool IsCivilianModelName(const char* model) {
    static const char* const kPrefixes[] = {"MH", "FH", "PRH", nullptr};
    return model && BeginsWithAny(model, kPrefixes);
}

bool IsSuspectModelName(const char* model) {
    static const char* const kPrefixes[] = {"BG", "BF", "TAC", nullptr};
    return model && BeginsWithAny(model, kPrefixes);
}

bool CharData::Parse(const char* line, const char*& reason) {
    // Holds for each early return below and is cleared once the columns have passed.
    reason = kInvalid;
    WordCursor cursor(line);
    char nameWord[kWordBufferSize], modelWord[kWordBufferSize], armorWord[kWordBufferSize];
    // The || chain stops at the first column that can't be read, and its order is the column order
    // of the file.
    if (!cursor.Next(nameWord) || !cursor.NextInt(stress) || !cursor.NextInt(marksmanship) ||
        !cursor.NextInt(aggression) || !cursor.NextInt(experience) || !cursor.NextInt(value5) ||
        !cursor.Next(modelWord) || !cursor.Next(armorWord))
        return false;
    // The limits themselves are allowed: stress 11 and experience 40 pass, 12 and 41 do not.
    if (stress > 11 || marksmanship > 10 || aggression > 10 || experience > 40) return false;
    reason = nullptr;
    name.Assign(nameWord);
    // A zero word means no model, while the armour word is stored as it stands.
    model.Assign(IsZeroWord(modelWord) ? nullptr : modelWord);
    armorClass.Assign(armorWord);
    const char* rest = cursor.Rest();
    // The description is the rest of the line up to a "}" or the end, blanks inside it included.
    std::string text(rest, std::strcspn(rest, "}"));
    // For a text of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole text
    // goes. Trimming has to come before the test for "0", or "0 " would be kept as a description.
    text.erase(text.find_last_not_of(" \t") + 1);
    if (text == "0") {
        description.Assign(nullptr);
    } else {
        AssignDisplayText(description, text.c_str());
    }
    return true;
}

void CharDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* CharDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<CharData>();
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

// Returns an index into the table. The 0 for no match is also the index of the first character,
// whether or not that one fits or is excluded.
int32_t CharDataTable::PickRandom(bool civilians, bool suspects, const int32_t* excluded, int32_t excludedCount) const {
    int32_t found[100];
    int32_t n = 0;
    for (int32_t i = 0; i < Count() && n < 100; ++i) {
        const CharData* character = GetEntry(i);
        if (!character) continue;
        const char* model = character->model.Text();
        // With both flags off each character is passed over, and so is one whose model has none of
        // the known prefixes.
        if (!(civilians && IsCivilianModelName(model)) && !(suspects && IsSuspectModelName(model))) continue;
        bool skip = false;
        // Stops at the first hit; a null list excludes nobody.
        for (int32_t k = 0; excluded && k < excludedCount && !skip; ++k)
            skip = excluded[k] == i;
        if (!skip) found[n++] = i;
    }
    return n == 0 ? 0 : found[GameRand() % n];
}

CharDataTable* GetCharTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<CharDataTable*>(tables->Get(GameTable::Characters)) : nullptr;
}

CharData* GetCharData(const char* name, int32_t* outIndex) {
    CharDataTable* characters = GetCharTable();
    if (!characters) {
        // Without a table the index is still set, so the caller doesn't read an unset value.
        if (outIndex) *outIndex = 0;
        return nullptr;
    }
    return characters->FindEntry(name, outIndex);
}

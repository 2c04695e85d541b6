/*
 * Reads ammunition text into AmmoData entries found by name. ReadSection hands each line to the
 * reader for its section: a definition creates or replaces an entry, while body and material lines
 * fill in one that already exists, so definitions must come first. A line that cannot be read
 * fails its section and leaves stored entries unchanged. GetAmmoTable gives the rest of the game
 * typed access to the result.
 */
#include "game/data/AmmoDataTable.h"

#include <cstring>
#include <memory>
#include <typeinfo>

#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

// A namespace-scope object, so the class registers itself during start-up without a call from
// elsewhere.
PluginRegistration<DataTable, AmmoDataTable> gRegistration(kPluginDataTable, AmmoDataTable::kClassName,
                                                           AmmoDataTable::kClassId);

// The position in this list is the section number n of ReadSection and also indexes
// kSectionReasons, so the three must be changed together.
const char* const kSections[] = {"AmmoDefs", "AmmoVsBody", "AmmoVsMaterials"};
const SearchingFormat kFormat{kSections, 3, "Error reading ammo data, line %d  %s", kDataLineSize};
const char* const kSectionReasons[] = {"Unable to read section 'AmmoDefs'", "Unable to read section 'AmmoVsBody'",
                                       "Unable to read section 'AmmoVsMaterials'"};

// The three parts of "(x,y,z)": x and y end at commas, z at the bracket.
struct Group {
    char first[kWordBufferSize];
    char second[kWordBufferSize];
    char third[kWordBufferSize];
};

// Checking the delimiter after each copy tells a finished part from the end of the text: "(50,20)"
// fails because no second comma follows 20.
bool SplitGroup(const char* word, Group& group) {
    if (word[0] != '(') return false;
    const char* p = word + 1;
    if (!CopyUntil(p, ",", group.first, sizeof group.first, &p) || *p != ',') return false;
    if (!CopyUntil(p + 1, ",", group.second, sizeof group.second, &p) || *p != ',') return false;
    return CopyUntil(p + 1, ")", group.third, sizeof group.third, &p) && *p == ')';
}

bool ParseBodyGroup(const char* word, AmmoRecord& record) {
    Group group;
    if (!SplitGroup(word, group)) return false;
    const int32_t kind = ParseWoundKind(group.third);
    // Tested before any field is written. The text order is a, b, kind, with a and b in percent:
    // 50 and 20 become 0.5 and 0.2.
    if (kind < 0) return false;
    record.a = TextToFloat(group.first) / 100.0f;
    record.b = TextToFloat(group.second) / 100.0f;
    record.kind = kind;
    return true;
}

bool ParseMaterialGroup(const char* word, AmmoRecord& record) {
    Group group;
    if (!SplitGroup(word, group)) return false;
    record.a = TextToFloat(group.first) / 100.0f;
    // A part that begins with 0 stands for no name. Only the first character is compared, so a
    // real name must not begin with 0.
    record.name1.Assign(group.second[0] == '0' ? nullptr : group.second);
    record.name2.Assign(group.third[0] == '0' ? nullptr : group.third);
    return true;
}

// Reads exactly count groups behind the name into a scratch copy, so that a
// bad line leaves the entry as it was.
template <size_t N>
bool ReadGroups(const char* rest, AmmoRecord (&target)[N], bool (*parse)(const char*, AmmoRecord&)) {
    auto groups = std::make_unique<AmmoRecord[]>(N);
    WordCursor words(rest);
    char word[kWordBufferSize];
    size_t count = 0;
    while (words.Next(word)) {
        // The count is tested first, so a surplus group is refused before it could be parsed past
        // the end of the array.
        if (count == N || !parse(word, groups[count])) return false;
        ++count;
    }
    // An overlong word ends the loop just as the end of the line does, so it has to be asked for
    // separately.
    if (words.TooLong() || count != N) return false;
    for (size_t i = 0; i < N; ++i)
        target[i] = groups[i];
    return true;
}

} // namespace

IndexKey AmmoDataKey(const AmmoData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

// All eight words are collected before the first field is set, so a short line changes nothing.
// What follows them, spaces included, supplies the display name.
bool AmmoData::Parse(const char* line) {
    WordCursor words(line);
    char w[8][kWordBufferSize];
    for (auto& word : w)
        if (!words.Next(word)) return false;
    name.Assign(w[0]);
    damage = TextToFloat(w[1]);
    fraction = TextToFloat(w[2]) / 100.0f;
    lessLethal = TextToInt(w[3]);
    kindFlag2 = TextToInt(w[4]);
    kindFlag3 = TextToInt(w[5]);
    range = TextToFloat(w[6]);
    // Keeps the low 16 bits: 70000 becomes 4464, and 40000 becomes negative.
    noise = static_cast<int16_t>(static_cast<uint32_t>(TextToInt(w[7])) & 0xFFFF);
    thrown = std::strncmp(w[0], "_throw_", 7) == 0 ? 1 : 0;
    AssignDisplayText(displayName, words.Rest());
    return true;
}

void AmmoDataTable::Parse(GMemStream& stream, int required) {
    ParseSearching(stream, required, kFormat);
}

bool AmmoDataTable::ReadDefinition(const char* line) {
    auto entry = std::make_unique<AmmoData>();
    if (!entry->Parse(line)) return false;
    // A redefinition keeps the body and material values of the entry it replaces.
    const int32_t existing = FindKey(entry->name.Text());
    // The copying must be done before Store, which takes the new entry in place of the old one.
    if (const AmmoData* old = existing >= 0 ? GetEntry(existing) : nullptr) {
        for (int32_t i = 0; i < kAmmoMaterialCount; ++i)
            entry->materials[i] = old->materials[i];
        for (int32_t i = 0; i < kBodyPartCount; ++i)
            entry->body[i] = old->body[i];
    }
    return Store(std::move(entry)) >= 0;
}

bool AmmoDataTable::ReadBodyLine(const char* line) {
    WordCursor words(line);
    char name[kWordBufferSize];
    if (!words.Next(name)) return false;
    const int32_t index = FindKey(name);
    AmmoData* entry = index >= 0 ? GetEntry(index) : nullptr;
    // A name without a definition fails here, and with it the section.
    return entry && ReadGroups(words.Rest(), entry->body, &ParseBodyGroup);
}

bool AmmoDataTable::ReadMaterialLine(const char* line) {
    WordCursor words(line);
    char name[kWordBufferSize];
    if (!words.Next(name)) return false;
    const int32_t index = FindKey(name);
    AmmoData* entry = index >= 0 ? GetEntry(index) : nullptr;
    return entry && ReadGroups(words.Rest(), entry->materials, &ParseMaterialGroup);
}

bool AmmoDataTable::ReadSection(int32_t n, DataFileReader& reader, const char*& reason) {
    // Set in advance so that each failing return carries it. Only the closing bracket clears it;
    // running out of lines before that is a failure too.
    reason = kSectionReasons[n];
    while (reader.NextLine()) {
        const char* line = reader.Line();
        if (line[0] == '}') {
            reason = nullptr;
            return true;
        }
        const bool read = n == 0 ? ReadDefinition(line) : n == 1 ? ReadBodyLine(line) : ReadMaterialLine(line);
        if (!read) return false;
    }
    return false;
}

// Null also when the table in that slot is of an unrelated class, so callers must check the
// result.
AmmoDataTable* GetAmmoTable() {
    GameTables* tables = TheGameTables();
    DataTable* table = tables ? tables->Get(GameTable::Ammo) : nullptr;
    // The registry makes this very class; the type compare spares each shot the general cast.
    if (table && typeid(*table) == typeid(AmmoDataTable)) return static_cast<AmmoDataTable*>(table);
    // Reached for a class derived from AmmoDataTable, which the exact type compare turns down, and
    // for a null table, which stays null.
    return dynamic_cast<AmmoDataTable*>(table);
}

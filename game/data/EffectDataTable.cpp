/*
 * Reads effect definitions, ties each to its low, medium and high variant, and answers lookups
 * with the variant for the current detail level. The base's scanning parser calls ParseEntry for
 * the entries of a file, and EffectData::Parse splits the line into name, class and parameters.
 * LinkVariants then stores indices in every entry, so a lookup costs one key search and one array
 * access. These indices are only right if linking runs again after entries were added, which Parse
 * does after each file.
 */
#include "game/data/EffectDataTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/EngineUtils.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, EffectDataTable> gRegistration(kPluginDataTable, EffectDataTable::kClassName,
                                                             EffectDataTable::kClassId);

const ScanningFormat kFormat{"Effects", "Section 'Effects' not found", "Error reading effect data, line %d  %s",
                             kDataLineSize};

// Longer text between the parentheses is cut without an error before it is split into pairs.
constexpr size_t kParameterTextMax = 299;
constexpr size_t kKeyValueTextMax = 1999;

DetailLevelQuery gDetailLevel = nullptr;

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && StrEqualNoCase(text.c_str() + text.size() - n, suffix);
}

} // namespace

IndexKey EffectDataKey(const EffectData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

void SetDetailLevelQuery(DetailLevelQuery query) {
    gDetailLevel = query;
}

// Without an installed query the highest level is used. The result is clamped because callers
// index variants with it: -1 becomes 0 and 7 becomes 2.
int32_t CurrentDetailLevel() {
    const int32_t level = gDetailLevel ? gDetailLevel() : kDetailLevels - 1;
    return level < 0 ? 0 : level >= kDetailLevels ? kDetailLevels - 1 : level;
}

// Splits at commas, and each pair at its first "=": "Size=4, Color=Red" appends size/4 and
// color/red. Blanks are skipped only in front of a key; those before "=" or inside a value are
// kept. A trailing comma is accepted. On failure the pairs before the bad one have already been
// appended.
bool ParseKeyValueList(const char* text, KeyValueList& list) {
    if (!text) return true;
    std::string copy(text, std::min(std::strlen(text), kKeyValueTextMax));
    for (char& c : copy)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    size_t at = 0;
    while (at < copy.size()) {
        at = copy.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        const size_t equals = copy.find('=', at);
        if (equals == std::string::npos) return false;
        const size_t comma = copy.find(',', equals + 1);
        const std::string key = copy.substr(at, equals - at);
        const std::string value =
            copy.substr(equals + 1, comma == std::string::npos ? std::string::npos : comma - equals - 1);
        list.Append(key.c_str(), value.c_str());
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

// Takes a line such as "Spark SomeClass (size=4)". On false, reason holds the message and the
// entry may be partly filled, so the caller must drop it.
bool EffectData::Parse(const char* line, const char*& reason) {
    WordCursor cursor(line);
    char nameWord[kWordBufferSize], classWord[kWordBufferSize];
    if (!cursor.Next(nameWord) || !cursor.Next(classWord)) {
        reason = "invalid parameters";
        return false;
    }
    const char* open = std::strchr(line, '(');
    if (!open) {
        reason = "no parameters section, or section not enclosed by ()";
        return false;
    }
    const char* close = std::strchr(open + 1, ')');
    if (!close) {
        reason = "parameters section missing )";
        return false;
    }
    const char* inner = SkipSpaces(open + 1);
    // The distance below is cast to size_t, where a negative value would become a huge length.
    if (inner > close) inner = close;
    const std::string parameterText(inner, std::min(static_cast<size_t>(close - inner), kParameterTextMax));
    name.Assign(nameWord);
    if (IsZeroWord(classWord)) {
        reason = "no classname specified";
        return false;
    }
    classId = FindPluginID(kPluginEffect, classWord, nullptr);
    if (classId == 0) {
        reason = "class not found";
        return false;
    }
    if (!ParseKeyValueList(parameterText.c_str(), parameters)) {
        reason = "invalid parameter format";
        return false;
    }
    return true;
}

void EffectDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
    // Also after a failing override file: its entries must not point at entry 0.
    LinkVariants();
}

// On failure the half-filled entry is freed here and null returned with the reason set; on success
// ownership passes to the caller.
void* EffectDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    reason = nullptr;
    auto entry = std::make_unique<EffectData>();
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

// Goes over all entries each time, since a later file can bring a variant for an earlier effect.
// With "Smoke" at 5, "Smoke_low" at 6 and no "_med", entry 5 gets {6, 5, 5} and entry 6 gets {6,
// 6, 5}.
void EffectDataTable::LinkVariants() {
    for (int32_t i = 0; i < Count(); ++i) {
        EffectData* entry = static_cast<EffectData*>(Index().EntryAt(i));
        if (!entry) continue;
        const std::string name = entry->name.Text();
        // Both suffixes have four characters. A name that is no longer than that has no base and
        // is treated as a plain effect.
        const std::string base = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
        auto indexOf = [this](const std::string& key) { return FindIndexQuiet(key.c_str()); };
        int32_t* slot = entry->variants;
        if (!base.empty() && EndsWithNoCase(name, "_low")) {
            slot[0] = i;
            slot[1] = indexOf(base + "_med");
            slot[2] = indexOf(base);
        } else if (!base.empty() && EndsWithNoCase(name, "_med")) {
            slot[0] = indexOf(base + "_low");
            slot[1] = i;
            slot[2] = indexOf(base);
        } else {
            slot[0] = indexOf(name + "_low");
            slot[1] = indexOf(name + "_med");
            slot[2] = i;
        }
        for (int32_t d = 0; d < kDetailLevels; ++d)
            if (slot[d] <= 0) slot[d] = i;
    }
}

// The index written out is that of the chosen variant, not of the name asked for: at level 0,
// "Smoke" from the example in LinkVariants gives 6.
EffectData* EffectDataTable::GetEffectData(const char* name, int32_t* outIndex) const {
    const int32_t found = FindKey(name);
    int32_t index = 0;
    if (found > 0) {
        const EffectData* entry = GetEntry(found);
        index = entry ? entry->variants[CurrentDetailLevel()] : 0;
    }
    if (outIndex) *outIndex = index;
    return GetEntry(index);
}

// The detail level is read at each call, so an index kept by a caller follows a changed setting.
// Any variant's index will do, as a "_low" entry links back to the full effect. An index out of
// range gives entry 0.
EffectData* EffectDataTable::GetEffectDataForDetail(int32_t index) const {
    if (index < 0 || index >= Count()) return GetEntry(0);
    const EffectData* entry = GetEntry(index);
    return entry ? GetEntry(entry->variants[CurrentDetailLevel()]) : GetEntry(0);
}

EffectDataTable* GetEffectTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<EffectDataTable*>(tables->Get(GameTable::Effects)) : nullptr;
}

EffectData* GetEffectData(const char* name, int32_t* outIndex) {
    EffectDataTable* effects = GetEffectTable();
    if (!effects) {
        if (outIndex) *outIndex = 0;
        return nullptr;
    }
    return effects->GetEffectData(name, outIndex);
}

EffectData* GetEffectDataForDetail(int32_t index) {
    EffectDataTable* effects = GetEffectTable();
    return effects ? effects->GetEffectDataForDetail(index) : nullptr;
}

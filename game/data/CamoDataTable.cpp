/*
 * Reads camouflage patterns and texture overrides, and uses them to swap the textures of a skin.
 * ReadSection passes the lines of section 0 to ReadPattern, which fills the table itself, and
 * those of section 1 to ReadOverride, which fills overrides_. Patterns have to be in place first,
 * because an override for an unknown pattern is refused. ApplyToSkin then works from both the
 * naming rule and the overrides, without changing the table.
 */
#include "game/data/CamoDataTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/TableAssets.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, CamoDataTable> gRegistration(kPluginDataTable, CamoDataTable::kClassName,
                                                           CamoDataTable::kClassId);

const char* const kSections[] = {"Camos", "CamoTexOverrides"};
const SearchingFormat kFormat{kSections, 2, "Error reading camo data, line %d  %s", kDataLineSize};
// Indexed by the same section number as kSections, so the two lists must stay in step.
const char* const kSectionReasons[] = {"Unable to read section 'Camos'", "Unable to read section 'CamoTexOverrides'"};

constexpr size_t kTextureNameSize = 256;

std::string OverrideKey(const char* skin, const char* camo, const char* texture) {
    return std::string(skin ? skin : "") + ":" + (camo ? camo : "") + ":" + (texture ? texture : "");
}

} // namespace

IndexKey CamoDataKey(const CamoData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

IndexKey CamoOverrideKey(const CamoOverride& entry) {
    return IndexKey{entry.key.Text(), nullptr, 0};
}

void CamoDataTable::Parse(GMemStream& stream, int required) {
    ParseSearching(stream, required, kFormat);
}

bool CamoDataTable::ReadPattern(const char* line, const char*& reason) {
    WordCursor cursor(line);
    char name[kWordBufferSize], team[kWordBufferSize], second[kWordBufferSize];
    if (!cursor.Next(name) || !cursor.Next(team) || !cursor.Next(second)) return false;
    // The colon separates the parts of an override key. Pattern "b:c" with texture "d" and pattern
    // "b" with texture "c:d" would otherwise both give "skin:b:c:d".
    if (std::strchr(name, ':')) {
        reason = "Camo name may not contain ':'";
        return false;
    }
    auto entry = std::make_unique<CamoData>();
    entry->name.Assign(name);
    entry->teamCode = TextToInt(team);
    entry->secondName.Assign(second);
    AssignDisplayText(entry->displayName, cursor.Rest());
    return Store(std::move(entry)) >= 0;
}

bool CamoDataTable::ReadOverride(const char* line) {
    WordCursor cursor(line);
    char camo[kWordBufferSize], skin[kWordBufferSize], texture[kWordBufferSize], replacement[kWordBufferSize];
    // The file puts the pattern before the skin, while the key starts with the skin.
    if (!cursor.Next(camo) || !cursor.Next(skin) || !cursor.Next(texture) || !cursor.Next(replacement)) return false;
    if (!Contains(camo)) return false;
    const std::string key = OverrideKey(skin, camo, texture);
    const int32_t existing = overrides_.Find(key.c_str());
    // A repeated override changes the replacement in place; the key, and with it the place in the
    // index, stays the same.
    if (existing >= 0) {
        overrides_.EntryAt(existing)->replacement.Assign(replacement);
        return true;
    }
    auto entry = std::make_unique<CamoOverride>();
    entry->key.Assign(key.c_str());
    entry->replacement.Assign(replacement);
    if (overrides_.Add(entry.get()) < 0) return false;
    // The index holds the entry once Add has accepted it; before that a failure lets the
    // unique_ptr free it.
    entry.release();
    return true;
}

bool CamoDataTable::ReadSection(int32_t n, DataFileReader& reader, const char*& reason) {
    while (reader.NextLine()) {
        const char* line = reader.Line();
        if (line[0] == '}') return true;
        // Set before each line, so the readers need to give a reason only when they have a more
        // exact one.
        reason = kSectionReasons[n];
        if (!(n == 0 ? ReadPattern(line, reason) : ReadOverride(line))) return false;
    }
    // The lines ran out before the closing "}".
    reason = kSectionReasons[n];
    return false;
}

const char* CamoDataTable::FindOverride(const char* skin, const char* camo, const char* texture) const {
    const int32_t index = overrides_.Find(OverrideKey(skin, camo, texture).c_str());
    return index >= 0 ? overrides_.EntryAt(index)->replacement.Text() : nullptr;
}

void CamoDataTable::ApplyToSkin(const char* skinName, const char* camoName, CamoSkin& skin,
                                const ResourceHandle* textures, int32_t count) const {
    std::string cutSkin(skinName ? skinName : "");
    // A skin name counts up to its first "*": "guard*2" looks up overrides for "guard". The min is
    // needed because erase throws when given npos, the result for a name without "*".
    cutSkin.erase(std::min(cutSkin.find('*'), cutSkin.size()));
    TableAssets& assets = TheTableAssets();
    for (int32_t i = 0; textures && i < count; ++i) {
        char renamed[kTextureNameSize];
        if (!ReplaceNoCase(assets.TextureName(textures[i]), "CAMO", camoName, renamed, sizeof renamed)) continue;
        // Overrides are looked up by the name after substitution: "Shirt_CAMO" with pattern
        // "desert" asks for "guard:desert:Shirt_desert".
        const char* chosen = FindOverride(cutSkin.c_str(), camoName, renamed);
        const ResourceHandle texture = assets.FindTexture(chosen ? chosen : renamed, true);
        // When no texture is found the skin keeps the one it has.
        if (texture) skin.ReplaceTexture(textures[i], texture);
    }
}

int32_t CamoDataTable::PickRandom(int32_t teamCode) const {
    int32_t found[100];
    int32_t n = 0;
    for (int32_t i = 0; i < Count() && n < 100; ++i) {
        // Collects the indices of at most 100 matching patterns; later ones are not drawn. A code
        // of 0x0103 looks for team 3.
        const CamoData* camo = GetEntry(i);
        if (camo && camo->teamCode == (teamCode & 0xFF)) found[n++] = i;
    }
    return n == 0 ? 0 : found[GameRand() % n];
}

CamoDataTable* GetCamoTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<CamoDataTable*>(tables->Get(GameTable::Camo)) : nullptr;
}

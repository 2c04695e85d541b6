/*
 * Turns the tab-separated lines of the Items section into HUD entries keyed by the player's
 * inventory index. Load empties the index, reads the base file and then passes the mod streams to
 * ReadMod, so a mod's line for an item replaces the base one. Both readers make a fresh entry for
 * a line, let ParseItemLine fill it and hand its ownership to Store. A bad line ends the base read
 * with an error.
 */
#include "ui/hud/ItemHudTable.h"

#include <memory>

#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/characters/Char.h"
#include "game/data/DataFileReader.h"
#include "ui/hud/HudDataLines.h"
#include "ui/hud/HudGame.h"

namespace {

constexpr char kItemsFile[] = "Items.dat";
constexpr char kSectionName[] = "Items";

// A null player gives -1 for any name, so loading without a player leaves just the empty entry.
int32_t InventoryIndexOf(const char* name, const void* context) {
    const auto* player = static_cast<const Char*>(context);
    return player ? player->Inventory().IndexOfItem(name) : -1;
}

struct SpriteField {
    ResourceHandle ItemHudEntry::*handle;
    const char* missing;
};

// Row i belongs to tab field 2 + i, so this order is the file's column order, and the loop in
// ParseItemLine counts on eight rows.
const SpriteField kSpriteFields[] = {
    {&ItemHudEntry::image, "No Sprite Name"},
    {&ItemHudEntry::primaryAmmoImage, "No Primary Ammo"},
    {&ItemHudEntry::secondaryAmmoImage, "No Secondary Ammo"},
    {&ItemHudEntry::crosshair, "No Crosshair"},
    {&ItemHudEntry::dimCrosshair, "No Dim Crosshair"},
    {&ItemHudEntry::selectCrosshair, "No Select Crosshair"},
    {&ItemHudEntry::zoomCrosshair, "No Zoom Crosshair"},
    {&ItemHudEntry::zoomDimCrosshair, "No Zoom Dim Crosshair"},
};

} // namespace

IndexKey ItemHudEntryKey(const ItemHudEntry& entry) {
    return IndexKey{nullptr, nullptr, entry.itemIndex};
}

bool ParseItemLine(const char* line, const char*& error, ItemHudEntry& entry, ItemIndexOf indexOf,
                   const void* context) {
    char copy[kDataLineSize];
    // The splitter needs writable text. A line longer than the buffer is cut, and a null line
    // reads as empty.
    std::snprintf(copy, sizeof copy, "%s", line ? line : "");
    char* f[kMaxHudFields];
    const int32_t count = SplitTabFields(copy, f, kMaxHudFields);
    const int32_t index = indexOf ? indexOf(f[0], context) : -1;
    entry = ItemHudEntry{};
    // Index 0 is refused too, and an index above 32767 would not fit the int16_t key. The line's
    // other fields go unchecked.
    if (index <= 0 || index > INT16_MAX) return true; // not carried: the empty entry of index 0
    entry.itemIndex = static_cast<int16_t>(index);
    if (count < 2) {
        error = "No Show Count";
        return false;
    }
    entry.showCount = LeadingInt(f[1]) != 0;
    GEngine* engine = TheHudGame().Resources();
    for (int32_t i = 0; i < 8; ++i) {
        // Image i needs at least 3 + i fields: with 5 fields, i = 3 fails on 5 < 6 and reports "No
        // Crosshair".
        if (count < 3 + i) {
            error = kSpriteFields[i].missing;
            return false;
        }
        const char* name = f[2 + i];
        entry.*kSpriteFields[i].handle = IsNoneWord(name) || !engine ? 0 : engine->FindOrCreateSprite(name, false);
    }
    if (count < 11) {
        error = "No Use Kind";
        return false;
    }
    // Kind 3 is kind 1 plus the kept gauge. Other numbers leave the three flags at 0 and the line
    // still counts as good.
    switch (LeadingInt(f[10])) {
    case 1: entry.chargedUse = 1; break;
    case 2: entry.thrownUse = 1; break;
    case 3: entry.chargedUse = entry.keepCharge = 1; break;
    default: break;
    }
    return true;
}

void ItemHudTable::Store(ItemHudEntry* entry) {
    const int32_t known = entries_.FindByShortKey(entry->itemIndex);
    if (known >= 0) {
        entries_.Replace(known, entry);
    } else if (entries_.Add(entry) < 0) {
        delete entry; // the index is full
    }
}

void ItemHudTable::Load(const Char* player) {
    // Cleared before the file is opened, so a missing file leaves an empty table, not indices from
    // an earlier load.
    entries_.Clear();
    std::unique_ptr<GMemStream> stream{OpenHudFile(kItemsFile)};
    if (!stream) return;
    Read(*stream, kItemsFile, &InventoryIndexOf, player);
    // The lambda captures nothing and gets a single context pointer, so table and player travel
    // together.
    struct Visit {
        ItemHudTable* table;
        const Char* player;
    } visit{this, player};
    TheHudGame().ForEachModItemsFile(
        [](GMemStream& mod, void* context) {
            auto* v = static_cast<Visit*>(context);
            v->table->ReadMod(mod, &InventoryIndexOf, v->player);
        },
        &visit);
}

void ItemHudTable::Read(GMemStream& stream, const char* fileName, ItemIndexOf indexOf, const void* context) {
    DataFileReader reader(stream);
    if (!reader.SeekSection(kSectionName)) {
        GEngine::Error(nullptr, "Section 'Items' not found");
        return;
    }
    while (reader.NextLine()) {
        const char* line = reader.Line();
        if (line[0] == '{') continue;
        if (line[0] == '}') return;
        auto entry = std::make_unique<ItemHudEntry>();
        const char* error = "";
        if (!ParseItemLine(line, error, *entry, indexOf, context)) {
            HudReadingError(fileName, reader.LineNumber(), error);
            return;
        }
        Store(entry.release());
    }
    // Reached when the lines run out before a closing brace; entries stored so far stay.
    HudReadingError(fileName, reader.LineNumber(), "");
}

void ItemHudTable::ReadMod(GMemStream& stream, ItemIndexOf indexOf, const void* context) {
    DataFileReader reader(stream);
    if (!reader.SeekSection(kSectionName)) return;
    while (reader.NextLine()) {
        const char* line = reader.Line();
        if (line[0] == '{') continue;
        if (line[0] == '}') return;
        auto entry = std::make_unique<ItemHudEntry>();
        const char* error = "";
        // A mod's bad line is left out; the base table stands.
        if (ParseItemLine(line, error, *entry, indexOf, context)) Store(entry.release());
    }
}

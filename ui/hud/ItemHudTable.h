#pragma once
// The HUD's entry of each item the player carries, from "Items.dat" and the
// active mods' "moditems.dat": the button image strips, the crosshairs and
// how the item is used. Entries are keyed by the item's index in the
// player's inventory; every line of an item the player lacks collapses into
// one empty entry under index 0.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/Memory.h"
#include "engine/SortedIndex.h"

class Char;
class GMemStream;

struct ItemHudEntry : TrackedObject {
    int16_t itemIndex = 0;
    uint8_t showCount = 0;
    ResourceHandle image = 0;
    ResourceHandle primaryAmmoImage = 0;
    ResourceHandle secondaryAmmoImage = 0;
    ResourceHandle crosshair = 0;
    ResourceHandle dimCrosshair = 0;
    ResourceHandle selectCrosshair = 0;
    ResourceHandle zoomCrosshair = 0;
    ResourceHandle zoomDimCrosshair = 0;
    // Used through the progress gauge; through the throw meter; a finished charge keeps its gauge.
    uint8_t chargedUse = 0;
    uint8_t thrownUse = 0;
    uint8_t keepCharge = 0;
};
IndexKey ItemHudEntryKey(const ItemHudEntry& entry);

// Reads one item line; false with the error text on a bad line of a carried
// item. The inventory names the item's index (-1 for none); null means none
// is carried.
using ItemIndexOf = int32_t (*)(const char* name, const void* context);
bool ParseItemLine(const char* line, const char*& error, ItemHudEntry& entry, ItemIndexOf indexOf,
                   const void* context);

class ItemHudTable {
public:
    ItemHudTable() = default;
    ItemHudTable(const ItemHudTable&) = delete;
    ItemHudTable& operator=(const ItemHudTable&) = delete;

    // "Items.dat", then the mods' item files; fatal on a missing file, section or bad line.
    void Load(const Char* player);
    // The same over given streams (the base file named fileName, then the mod files).
    void Read(GMemStream& stream, const char* fileName, ItemIndexOf indexOf, const void* context);
    // A mod's lines: not required, they replace entries of the same item index.
    void ReadMod(GMemStream& stream, ItemIndexOf indexOf, const void* context);

    // -1 when the item index has no entry.
    int32_t FindEntry(int16_t itemIndex) const { return entries_.FindByShortKey(itemIndex); }
    // Null when the item index has no entry.
    const ItemHudEntry* Find(int16_t itemIndex) const { return entries_.EntryAt(FindEntry(itemIndex)); }
    int32_t Count() const { return entries_.Count(); }
    void Clear() { entries_.Clear(); }

private:
    // Replaces the entry of the same item index, or appends it.
    void Store(ItemHudEntry* entry);

    EntryIndex<ItemHudEntry, &ItemHudEntryKey> entries_{20};
};

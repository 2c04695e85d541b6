#pragma once
// The "Buttons" section of a HUD layout file: one entry per game button with
// the item it shows, its place and its kind (0 gun, 1 weapon or tool, 2
// ammunition), read while the root is built and made into HUD buttons.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/SortedIndex.h"

class Char;
class GMemStream;
class HudRoot;

struct HudButtonDef : TrackedObject {
    int16_t gameButton = -1; // the key, first
    int16_t itemIndex = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t kind = 0;
};
IndexKey HudButtonDefKey(const HudButtonDef& def);

// Button ids count up from here; the last one takes every button past it.
inline constexpr int32_t kFirstHudButtonId = 101;
inline constexpr int32_t kLastHudButtonId = 121;

class HudButtonTable {
public:
    HudButtonTable() = default;
    HudButtonTable(const HudButtonTable&) = delete;
    HudButtonTable& operator=(const HudButtonTable&) = delete;

    // Fatal on a missing file or section, or a bad line.
    void Load(const char* fileName, const Char* player);
    // The same over a stream; item names resolve through the player's inventory (none without one).
    void Read(GMemStream& stream, const char* fileName, const Char* player);

    int32_t Count() const { return defs_.Count(); }
    // Table order; null for a released slot.
    const HudButtonDef* At(int32_t i) const { return defs_.EntryAt(i); }
    const HudButtonDef* Find(int32_t gameButton) const {
        return defs_.EntryAt(defs_.FindByShortKey(static_cast<int16_t>(gameButton)));
    }

private:
    EntryIndex<HudButtonDef, &HudButtonDefKey> defs_{20};
};

// Adds the buttons of every entry to the root; true when a kind-1 optiwand entry exists.
bool CreateHudButtons(HudRoot& root, const HudButtonTable& table);

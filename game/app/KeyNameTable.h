#pragma once
// The names of the 256 key codes: the short name that scripts and the
// preferences file use ("SPACE", "F1", ";"), and the texts shown to the player
// for the key and for it shifted, from the string table ("key_" and "skey_"
// followed by the short name). Entry i is key code i.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/SortedIndex.h"
#include "game/data/KeyNames.h"
#include "game/data/Str.h"

struct KeyNameEntry : TrackedObject {
    uint32_t code = 0;
    Str name;        // the short name; "??%d" for a code without one
    Str text;        // shown to the player; empty for a code without a short name
    Str shiftedText; // shown for the shifted key
};

IndexKey KeyNameEntryKey(const KeyNameEntry& entry);

class KeyNameTable : public KeyNameLookup {
public:
    // Built after the data tables exist: a key missing from the string table
    // shows its short name instead.
    KeyNameTable();
    KeyNameTable(const KeyNameTable&) = delete;
    KeyNameTable& operator=(const KeyNameTable&) = delete;

    // Null outside 0..255.
    const KeyNameEntry* GetEntry(uint32_t code) const;
    // By short name without regard to case; null when no key has it.
    const KeyNameEntry* FindEntry(const char* name) const;

    int32_t FindKeyCode(const char* name) const override;
    const char* KeyShortName(uint32_t code) const override;
    // The text shown for the code; "" outside the range.
    const char* KeyText(uint32_t code) const;

private:
    EntryIndex<KeyNameEntry, &KeyNameEntryKey> entries_{kKeyCodeCount};
};

// The application's table, installed once it is built; null before. Callers
// without a table fall back to the fixed short names.
void SetKeyNameTable(const KeyNameTable* table);
const KeyNameTable* TheKeyNameTable();

#pragma once
// The names of the 65 game buttons (fire, crouch, the command menu ...): the
// name that key bindings run as "btn +name" / "btn -name" and that the
// preferences file stores, and the text shown to the player ("btn_" + name in
// the string table). A button whose text is missing there is known only as
// "??%d" with its index. Entry i is game button i.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/SortedIndex.h"
#include "game/data/Str.h"

inline constexpr int32_t kGameButtonCount = 65;

// Game buttons the code names.
inline constexpr int32_t kButtonCrouch = 3;
inline constexpr int32_t kButtonStand = 4;

struct GameButtonEntry : TrackedObject {
    uint32_t index = 0;
    Str name;
    Str text; // shown to the player; empty when the button lost its name
    Str spare;
};

IndexKey GameButtonEntryKey(const GameButtonEntry& entry);

class GameButtonTable {
public:
    // Built after the data tables exist.
    GameButtonTable();
    GameButtonTable(const GameButtonTable&) = delete;
    GameButtonTable& operator=(const GameButtonTable&) = delete;

    // Null outside 0..64.
    const GameButtonEntry* GetEntry(int32_t index) const;
    // By name without regard to case; null when no button has it.
    const GameButtonEntry* FindEntry(const char* name) const;
    // The button's index, -1 when no button has the name.
    int32_t FindButton(const char* name) const;

    // The built-in name of a button, whatever the string table holds; "" outside 0..64.
    static const char* BuiltInName(int32_t index);

private:
    EntryIndex<GameButtonEntry, &GameButtonEntryKey> entries_{kGameButtonCount};
};

// The application's table, installed once it is built; null before. Callers
// without a table fall back to the built-in names.
void SetGameButtonTable(const GameButtonTable* table);
const GameButtonTable* TheGameButtonTable();

// The name of a button through the installed table (the built-in one without); "" outside 0..64.
const char* GameButtonName(int32_t index);
// The index of a button name through the installed table; -1 when none has it.
int32_t FindGameButton(const char* name);

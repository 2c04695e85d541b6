#pragma once
// The custom chat table's block as the preferences keep it, and the mappings
// between a chat set's destination list and the destination codes.
// Sets: 0 "_sl_", 1 "_so_", 2 "_dm_", 3 "_tl_", 4 "_to_" (file numbers 20-24).
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/app/CustomChatLine.h"

struct CustomChatTable {
    // Empties lines 1 to 9 of every set, then reads up to "}" or the end. A line
    // with fewer than two fields ("Invalid button") or a destination outside 0
    // to 8 ("Invalid Send Destination") ends the reading, and its fault is returned;
    // null when every line was good.
    static const char* Read(CustomChatLine* table, const char* data, size_t size);
    // "{", the filled lines (name and text both set) renumbered from 1 within
    // their set, "}". Tabs and line ends inside a field are written as blanks.
    static std::string Write(const CustomChatLine* table);
};

// The set a control or variable name names by its token ("_sl_", "_so_", "_tl_", "_to_", "_dm_", in that
// order); -1 for none.
int32_t SetFromControlName(const char* name);
// The destination of an item of the set's list; 0 outside the list.
int32_t SendToFromListIndex(int32_t set, int32_t index);
// The item that shows a destination; the first item when the list does not hold it.
int32_t ListIndexFromSendTo(int32_t set, int32_t sendTo);

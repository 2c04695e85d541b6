#pragma once
// One line of the custom chat menu: 5 pages of 10 slots, line (page, slot)
// being entry page x 10 + slot.
#include <cstdint>

#include "game/data/Str.h"

inline constexpr int32_t kCustomChatPages = 5;
inline constexpr int32_t kCustomChatSlots = 10;
inline constexpr int32_t kCustomChatLines = kCustomChatPages * kCustomChatSlots;

struct CustomChatLine {
    Str name;           // the menu text
    Str text;           // the chat text sent
    Str sound;          // a sound name
    int32_t sendTo = 0; // 0..8 when valid
};

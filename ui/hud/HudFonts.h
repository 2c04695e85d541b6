#pragma once
// The HUD's 22 fonts by index: the indicator lines name them by number, and
// chat and message lines take their colour from them.
#include <cstdint>

class Font;

inline constexpr int32_t kHudFontCount = 22;
// The font's name; null outside 0..21.
const char* HudFontName(int32_t index);
// The application's font of that index; null outside 0..21 or when it has none.
Font* HudFont(int32_t index);

#pragma once
// What the HUD's data readers share: tab-separated fields, the "NONE" word,
// numbers that must be whole, and the fatal reading message.
#include <cstddef>
#include <cstdint>

class GMemStream;

inline constexpr int32_t kMaxHudFields = 32;

// Splits the line in place at tab characters only; the number of fields (at most max).
int32_t SplitTabFields(char* line, char** fields, int32_t max);
// "NONE" in any letter case.
bool IsNoneWord(const char* word);
// A decimal integer with nothing after it but blanks; false (value untouched) otherwise.
bool ParseHudInt(const char* text, int32_t& value);
// The leading number of the text as atoi reads it, saturated to 32 bits.
int32_t LeadingInt(const char* text);
// "Error reading '%s', line %d  %s"; fatal. Returns when the fatal path does (no game object).
void HudReadingError(const char* fileName, int32_t line, const char* error);
// The file through the HUD's game; fatal "Error opening %s" when it is missing (null returned then).
GMemStream* OpenHudFile(const char* fileName);

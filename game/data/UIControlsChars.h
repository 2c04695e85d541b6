#pragma once
// Character classes of typed text in code page 1252.
#include <cstdint>

// Letters (accented ones included) and digits, as the desktop classes them.
bool IsWindowsAlphaNumeric(uint8_t c);
// A letter, digit, punctuation mark or blank of the 7-bit set.
bool IsPrintableAscii(uint8_t c);

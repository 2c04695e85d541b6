#pragma once
// Float-to-integer rounding and the renderers' nested floating-point control word.
//
// Arithmetic here is SSE, which the x87 control word does not govern. The word is kept, nested and
// restored as the renderers expect, but it never changes how floats compute or round: code that needs
// truncation converts with explicit truncation, and RoundToInt always rounds to nearest.
#include <cstdint>

// Nearest integer, ties to even. NaN and values outside the 32-bit range give INT32_MIN, the value an
// x87 store of such a number leaves.
int32_t RoundToInt(float f);

// x87 default: 53-bit precision, round to nearest, every exception masked.
inline constexpr uint16_t kDefaultFPUControl = 0x027F;

// The first push of a nest saves the word and loads (saved & andMask) | orMask; deeper pushes change nothing.
void PushFPUControl(uint32_t andMask, uint32_t orMask);
// The pop that closes the outermost push restores the saved word; an unmatched pop does nothing.
void PopFPUControl();
uint16_t GetFPUControl();

#pragma once
// The display's pixel masks and shifts in the engine globals, and colours
// 0x00BBGGRR to and from the display's 16-bit pixels.
#include <cstdint>

#include "platform/surface.h"

// 24 minus the leading zero bits of the mask (0 for a mask of 0): an 8-bit
// channel shifted left by it and masked keeps the channel's top bits.
int32_t MaskShift(uint32_t mask);
// v shifted left by a shift that may be negative (then right).
inline uint32_t ShiftBy(uint32_t v, int32_t shift) {
    return shift >= 0 ? v << shift : v >> -shift;
}

// Red, green and blue masks of the back buffer; blue's shift is negated (it shifts right).
void SetDisplayMasks(const plat::PixelFormat& format);
// The alpha texture format's masks and shifts (the texture fields), by the same rules.
void SetTextureMasks(const plat::PixelFormat& format);
// The fixed 4-4-4-4 alpha texture layout (alpha in the top four bits).
plat::PixelFormat Format4444();

// Each channel placed with the display masks and shifts, low bits dropped.
uint16_t ColorToDisplayPixel(uint32_t colour);
// Each channel back to 8 bits: its top bits, zeros below.
uint32_t DisplayPixelToColor(uint16_t pixel);

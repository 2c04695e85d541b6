#pragma once
// The two 16-bit texture formats as masks and shifts: the opaque one (the
// display's masks) and the alpha one (the engine globals' texture fields, 4-4-4-4
// when the device offers it). An 8-bit channel c is placed as (c shifted) AND
// mask, red, green and alpha shifted left, blue right; unpacking gives each
// channel's top bits with zeros below.
#include <cstdint>

struct TexelFormat {
    uint32_t alphaMask = 0, redMask = 0, greenMask = 0, blueMask = 0;
    int32_t alphaShift = 0, redShift = 0, greenShift = 0, blueShift = 0; // blueShift shifts right
};

struct Rgba {
    uint32_t r = 0, g = 0, b = 0, a = 0;
};

TexelFormat OpaqueTexelFormat();
TexelFormat AlphaTexelFormat();

uint16_t PackTexel(const TexelFormat& f, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0);
Rgba UnpackTexel(const TexelFormat& f, uint16_t texel);
// Red in bits 0-7, green 8-15, blue 16-23, the top byte 0 (alpha dropped).
uint32_t UnpackColour(const TexelFormat& f, uint16_t texel);

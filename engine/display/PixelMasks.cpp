/*
 * Converts between colours with red in the lowest byte and 16-bit pixels of whatever layout the
 * surface reports. SetDisplayMasks stores masks and shifts in gEngineGlobals, and both display
 * conversions read them, so it must run first. Texture formats have their own set.
 */
#include "engine/display/PixelMasks.h"

#include "engine/EngineGlobals.h"

int32_t MaskShift(uint32_t mask) {
    // Distance from bit 7 to the mask's top bit: 0xF800 gives 8, 0x001F gives -3. Zero is caught
    // because __builtin_clz is undefined for it.
    return mask ? 24 - __builtin_clz(mask) : 0;
}

void SetDisplayMasks(const plat::PixelFormat& format) {
    EngineGlobals& g = *gEngineGlobals;
    g.redMask = format.redMask;
    g.greenMask = format.greenMask;
    g.blueMask = format.blueMask;
    g.redShift = MaskShift(format.redMask);
    g.greenShift = MaskShift(format.greenMask);
    g.blueShift = -MaskShift(format.blueMask);
}

void SetTextureMasks(const plat::PixelFormat& format) {
    EngineGlobals& g = *gEngineGlobals;
    g.texAlphaMask = format.alphaMask;
    g.texRedMask = format.redMask;
    g.texGreenMask = format.greenMask;
    g.texBlueMask = format.blueMask;
    g.texAlphaShift = MaskShift(format.alphaMask);
    g.texRedShift = MaskShift(format.redMask);
    g.texGreenShift = MaskShift(format.greenMask);
    g.texBlueShift = -MaskShift(format.blueMask);
}

uint16_t ColorToDisplayPixel(uint32_t c) {
    const EngineGlobals& g = *gEngineGlobals;
    uint32_t red = ShiftBy(c, g.redShift) & g.redMask;
    uint32_t green = ShiftBy(c >> 8, g.greenShift) & g.greenMask;
    // Blue sits in bits 16 to 23; in 5-6-5 blueShift is 3, so 0xFF0000 moves right by 19 to 0x1F.
    uint32_t blue = ShiftBy(c, -(16 + g.blueShift)) & g.blueMask;
    return static_cast<uint16_t>((red & 0xFFFF) | (green & 0xFFFF) | (blue & 0xFFFF));
}

// Lost low bits stay zero: white 0xFFFF in 5-6-5 returns as 0xF8FCF8.
uint32_t DisplayPixelToColor(uint16_t v) {
    const EngineGlobals& g = *gEngineGlobals;
    uint32_t red = ShiftBy(v & g.redMask, -g.redShift) & 0xFF;
    uint32_t green = ShiftBy(v & g.greenMask, -g.greenShift) & 0xFF;
    uint32_t blue = ShiftBy(v & g.blueMask, g.blueShift) & 0xFF;
    return red | (green << 8) | (blue << 16);
}

plat::PixelFormat Format4444() {
    plat::PixelFormat f;
    f.flags = plat::DDPF_RGB | plat::DDPF_ALPHAPIXELS;
    f.bitCount = 16;
    f.alphaMask = 0xF000;
    f.redMask = 0x0F00;
    f.greenMask = 0x00F0;
    f.blueMask = 0x000F;
    return f;
}

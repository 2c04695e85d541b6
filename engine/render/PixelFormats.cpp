/*
 * Converts between 8-bit channels and 16-bit texels with masks and shifts taken from the engine
 * globals. Each format is a copy made at the call, so one fetched before the globals change keeps
 * the old layout.
 */
#include "engine/render/PixelFormats.h"

#include "engine/EngineGlobals.h"
#include "engine/display/PixelMasks.h"

TexelFormat OpaqueTexelFormat() {
    const EngineGlobals& g = *gEngineGlobals;
    // The alpha mask stays 0, so packing drops alpha and unpacking returns 0 for it.
    TexelFormat f;
    f.redMask = g.redMask;
    f.greenMask = g.greenMask;
    f.blueMask = g.blueMask;
    f.redShift = g.redShift;
    f.greenShift = g.greenShift;
    f.blueShift = g.blueShift;
    return f;
}

TexelFormat AlphaTexelFormat() {
    const EngineGlobals& g = *gEngineGlobals;
    TexelFormat f;
    f.alphaMask = g.texAlphaMask;
    f.redMask = g.texRedMask;
    f.greenMask = g.texGreenMask;
    f.blueMask = g.texBlueMask;
    f.alphaShift = g.texAlphaShift;
    f.redShift = g.texRedShift;
    f.greenShift = g.texGreenShift;
    f.blueShift = g.texBlueShift;
    return f;
}

uint16_t PackTexel(const TexelFormat& f, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // With red mask 0xF800 and shift 8, red 255 becomes 0xFF00 and the mask leaves 0xF800.
    uint32_t v = (ShiftBy(r & 0xFF, f.redShift) & f.redMask) | (ShiftBy(g & 0xFF, f.greenShift) & f.greenMask) |
                 (ShiftBy(b & 0xFF, -f.blueShift) & f.blueMask) | (ShiftBy(a & 0xFF, f.alphaShift) & f.alphaMask);
    return static_cast<uint16_t>(v);
}

Rgba UnpackTexel(const TexelFormat& f, uint16_t v) {
    Rgba c;
    // The low bits lost in packing stay zero: 0xF800 shifted back by 8 gives 248, not 255.
    c.r = ShiftBy(v & f.redMask, -f.redShift) & 0xFF;
    c.g = ShiftBy(v & f.greenMask, -f.greenShift) & 0xFF;
    c.b = ShiftBy(v & f.blueMask, f.blueShift) & 0xFF;
    c.a = ShiftBy(v & f.alphaMask, -f.alphaShift) & 0xFF;
    return c;
}

uint32_t UnpackColour(const TexelFormat& f, uint16_t v) {
    Rgba c = UnpackTexel(f, v);
    return c.r | (c.g << 8) | (c.b << 16);
}

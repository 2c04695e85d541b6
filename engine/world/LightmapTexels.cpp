/*
 * Does the byte arithmetic behind lightmap texels: lights are first summed into 24-bit RGB, then
 * each texel is packed into 16 bits. Packing reads the masks and shifts in gEngineGlobals, so
 * these must be set before it; the adding functions need only the table.
 */
#include "engine/world/LightmapTexels.h"

#include "engine/EngineGlobals.h"

namespace {

uint32_t ShiftBy(uint32_t v, int32_t shift) {
    return shift >= 0 ? v << shift : v >> -shift;
}

// Only the top is capped. The sum must not be negative, as the cast would turn -1 into 255.
uint8_t Saturate(int32_t v) {
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

} // namespace

const LightScaling& LightScalingTable() {
    // The struct is there because a function can't return a bare array. The largest entry, 63 * 63
    // >> 4 = 248, still fits a byte.
    static const auto table = [] {
        struct Table {
            LightScaling t;
        } built{};
        for (int c = 0; c < 64; ++c)
            for (int i = 0; i < 64; ++i)
                built.t[c][i] = static_cast<uint8_t>((c * i) >> 4);
        return built;
    }();
    return table.t;
}

void AddLightColour(uint8_t* texels, const uint8_t* intensities, const uint8_t colourBytes[3], uint32_t count) {
    const LightScaling& table = LightScalingTable();
    const uint8_t r = colourBytes[0] > 63 ? 63 : colourBytes[0];
    const uint8_t g = colourBytes[1] > 63 ? 63 : colourBytes[1];
    const uint8_t b = colourBytes[2] > 63 ? 63 : colourBytes[2];
    // With colour byte 63 and intensity 32 the table gives 126, so a channel at 100 becomes 226
    // and one at 200 stops at 255.
    for (uint32_t t = 0; t < count; ++t) {
        const uint8_t i = intensities[t] > 63 ? 63 : intensities[t];
        uint8_t* texel = texels + 3 * t;
        texel[0] = Saturate(texel[0] + table[r][i]);
        texel[1] = Saturate(texel[1] + table[g][i]);
        texel[2] = Saturate(texel[2] + table[b][i]);
    }
}

void AddFlatColour(uint8_t* texels, uint32_t count, const int32_t rgb[3]) {
    for (uint32_t t = 0; t < 3 * count; t += 3) {
        texels[t] = Saturate(texels[t] + rgb[0]);
        texels[t + 1] = Saturate(texels[t + 1] + rgb[1]);
        texels[t + 2] = Saturate(texels[t + 2] + rgb[2]);
    }
}

uint16_t PackColourTexel(uint8_t red, uint8_t green, uint8_t blue) {
    const EngineGlobals& g = *gEngineGlobals;
    // Blue's shift is kept with the opposite sign to the other two: a blueShift of 3 moves blue
    // right by 3, turning 255 into 31.
    const uint32_t v = (ShiftBy(red, g.redShift) & g.redMask) | (ShiftBy(green, g.greenShift) & g.greenMask) |
                       (ShiftBy(blue, -g.blueShift) & g.blueMask);
    return static_cast<uint16_t>(v);
}

uint16_t PackMonoTexel(uint8_t green, uint8_t blue) {
    const EngineGlobals& g = *gEngineGlobals;
    // Brightness is the mean of green and blue: 200 and 100 give 150, hence darkness 105.
    const uint32_t darkness = 255 - ((uint32_t{green} + blue) >> 1);
    return static_cast<uint16_t>(ShiftBy(darkness, g.texAlphaShift) & g.texAlphaMask);
}

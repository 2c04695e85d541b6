#pragma once
// Texel arithmetic of lightmaps: the light scaling table, adding a light's
// intensity map, and packing texels into a page's 16-bit format.
#include <cstdint>

// Entry [c][i] = (c × i) >> 4 for a 6-bit colour byte c and intensity byte i.
using LightScaling = uint8_t[64][64];
// Built on first use (the first solid made builds it).
const LightScaling& LightScalingTable();

// Adds each texel's intensity, scaled per channel by the light's 6-bit colour
// bytes, to the RGB texels (3 bytes each), saturating at 255. Intensities and
// colour bytes above 63 count as 63.
void AddLightColour(uint8_t* texels, const uint8_t* intensities, const uint8_t colourBytes[3], uint32_t count);
// Adds a flat colour to every RGB texel, saturating at 255.
void AddFlatColour(uint8_t* texels, uint32_t count, const int32_t rgb[3]);

// One texel of a colour page, by the display's channel masks and shifts.
uint16_t PackColourTexel(uint8_t red, uint8_t green, uint8_t blue);
// One texel of a mono page: the darkness in the alpha channel of the texture format.
uint16_t PackMonoTexel(uint8_t green, uint8_t blue);

#pragma once
// Internal to the reference device: what one draw call resolves the device's
// states into, and the triangle, line and point rasterisers that use it.
#include <cstdint>

#include "platform/device3d.h"

namespace plat::detail {

// ARGB, 8 bits a channel, for every 16-bit value of a pixel format (each
// channel's bits repeated down to 8; no alpha mask gives 255).
const uint32_t* DecodeTable(const PixelFormat& format);

// Where an 8-bit channel goes in a pixel: its top bits, shifted to the mask.
struct ChannelPlace {
    int32_t drop = 8, low = 0;
    uint32_t mask = 0;
    uint32_t Put(uint32_t channel) const { return ((channel >> drop) << low) & mask; }
};
ChannelPlace PlaceOf(uint32_t mask);

struct RasterTexture {
    const uint8_t* pixels = nullptr; // null: the stage reads opaque white
    int32_t width = 0, height = 0, pitch = 0;
    // width - 1 and height - 1 for sides that are powers of two (wrapping is a mask then), else 0.
    int32_t wrapMaskU = 0, wrapMaskV = 0;
    const uint32_t* decode = nullptr;
    bool keyed = false;
    uint32_t keyLow = 0, keyHigh = 0;
};

struct RasterStage {
    uint32_t colorOp = D3DTOP_DISABLE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
    uint32_t alphaOp = D3DTOP_DISABLE, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
    uint32_t coordSet = 0;
    uint32_t addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    bool samples = false; // some argument of the stage reads the texture
    RasterTexture texture;
};

// Interpolated attributes: depth, perspective divisor q (rhw, or 1 without
// perspective), diffuse r g b a, specular r g b and the fog factor (0..255 each),
// then u·q and v·q of each coordinate set.
constexpr int kAttrZ = 0, kAttrQ = 1, kAttrDiffuse = 2, kAttrSpecular = 6, kAttrFog = 9, kAttrCoords = 10;
constexpr int kMaxCoordSets = 8;
constexpr int kMaxAttrs = kAttrCoords + 2 * kMaxCoordSets;

struct RasterVertex {
    float x = 0, y = 0;
    float a[kMaxAttrs] = {};
};

struct RasterSetup {
    uint8_t* target = nullptr;
    int32_t targetPitch = 0;
    const uint32_t* targetDecode = nullptr;
    ChannelPlace red, green, blue;
    Rect clip;            // pixels outside are never touched
    uint8_t* z = nullptr; // null: no depth test or write
    int32_t zPitch = 0;
    bool zTest = false, zWrite = false;
    uint32_t zFunc = D3DCMP_LESSEQUAL;
    bool alphaTest = false;
    uint32_t alphaFunc = D3DCMP_ALWAYS, alphaRef = 0;
    bool blend = false;
    uint32_t srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
    bool specular = false, fog = false, colourKey = false, flat = false;
    bool readsSpecular = false; // some stage takes the specular colour as an argument
    uint32_t fogColour = 0, textureFactor = 0xFFFFFFFF;
    uint32_t cull = D3DCULL_NONE, fill = D3DFILL_SOLID;
    int attrCount = kAttrCoords;
    int stageCount = 0;
    RasterStage stages[kTextureStages];
};

void DrawTriangle(const RasterSetup& s, const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2);

// The triangle routine the device's draw calls use: DrawTriangle, unless a
// benchmark puts another in its place to compare the two. Null puts
// DrawTriangle back; the routine before is returned.
using TriangleRoutine = void (*)(const RasterSetup&, const RasterVertex&, const RasterVertex&, const RasterVertex&);
TriangleRoutine SetTriangleRoutine(TriangleRoutine routine);
TriangleRoutine CurrentTriangleRoutine();

// Whether spans may be drawn eight pixels at a time in vector registers (on
// by default where the processor has AVX2; the pixels are the same either
// way). Returns the setting before.
bool UseSpanVectors(bool on);
void DrawLine(const RasterSetup& s, const RasterVertex& v0, const RasterVertex& v1);
void DrawPoint(const RasterSetup& s, const RasterVertex& v);

} // namespace plat::detail

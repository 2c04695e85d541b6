#pragma once
// The software rasteriser's inner loops: one per pixel operation (span mode)
// and texture size, with the size's masks as constants, and the process-wide
// blend and tint tables they read.
#include <cstdint>

// Span modes: 0 copy with depth write, 1 copy, 2 alpha blend, 3 alpha blend
// writing depth where the texel shows, 4 alpha blend skipping texels outside
// the texture, 5 half-and-half.
inline constexpr int kSpanModes = 6;
// Square textures of side 8, 16, 32, 64, 128 and 256.
inline constexpr int kSpanSizes = 6;

// The running state of one pass: u, v and z in 16.16, their steps per pixel,
// the first pixel's screen and depth entries.
struct SoftSpan {
    const uint16_t* texels = nullptr;
    uint16_t* screen = nullptr;
    uint16_t* depth = nullptr;
    int32_t u = 0, v = 0, du = 0, dv = 0;
    uint32_t z = 0;
    int32_t dz = 0;
};

// Draws count pixels (at most 16) and leaves the state at the pixel after them.
using SoftSpanLoop = void (*)(SoftSpan& span, int count);

// The ways the loops can run. Every path draws the same pixels; the plain one
// is the reference, the others process a pass of 16 pixels in vector registers.
enum class SpanPath { Plain, Sse2, Avx2 };
// The path GetSpanLoop hands out: the fastest the processor has, unless forced.
SpanPath ActiveSpanPath();
// Forces a path (tests, benchmarks); one the processor lacks gives the best it
// has below it. Returns the path now active. Records set up earlier keep theirs.
SpanPath ForceSpanPath(SpanPath path);

// Null when the mode or size class is out of range.
SoftSpanLoop GetSpanLoop(int spanMode, int sizeClass);
SoftSpanLoop GetSpanLoop(int spanMode, int sizeClass, SpanPath path);
// The span mode of a render mode, -1 when the software rasteriser does not draw it.
int SpanModeOf(int renderMode);
// 0..5 for a width of 8..256, -1 for any other.
int SizeClassOf(int width);

struct SoftTables {
    // Alpha-format texel to its opaque colour weighted by its alpha (a 4-bit alpha read as 0..240 of 256).
    uint16_t premultiplied[65536];
    // Opaque colour to the alpha format, alpha 0.
    uint16_t toAlphaFormat[65536];
    // Red, green and blue: entry (intensity i, channel j) placed in that channel of the opaque format.
    uint16_t channelRamp[3][64 * 64];
    // The opaque channel masks without their lowest bits, for 50% blends.
    uint16_t halfMask;
};

// Process-wide; read by the loops of every path.
extern SoftTables gSoftRasterTables;
inline SoftTables& SoftRasterTables() {
    return gSoftRasterTables;
}
// Rebuilds the tables from the engine's current pixel formats.
void BuildSoftRasterTables();

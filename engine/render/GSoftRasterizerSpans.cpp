/*
 * Hands out the inner loop for a span mode and texture size and builds the tables the blend loops
 * read. A caller turns a render mode into a span mode and a width into a size class, then asks for
 * the loop; a vector path is tried first and the plain table fills in wherever it has none. The
 * chosen path and the tables are process-wide, and the tables must be built before a blending loop
 * runs.
 */
#include "engine/render/GSoftRasterizerSpans.h"

#include <array>
#include <cstddef>
#include <utility>

#include "engine/render/GSoftRasterizerSpanPixels.h"
#include "engine/render/PixelFormats.h"

namespace {

using softspan::PlainLoop;

template <int Mode> constexpr std::array<SoftSpanLoop, kSpanSizes> Row() {
    return {PlainLoop<Mode, 8>,  PlainLoop<Mode, 16>,  PlainLoop<Mode, 32>,
            PlainLoop<Mode, 64>, PlainLoop<Mode, 128>, PlainLoop<Mode, 256>};
}

constexpr std::array<std::array<SoftSpanLoop, kSpanSizes>, kSpanModes> kLoops = {Row<0>(), Row<1>(), Row<2>(),
                                                                                 Row<3>(), Row<4>(), Row<5>()};

// Indexed by render mode, with -1 for one that is not drawn: mode 9 gives span mode 2, and modes
// 12, 13 and 14 share span mode 5.
constexpr int kSpanModeOfRenderMode[] = {-1, 0, 1, -1, 1, -1, -1, -1, -1, 2, 3, 4, 5, 5, 5, -1, -1, -1, 2};

SpanPath Best() {
    return softspan::HasAvx2() ? SpanPath::Avx2 : softspan::HasSse2() ? SpanPath::Sse2 : SpanPath::Plain;
}

// Chosen once from the processor; set up on the game thread like every record.
SpanPath sPath = Best();

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND clears just that bit:
// 0x07E0 becomes 0x07C0.
uint16_t WithoutLowestBit(uint32_t mask) {
    return static_cast<uint16_t>(mask & (mask - 1));
}

} // namespace

SoftTables gSoftRasterTables;

SpanPath ActiveSpanPath() {
    return sPath;
}

SpanPath ForceSpanPath(SpanPath path) {
    // The order matters: a refused Avx2 request becomes Sse2 and is then tested again, so it can
    // fall through to Plain.
    if (path == SpanPath::Avx2 && !softspan::HasAvx2()) path = SpanPath::Sse2;
    if (path == SpanPath::Sse2 && !softspan::HasSse2()) path = SpanPath::Plain;
    return sPath = path;
}

SoftSpanLoop GetSpanLoop(int spanMode, int sizeClass) {
    return GetSpanLoop(spanMode, sizeClass, sPath);
}

SoftSpanLoop GetSpanLoop(int spanMode, int sizeClass, SpanPath path) {
    if (spanMode < 0 || spanMode >= kSpanModes || sizeClass < 0 || sizeClass >= kSpanSizes) return nullptr;
    SoftSpanLoop loop = nullptr;
    // A mode the Avx2 loops leave out falls back to the plain loop, not to Sse2.
    if (path == SpanPath::Avx2 && softspan::HasAvx2()) loop = softspan::Avx2SpanLoop(spanMode, sizeClass);
    if (path == SpanPath::Sse2 && softspan::HasSse2()) loop = softspan::Sse2SpanLoop(spanMode, sizeClass);
    return loop ? loop : kLoops[static_cast<size_t>(spanMode)][static_cast<size_t>(sizeClass)];
}

int SpanModeOf(int renderMode) {
    constexpr int kCount = static_cast<int>(sizeof kSpanModeOfRenderMode / sizeof kSpanModeOfRenderMode[0]);
    return renderMode >= 0 && renderMode < kCount ? kSpanModeOfRenderMode[renderMode] : -1;
}

int SizeClassOf(int width) {
    for (int c = 0, side = 8; c < kSpanSizes; ++c, side <<= 1)
        if (width == side) return c;
    return -1;
}

void BuildSoftRasterTables() {
    const TexelFormat opaque = OpaqueTexelFormat(), alpha = AlphaTexelFormat();
    for (uint32_t t = 0; t < 65536; ++t) {
        const Rgba c = UnpackTexel(alpha, static_cast<uint16_t>(t));
        gSoftRasterTables.premultiplied[t] = PackTexel(opaque, c.r * c.a / 256, c.g * c.a / 256, c.b * c.a / 256);
        const Rgba p = UnpackTexel(opaque, static_cast<uint16_t>(t));
        // Alpha stays 0 so that the blend can OR the texel's remaining alpha into the top bits.
        gSoftRasterTables.toAlphaFormat[t] = PackTexel(alpha, p.r, p.g, p.b, 0);
    }
    for (uint32_t i = 0; i < 64; ++i) {
        for (uint32_t j = 0; j < 64; ++j) {
            // Above intensity 32 an offset brightens the ramp: i = 40, j = 10 gives 50 + 160 =
            // 210, while i = 40, j = 32 gives 320 and is capped at 255.
            uint32_t level = i * j / 8 + (i > 32 ? 4 * i : 0);
            if (level > 255) level = 255;
            gSoftRasterTables.channelRamp[0][i * 64 + j] = PackTexel(opaque, level, 0, 0);
            gSoftRasterTables.channelRamp[1][i * 64 + j] = PackTexel(opaque, 0, level, 0);
            gSoftRasterTables.channelRamp[2][i * 64 + j] = PackTexel(opaque, 0, 0, level);
        }
    }
    // With each channel's lowest bit gone, halving a sum cannot push a bit into the channel below.
    gSoftRasterTables.halfMask = static_cast<uint16_t>(
        WithoutLowestBit(opaque.redMask) | WithoutLowestBit(opaque.greenMask) | WithoutLowestBit(opaque.blueMask));
}

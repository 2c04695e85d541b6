#include "engine/render/GSoftRasterizerSpans.h"

#include <array>
#include <cstddef>
#include <utility>

#include "engine/render/PixelFormats.h"

namespace {

// Alpha-format constants the blend loops test texels against (4 bits of alpha on top).
constexpr uint16_t kAlphaBits = 0xF000;
constexpr uint16_t kFirstVisible = 0x1000;

SoftTables sTables;

template <int Mode> inline uint16_t Blend(uint16_t texel, uint16_t screen) {
    if constexpr (Mode == 5) {
        const uint32_t half = sTables.halfMask;
        return static_cast<uint16_t>((((texel & half) + (screen & half)) >> 1) & half);
    } else {
        if (texel >= kAlphaBits) return sTables.premultiplied[texel];
        const uint16_t behind =
            static_cast<uint16_t>((kAlphaBits - (texel & kAlphaBits)) | sTables.toAlphaFormat[screen]);
        return static_cast<uint16_t>(sTables.premultiplied[texel] + sTables.premultiplied[behind]);
    }
}

// One pixel of the pass at offset i; the coordinates step whether it is drawn or not.
template <int Mode, int N> inline void Pixel(SoftSpan& s, int i) {
    const uint16_t depth = static_cast<uint16_t>(s.z >> 16);
    if (depth < s.depth[i]) {
        constexpr uint32_t kEdge = static_cast<uint32_t>(N) << 16;
        if (Mode != 4 || (static_cast<uint32_t>(s.u) < kEdge && static_cast<uint32_t>(s.v) < kEdge)) {
            const uint16_t t = s.texels[((s.u >> 16) & (N - 1)) | (((s.v >> 16) & (N - 1)) * N)];
            if constexpr (Mode == 0) {
                s.depth[i] = depth;
                s.screen[i] = t;
            } else if constexpr (Mode == 1) {
                s.screen[i] = t;
            } else if constexpr (Mode == 5) {
                s.screen[i] = Blend<5>(t, s.screen[i]);
            } else if (t >= kFirstVisible) {
                if constexpr (Mode == 3) s.depth[i] = depth;
                s.screen[i] = Blend<Mode>(t, s.screen[i]);
            }
        }
    }
    // Coordinates wrap past the 16.16 range, as the texture does.
    s.u = static_cast<int32_t>(static_cast<uint32_t>(s.u) + static_cast<uint32_t>(s.du));
    s.v = static_cast<int32_t>(static_cast<uint32_t>(s.v) + static_cast<uint32_t>(s.dv));
    s.z += static_cast<uint32_t>(s.dz);
}

template <int Mode, int N> void Loop(SoftSpan& span, int count) {
    SoftSpan s = span; // the state in registers for the pass
    if (count == 16) {
        [&]<int... I>(std::integer_sequence<int, I...>) {
            (Pixel<Mode, N>(s, I), ...);
        }
        (std::make_integer_sequence<int, 16>{});
    } else {
        for (int i = 0; i < count; ++i)
            Pixel<Mode, N>(s, i);
    }
    s.screen += count;
    s.depth += count;
    span = s;
}

template <int Mode> constexpr std::array<SoftSpanLoop, kSpanSizes> Row() {
    return {Loop<Mode, 8>, Loop<Mode, 16>, Loop<Mode, 32>, Loop<Mode, 64>, Loop<Mode, 128>, Loop<Mode, 256>};
}

constexpr std::array<std::array<SoftSpanLoop, kSpanSizes>, kSpanModes> kLoops = {Row<0>(), Row<1>(), Row<2>(),
                                                                                 Row<3>(), Row<4>(), Row<5>()};

constexpr int kSpanModeOfRenderMode[] = {-1, 0, 1, -1, 1, -1, -1, -1, -1, 2, 3, 4, 5, 5, 5, -1, -1, -1, 2};

uint16_t WithoutLowestBit(uint32_t mask) {
    return static_cast<uint16_t>(mask & (mask - 1));
}

} // namespace

SoftSpanLoop GetSpanLoop(int spanMode, int sizeClass) {
    if (spanMode < 0 || spanMode >= kSpanModes || sizeClass < 0 || sizeClass >= kSpanSizes) return nullptr;
    return kLoops[static_cast<size_t>(spanMode)][static_cast<size_t>(sizeClass)];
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

SoftTables& SoftRasterTables() {
    return sTables;
}

void BuildSoftRasterTables() {
    const TexelFormat opaque = OpaqueTexelFormat(), alpha = AlphaTexelFormat();
    for (uint32_t t = 0; t < 65536; ++t) {
        const Rgba c = UnpackTexel(alpha, static_cast<uint16_t>(t));
        sTables.premultiplied[t] = PackTexel(opaque, c.r * c.a / 256, c.g * c.a / 256, c.b * c.a / 256);
        const Rgba p = UnpackTexel(opaque, static_cast<uint16_t>(t));
        sTables.toAlphaFormat[t] = PackTexel(alpha, p.r, p.g, p.b, 0);
    }
    for (uint32_t i = 0; i < 64; ++i) {
        for (uint32_t j = 0; j < 64; ++j) {
            uint32_t level = i * j / 8 + (i > 32 ? 4 * i : 0);
            if (level > 255) level = 255;
            sTables.channelRamp[0][i * 64 + j] = PackTexel(opaque, level, 0, 0);
            sTables.channelRamp[1][i * 64 + j] = PackTexel(opaque, 0, level, 0);
            sTables.channelRamp[2][i * 64 + j] = PackTexel(opaque, 0, 0, level);
        }
    }
    sTables.halfMask = static_cast<uint16_t>(WithoutLowestBit(opaque.redMask) | WithoutLowestBit(opaque.greenMask) |
                                             WithoutLowestBit(opaque.blueMask));
}

#pragma once
// The plain inner loops, one pixel after another: the reference every faster
// path must match pixel for pixel, and the path for passes shorter than 16.
// Included only by the span loop files.
#include <cstdint>
#include <utility>

#include "engine/render/GSoftRasterizerSpans.h"

namespace softspan {

// Alpha-format constants the blend loops test texels against (4 bits of alpha on top).
constexpr uint16_t kAlphaBits = 0xF000;
constexpr uint16_t kFirstVisible = 0x1000;

template <int Mode> inline uint16_t Blend(uint16_t texel, uint16_t screen) {
    if constexpr (Mode == 5) {
        const uint32_t half = gSoftRasterTables.halfMask;
        return static_cast<uint16_t>((((texel & half) + (screen & half)) >> 1) & half);
    } else {
        if (texel >= kAlphaBits) return gSoftRasterTables.premultiplied[texel];
        const uint16_t behind =
            static_cast<uint16_t>((kAlphaBits - (texel & kAlphaBits)) | gSoftRasterTables.toAlphaFormat[screen]);
        return static_cast<uint16_t>(gSoftRasterTables.premultiplied[texel] + gSoftRasterTables.premultiplied[behind]);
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

template <int Mode, int N> void PlainLoop(SoftSpan& span, int count) {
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

// The vector loops of a path; null for a mode that path leaves to the plain loops.
SoftSpanLoop Sse2SpanLoop(int spanMode, int sizeClass);
SoftSpanLoop Avx2SpanLoop(int spanMode, int sizeClass);
bool HasSse2();
bool HasAvx2();

} // namespace softspan

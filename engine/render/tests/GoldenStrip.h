#pragma once
// The strip of six textured quads, (40, 250) to (280, 300), that the golden
// images of both rasterisers draw as one indexed triangle list; the vertex
// colour's red rises along it (the software rasteriser ignores it).
#include <cstdint>
#include <vector>

#include "engine/render/GRasterizer.h"

namespace golden {

inline void DrawStrip(GRasterizer* r, float depth) {
    std::vector<GScreenVertex> strip;
    for (int i = 0; i <= 6; ++i) {
        const float x = 40 + 40.0f * static_cast<float>(i), u = static_cast<float>(i) * 0.5f;
        const uint32_t c = 0xFF000000 | static_cast<uint32_t>(40 * i) << 16 | 0x8080;
        strip.push_back(GScreenVertex{x, 250, depth, 1.0f, c, 0xFF000000, u, 0});
        strip.push_back(GScreenVertex{x, 300, depth, 1.0f, c, 0xFF000000, u, 0.75f});
    }
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i < 6; ++i) {
        const uint16_t a = static_cast<uint16_t>(2 * i);
        indices.insert(indices.end(),
                       {a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1),
                        static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3)});
    }
    r->DrawIndexedPrimitive(kTriangleList, kScreenVertexFormat, strip.data(), static_cast<uint32_t>(strip.size()),
                            indices.data(), static_cast<uint32_t>(indices.size()), kNoClipFlags);
}

} // namespace golden

#pragma once
// A 128 × 128 page of 16-bit lightmap texels owned by a world cell. The
// rasteriser takes its texels from here when it binds the page.
#include <cstdint>

#include "engine/Memory.h"

struct GLightmapPage : TrackedObject {
    static constexpr int kSize = 128;
    static constexpr uint32_t kBytes = kSize * kSize * 2;

    explicit GLightmapPage(bool monoKind) : mono(monoKind) {}

    uint16_t texels[kSize * kSize] = {};
    bool mono;
    // Counts rewrites, so a rasteriser knows when to upload the page again.
    uint32_t revision = 0;
};

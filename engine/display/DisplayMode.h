#pragma once
// One usable 16-bit display mode of an adapter, as the mode list keeps it.
#include <cstdint>

#include "platform/surface.h"

struct DisplayMode {
    uint32_t width = 0, height = 0;
    uint32_t depth = 16;
    uint32_t threeD = 1; // works with a 3-D device (assumed until tested)
    uint32_t kind = 2;   // 1 secondary 3-D adapter, 2 primary adapter
    plat::PixelFormat format;
};

#pragma once
// A game whose only part is a DirectDraw object on the platform's display, with
// the 5-6-5 display format, installed as the engine's game: what benchmarks and
// fuzz targets of the surface, sprite and texture code stand on.
#include <cstdlib>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "engine/display/PixelMasks.h"
#include "platform/surface.h"

class NullDisplayGame : public NullGame {
public:
    NullDisplayGame() {
        if (plat::DirectDrawCreate(nullptr, &directDraw) != plat::DD_OK) std::abort();
        directDraw->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL);
        gEngineGlobals->game = this;
        plat::PixelFormat f;
        f.flags = plat::DDPF_RGB;
        f.bitCount = 16;
        f.redMask = 0xF800;
        f.greenMask = 0x07E0;
        f.blueMask = 0x001F;
        SetDisplayMasks(f);
    }
};

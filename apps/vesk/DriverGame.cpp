#include "DriverGame.h"

#include <cstdio>

#include "engine/2d/GSurface.h"
#include "engine/EngineGlobals.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

// A triangle wave over 0..255 with the given period in milliseconds.
uint32_t Wave(uint32_t timeMs, uint32_t period) {
    uint32_t phase = timeMs % period;
    uint32_t half = period / 2;
    return (phase < half ? phase : period - phase) * 255 / half;
}
} // namespace

DriverGame::DriverGame(int frameLimit) : frameLimit_(frameLimit) {}

int DriverGame::OnInit() {
    // As the game does: the renderer, then the first (2-D) window size.
    SelectRenderer(0);
    return SetWindowSize(gEngineGlobals->gameWidth, gEngineGlobals->gameHeight, 0, 0);
}

void DriverGame::OnKeyDown(uint32_t key, intptr_t) {
    if (key == plat::VK_ESCAPE) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
}

void DriverGame::Update(uint32_t timeMs) {
    // Colours are 0x00BBGGRR.
    const uint32_t colour = Wave(timeMs, 7000) | (Wave(timeMs + 2000, 11000) << 8) | (Wave(timeMs + 5000, 13000) << 16);
    FillScreenRects(colour, nullptr, 0);
    ++frames_;
    if (backBuffer) {
        GSurface screen;
        screen.surface = backBuffer;
        backBuffer->AddRef();
        screen.Create(gEngineGlobals->gameWidth, gEngineGlobals->gameHeight);
        char line[96];
        std::snprintf(line, sizeof line, "VESK engine driver - frame %d", frames_);
        plat::Point at{8, 8};
        screen.DrawText(line, &at, 0xFFFFFF, 0x000000);
        at.y += 14;
        screen.DrawText("Esc closes the window", &at, 0xFFFFFF, kTransparentTextBackground);
    }
    if (frameLimit_ > 0 && frames_ == frameLimit_) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
}

/*
 * Initialisation selects the renderer, sizes the window and only then opens the view. Update asks
 * the view on each frame whether it is open, and draws either the scene or a plain colour fill,
 * with the caption last so it lies on top. Escape and the frame limit both end the run by posting
 * WM_CLOSE.
 */
#include "DriverGame.h"

#include <cstdio>

#include "engine/2d/GSurface.h"
#include "engine/EngineGlobals.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

// A triangle wave over 0..255 with the given period in milliseconds.
uint32_t Wave(uint32_t timeMs, uint32_t period) {
    // Rises over the first half and falls over the second: with period 7000, phases 1750 and 5250
    // both give 127. The period must be at least 2, or half is zero.
    uint32_t phase = timeMs % period;
    uint32_t half = period / 2;
    return (phase < half ? phase : period - phase) * 255 / half;
}
} // namespace

DriverGame::DriverGame(int frameLimit, bool software) : frameLimit_(frameLimit), software_(software) {}

int DriverGame::OnInit() {
    // As the game does: the renderer, then the first window size, here with a 3-D device.
    SelectRenderer(software_ ? 3 : 0);
    // A failed resize returns 0 with the view still unopened; whether the view then opens does not
    // change the result.
    if (!SetWindowSize(gEngineGlobals->gameWidth, gEngineGlobals->gameHeight, 1, 0)) return 0;
    view_.Open(*this);
    return 1;
}

void DriverGame::SpawnSceneEntity(uint32_t, PtrArray* pairs, int tagPlusOne, int, int) {
    view_.NoteEntity(pairs, tagPlusOne);
}

void DriverGame::OnKeyDown(uint32_t key, intptr_t) {
    switch (key) {
    case plat::VK_ESCAPE:
        plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
        break;
    case plat::VK_LEFT:
        view_.Turn(*this, -DemoView::kTurnStep);
        break;
    case plat::VK_RIGHT:
        view_.Turn(*this, DemoView::kTurnStep);
        break;
    case plat::VK_UP:
        view_.Walk(*this, DemoView::kWalkStep);
        break;
    case plat::VK_DOWN:
        view_.Walk(*this, -DemoView::kWalkStep);
        break;
    default:
        break;
    }
}

void DriverGame::Update(uint32_t timeMs) {
    ++frames_;
    if (view_.IsOpen()) {
        view_.Draw(*this);
    } else {
        // Colours are 0x00BBGGRR.
        const uint32_t colour =
            Wave(timeMs, 7000) | (Wave(timeMs + 2000, 11000) << 8) | (Wave(timeMs + 5000, 13000) << 16);
        FillScreenRects(colour, nullptr, 0);
    }
    DrawCaption();
    // Equality posts the close once, on the frame that reaches the limit.
    if (frameLimit_ > 0 && frames_ == frameLimit_) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
}

void DriverGame::DrawCaption() {
    if (!backBuffer) return;
    GSurface screen;
    screen.surface = backBuffer;
    // The local surface shares the back buffer, so a reference is taken for it.
    backBuffer->AddRef();
    screen.Create(gEngineGlobals->gameWidth, gEngineGlobals->gameHeight);
    char line[96];
    std::snprintf(line, sizeof line, "VESK engine driver - frame %d", frames_);
    plat::Point at{8, 8};
    screen.DrawText(line, &at, 0xFFFFFF, kTransparentTextBackground);
    at.y += 14;
    screen.DrawText(view_.IsOpen() ? "Arrow keys look around, Esc closes" : "demo.scn not found - Esc closes", &at,
                    0xFFFFFF, kTransparentTextBackground);
}

/*
 * Connects the engine's callbacks to the demo view and to the log. OnInit picks the renderer, sets
 * the window size and opens the view; while that loads, SpawnSceneEntity passes the scene's
 * entities to it. After that Update draws one frame per call, with the caption last, and OnKeyDown
 * moves the camera between frames. Without the scene the same loop runs on over a changing colour.
 */
#include "DriverGame.h"

#include <cstdarg>
#include <cstdio>

#include "engine/2d/GSurface.h"
#include "engine/EngineGlobals.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

// A triangle wave over 0..255 with the given period in milliseconds.
uint32_t Wave(uint32_t timeMs, uint32_t period) {
    // With period 7000, phase 1750 gives 127, 3500 gives 255 and 5250 gives 127 again. The period
    // must be even and above zero: an odd one peaks past 255 and would spill into the next colour
    // byte.
    uint32_t phase = timeMs % period;
    uint32_t half = period / 2;
    return (phase < half ? phase : period - phase) * 255 / half;
}
} // namespace

DriverGame::DriverGame(int frameLimit, bool software) : frameLimit_(frameLimit), software_(software) {}

void DriverGame::Print(const char* format, ...) {
    if (!log_ || !format) return;
    char line[kReportBufferSize];
    va_list args;
    va_start(args, format);
    // A message longer than the buffer is cut, yet still ends in a null.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log_(line);
}

int DriverGame::MessageBox(const char* text) {
    // The text goes in as an argument, not as the format, so percent signs in it are logged as
    // they are.
    Print("message box: %s", text ? text : "");
    return GEngine::MessageBox(text);
}

int DriverGame::OnInit() {
    // As the game does: the renderer, then the first window size, here with a 3-D device.
    SelectRenderer(software_ ? 3 : 0);
    // Without the mode there is nothing to draw into: that ends the program, with exit code 1.
    if (!SetWindowSize(gEngineGlobals->gameWidth, gEngineGlobals->gameHeight, 1, 0)) {
        Error(this, "Unable to set %s video mode (%dx%d)", "3D", gEngineGlobals->gameWidth, gEngineGlobals->gameHeight);
        return 0;
    }
    Print("renderer: %s", software_ ? "software" : "Direct3D");
    if (!view_.Open(*this)) {
        Print("error: %s.scn not found; the demo building is not shown", DemoView::kSceneName);
        // Still a successful start: Update shows the fallback colour.
        return 1;
    }
    Print("scene %s loaded%s", DemoView::kSceneName, view_.IsLit() ? ", lightmapped" : "");
    if (view_.Figure().IsOpen()) {
        const GVector& at = view_.Figure().Position();
        Print("figure standing at %.0f %.0f %.0f", at.x, at.y, at.z);
    } else {
        Print("error: %s not found; the figure is not shown", view_.MissingFigureFile().c_str());
    }
    return 1;
}

void DriverGame::SpawnSceneEntity(uint32_t, PtrArray* pairs, int tagPlusOne, int, int) {
    view_.NoteEntity(pairs, tagPlusOne);
}

void DriverGame::OnKeyDown(uint32_t key, intptr_t) {
    // Logged ahead of the switch, so keys without an action appear too.
    Print("key 0x%02X after frame %d", static_cast<unsigned>(key), frames_);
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
        view_.Advance(timeMs);
        view_.Draw(*this);
    } else {
        // Colours are 0x00BBGGRR.
        const uint32_t colour =
            Wave(timeMs, 7000) | (Wave(timeMs + 2000, 11000) << 8) | (Wave(timeMs + 5000, 13000) << 16);
        // At time 0 red is 0, green 92 and blue 196; the unequal periods keep the channels from
        // moving in step.
        FillScreenRects(colour, nullptr, 0);
    }
    DrawCaption();
    // Equality, not "at least", so the close is posted once even if more frames run before the
    // window handles it.
    if (frameLimit_ > 0 && frames_ == frameLimit_) {
        Print("closing after %d frames", frames_);
        plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
    }
}

void DriverGame::DrawCaption() {
    if (!backBuffer) return;
    GSurface screen;
    screen.surface = backBuffer;
    // The local surface and the engine now both refer to the back buffer, hence the extra
    // reference.
    backBuffer->AddRef();
    screen.Create(gEngineGlobals->gameWidth, gEngineGlobals->gameHeight);
    char line[96];
    std::snprintf(line, sizeof line, "VESK engine driver - frame %d", frames_);
    plat::Point at{8, 8};
    screen.DrawText(line, &at, 0xFFFFFF, kTransparentTextBackground);
    // The second line starts at y 22, below the first at 8.
    at.y += 14;
    screen.DrawText(view_.IsOpen() ? "Arrow keys look around, Esc closes" : "demo.scn not found - Esc closes", &at,
                    0xFFFFFF, kTransparentTextBackground);
}

#include "DriverGame.h"

#include <algorithm>

#include "engine/EngineGlobals.h"
#include "platform/constants.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {
uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A triangle wave over 0..255 with the given period in milliseconds.
uint32_t Wave(uint32_t timeMs, uint32_t period) {
    uint32_t phase = timeMs % period;
    uint32_t half = period / 2;
    return (phase < half ? phase : period - phase) * 255 / half;
}
} // namespace

DriverGame::DriverGame(int frameLimit) : frameLimit_(frameLimit) {}

int DriverGame::OnInit() {
    width_ = gEngineGlobals->gameWidth;
    height_ = gEngineGlobals->gameHeight;
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    return 1;
}

void DriverGame::OnKeyDown(uint32_t key, intptr_t) {
    if (key == plat::VK_ESCAPE) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
}

void DriverGame::Update(uint32_t timeMs) {
    uint16_t colour = Rgb565(Wave(timeMs, 7000), Wave(timeMs + 2000, 11000), Wave(timeMs + 5000, 13000));
    std::fill(pixels_.begin(), pixels_.end(), colour);
    ++frames_;
    if (frameLimit_ > 0 && frames_ == frameLimit_) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
}

void DriverGame::PresentFrame() {
    // Nothing shows while a message box is up.
    if (pauseCount > 0 || pixels_.empty()) return;
    plat::PresentFrame(window, pixels_.data(), width_, height_, width_ * 2);
}

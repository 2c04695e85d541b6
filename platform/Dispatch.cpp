// Clock, message box and display calls, dispatched to the running backend.
#include <algorithm>

#include "platform/clock.h"
#include "platform/detail/Core.h"
#include "platform/display.h"
#include "platform/msgbox.h"

namespace plat {

uint32_t timeGetTime() {
    return detail::Svc().Time();
}

void Sleep(uint32_t ms) {
    detail::Svc().Sleep(ms);
}

// Null text or caption becomes an empty string, so a backend always receives real strings.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t style) {
    return detail::Svc().MessageBox(owner, text ? text : "", caption ? caption : "", style);
}

namespace {
// Full-screen windows take the size of the screen they cover.
void FitFullScreenWindows() {
    // The window list is copied under the core lock and walked after its release. The screen size
    // is read here, so the new mode must be stored before this is called.
    auto& c = detail::core();
    std::vector<HWND> list;
    {
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        list = c.windows;
    }
    int w = detail::ScreenWidth(), h = detail::ScreenHeight();
    for (HWND hwnd : list) {
        if (!hwnd->fullScreen) continue;
        hwnd->x = hwnd->y = 0;
        hwnd->width = w;
        hwnd->height = h;
        detail::ComputeClient(*hwnd);
    }
}
} // namespace

// The order matters: the size is stored first, the full-screen windows are then fitted to it, and
// the backend is told last, when both agree. The depth is checked but not stored here; DirectDraw
// keeps it in its link.
bool SetDisplayMode(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0) return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    detail::Service& svc = detail::Svc();
    {
        auto& c = detail::core();
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        c.modeW = width;
        c.modeH = height;
    }
    FitFullScreenWindows();
    detail::BreakPointerTravel();
    svc.DisplayModeChanged();
    return true;
}

bool RestoreDisplayMode() {
    detail::Service& svc = detail::Svc();
    {
        auto& c = detail::core();
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        // Zero sizes stand for no mode set. SetDisplayMode refuses them, so they cannot be
        // confused with a real mode.
        c.modeW = c.modeH = 0;
    }
    FitFullScreenWindows();
    detail::BreakPointerTravel();
    svc.DisplayModeChanged();
    return true;
}

bool PresentFrame(HWND hwnd, const uint16_t* pixels, int width, int height, int pitchBytes) {
    // Pixels are 16 bits, so a row needs at least two bytes per pixel: 640 wide needs a pitch of
    // 1280 or more. A null window is let through to the backend, while a window that is no longer
    // alive is refused.
    if (!pixels || width <= 0 || height <= 0 || pitchBytes < width * 2) return false;
    if (hwnd && !detail::IsAlive(hwnd)) return false;
    return detail::Svc().Present(hwnd, pixels, width, height, pitchBytes);
}

} // namespace plat

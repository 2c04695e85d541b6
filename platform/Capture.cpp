/*
 * Tracks the one window holding the mouse capture and, on the SDL backend, mirrors it to SDL. The
 * handle is guarded by the core mutex, and a dead window is dropped when GetCapture next looks.
 */
#include <SDL.h>

#include "platform/capture.h"
#include "platform/detail/Core.h"

namespace plat {

namespace {
HWND gCapture = nullptr;

void CaptureSystemMouse(bool on) {
    if (CurrentBackend() == Backend::Sdl) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}
} // namespace

HWND GetCapture() {
    std::lock_guard<std::recursive_mutex> lock(detail::core().mutex);
    if (gCapture && !detail::IsAlive(gCapture)) gCapture = nullptr;
    return gCapture;
}

HWND SetCapture(HWND hwnd) {
    // A null or dead window changes nothing; the current holder is still returned.
    HWND previous = GetCapture();
    if (!hwnd || !detail::IsAlive(hwnd)) return previous;
    {
        std::lock_guard<std::recursive_mutex> lock(detail::core().mutex);
        gCapture = hwnd;
    }
    CaptureSystemMouse(true);
    return previous;
}

bool ReleaseCapture() {
    const bool held = GetCapture() != nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(detail::core().mutex);
        gCapture = nullptr;
    }
    if (held) CaptureSystemMouse(false);
    return true;
}

} // namespace plat

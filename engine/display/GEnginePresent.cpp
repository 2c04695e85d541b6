// The end of every frame: the back buffer made visible, lost surfaces restored,
// and the screen fill and the screen rectangle getters.
#include <algorithm>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/PixelMasks.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

// Brings the finished back buffer to the screen and fills parts of it with a colour. PresentFrame
// flips or copies by display mode, and on a lost surface calls RestoreLostSurfaces and tries
// again, up to this many times. Both drawing paths and the getters depend on screenRect, which
// SetViewSize sets together with clientOrigin, the offset from client to desktop coordinates.
constexpr int kPresentAttempts = 10000;

bool Busy(plat::DDResult r) {
    return r == plat::DDERR_LOCKEDSURFACES || r == plat::DDERR_SURFACEBUSY || r == plat::DDERR_WASSTILLDRAWING;
}

plat::Rect Intersect(const plat::Rect& a, const plat::Rect& b) {
    return plat::Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

// An intersection of rectangles that do not meet comes out inverted: left 700 against a screen
// ending at 640 gives right 640, which counts as empty here.
bool Empty(const plat::Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

} // namespace

void GEngine::PresentFrame() {
    if (closing || !plat::IsWindow(window) || pauseCount > 0 || !primarySurface || !backBuffer) return;
    // Drawing still pending on the back buffer is finished by a lock.
    plat::SurfaceDesc locked;
    if (backBuffer->Lock(nullptr, &locked, plat::DDLOCK_WAIT) == plat::DD_OK) backBuffer->Unlock(nullptr);

    const bool fullScreen = gEngineGlobals->fullScreen != 0;
    for (int attempt = 0; attempt < kPresentAttempts; ++attempt) {
        plat::DDResult r;
        if (fullScreen && pageFlip) {
            r = primarySurface->Flip(nullptr, plat::DDFLIP_WAIT);
        } else if (fullScreen) {
            r = primarySurface->BltFast(clientOrigin.x, clientOrigin.y, backBuffer, nullptr, plat::DDBLTFAST_WAIT);
        } else {
            if (Empty(screenRect)) return; // minimised
            // The primary surface covers the whole desktop, so the target moves by the client
            // origin: a 640x480 view at (100, 50) lands on 100, 50 to 740, 530.
            plat::Rect dst{screenRect.left + clientOrigin.x, screenRect.top + clientOrigin.y,
                           screenRect.right + clientOrigin.x, screenRect.bottom + clientOrigin.y};
            r = primarySurface->Blt(&dst, backBuffer, &screenRect, plat::DDBLT_WAIT);
        }
        if (r == plat::DDERR_SURFACELOST) {
            RestoreLostSurfaces();
        } else if (Busy(r)) {
            // Gives up the rest of the time slice, so whatever holds the surface can finish before
            // the next attempt.
            plat::Sleep(0);
        } else {
            return; // shown, or a failure that is not reported
        }
    }
}

// Tells whether a surface had been lost; textures are evicted and the full-screen window is put on
// top again either way. Restoring brings back a surface's memory, not its picture, so the contents
// must be drawn anew.
bool GEngine::RestoreLostSurfaces() {
    bool restored = false;
    for (plat::DDSurface* s : {primarySurface, backBuffer, zBuffer}) {
        if (s && s->IsLost() == plat::DDERR_SURFACELOST) {
            s->Restore();
            restored = true;
        }
    }
    if (restored && directDraw) directDraw->RestoreAllSurfaces();
    if (rendererKind != 3) EvictManagedTextures();
    if (gEngineGlobals->fullScreen)
        plat::SetWindowPos(window, plat::HWND_TOPMOST_VALUE, 0, 0, 0, 0, plat::SWP_NOSIZE | plat::SWP_NOMOVE);
    return restored;
}

// Null rects fill the whole back buffer and ignore count. Otherwise each rectangle is clipped to
// the screen first, and those entirely outside are skipped.
void GEngine::FillScreenRects(uint32_t colour, const plat::Rect* rects, int count) {
    if (closing || !plat::IsWindow(window) || !backBuffer) return;
    const uint32_t pixel = ColorToDisplayPixel(colour);
    constexpr uint32_t kFlags = plat::DDBLT_COLORFILL | plat::DDBLT_WAIT;
    // A fill that the driver refuses (lost or busy) is as good as done: the next frame fills again.
    if (!rects) {
        backBuffer->Blt(nullptr, nullptr, nullptr, kFlags, pixel);
        return;
    }
    for (int i = 0; i < count; ++i) {
        plat::Rect r = Intersect(rects[i], screenRect);
        if (!Empty(r)) backBuffer->Blt(&r, nullptr, nullptr, kFlags, pixel);
    }
}

void GEngine::GetScreenRect(plat::Rect* out) const {
    if (out) *out = screenRect;
}

void GEngine::GetScreenSize(GameSize* out) const {
    if (!out) return;
    // SetViewSize starts screenRect at 0, 0, so right and bottom equal the width and height.
    out->width = screenRect.right;
    out->height = screenRect.bottom;
}

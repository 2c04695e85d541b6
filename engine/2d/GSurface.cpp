/*
 * Wraps one DirectDraw surface and passes copies, locks and text on to it. Blit clips its
 * rectangles and StretchBlit does not; both end in BltWithRetry, which waits out a busy driver.
 * Create expects surface to be set already if the pitch is to be known, since it reads it from
 * there. Lock and Unlock share lockDepth and pixels, and Release undoes open locks before letting
 * the surface go.
 */
#include "engine/2d/GSurface.h"

#include <algorithm>
#include <cstring>

#include "engine/DirectXError.h"
#include "platform/clock.h"
#include "platform/font.h"

namespace {

// With 1 ms of sleep after each busy answer, the loop gives up after 100 seconds or more.
constexpr int kBlitTries = 100000;

bool Busy(plat::DDResult r) {
    return r == plat::DDERR_SURFACEBUSY || r == plat::DDERR_WASSTILLDRAWING || r == plat::DDERR_LOCKEDSURFACES;
}

// Rectangles that do not meet come out reversed: 0 to 10 with 20 to 30 gives 20 to 10. Callers
// must test the result with Empty, whose >= catches that.
plat::Rect Intersect(const plat::Rect& a, const plat::Rect& b) {
    return plat::Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

bool Empty(const plat::Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Made on first use and kept for the whole program.
plat::HFONT SharedFont() {
    static plat::HFONT font = plat::CreateFont(10, 0, plat::FW_NORMAL, plat::ANSI_CHARSET, plat::FIXED_PITCH, "Helv");
    return font;
}

} // namespace

plat::DDResult BltWithRetry(plat::DDSurface* dst, const plat::Rect* dstRect, plat::DDSurface* src,
                            const plat::Rect* srcRect, uint32_t flags) {
    if (!dst) return plat::DDERR_INVALIDOBJECT;
    plat::DDResult r = plat::DD_OK;
    for (int tries = 0; tries < kBlitTries; ++tries) {
        r = dst->Blt(dstRect, src, srcRect, flags | plat::DDBLT_WAIT | plat::DDBLT_ASYNC);
        if (!Busy(r)) break;
        plat::Sleep(1);
    }
    return r;
}

GSurface::~GSurface() {
    // A derived class's override can no longer be reached from here, so this frees only what
    // GSurface itself holds.
    GSurface::Release();
}

void GSurface::LoadFile(const char*) {}
int GSurface::SaveBMP(const char*) {
    return 0;
}
int GSurface::WriteBMP(GStream&) {
    return 0;
}
void GSurface::AddBlend(GSurface*) {}
void GSurface::SetColorKey(uint32_t) {}
uint32_t GSurface::GetPixel(int, int) {
    return 0;
}
void GSurface::FillRect(uint32_t, const plat::Rect*, float) {}
uint32_t GSurface::GetColorKey() {
    return 0;
}

void GSurface::Create(int w, int h) {
    // Sizes must fit 16 bits; 65536 would be stored as 0.
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    pitch = 0;
    if (!surface) return;
    plat::SurfaceDesc d;
    DirectXError(surface->GetSurfaceDesc(&d), __FILE__, __LINE__);
    pitch = static_cast<uint16_t>(d.pitch);
}

void GSurface::Release() {
    // Unlock needs the surface, so locks are undone before the reference is dropped. The null left
    // behind makes a second Release do nothing.
    while (lockDepth > 0)
        Unlock();
    if (surface) surface->Release();
    surface = nullptr;
}

void GSurface::GetDimensions(uint32_t* outWidth, uint32_t* outHeight, uint32_t* outPitch) const {
    if (outWidth) *outWidth = width;
    if (outHeight) *outHeight = height;
    if (outPitch) *outPitch = pitch;
}

uint16_t* GSurface::Lock() {
    // The depth rises even without a surface or when the driver refuses, so a null result needs
    // its Unlock too. Inner calls return the first call's pointer.
    if (++lockDepth == 1 && surface) {
        plat::SurfaceDesc d;
        plat::DDResult r = surface->Lock(nullptr, &d, plat::DDLOCK_WAIT);
        DirectXError(r, __FILE__, __LINE__);
        pixels = r == plat::DD_OK ? static_cast<uint16_t*>(d.pixels) : nullptr;
    }
    return pixels;
}

void GSurface::Unlock() {
    if (lockDepth == 0) return; // unpaired: nothing of ours is locked
    if (--lockDepth > 0) return;
    // A lock the driver refused (a lost surface) left nothing to unlock.
    if (surface && pixels) DirectXError(surface->Unlock(nullptr), __FILE__, __LINE__);
    pixels = nullptr;
}

void GSurface::Blit(const GSurface* s, const plat::Point* p, const plat::Rect* r) {
    if (!s || !s->surface || !surface) return;
    plat::Rect src{0, 0, s->width, s->height};
    if (r) src = Intersect(src, *r);
    if (Empty(src)) return;
    // With p, what clipping left of r starts at p: r from -5 to 10 at p.x 100 covers 100 to 110.
    // Without p it keeps its own place.
    const plat::Point corner = p ? *p : r ? plat::Point{src.left, src.top} : plat::Point{};
    const plat::Rect d{corner.x, corner.y, corner.x + (src.right - src.left), corner.y + (src.bottom - src.top)};
    const plat::Rect v = Intersect(d, plat::Rect{0, 0, width, height});
    if (Empty(v)) return;
    // The source is trimmed by what the destination lost, so both stay the same size and nothing
    // is scaled. A 64 x 64 source at (-10, 450) on 640 x 480 shows at x 0 to 54, y 450 to 480,
    // taken from x 10 to 64, y 0 to 30.
    src.left += v.left - d.left;
    src.top += v.top - d.top;
    src.right += v.right - d.right;
    src.bottom += v.bottom - d.bottom;
    BltWithRetry(surface, &v, s->surface, &src, (s->flags & kColorKeyOn) ? plat::DDBLT_KEYSRC : 0);
}

void GSurface::StretchBlit(const GSurface* s, const plat::Rect* dst, const plat::Rect* src) {
    if (!s || !s->surface || !surface) return;
    const plat::Rect wholeDst{0, 0, width, height}, wholeSrc{0, 0, s->width, s->height};
    BltWithRetry(surface, dst ? dst : &wholeDst, s->surface, src ? src : &wholeSrc,
                 (s->flags & kColorKeyOn) ? plat::DDBLT_KEYSRC : 0);
}

void GSurface::SetColorKeyEnabled(bool on) {
    if (!on) {
        // Only bit 0 is cleared. The surface may keep its key, as the blits here pass DDBLT_KEYSRC
        // only when the flag is on.
        flags &= static_cast<uint16_t>(~kColorKeyOn);
        return;
    }
    flags |= kColorKeyOn;
    SetColorKey(kTransparentColour);
}

int GSurface::DrawText(const char* text, const plat::Point* p, uint32_t textColour, uint32_t backgroundColour) {
    if (!surface) return static_cast<int>(plat::DDERR_INVALIDOBJECT);
    plat::HDC dc = nullptr;
    // A refused device context leaves nothing to release; past this point every path has to reach
    // ReleaseDC, so there must be no early return.
    if (plat::DDResult r = surface->GetDC(&dc)) return static_cast<int>(r);
    if (plat::HFONT font = SharedFont()) plat::SelectObject(dc, font);
    plat::SetTextColor(dc, textColour);
    if (backgroundColour == kTransparentTextBackground)
        plat::SetBkMode(dc, plat::TRANSPARENT);
    else
        plat::SetBkColor(dc, backgroundColour);
    const plat::Point at = p ? *p : plat::Point{};
    if (text) plat::TextOut(dc, at.x, at.y, text, static_cast<int>(std::strlen(text)));
    return static_cast<int>(surface->ReleaseDC(dc));
}

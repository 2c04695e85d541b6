/*
 * Wraps a bitmap as a named resource that is loaded on demand. The pixels come from a file in
 * Load, from CreateSized or from AttachSurface; size queries and drawing first call EnsureLoaded
 * and then still test bitmap, doing nothing or answering 0 without one. Drawing is passed on to
 * the bitmap after far-out points are refused and stretches clipped. The colour-key flag is kept
 * here as well as in the bitmap, because the sprite's copy outlives an unload.
 */
#include "engine/2d/GSprite.h"

#include <cstring>

#include "engine/2d/StretchClip.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/PixelMasks.h"

namespace {

// Pixel bytes beside the surface itself.
constexpr uint32_t kSurfaceOverhead = 64;
// A blit placed this far out cannot touch any surface (and its sums would overflow).
constexpr int32_t kFarOutside = 1 << 30;

// GSurface::Blit adds the width and height to the point in 32-bit integers; 2^30 = 1073741824 plus
// a 16-bit size still fits below 2147483647.
bool FarOutside(const plat::Point& p) {
    return p.x > kFarOutside || p.x < -kFarOutside || p.y > kFarOutside || p.y < -kFarOutside;
}

} // namespace

GSprite::GSprite(const char* name) : GResource(name) {}

GSprite::~GSprite() {
    ReleaseForDestruction();
}

void GSprite::Load() {
    if (IsLoaded()) return;
    GResource::Load();
    bitmap = std::make_unique<GBitmap>();
    bitmap->LoadFile(name);
    // The key was either set on the sprite before this load or turned on by the file; both flags
    // end up on.
    if ((flags & kColorKeyOn) || (bitmap->flags & GSurface::kColorKeyOn)) {
        bitmap->SetColorKeyEnabled(true);
        flags |= kColorKeyOn;
    }
}

void GSprite::Unload() {
    // A locked sprite keeps its pixels, as it stays marked loaded.
    if (IsLoaded() && lockCount == 0) bitmap.reset();
    GResource::Unload();
}

uint32_t GSprite::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    uint32_t bytes = sizeof(GSprite);
    if (!IsLoaded() || !bitmap) return bytes;
    bytes += sizeof(GBitmap);
    // The primary surface is the driver's; the back buffer is ours only under the software renderer.
    const GEngine* engine = gEngineGlobals->game;
    const bool primary = std::strcmp(name, "(PrimarySprite)") == 0;
    const bool screen = std::strcmp(name, "(ScreenSprite)") == 0;
    if (!primary && (!screen || (engine && engine->rendererKind == 3)))
        secondBytes = static_cast<uint32_t>(bitmap->pitch) * bitmap->height + kSurfaceOverhead;
    return bytes;
}

void GSprite::CreateSized(int w, int h) {
    Unload();
    // The base Load reads no file. After an unload, this class's Load does read one, so pixels
    // drawn here do not come back.
    GResource::Load();
    bitmap = std::make_unique<GBitmap>();
    bitmap->Create(w, h);
}

void GSprite::AttachSurface(plat::DDSurface* other) {
    // Unload keeps the bitmap of a locked sprite, so earlier locks must go first. The lock taken
    // below then holds the attached surface, which Load could only replace with a file.
    while (lockCount > 0)
        Unlock();
    Unload();
    GResource::Load();
    Lock();
    bitmap = std::make_unique<GBitmap>();
    bitmap->Attach(other);
}

void GSprite::SetColorKey(bool on) {
    EnsureLoaded();
    if (bitmap) bitmap->SetColorKeyEnabled(on);
    if (on)
        flags |= kColorKeyOn;
    else
        flags &= ~kColorKeyOn;
}

GBitmap* GSprite::GetSurface() {
    EnsureLoaded();
    return bitmap.get();
}

int GSprite::GetWidth() {
    EnsureLoaded();
    return bitmap ? bitmap->width : 0;
}

int GSprite::GetHeight() {
    EnsureLoaded();
    return bitmap ? bitmap->height : 0;
}

int GSprite::GetPitch() {
    EnsureLoaded();
    return bitmap ? bitmap->pitch : 0;
}

uint16_t* GSprite::LockPixels() {
    // The resource lock is taken even when null is returned, so UnlockPixels must follow each
    // call.
    Lock();
    return bitmap ? bitmap->Lock() : nullptr;
}

void GSprite::UnlockPixels() {
    if (bitmap) bitmap->Unlock();
    Unlock();
}

uint32_t GSprite::GetPixel(int x, int y) {
    EnsureLoaded();
    return bitmap ? bitmap->GetPixel(x, y) : 0;
}

void GSprite::Fill(uint32_t colour, const plat::Rect* rect, float alpha) {
    EnsureLoaded();
    if (bitmap) bitmap->FillRect(colour, rect, alpha);
}

void GSprite::Blit(GSprite* source, const plat::Point* point, const plat::Rect* rect) {
    if (!source) return;
    EnsureLoaded();
    source->EnsureLoaded();
    if (!bitmap || !source->bitmap || (point && FarOutside(*point))) return;
    bitmap->Blit(source->bitmap.get(), point, rect);
}

void GSprite::StretchBlit(GSprite* source, const plat::Rect* destination, const plat::Rect* sourceRect) {
    if (!source) return;
    EnsureLoaded();
    source->EnsureLoaded();
    if (!bitmap || !source->bitmap) return;
    const GBitmap& from = *source->bitmap;
    plat::Rect d = destination ? *destination : plat::Rect{0, 0, bitmap->width, bitmap->height};
    plat::Rect s = sourceRect ? *sourceRect : plat::Rect{0, 0, from.width, from.height};
    // Works on the copies d and s. With a destination 100 wide, d from -50 to 150 and s from 0 to
    // 100 of a 100-wide source become d 0 to 100 and s 25 to 75.
    if (!ClipStretch(d, s, bitmap->width, bitmap->height, from.width, from.height)) return;
    bitmap->StretchBlit(&from, &d, &s);
}

bool GSprite::HitTest(const plat::Point& point) {
    EnsureLoaded();
    if (!bitmap || point.x < 0 || point.y < 0 || point.x >= bitmap->width || point.y >= bitmap->height) return false;
    if (!(flags & kHitTestPixels)) return true;
    const uint16_t* pixels = bitmap->Lock();
    // The pitch is in bytes and a pixel takes two, so with pitch 1280 the point (3, 2) is index 2
    // * 640 + 3 = 1283. A refused lock counts as a miss.
    const bool opaque = pixels && pixels[static_cast<size_t>(point.y) * (bitmap->pitch / 2) + point.x] !=
                                      ColorToDisplayPixel(kTransparentColour);
    bitmap->Unlock();
    return opaque;
}

// The sprite operations of GEngine, by handle, and the two screen sprites the
// display set-up wraps its surfaces in.
#include <algorithm>
#include <memory>

#include "engine/2d/GSprite.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/display/DisplayHooks.h"

namespace {

constexpr float kOpaque = 1.0f;
// 1073741824, so adding or subtracting 1 stays well inside 32 bits.
constexpr int32_t kFarOutside = 1 << 30;

// The sprite of the handle, kept only while its serial is the handle's.
GSprite* ScreenSprite(GEngine& engine, ResourceHandle handle) {
    auto* sprite = static_cast<GSprite*>(engine.sprites.AtHandle(handle));
    // A slot can be taken over by another resource, so finding a sprite there is not enough; the
    // serial tells whether it is still the one the handle was made for.
    return sprite && sprite->serial == HandleSerial(handle) ? sprite : nullptr;
}

// Reuses the sprite from an earlier display set-up where there is one, so handles already given
// out stay valid and only the surface beneath changes.
void AttachScreenSprite(GEngine& engine, ResourceHandle& handle, const char* name, plat::DDSurface* surface) {
    GSprite* sprite = ScreenSprite(engine, handle);
    if (!sprite) {
        // Entered without the lock of CreateResource, which would load a file named after it.
        auto made = std::make_unique<GSprite>(name);
        // The table gets a plain pointer while the unique_ptr still owns the sprite. If the table
        // is full, the early return frees it; ownership is let go only once a slot is known.
        const int32_t slot = engine.sprites.Append(made.get());
        if (slot < 0) {
            GEngine::Error(&engine, "Cannot create sprite %s: the table holds %d already", name,
                           ResourceTable::kMaxSlots);
            return;
        }
        sprite = made.release();
        // The handle is a reference to the engine's own field, so the next set-up finds this
        // sprite through it.
        handle = engine.sprites.HandleOf(slot);
    }
    sprite->AttachSurface(surface);
}

void AttachScreenSprites(GEngine& engine) {
    AttachScreenSprite(engine, engine.primarySprite, "(PrimarySprite)", engine.primarySurface);
    AttachScreenSprite(engine, engine.screenSprite, "(ScreenSprite)", engine.backBuffer);
}

void ReleaseScreenSprites(GEngine& engine) {
    // Also called from the engine's destructor, after the table is emptied: no reports here.
    for (ResourceHandle handle : {engine.primarySprite, engine.screenSprite}) {
        // A handle whose sprite is gone yields null and is skipped, which is what makes the late
        // call from the destructor work.
        GSprite* sprite = ScreenSprite(engine, handle);
        // Only the bitmap's surface is let go. The sprite and its handle stay, ready for
        // AttachScreenSprite to give them a new surface.
        if (sprite && sprite->bitmap) sprite->bitmap->Release();
    }
}

// Any program that uses the sprite interface gets the screen sprites.
const bool kScreenSpritesInstalled = (InstallScreenSpriteHooks(), true);

} // namespace

// Calling this more than once just stores the same two functions again.
void InstallScreenSpriteHooks() {
    GetDisplayHooks().attachScreenSprites = AttachScreenSprites;
    GetDisplayHooks().releaseScreenSprites = ReleaseScreenSprites;
}

ResourceHandle GEngine::FindOrCreateSprite(const char* name, bool load) {
    return FindOrCreateResource(sprites, name, load, [](const char* n) { return new GSprite(n); });
}

ResourceHandle GEngine::CreateSprite(const char* name, int width, int height) {
    // Held by a unique_ptr so that an exception while sizing it frees the sprite; after release it
    // is up to CreateResource.
    auto sprite = std::make_unique<GSprite>(name);
    sprite->CreateSized(width, height);
    return CreateResource(sprites, sprite.release());
}

GSprite* GEngine::GetSprite(ResourceHandle h) {
    // The cast relies on this table holding nothing but GSprite objects, so no other resource type
    // may be entered in it.
    return static_cast<GSprite*>(GetResource(sprites, h));
}

void GEngine::BlitSprite(ResourceHandle destination, ResourceHandle source, const plat::Point* point,
                         const plat::Rect* rect) {
    GSprite* to = GetSprite(destination);
    GSprite* from = GetSprite(source);
    // Both handles must resolve; otherwise nothing is drawn.
    if (to && from) to->Blit(from, point, rect);
}

void GEngine::StretchBlitSprite(ResourceHandle destination, ResourceHandle source, const plat::Rect* destinationRect,
                                const plat::Rect* sourceRect) {
    GSprite* to = GetSprite(destination);
    GSprite* from = GetSprite(source);
    if (to && from) to->StretchBlit(from, destinationRect, sourceRect);
}

int32_t GEngine::GetSpriteSize(ResourceHandle h, GameSize* out) {
    GSprite* sprite = GetSprite(h);
    // An unknown handle gives a default GameSize. The height is returned as well, so a caller that
    // needs just that may pass a null out.
    const GameSize size = sprite ? GameSize{sprite->GetWidth(), sprite->GetHeight()} : GameSize{};
    if (out) *out = size;
    return size.height;
}

void GEngine::SetSpriteColorKey(ResourceHandle h, bool on) {
    if (GSprite* sprite = GetSprite(h)) sprite->SetColorKey(on);
}

bool GEngine::SpriteHitTest(ResourceHandle h, const plat::Point& point) {
    GSprite* sprite = GetSprite(h);
    return sprite && sprite->HitTest(point);
}

uint16_t* GEngine::LockSpritePixels(ResourceHandle h, int32_t* outPitch) {
    GSprite* sprite = GetSprite(h);
    uint16_t* pixels = sprite ? sprite->LockPixels() : nullptr;
    // Written whether or not the lock succeeded, so callers must test the returned pointer and not
    // the pitch. A successful lock is to be ended with UnlockSpritePixels.
    if (outPitch) *outPitch = sprite ? sprite->GetPitch() : 0;
    return pixels;
}

void GEngine::UnlockSpritePixels(ResourceHandle h) {
    if (GSprite* sprite = GetSprite(h)) sprite->UnlockPixels();
}

int GEngine::SaveSpriteBMP(ResourceHandle h, const char* fileName) {
    GSprite* sprite = GetSprite(h);
    // A sprite without a bitmap is treated like an unknown handle: nothing is saved and the result
    // is 0.
    GBitmap* bitmap = sprite ? sprite->GetSurface() : nullptr;
    return bitmap ? bitmap->SaveBMP(fileName) : 0;
}

int GEngine::DrawSpriteText(ResourceHandle h, const char* text, const plat::Point* point, uint32_t textColour,
                            uint32_t backgroundColour) {
    GSprite* sprite = GetSprite(h);
    GBitmap* bitmap = sprite ? sprite->GetSurface() : nullptr;
    // With no bitmap the result is a DirectDraw error code and not 0, unlike the other calls here.
    return bitmap ? bitmap->DrawText(text, point, textColour, backgroundColour)
                  : static_cast<int>(plat::DDERR_INVALIDOBJECT);
}

void GEngine::GetSpriteName(ResourceHandle h, char* buffer, int size) {
    // Checked before the cast to size_t, where a negative size would turn into a huge one. For an
    // unknown handle the buffer receives an empty string.
    if (!buffer || size <= 0) return;
    const GSprite* sprite = GetSprite(h);
    SafeStrCopy(buffer, sprite ? sprite->name : "", static_cast<size_t>(size));
}

uint32_t GEngine::GetSpritePixel(ResourceHandle h, int x, int y) {
    GSprite* sprite = GetSprite(h);
    // 0 is also the colour black, so it does not prove that the handle was bad.
    return sprite ? sprite->GetPixel(x, y) : 0;
}

void GEngine::FillSprite(ResourceHandle h, uint32_t colour, const plat::Rect* rect, float alpha) {
    if (GSprite* sprite = GetSprite(h)) sprite->Fill(colour, rect, alpha);
}

void GEngine::FrameSpriteRect(ResourceHandle h, uint32_t colour, const plat::Rect* rect) {
    GSprite* sprite = GetSprite(h);
    if (!sprite) return;
    // Right and bottom lie one past the last pixel. Framing a whole 100 by 50 sprite gives strips
    // at rows 0 and 49 and columns 0 and 99.
    plat::Rect r = rect ? *rect : plat::Rect{0, 0, sprite->GetWidth(), sprite->GetHeight()};
    // Edges this far out stay outside every sprite and keep the sums below from overflowing.
    for (int32_t* edge : {&r.left, &r.top, &r.right, &r.bottom})
        *edge = std::clamp(*edge, -kFarOutside, kFarOutside);
    // Corners are drawn twice.
    const plat::Rect strips[] = {
        {r.left, r.top, r.right, r.top + 1},
        {r.left, r.bottom - 1, r.right, r.bottom},
        {r.left, r.top, r.left + 1, r.bottom},
        {r.right - 1, r.top, r.right, r.bottom},
    };
    // The fills are opaque, so painting the corners a second time does not change them; with a
    // blending alpha they would come out different from the edges.
    for (const plat::Rect& strip : strips)
        sprite->Fill(colour, &strip, kOpaque);
}

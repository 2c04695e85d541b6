#pragma once
// A named 2-D image of the game: its pixels are a bitmap loaded from the BMP
// file named after the sprite, made empty at a size, or wrapped around one of
// the screen's surfaces. The game reaches sprites through GEngine by handle.
#include <cstdint>
#include <memory>

#include "engine/2d/GBitmap.h"
#include "engine/GResource.h"

class GSprite : public GResource {
public:
    static constexpr uint32_t kHitTestPixels = 1; // hit tests look at the pixel
    static constexpr uint32_t kColorKeyOn = 2;

    explicit GSprite(const char* name);
    ~GSprite() override;

    void Load() override;
    void Unload() override;
    const char* TypeName() const override { return "sprite"; }
    // The objects; secondBytes the pixels (pitch x height + 64), which for the
    // screen's own surfaces count only where the engine drew them itself.
    uint32_t MemoryUsage(uint32_t& secondBytes) override;

    // Loaded without a file: empty pixels of that size.
    void CreateSized(int width, int height);
    // Loaded and locked once over a surface made elsewhere; earlier locks are dropped.
    void AttachSurface(plat::DDSurface* surface);
    void SetColorKey(bool on);

    // Each loads when needed and stamps the last use.
    GBitmap* GetSurface();
    int GetWidth();
    int GetHeight();
    int GetPitch(); // bytes
    // The resource's lock, then the bitmap's; null without pixels.
    uint16_t* LockPixels();
    void UnlockPixels();
    uint32_t GetPixel(int x, int y);
    void Fill(uint32_t colour, const plat::Rect* rect, float alpha);
    // Clipped to both sprites; the source's colour key is honoured.
    void Blit(GSprite* source, const plat::Point* point, const plat::Rect* rect);
    // Scaled; null rectangles are the whole sprites. Both rectangles are
    // clipped to their sprites, the other one cut in proportion.
    void StretchBlit(GSprite* source, const plat::Rect* destination, const plat::Rect* sourceRect);
    // Inside the sprite, and (when the flag asks) not on a transparent pixel.
    bool HitTest(const plat::Point& point);

    std::unique_ptr<GBitmap> bitmap; // null while unloaded
    uint32_t flags = kHitTestPixels;
};

// Lets the display set-up wrap the primary surface and the back buffer in the
// sprites "(PrimarySprite)" and "(ScreenSprite)". Done at start-up by any
// program that uses the sprite interface; calling it again changes nothing.
void InstallScreenSpriteHooks();

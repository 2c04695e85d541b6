#pragma once
// The engine's 2-D pixel store: one owned DirectDraw surface in the display's
// 16-bit format, with nested locks, clipped and keyed blits, stretched blits
// and text. Bitmaps and texture surfaces derive from it and fill the slots.
#include <cstdint>

#include "engine/Memory.h"
#include "platform/surface.h"

class GStream;

// Colours are 0x00BBGGRR; this one is the engine's transparent colour.
inline constexpr uint32_t kTransparentColour = 0xF800F8;
// DrawText's background colour that leaves the background as it is.
inline constexpr uint32_t kTransparentTextBackground = 0xFF00FF;

class GSurface : public TrackedObject {
public:
    static constexpr uint16_t kColorKeyOn = 1; // blits from this surface skip key-coloured pixels

    GSurface() = default;
    GSurface(const GSurface&) = delete;
    GSurface& operator=(const GSurface&) = delete;
    virtual ~GSurface();

    // The slots the derived classes fill; here they do nothing (0 where a value is due).
    virtual void LoadFile(const char* name);
    virtual int SaveBMP(const char* fileName);
    virtual int WriteBMP(GStream& stream);
    virtual void AddBlend(GSurface* other);
    virtual void SetColorKey(uint32_t colour);
    virtual uint32_t GetPixel(int x, int y);
    virtual void FillRect(uint32_t colour, const plat::Rect* rect, float alpha);
    virtual uint32_t GetColorKey();
    // Takes the size; the pitch comes from the attached surface.
    virtual void Create(int width, int height);
    // Unlocks fully, then releases the DirectDraw surface.
    virtual void Release();

    // Any out pointer may be null.
    void GetDimensions(uint32_t* outWidth, uint32_t* outHeight, uint32_t* outPitch) const;
    // Nested: the DirectDraw surface is locked by the first call and unlocked by the last Unlock.
    uint16_t* Lock();
    void Unlock();
    // The source (or r of it) to point p (or r's own place, or (0, 0)), clipped to both surfaces.
    void Blit(const GSurface* source, const plat::Point* p, const plat::Rect* r);
    // Scaled by the driver; null rectangles are the whole surfaces; not clipped.
    void StretchBlit(const GSurface* source, const plat::Rect* dst, const plat::Rect* src);
    void SetColorKeyEnabled(bool on);
    // One line in the shared fixed-pitch font, top-left at p (null: (0, 0)); background
    // kTransparentTextBackground leaves the pixels between the strokes. The device context's release result.
    int DrawText(const char* text, const plat::Point* p, uint32_t textColour, uint32_t backgroundColour);

    plat::DDSurface* surface = nullptr; // owned reference
    uint16_t* pixels = nullptr;         // while locked
    uint32_t lockDepth = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t pitch = 0; // bytes
    uint16_t flags = 0; // bit 0 colour key on; bits 1..3 the texture surfaces'
};

// One blit with the flags plus wait and asynchronous, issued again while the
// driver says busy (sleeping 1 ms between), at most 100000 times; the last answer.
plat::DDResult BltWithRetry(plat::DDSurface* dst, const plat::Rect* dstRect, plat::DDSurface* src,
                            const plat::Rect* srcRect, uint32_t flags);

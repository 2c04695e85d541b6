#pragma once
// The pixel store of sprites and movie frames: a system-memory surface in the
// display's 16-bit format, loaded from 8-bit or 24-bit BMP files through the
// engine's file managers, saved as 24-bit BMP, or wrapped around a surface
// made elsewhere (the screen, movie samples).
#include <cstdint>

#include "engine/2d/GSurface.h"

class GMemStream;

class GBitmap : public GSurface {
public:
    GBitmap() = default;
    ~GBitmap() override = default;

    // name + ".bmp"; a missing file takes the engine's default fallback, an
    // unreadable one is the fatal "Error reading %s".
    void LoadFile(const char* name) override;
    // 1, or 0 when the file cannot be written.
    int SaveBMP(const char* fileName) override;
    int WriteBMP(GStream& stream) override;
    // Channel-wise sum, each channel saturating; only with a bitmap of the same size and pitch.
    void AddBlend(GSurface* other) override;
    void SetColorKey(uint32_t colour) override;
    // 0x00BBGGRR, each channel's top bits; 0 outside the bitmap.
    uint32_t GetPixel(int x, int y) override;
    // Clipped to the bitmap; alpha 1.0 or more fills, below it blends. From this many pixels on the
    // blend goes through a table of every pixel value, with the same result.
    static constexpr int64_t kBlendTableArea = 1 << 17;
    void FillRect(uint32_t colour, const plat::Rect* rect, float alpha) override;
    // 0 when no key is set.
    uint32_t GetColorKey() override;
    // Empty pixels of that size in system memory, in the display's format.
    void Create(int width, int height) override;

    // Takes a reference to the surface in place of the one held.
    void Attach(plat::DDSurface* other);
    // The stream must be a memory stream at the start of the file. 1 when the
    // image was read; 0 when the file is refused (nothing is read then).
    int ReadBMP(GMemStream& stream);
};

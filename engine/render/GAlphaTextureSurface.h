#pragma once
// A texture level in the 16-bit alpha format (4-4-4-4 where the device has it):
// read from BMP files (opaque) or 32-bit TGA files (with their alpha).
#include "engine/render/GTextureSurface.h"

class GAlphaTextureSurface : public GTextureSurface {
public:
    ~GAlphaTextureSurface() override = default;

    // The colour with alpha 255, packed in the alpha format, as the source colour key.
    void SetColorKey(uint32_t colour) override;
    uint32_t GetColorKey() override;

    bool CreateTexture(int width, int height, bool secondStage) override;
    int LoadBMP(GMemStream& stream, bool secondStage) override;
    // Uncompressed 32-bit true colour, 4 to 256 pixels a side, rows bottom-up.
    int LoadTGA(GMemStream& stream, bool secondStage) override;
    void BuildHalfSize(GTextureSurface&) override {}
};

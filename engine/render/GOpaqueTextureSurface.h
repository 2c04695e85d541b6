#pragma once
// A texture level in the opaque 16-bit format (the display's): read from BMP
// files, saved as BMP, and filtered to half size for the next mip level.
#include "engine/render/GTextureSurface.h"

class GOpaqueTextureSurface : public GTextureSurface {
public:
    ~GOpaqueTextureSurface() override = default;

    int SaveBMP(const char* fileName) override;
    int WriteBMP(GStream& stream) override;
    // The colour in the display's format as the source colour key.
    void SetColorKey(uint32_t colour) override;
    uint32_t GetColorKey() override;

    bool CreateTexture(int width, int height, bool secondStage) override;
    int LoadBMP(GMemStream& stream, bool secondStage) override;
    // Not a format of opaque textures: 0.
    int LoadTGA(GMemStream& stream, bool secondStage) override;
    // Each texel the mean of a 2x2 block (rounded down); a source narrower than
    // 16 is scaled by the driver instead.
    void BuildHalfSize(GTextureSurface& source) override;
};

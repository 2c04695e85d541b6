#pragma once
// An image for 3-D polygons: up to four mip levels in the device's 16-bit
// texture formats, read from name.bmp (opaque) or name.tga (with alpha), or
// made empty at a size for the game to draw into.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/GResource.h"
#include "engine/render/GTextureSurface.h"

class GMemStream;

// Kinds of texture surface.
inline constexpr int kOpaqueTexture = 0;
inline constexpr int kAlphaTexture = 1;

// Lets movies play into textures (their first level); every texture made installs it.
void InstallMovieTextureHooks();

// A new texture surface of the kind (opaque for any other value).
std::unique_ptr<GTextureSurface> CreateTextureSurface(int kind);

class GTexture : public GResource {
public:
    static constexpr int kMaxLevels = 4;
    static constexpr int kMinSide = 8;
    static constexpr int kMaxSide = 1024;
    // The largest side the invalid-size message names (the software rasteriser's limit).
    static constexpr int kReportedMaxSide = 256;

    explicit GTexture(const char* name);
    ~GTexture() override;

    // name.bmp, else name.tga, else the engine's default; refused files and bad sizes are fatal.
    void Load() override;
    void Unload() override;
    const char* TypeName() const override { return "texture"; }
    // The object and its level pointers; extraBytes the levels' pixels (pitch x height + 92 each).
    uint32_t MemoryUsage(uint32_t& extraBytes) override;

    // Loaded, one empty level of that size and kind; the size must be a power of two from 8 to 1024.
    void Create(int width, int height, int kind);
    // Level 0 from an opened file of the kind, then the square and the mip
    // levels the device asks for. 1, or 0 when the file is refused.
    int LoadFromStream(GMemStream& stream, int kind, int maxLevels);
    // Resamples the level to a square, keeping its first two texels exactly.
    void MakeSquare(int level);
    // Levels 1.. from level 0, each half the size, none below 8 texels.
    void BuildMipChain();
    // Loads when needed and keeps level 0 alone.
    void DropMipLevels();
    // Level 0 of the source onto level 0, clipped and keyed; both keep one level only.
    void CopyFrom(GTexture& source, const plat::Point* point, const plat::Rect* rect);
    // Scaled, null rectangles the whole levels; both rectangles are clipped to their levels.
    void StretchFrom(GTexture& source, const plat::Rect* destination, const plat::Rect* sourceRect);
    // Level 0 becomes an alpha surface: black, more transparent the brighter the old texel.
    void MakeShadowAlpha();
    // Level 0 becomes an alpha surface of the same colours, with their luminance as alpha.
    void MakeLuminanceAlpha();

    // Load when needed; a texture without alpha becomes one that the blended (colours kept, the
    // colour key transparent) or the additive sprite modes (luminance as alpha) can draw. A texture
    // with alpha is left as it is.
    void ConvertForBlend();
    void ConvertForAdd();

    GTextureSurface* Level(int i) const { return i >= 0 && i < levelCount ? levels[i].get() : nullptr; }

    std::array<std::unique_ptr<GTextureSurface>, kMaxLevels> levels;
    int32_t levelCount = 0;
    // The texture statistics pass that last counted this texture.
    uint32_t statsPass = 0;

private:
    void DeleteLevels();
    // Fatal when the size is refused; the power of two is checked first when asked.
    bool CheckSize(int width, int height, bool powerOfTwoFirst);
    template <typename Convert> void ReplaceWithAlpha(Convert convert);
};

class GEngine;
// While the engine counts texture use, a texture drawn for the first time since BeginTextureStats adds
// one to its size's slot (row log2 height, column log2 width; a slot stops at 255).
void CountTextureUse(GEngine& engine, GTexture& texture);

/*
 * Loads, creates, converts and copies textures held as a chain of surfaces, level 0 being the
 * largest one kept. A load reads one image into level 0, checks its size, squares it if the engine
 * asks for that, and then halves it level by level. Copies and alpha conversions work on level 0
 * alone, so they first drop the smaller levels, which would no longer match it. The level array
 * and its count are changed together throughout.
 */
#include "engine/render/GTexture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/2d/StretchClip.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/math/PowerOfTwo.h"
#include "engine/render/GAlphaTextureSurface.h"
#include "engine/render/GOpaqueTextureSurface.h"

namespace {

constexpr int kSoftwareRenderer = 3;
// Pixel bytes beside each level's surface.
constexpr uint32_t kLevelOverhead = 92;
// Below the low-resolution limit both sides must stay under this.
constexpr int kLowResSide = 128;
// A copy placed this far out cannot touch any level (and its sums would overflow).
constexpr int32_t kFarOutside = 1 << 30;

// A null point is not far outside; it goes on to the blit as it is.
bool FarOutside(const plat::Point* p) {
    return p && (p->x > kFarOutside || p->x < -kFarOutside || p->y > kFarOutside || p->y < -kFarOutside);
}

} // namespace

std::unique_ptr<GTextureSurface> CreateTextureSurface(int kind) {
    if (kind == kAlphaTexture) return std::make_unique<GAlphaTextureSurface>();
    return std::make_unique<GOpaqueTextureSurface>();
}

GTexture::GTexture(const char* name) : GResource(name) {
    // A movie can only target a texture that exists, so the first one made is early enough.
    static const bool movieHooks = (InstallMovieTextureHooks(), true);
    (void)movieHooks;
}

GTexture::~GTexture() {
    ReleaseForDestruction();
}

void GTexture::DeleteLevels() {
    for (auto& level : levels)
        level.reset();
    levelCount = 0;
}

// Tries the name with .bmp, then .tga, then the engine's default picture. The file found decides
// the kind: only a .tga makes an alpha texture. The resource is marked loaded only at the end, so
// a failed read leaves it unloaded.
void GTexture::Load() {
    if (IsLoaded()) return;
    GEngine* engine = gEngineGlobals->game;
    FileManagerList* files = gEngineGlobals->fileManager;
    std::string file = std::string(name) + ".bmp";
    std::unique_ptr<GMemStream> stream;
    if (files) stream.reset(files->Open(file.c_str()));
    bool tga = false;
    if (!stream) {
        file = std::string(name) + ".tga";
        if (files) stream.reset(files->Open(file.c_str()));
        tga = stream != nullptr;
    }
    if (!stream) {
        if (!engine) return; // no one to report to, and no default without the engine's fallback flag
        stream = engine->OpenDefaultFile("texture", file.c_str(), ".bmp");
        if (!stream) return;
        // Renamed so that a read error names the file actually being read.
        file = "default.bmp";
    }
    if (!LoadFromStream(*stream, tga ? kAlphaTexture : kOpaqueTexture, kMaxLevels)) {
        GEngine::ErrorReading(engine, file.c_str());
        return;
    }
    GResource::Load();
}

void GTexture::Unload() {
    // A locked texture keeps its levels, as it stays marked loaded.
    if (IsLoaded() && lockCount == 0) DeleteLevels();
    GResource::Unload();
}

// Pixel bytes go to extraBytes and the object's own size is returned, plus 4 bytes per level. A
// level with pitch 128 and height 64 adds 128 * 64 + 92 = 8284.
uint32_t GTexture::MemoryUsage(uint32_t& extraBytes) {
    extraBytes = 0;
    if (!IsLoaded()) return sizeof(GTexture);
    for (int i = 0; i < levelCount; ++i) {
        if (const GTextureSurface* level = levels[i].get())
            extraBytes += static_cast<uint32_t>(level->pitch) * level->height + kLevelOverhead;
    }
    return static_cast<uint32_t>(sizeof(GTexture)) + 4 * static_cast<uint32_t>(levelCount);
}

// Both tests must pass whatever the flag says; it only decides which error is reported when a size
// fails both.
bool GTexture::CheckSize(int w, int h, bool powerOfTwoFirst) {
    GEngine* engine = gEngineGlobals->game;
    const bool inRange = w >= kMinSide && h >= kMinSide && w <= kMaxSide && h <= kMaxSide;
    const bool powers = IsPowerOfTwo(w) && IsPowerOfTwo(h);
    if (powerOfTwoFirst && !powers) {
        GEngine::Error(engine, "Texture %s is not a power of 2", name);
        return false;
    }
    if (!inRange) {
        GEngine::Error(engine, "Texture %s is an invalid size.  Must be between %d and %d", name, kMinSide,
                       kReportedMaxSide);
        return false;
    }
    if (!powers) {
        GEngine::Error(engine, "Texture %s is not a power of 2", name);
        return false;
    }
    return true;
}

void GTexture::Create(int w, int h, int kind) {
    DeleteLevels();
    // Calls the base class directly, as GTexture::Load would look for a file. A size refused below
    // leaves the texture without levels.
    GResource::Load();
    if (!CheckSize(w, h, true)) return;
    auto level = CreateTextureSurface(kind);
    level->CreateTexture(w, h, false);
    levels[0] = std::move(level);
    levelCount = 1;
}

// Returns 1 on success and 0 on failure. The old levels go first, so a failure leaves the texture
// empty rather than with its former picture.
int GTexture::LoadFromStream(GMemStream& stream, int kind, int maxLevels) {
    DeleteLevels();
    const GEngine* engine = gEngineGlobals->game;
    int wanted = std::clamp(maxLevels, 1, kMaxLevels);
    // The software renderer gets level 0 alone, whatever was asked for.
    if (engine && engine->rendererKind == kSoftwareRenderer) wanted = 1;

    auto base = CreateTextureSurface(kind);
    const int read = kind == kAlphaTexture ? base->LoadTGA(stream, false) : base->LoadBMP(stream, false);
    if (!read) return 0;
    // Alpha textures never have mip levels.
    if (base->flags & GTextureSurface::kAlphaKind) wanted = 1;
    // Taken before the surface is moved and possibly squared, so the low-resolution test below
    // judges the size read from the file.
    const int w = base->width, h = base->height;
    levels[0] = std::move(base);
    levelCount = 1;
    if (!CheckSize(w, h, false)) {
        DeleteLevels();
        return 0;
    }
    // Must come before the mip chain, whose levels are halved from level 0 and take their shape
    // from it.
    if (engine && engine->squareTexturesOnly) MakeSquare(0);
    if (wanted == 1) return 1;

    levelCount = wanted;
    BuildMipChain();
    // 128x64 is not large, but 128x128 and 256x32 are.
    const bool large = w > kLowResSide || h > kLowResSide || (w >= kLowResSide && h >= kLowResSide);
    if (engine && engine->lowResTextures && large && levelCount >= 2) {
        // Level 1 becomes level 0 and the full-size surface moves to the last slot, where it is
        // freed. This needs at least two levels, or nothing would be left to draw.
        std::rotate(levels.begin(), levels.begin() + 1, levels.end());
        levels[kMaxLevels - 1].reset();
        --levelCount;
    }
    return 1;
}

// Picks a side midway between the two in powers of two, rounding an odd difference up: 256x64 has
// logs 8 and 6, so the side is 1 << (6 + 1) = 128, and 128x64 also gives 128. A size that is not a
// power of two is left alone.
void GTexture::MakeSquare(int level) {
    GTextureSurface* old = Level(level);
    if (!old) return;
    const int lw = Log2PowerOfTwo(old->width), lh = Log2PowerOfTwo(old->height);
    if (lw < 0 || lh < 0) return;
    int d = std::abs(lw - lh);
    d += d & 1;
    const int side = std::max(1 << (std::min(lw, lh) + d / 2), kMinSide);
    if (side == old->width && side == old->height) return;

    auto made = CreateTextureSurface((old->flags & GTextureSurface::kAlphaKind) ? kAlphaTexture : kOpaqueTexture);
    if (!made->CreateTexture(side, side, (old->flags & GTextureSurface::kSecondStage) != 0)) return;
    // Null rectangles mean the whole of both surfaces, so this stretches the old picture over the
    // square.
    BltWithRetry(made->surface, nullptr, old->surface, nullptr, plat::DDBLT_WAIT);
    // The corner texels are kept exactly (the colour key is read from them).
    uint16_t* to = made->Lock();
    const uint16_t* from = old->Lock();
    if (to && from) {
        // At most two texels of the first row, and no more than either surface is wide.
        const int kept = std::min({2, static_cast<int>(old->width), side});
        std::copy(from, from + kept, to);
    }
    made->Unlock();
    old->Unlock();
    // Frees the old surface, so it must follow the last use of old.
    levels[level] = std::move(made);
}

// On entry levelCount is the number wanted, on return the number built. Each level is made from
// the one before it, and the chain stops once either side reaches kMinSide, so a long narrow
// texture gets fewer levels.
void GTexture::BuildMipChain() {
    if (!levels[0]) return;
    int w = levels[0]->width, h = levels[0]->height;
    int i = 1;
    const int count = std::min<int>(levelCount, kMaxLevels);
    while (w > kMinSide && h > kMinSide && i < count) {
        auto next = CreateTextureSurface(kOpaqueTexture);
        next->BuildHalfSize(*levels[i - 1]);
        levels[i] = std::move(next);
        w /= 2;
        h /= 2;
        ++i;
    }
    // Clears slots past the chain so that no surface outlives the count.
    for (int j = i; j < kMaxLevels; ++j)
        levels[j].reset();
    levelCount = i;
}

void GTexture::DropMipLevels() {
    EnsureLoaded();
    for (int i = 1; i < kMaxLevels; ++i)
        levels[i].reset();
    // Takes the minimum so that a texture without levels stays at 0.
    levelCount = std::min<int32_t>(levelCount, 1);
}

// Both textures lose their mip levels, the source as well. Nothing is copied when either has no
// level 0.
void GTexture::CopyFrom(GTexture& source, const plat::Point* point, const plat::Rect* rect) {
    DropMipLevels();
    source.DropMipLevels();
    GTextureSurface* to = Level(0);
    GTextureSurface* from = source.Level(0);
    if (!to || !from || FarOutside(point)) return;
    // Drawing still pending on the source is finished by a lock.
    from->Lock();
    from->Unlock();
    to->Blit(from, point, rect);
}

void GTexture::StretchFrom(GTexture& source, const plat::Rect* destination, const plat::Rect* sourceRect) {
    DropMipLevels();
    source.DropMipLevels();
    GTextureSurface* to = Level(0);
    GTextureSurface* from = source.Level(0);
    if (!to || !from) return;
    // Finishes pending drawing on the source, as in CopyFrom.
    from->Lock();
    from->Unlock();
    // Local copies, so clipping leaves the caller's rectangles untouched; null stands for the
    // whole surface.
    plat::Rect d = destination ? *destination : plat::Rect{0, 0, to->width, to->height};
    plat::Rect s = sourceRect ? *sourceRect : plat::Rect{0, 0, from->width, from->height};
    if (!ClipStretch(d, s, to->width, to->height, from->width, from->height)) return;
    to->StretchBlit(from, &d, &s);
}

// The new surface is filled while the old one still exists, since convert reads from it, and only
// then takes its place.
template <typename Convert> void GTexture::ReplaceWithAlpha(Convert convert) {
    DropMipLevels();
    if (!levels[0] || levelCount < 1) return;
    auto made = CreateTextureSurface(kAlphaTexture);
    convert(*made, *levels[0]);
    levels[0] = std::move(made);
}

void GTexture::MakeShadowAlpha() {
    ReplaceWithAlpha(ConvertToShadowAlpha);
}

void GTexture::MakeLuminanceAlpha() {
    ReplaceWithAlpha(ConvertToLuminanceAlpha);
}

void GTexture::ConvertForBlend() {
    EnsureLoaded();
    // A surface that already has alpha is kept, so repeated calls convert once. Dropping the mip
    // levels is part of the conversion and is skipped with it.
    if (levels[0] && !(levels[0]->flags & GTextureSurface::kAlphaKind)) ReplaceWithAlpha(ConvertToKeyedAlpha);
}

void GTexture::ConvertForAdd() {
    EnsureLoaded();
    // The same guard as for blending, but alpha comes from the luminance converter;
    // MakeLuminanceAlpha runs that one without the guard.
    if (levels[0] && !(levels[0]->flags & GTextureSurface::kAlphaKind)) ReplaceWithAlpha(ConvertToLuminanceAlpha);
}

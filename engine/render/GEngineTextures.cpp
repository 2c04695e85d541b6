// The texture operations of GEngine, by handle.
#include <cstring>
#include <memory>

#include "engine/2d/GMovie.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/render/GTexture.h"

// The hooks hand over plain resources, so each one checks the type itself: a resource that is not
// a texture gives a null surface, or is left alone.
void InstallMovieTextureHooks() {
    MovieTextureHooks& hooks = GetMovieTextureHooks();
    hooks.firstLevel = [](GResource* resource) -> GSurface* {
        auto* texture = dynamic_cast<GTexture*>(resource);
        return texture ? texture->Level(0) : nullptr;
    };
    hooks.dropMipLevels = [](GResource* resource) {
        if (auto* texture = dynamic_cast<GTexture*>(resource)) texture->DropMipLevels();
    };
}

ResourceHandle GEngine::FindOrCreateTexture(const char* name, bool load) {
    return FindOrCreateResource(textures, name, load, [](const char* n) { return new GTexture(n); });
}

ResourceHandle GEngine::CreateTexture(const char* name, int width, int height) {
    // The unique_ptr owns the texture while Create runs; release passes it on only when the table
    // takes it.
    auto texture = std::make_unique<GTexture>(name);
    texture->Create(width, height, kOpaqueTexture);
    return CreateResource(textures, texture.release());
}

GTexture* GEngine::GetTexture(ResourceHandle h) {
    return static_cast<GTexture*>(GetResource(textures, h));
}

// A handle without a texture gives an empty string; a buffer without room is not touched.
void GEngine::GetTextureName(ResourceHandle h, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const GTexture* texture = GetTexture(h);
    SafeStrCopy(buffer, texture ? texture->name : "", static_cast<size_t>(size));
}

void GEngine::BlitTexture(ResourceHandle destination, ResourceHandle source, const plat::Point* point,
                          const plat::Rect* rect) {
    GTexture* to = GetTexture(destination);
    GTexture* from = GetTexture(source);
    if (to && from) to->CopyFrom(*from, point, rect);
}

// This changes the source as well as the destination. Its mip levels are dropped, and with
// keySource its colour key is switched on; nothing here restores either afterwards.
void GEngine::CopyTexture(ResourceHandle destination, ResourceHandle source, int x, int y, int keySource) {
    GTexture* to = GetTexture(destination);
    GTexture* from = GetTexture(source);
    if (!to || !from) return;
    // Both are loaded before the mip levels are dropped and the surfaces copied.
    if (!to->IsLoaded()) to->Load();
    if (!from->IsLoaded()) from->Load();
    // The mip levels go first, so the key lands on the level the copy reads.
    from->DropMipLevels();
    if (keySource)
        if (GTextureSurface* level = from->Level(0)) level->SetColorKeyEnabled(true);
    const plat::Point at{x, y};
    to->CopyFrom(*from, &at, nullptr);
}

void GEngine::StretchBlitTexture(ResourceHandle destination, ResourceHandle source, const plat::Rect* destinationRect,
                                 const plat::Rect* sourceRect) {
    GTexture* to = GetTexture(destination);
    GTexture* from = GetTexture(source);
    if (to && from) to->StretchFrom(*from, destinationRect, sourceRect);
}

namespace {

// Tells a texture whether the current count has seen it.
uint32_t gTextureStatsPass = 0;

// Rounds down, so 256 and 300 both give 8. The cap of 15 keeps the result within one row or column
// of the 16 by 16 usage table.
int Log2(int side) {
    int log = 0;
    while (side > 1 && log < 15) {
        side >>= 1;
        ++log;
    }
    return log;
}

} // namespace

void GEngine::BeginTextureStats(int flag) {
    std::memset(textureUsage, 0, sizeof textureUsage);
    textureStatsOn = flag;
    // A new pass, so every texture counts once again.
    ++gTextureStatsPass;
}

void CountTextureUse(GEngine& engine, GTexture& texture) {
    if (!engine.textureStatsOn || texture.statsPass == gTextureStatsPass) return;
    // The texture is marked only after this check, so one without a first level can still be
    // counted later in the same pass.
    const GTextureSurface* top = texture.Level(0);
    if (!top) return;
    texture.statsPass = gTextureStatsPass;
    // Rows go by height and columns by width: a texture 256 wide and 64 high lands in slot 6 * 16
    // + 8 = 104. The byte stops at 255 instead of wrapping to 0.
    uint8_t& slot = engine.textureUsage[Log2(top->height) * 16 + Log2(top->width)];
    if (slot < 255) ++slot;
}

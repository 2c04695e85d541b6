/*
 * Draws one screen rectangle by one of three routes, picked in Render from the values Set stored.
 * A sprite handle comes first and ends in a plain blit. Without sprite and texture, the software
 * rasteriser gets a blended fill of the screen sprite. Everything else becomes a four-cornered
 * quad for DrawScreenQuad. Set does no drawing and looks nothing up, so the handles are resolved
 * anew at each Render.
 */
#include "engine/render/GPolySprite.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/ScreenVertex.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"

namespace {

constexpr float kPerAlphaStep = 0.00392157f; // 1 / 255
// Full alpha here means no fog, as in GRenderContext::FogSpecular, and the zero colour adds
// nothing to the quad.
constexpr uint32_t kNoSpecular = 0xFF000000;

bool SoftwareRasterizer(const GEngine& engine) {
    // The rasteriser in place decides; the engine's renderer kind is asked only while there is
    // none.
    if (const GRasterizer* r = CurrentRasterizer()) return r->Software();
    return engine.rendererKind == 3;
}

// A corner of the rectangle on the screen; sums far outside every surface are kept from overflowing.
int32_t Offset(int32_t base, int32_t delta) {
    constexpr int64_t kFar = int64_t{1} << 30;
    // The sum is taken in 64 bits, so it cannot overflow before the clamp: 2000000000 + 2000000000
    // becomes 1073741824.
    const int64_t sum = int64_t{base} + delta;
    return static_cast<int32_t>(sum < -kFar ? -kFar : sum > kFar ? kFar : sum);
}

// ARGB to the GDI layout of the sprite colours, red in the low byte.
uint32_t GdiColour(uint32_t argb) {
    // 0x80FF2010 becomes 0x001020FF. The alpha is dropped here, and Render passes it to FillSprite
    // separately as an opacity, 0x80 giving about 0.502.
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

} // namespace

ResourceHandle GPolySprite::Set(const plat::Point& at, const plat::Rect* r, uint32_t argb, ResourceHandle spriteHandle,
                                ResourceHandle textureHandle) {
    position = at;
    rect = r ? *r : plat::Rect{};
    colour = argb;
    sprite = spriteHandle;
    texture = textureHandle;
    return texture;
}

void GPolySprite::Render(GRenderContext*) {
    GEngine* engine = gEngineGlobals->game;
    if (!engine) return;
    if (sprite) {
        engine->BlitSprite(engine->screenSprite, sprite, &position, &rect);
        return;
    }
    const float left = static_cast<float>(position.x) + static_cast<float>(rect.left);
    const float top = static_cast<float>(position.y) + static_cast<float>(rect.top);
    const float right = static_cast<float>(position.x) + static_cast<float>(rect.right);
    const float bottom = static_cast<float>(position.y) + static_cast<float>(rect.bottom);
    if (!texture && SoftwareRasterizer(*engine)) {
        const plat::Rect area{Offset(position.x, rect.left), Offset(position.y, rect.top),
                              Offset(position.x, rect.right), Offset(position.y, rect.bottom)};
        engine->FillSprite(engine->screenSprite, GdiColour(colour), &area,
                           static_cast<float>(colour >> 24) * kPerAlphaStep);
        return;
    }
    GTexture* image = texture ? engine->GetTexture(texture) : nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (image) {
        // Loading comes first because the size of level 0 turns the rectangle's texels into
        // texture coordinates: 64 to 128 on a width of 256 gives 0.25 to 0.5. Without a usable
        // level the coordinates stay 0 to 1, which also avoids dividing by zero.
        image->EnsureLoaded();
        if (const GTextureSurface* level = image->Level(0); level && level->width && level->height) {
            const float w = level->width, h = level->height;
            u0 = static_cast<float>(rect.left) / w;
            u1 = static_cast<float>(rect.right) / w;
            v0 = static_cast<float>(rect.top) / h;
            v1 = static_cast<float>(rect.bottom) / h;
        }
    }
    // The corners run round the rectangle from the top left, as a fan needs. Depth 0 is the
    // nearest, and the equal rhw of 1 keeps the texture free of perspective.
    const GScreenVertex corners[4] = {
        {left, top, 0, 1, colour, kNoSpecular, u0, v0},
        {right, top, 0, 1, colour, kNoSpecular, u1, v0},
        {right, bottom, 0, 1, colour, kNoSpecular, u1, v1},
        {left, bottom, 0, 1, colour, kNoSpecular, u0, v1},
    };
    DrawScreenQuad(corners, 4, image);
}

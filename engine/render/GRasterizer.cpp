/*
 * Opens and closes frames and hands out the memory that lives for one frame. BeginFrame copies the
 * view from the engine, derives the projection and fog values that GRenderContext reads, and
 * empties the arena, the deferred list and the context pool. Deferred vertices and the contexts'
 * planes both come from AllocScratch, so pointers to them hold only until the next outermost
 * BeginFrame. Each BeginFrame needs its EndFrame; if one is left out, later frames count as nested
 * and reset nothing.
 */
#include "engine/render/GRasterizer.h"

#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GCamera.h"
#include "engine/GEngine.h"
#include "engine/math/Clip.h"

namespace {

constexpr uint32_t kScratchAlignment = 16;

} // namespace

GRasterizer* CurrentRasterizer() {
    return gEngineGlobals->rasterizer;
}

GRasterizer::GRasterizer(uint32_t scratchBytes, float range)
    : depthRange(range), scratch_(new uint8_t[scratchBytes]), scratchFree_(scratchBytes),
      scratchCapacity_(scratchBytes) {}

GRasterizer::~GRasterizer() = default;

void GRasterizer::BeginFrame() {
    if (++frameDepth != 1) return;
    GEngine* engine = gEngineGlobals->game;
    // Without an engine the view values of the previous frame stay, and the sums below work from
    // those.
    if (engine) {
        GameSize screen;
        engine->GetScreenSize(&screen);
        screenWidth = screen.width;
        screenHeight = screen.height;
        screenRowBytes = screenWidth * 2;
        viewWidth = engine->viewportWidth;
        viewHeight = engine->viewportHeight;
        viewX = engine->viewportLeft;
        viewY = engine->viewportTop;
        camera = engine->camera.get();
        float fov = 0;
        engine->GetViewport(nullptr, &nearZ, &farZ, &fov);
        objectClassMask = engine->objectClassMask;
        lightmapMode = engine->monoLightmaps ? 8 : 7;
    }
    halfWidth = viewWidth >> 1;
    halfHeight = viewHeight >> 1;
    centreX = static_cast<float>(viewX + halfWidth);
    centreY = static_cast<float>(viewY + halfHeight);
    halfWidthF = static_cast<float>(halfWidth);
    halfHeightF = static_cast<float>(halfHeight);
    // A camera whose near and far meet has no depth range to spread; everything lands at 0.
    const bool range = farZ != nearZ;
    // Chosen so that zOffset + zScale / d is 0 at the near plane and depthRange at the far one.
    // With near 10, far 1000 and range 1 they are 1.0101 and -10.101: d = 10 gives 0 and d = 1000
    // gives 1.
    zOffset = range ? farZ / (farZ - nearZ) * depthRange : 0.0f;
    zScale = range ? farZ * nearZ / (nearZ - farZ) * depthRange : 0.0f;
    // Fog fills the last 30 percent of the view: with farZ 1000 it starts at 700 and grows by 0.85
    // per unit, reaching 255 at 1000.
    fogStart = 0.7f * farZ;
    fogScale = farZ > 0 ? 255.0f / (0.3f * farZ) : 0.0f;
    scratchFree_ = scratchCapacity_;
    polysInView = polysClipped = polysUnclipped = mapPolys = lightmapsRebuilt = 0;
    deferredCount = 0;
    contextCount = 0;
    currentMode = 0;
    overBright = 0;
    reserved = 0;
}

void GRasterizer::EndFrame() {
    // An end without a begin would leave the count below zero and no frame could open again.
    if (frameDepth > 0) --frameDepth;
}

void* GRasterizer::AllocScratch(uint32_t bytes) {
    // Rounds up to a multiple of 16, so 20 takes 32. In 64 bits a size near the 32-bit limit
    // cannot wrap to a small one. A request for 0 bytes takes nothing and still returns a non-null
    // pointer.
    const uint64_t rounded = (static_cast<uint64_t>(bytes) + kScratchAlignment - 1) & ~uint64_t{kScratchAlignment - 1};
    if (rounded > scratchFree_) return nullptr;
    void* p = scratch_.get() + (scratchCapacity_ - scratchFree_);
    scratchFree_ -= static_cast<uint32_t>(rounded);
    return p;
}

GRenderContext* GRasterizer::NextContext() {
    // Nothing is reserved here: until the caller raises contextCount, the next call returns the
    // same context.
    return contextCount < kContextPoolSize ? &contexts[contextCount] : nullptr;
}

bool GRasterizer::Defer(const GScreenVertex* vertices, int count, GTexture* texture, GSolidFace* face, float depth,
                        int level, int mode, const GTransform* transform) {
    // Checked before allocating, so a polygon refused here uses up no scratch memory.
    if (deferredCount >= kDeferredCapacity || !vertices || count < 3 || count > kClipBufferVertices) return false;
    auto* copy = static_cast<GScreenVertex*>(AllocScratch(static_cast<uint32_t>(count) * sizeof(GScreenVertex)));
    if (!copy) return false;
    std::memcpy(copy, vertices, static_cast<size_t>(count) * sizeof(GScreenVertex));
    DeferredPolygon& d = deferred[deferredCount++];
    d.vertices = copy;
    // Only the vertices are copied. Texture, face and transform are kept as pointers and must stay
    // valid until the list has been drawn.
    d.texture = texture;
    d.face = face;
    d.depth = depth;
    d.vertexCount = static_cast<uint16_t>(count);
    d.level = static_cast<uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
    d.mode = static_cast<uint8_t>(mode);
    d.transform = transform;
    return true;
}

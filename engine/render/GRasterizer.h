#pragma once
// The last stage of 3-D drawing: screen vertices, already transformed, lit,
// fogged and clipped, with a texture and a render mode, put on the back buffer.
// One rasteriser exists at a time (engine globals). This base holds what every
// kind shares: the view values of the frame, its counters, the scratch arena,
// the two-texture vertex buffer, the deferred list and the context pool.
//
// Render modes 0 to 18 are rows of blend, depth and addressing states (the
// Direct3D rasteriser's table); a negative mode is the same row with the
// lightmap drawn in the second texture stage by the multitexture shader.
#include <cstdint>
#include <memory>

#include "engine/Memory.h"
#include "engine/math/ScreenVertex.h"
#include "engine/render/DeferredPolygon.h"
#include "engine/render/GRenderContext.h"

class GCamera;
class GTextureSurface;

inline constexpr int kRenderModeCount = 19;
// Primitive types, vertex formats and draw flags of the draw calls (Direct3D's numbers).
inline constexpr uint32_t kLineList = 2, kTriangleList = 4, kTriangleFan = 6;
inline constexpr uint32_t kScreenVertexFormat = 0x1C4, kScreenVertex2Format = 0x2C4;
inline constexpr uint32_t kNoClipFlags = 0x4 | 0x8; // do not clip, do not update extents

class GRasterizer : public TrackedObject {
public:
    static constexpr int kContextPoolSize = 100;
    static constexpr int kDeferredCapacity = 5000;
    static constexpr int kTwoTextureVertexCount = 100;
    static constexpr uint32_t kDirect3DScratchBytes = 1u << 20;
    static constexpr uint32_t kSoftwareScratchBytes = 2u << 20;

    // depthRange scales the depth values: 1 for a device, 65535 for the software rasteriser.
    GRasterizer(uint32_t scratchBytes, float depthRange);
    GRasterizer(const GRasterizer&) = delete;
    GRasterizer& operator=(const GRasterizer&) = delete;
    virtual ~GRasterizer();

    // Frames nest; only the outermost one reads the view values and resets the frame's state.
    virtual void BeginFrame();
    virtual void EndFrame();
    virtual void SetMode(int mode) = 0;
    // stage 0..7; null unbinds.
    virtual void SetTexture(GTextureSurface* surface, int stage) = 0;
    virtual void DrawPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t count,
                               uint32_t flags) = 0;
    virtual void DrawIndexedPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t vertexCount,
                                      const uint16_t* indices, uint32_t indexCount, uint32_t flags) = 0;

    // The next bytes of the frame's scratch memory (16-byte aligned), or null when
    // they do not fit. Nothing is freed singly; the next frame frees it all.
    void* AllocScratch(uint32_t bytes);
    // The next free context of the pool, or null when all are in use; a taker that keeps it raises contextCount.
    GRenderContext* NextContext();
    // Adds a record with a scratch copy of the vertices; false (dropped) when the
    // list is full, the memory short or the polygon larger than the clip buffers.
    bool Defer(const GScreenVertex* vertices, int count, GTexture* texture, GSolidFace* face, float depth, int level,
               int mode, const GTransform* transform);
    bool Software() const { return depthRange != 1.0f; }

    int32_t currentMode = 0; // negative while the second texture stage is in use
    int32_t reserved = 0;
    int32_t overBright = 0; // the colour scale exceeds 1: the excess comes through the specular colour
    uint32_t objectClassMask = 1;
    int32_t frameDepth = 0;
    int32_t viewWidth = 0, viewHeight = 0;
    int32_t halfWidth = 0, halfHeight = 0;
    int32_t viewX = 0, viewY = 0;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t screenRowBytes = 0;
    float zOffset = 0, zScale = 0; // depth of a point at distance d: zOffset + zScale / d
    float centreX = 0, centreY = 0;
    float halfWidthF = 0, halfHeightF = 0;
    float nearZ = 0, farZ = 0;
    float fogStart = 0, fogScale = 0;
    int32_t polysInView = 0, polysClipped = 0, polysUnclipped = 0, mapPolys = 0, lightmapsRebuilt = 0;
    int32_t lightmapMode = 7; // 8 where lightmaps modulate by alpha
    GCamera* camera = nullptr;
    GScreenVertex2 twoTextureVertices[kTwoTextureVertexCount] = {};
    DeferredPolygon deferred[kDeferredCapacity];
    int32_t deferredCount = 0;
    GRenderContext contexts[kContextPoolSize];
    int32_t contextCount = 0;
    const float depthRange;

private:
    std::unique_ptr<uint8_t[]> scratch_;
    uint32_t scratchFree_ = 0;
    const uint32_t scratchCapacity_;
};

// The engine globals' current rasteriser, or null.
GRasterizer* CurrentRasterizer();

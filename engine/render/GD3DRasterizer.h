#pragma once
// The rasteriser over the engine's Direct3D device: render modes become device
// states through a cache of the seven that modes change, textures are bound per
// stage only when they change, and draws go to the device as they are.
#include "engine/render/GRasterizer.h"

namespace plat {
class Direct3DDevice;
}

class GD3DRasterizer : public GRasterizer {
public:
    static constexpr int kStages = 8;
    static constexpr int kCachedStates = 7;

    GD3DRasterizer();

    void BeginFrame() override;
    void EndFrame() override;
    void SetMode(int mode) override;
    void SetTexture(GTextureSurface* surface, int stage) override;
    void DrawPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t count, uint32_t flags) override;
    void DrawIndexedPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t vertexCount,
                              const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;

    GTextureSurface* boundTextures[kStages] = {};
    // Source blend, destination blend, specular, depth write, depth compare,
    // alpha blend and stage 0's addressing; -1 until set in this frame.
    int32_t cachedStates[kCachedStates] = {-1, -1, -1, -1, -1, -1, -1};

private:
    // The engine's device, or null while there is none.
    static plat::Direct3DDevice* Device();
    void SetCached(int slot, int32_t value);
};

#pragma once
// A scene of solids and lights alone: no textures, no skies. Tools, tests and
// benchmarks load scene files into it; the scene resource is the full one.
#include <cstdint>
#include <memory>

#include "engine/GStream.h"
#include "engine/PtrArray.h"
#include "engine/world/GDynamicLightPool.h"
#include "engine/world/GSolid.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/GWorldScene.h"

class BasicWorldScene : public GWorldScene {
public:
    BasicWorldScene();
    ~BasicWorldScene() override;
    BasicWorldScene(const BasicWorldScene&) = delete;
    BasicWorldScene& operator=(const BasicWorldScene&) = delete;

    GWSolid* World() override { return world_; }
    int32_t SolidCount() const override { return solids_.Count(); }
    GSolid* SolidAt(int32_t index) const override;
    int32_t LightCount() const override { return lights_.Count(); }
    GWorldLight* LightAt(int32_t index) const override;
    GResource* FindOrCreateTexture(const char*) override { return nullptr; }
    bool TextureHasAlpha(GResource*) override { return false; }
    GRenderable* FindOrCreateSkyBox(const char*) override { return nullptr; }
    GDynamicLightPool& DynamicLights() override { return *pool_; }
    GStream* LightmapStream() override { return lightmapStream_.get(); }

    // The scene takes the solid; the first one added is the world solid.
    void AddSolid(GSolid* solid);
    void AddLight(GWorldLight* light) { lights_.Add(light); }
    void SetLightmapStream(std::unique_ptr<GStream> stream) { lightmapStream_ = std::move(stream); }
    // Lights first: their destructors detach links from the solids' faces.
    void Clear();

private:
    ObjectPtrArray<GSolid> solids_{20};
    ObjectPtrArray<GWorldLight> lights_{20};
    GWSolid* world_ = nullptr;
    std::unique_ptr<GDynamicLightPool> pool_;
    std::unique_ptr<GStream> lightmapStream_;
};

#pragma once
// The resource of one level: it reads the scene file, owns the level's
// solids, lights, decal records and sky boxes, hands every entity to the game,
// draws the level each view and keeps the cells' lightmap memory within the
// engine's budget. The game reaches it through the engine's scene operations.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GResource.h"
#include "engine/PtrArray.h"
#include "engine/ResourceTable.h"
#include "engine/math/GTransform.h"
#include "engine/scene/GLight.h"
#include "engine/world/GDecal.h"
#include "engine/world/GDynamicLightPool.h"
#include "engine/world/GSolid.h"
#include "engine/world/GWorldScene.h"

class GRenderable;
class GSkyBox;
class GStream;
class GTexture;
class GWSolid;
class SceneFileReader;

class GScene : public GResource, public GWorldScene {
public:
    // Records kept before the oldest replaceable one gives way to a new one.
    static constexpr int32_t kDecalLimit = 1201;
    static constexpr uint32_t kReleaseOffBudget = 16000000;
    static constexpr int32_t kReleaseCellLimit = 1024;
    static constexpr uint32_t kRecentFrames = 10;

    explicit GScene(const char* name);
    ~GScene() override;

    void Unload() override;
    const char* TypeName() const override { return "scene"; }
    uint32_t MemoryUsage(uint32_t& secondBytes) override;
    // Reads the scene file and spawns its entities: on the server side first and
    // then the client side when withServer is set, else on the client side only.
    virtual void LoadFile(int withServer);

    // One view: the world through the camera, deferred polygons, overlays after the world.
    void Render(GRenderable** placed, int32_t placedCount, GRenderable** overlay, int32_t overlayCount);

    GDynamicLightEntry* TakeDynamicLightEntry();
    void LinkDynamicLight(const GDynamicLightEntry* entry, uint32_t& faceWord);

    // The handle of the new record (serial << 16 | index + 1).
    uint32_t AddDecal(GTexture* texture, int kind, int value, int keep);
    // A handle whose slot or serial does not match is ignored.
    void RemoveDecal(uint32_t handle);
    int32_t DecalSlotCount() const { return decals_.Count(); }

    // Lights the game made in this scene: while they live, an unload takes them out of the cells it deletes.
    void AddGameLight(GLight* light);
    void ForgetGameLight(GLight* light);

    // Cells' lightmap pages given back, oldest first, until the total is within the budget.
    void ReleaseLightmaps();
    // The lightmap section of the scene's file written anew from what the scene holds; 1 when written whole.
    int RewriteLightmaps();

    // The world's interface.
    GWSolid* World() override { return world_; }
    int32_t SolidCount() const override { return solids_.Count(); }
    GSolid* SolidAt(int32_t index) const override;
    int32_t LightCount() const override { return lights_.Count(); }
    GWorldLight* LightAt(int32_t index) const override;
    GLight* Light(int32_t index) const;
    // The file's lights in file order (GLight elements).
    const PtrArray& Lights() const { return lights_; }
    GResource* FindOrCreateTexture(const char* name) override;
    bool TextureHasAlpha(GResource* texture) override;
    GRenderable* FindOrCreateSkyBox(const char* name) override;
    DecalRecord* FindDecal(uint32_t handle) override;
    GDynamicLightPool& DynamicLights() override;
    GStream* LightmapStream() override { return stream_.get(); }

    // The file the scene reads: its name and ".scn".
    std::string FileName() const;
    // The copy of the lightmap section; empty when there is none.
    const std::string& CopyFileName() const { return copyFileName_; }
    uint32_t FaceTotal() const { return faceTotal_; }
    int32_t SkyBoxCount() const;

private:
    // Fatal errors that return (no game object) leave no partial scene.
    void Abandon();
    bool ReadSolids(SceneFileReader& reader, int& done, int total);
    bool ReadEntities(SceneFileReader& reader, int withServer, int& done, int total);
    bool CopyLightmapSection(GStream& file, SceneFileReader& reader);
    void RebuildLightmapSurfaces();
    void DeleteContents();

    ObjectPtrArray<GSolid> solids_{20};
    ObjectPtrArray<GLight> lights_{20};
    GWSolid* world_ = nullptr;
    std::unique_ptr<GDynamicLightPool> pool_;
    ObjectPtrArray<DecalRecord> decals_{20};
    std::unique_ptr<ResourceTable> skyBoxes_;
    std::vector<GLight*> gameLights_;
    uint32_t faceTotal_ = 0;
    std::unique_ptr<GStream> stream_;
    std::string copyFileName_;
    // The view transform the render context points at while the view is drawn.
    GTransform viewTransform_ = kIdentityTransform;
};

// The engine's scene operations: the scene table and what the game asks of a
// scene and its world solid by handle.
#include "engine/GEngine.h"
#include "engine/render/GTexture.h"
#include "engine/scene/GLight.h"
#include "engine/scene/GScene.h"
#include "engine/world/GDecal.h"
#include "engine/world/GPortal.h"
#include "engine/world/GWSolid.h"

// Mode 1 loads the file into the scene that is found or made. Mode 2 does the same but first
// empties a scene already known by that name. With other values the scene is only found or made,
// and extra is not used.
ResourceHandle GEngine::FindOrCreateScene(const char* name, int mode, int extra) {
    if (mode == 2)
        if (GResource* existing = scenes.FindByName(name)) {
            // Outstanding locks are released before the unload; the loop relies on Unlock lowering
            // lockCount.
            while (existing->lockCount > 0)
                existing->Unlock();
            existing->Unload();
        }
    const ResourceHandle h = FindOrCreateResource(scenes, name, false, [](const char* n) { return new GScene(n); });
    if (mode == 1 || mode == 2)
        if (GScene* scene = GetScene(h)) scene->LoadFile(extra);
    return h;
}

GScene* GEngine::GetScene(ResourceHandle h) {
    // The cast holds because FindOrCreateScene fills this table with GScene objects.
    return static_cast<GScene*>(GetResource(scenes, h));
}

void GEngine::RenderScene(ResourceHandle h, GRenderable** placed, int32_t placedCount, GRenderable** overlay,
                          int32_t overlayCount) {
    if (GScene* scene = GetScene(h)) scene->Render(placed, placedCount, overlay, overlayCount);
}

GLight* GEngine::AddSceneLight(ResourceHandle h, const GVector& position, const float colour[3], float range,
                               const GVector* aim) {
    GScene* scene = GetScene(h);
    if (!scene) return nullptr;
    GLightParameters p;
    p.type = GLight::kPoint;
    p.flags = GLight::kOn | GLight::kDynamic | GLight::kSwitchable;
    p.origin = position;
    // Without an aim the field holds the light's own position, as it does for other lights that
    // are not spots.
    p.aim = aim ? *aim : position;
    // A null colour gives white.
    for (int c = 0; c < 3; ++c)
        p.colour[c] = colour ? colour[c] : 1.0f;
    p.endRange = range;
    p.endRangeSquared = range * range;
    // A zero range gives an inverse of 0 instead of a division by zero; a range of 10 gives 100
    // and 0.01.
    p.inverseEndRangeSquared = p.endRangeSquared != 0.0f ? 1.0f / p.endRangeSquared : 0.0f;
    auto* light = new GLight(scene);
    // Assign also puts a dynamic light into its cells, which needs the scene given to the
    // constructor. The scene receives the light only when it is complete.
    light->Assign(p);
    scene->AddGameLight(light);
    return light;
}

GSolid* GEngine::GetSceneSolid(ResourceHandle h, int32_t n) {
    GScene* scene = GetScene(h);
    // The game counts solids from 1, so n = 1 asks for index 0.
    return scene ? scene->SolidAt(n - 1) : nullptr;
}

GWSolid* GEngine::GetSceneWorld(ResourceHandle h) {
    GScene* scene = GetScene(h);
    return scene ? scene->World() : nullptr;
}

GCell* GEngine::GetSceneCellObject(ResourceHandle h, uint32_t n) {
    GWSolid* world = GetSceneWorld(h);
    return world ? world->GetCell(n) : nullptr;
}

uint32_t GEngine::FindSceneCell(ResourceHandle h, const GVector& point) {
    GWSolid* world = GetSceneWorld(h);
    // The index starts negative, so a search that leaves it unset still counts as not found.
    int32_t index = -1;
    if (!world || !world->FindCellAt(point, &index) || index < 0) return 0;
    // Cell numbers start at 1 because 0 means that no cell was found.
    return static_cast<uint32_t>(index) + 1;
}

uint32_t GEngine::GetSceneCellNumber(ResourceHandle h, const GCell* cell) {
    GWSolid* world = GetSceneWorld(h);
    return world && cell ? world->CellNumber(cell) : 0;
}

uint32_t GEngine::AddSceneDecal(ResourceHandle h, ResourceHandle texture, int kind, int value, int keep) {
    GScene* scene = GetScene(h);
    // A zero texture handle means no texture and is not looked up. A missing scene gives 0 as the
    // decal number.
    return scene ? scene->AddDecal(texture ? GetTexture(texture) : nullptr, kind, value, keep) : 0;
}

void GEngine::RemoveSceneDecal(ResourceHandle h, uint32_t decal) {
    if (GScene* scene = GetScene(h)) scene->RemoveDecal(decal);
}

DecalRecord* GEngine::GetSceneDecal(ResourceHandle h, uint32_t decal) {
    GScene* scene = GetScene(h);
    return scene ? scene->FindDecal(decal) : nullptr;
}

void GEngine::SetSceneDecalTexture(ResourceHandle h, uint32_t decal, ResourceHandle texture) {
    // Passing 0 takes the texture away from the decal.
    if (DecalRecord* record = GetSceneDecal(h, decal)) record->texture = texture ? GetTexture(texture) : nullptr;
}

void GEngine::SetScenePortalOpen(ResourceHandle h, uint32_t portalId, int open) {
    GWSolid* world = GetSceneWorld(h);
    // An unknown scene, a scene without a world and an unknown portal all end here without effect.
    if (GPortal* portal = world ? world->GetPortal(portalId) : nullptr) portal->SetOpen(open != 0);
}

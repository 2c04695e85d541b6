// Dynamic lights reaching the faces of world cells and movable solids, once per frame.
#include "engine/EngineGlobals.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GDynamicLightPool.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/GWorldScene.h"

namespace {

// Every bit in required must be set, so kOn | kDynamic asks for both, and kSkipsFaces rules a
// light out whatever else it carries.
bool LightsFaces(const GWorldLight& light, uint32_t required) {
    return (light.flags & required) == required && !(light.flags & GWorldLight::kSkipsFaces);
}

// origin and aim must be in the frame of the faces to be marked. The box is a cube around origin:
// x 10 with an endRange of 4 spans 6 to 14.
void FillEntry(GDynamicLightEntry& entry, GWorldLight& light, const GVector& origin, const GVector& aim) {
    const float r = light.endRange;
    entry.origin = origin;
    entry.aim = aim;
    entry.boxMin = {origin.x - r, origin.y - r, origin.z - r};
    entry.boxMax = {origin.x + r, origin.y + r, origin.z + r};
    entry.light = &light;
}

} // namespace

void GWSolid::UpdateCellLighting(GCell& cell) {
    // A stamp of 0 means the cell's dynamic lights are not marked yet; while the stamp is nonzero,
    // further calls take no more pool entries.
    if (cell.dynamicLightStamp == 0) {
        if (GWorldScene* scene = Scene())
            for (int32_t i = 0; i < cell.dynamicLights.Count(); ++i) {
                GWorldLight* light = cell.dynamicLights.At(i);
                if (!light || !LightsFaces(*light, GWorldLight::kOn)) continue;
                GDynamicLightEntry* entry = scene->DynamicLights().Take();
                if (!entry) continue;
                FillEntry(*entry, *light, light->origin, light->aim);
                MarkDynamicLightFaces(cell.CollisionTree(), *entry);
                cell.dirty = 1;
            }
        cell.dynamicLightStamp = cell.dirty ? gEngineGlobals->frameNumber : 0xFFFFFFFF;
    }
    if (!cell.dirty) return;
    bool stillDirty = false;
    for (uint32_t k = 0; k < cell.faceCount; ++k) {
        const uint32_t face = cell.faces[k];
        if (!(faces[face].flags & kFaceLightmapDirty)) continue;
        BuildLightmapSurface(face);
        // A face can still be dirty after its build; the cell then stays dirty too, and the next
        // call tries that face again.
        stillDirty = stillDirty || (faces[face].flags & kFaceLightmapDirty);
    }
    cell.dirty = stillDirty ? 1 : 0;
}

void GDSolid::UpdateLighting() {
    GWorldScene* scene = Scene();
    if (!scene) return;
    for (int32_t c = 0; c < cells.Count(); ++c) {
        GCell* cell = cells.At(c);
        if (!cell) continue;
        for (int32_t i = 0; i < cell->dynamicLights.Count(); ++i) {
            GWorldLight* light = cell->dynamicLights.At(i);
            if (!light || !LightsFaces(*light, GWorldLight::kOn | GWorldLight::kDynamic)) continue;
            GDynamicLightEntry* entry = scene->DynamicLights().Take();
            if (!entry) continue;
            GVector origin, aim;
            // The faces lie in the solid's own frame, so the light is brought into it before its
            // box is made.
            inverse.TransformPoint(origin, light->origin);
            inverse.TransformPoint(aim, light->aim);
            FillEntry(*entry, *light, origin, aim);
            MarkDynamicLightFaces(collision, *entry);
            // ClearDynamicLights returns at once while this is 0, so links made here would outlive
            // their light without it.
            dynamicLightsPresent = 1;
        }
    }
    // Runs after the lights of every cell are marked, so a face reached by several of them is
    // built once in this pass.
    for (uint32_t f = 0; f < faces.Size(); ++f)
        if (faces[f].flags & kFaceLightmapDirty) BuildLightmapSurface(f);
}

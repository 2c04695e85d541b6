#include "engine/anim/GSkin.h"

#include <cmath>

#include "engine/EngineUtils.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkinRes.h"
#include "engine/anim/SkinMath.h"

namespace {

SkinRenderBridge sRenderBridge = nullptr;

} // namespace

void SetSkinRenderBridge(SkinRenderBridge bridge) {
    sRenderBridge = bridge;
}

GSkin::GSkin(GSkinScene* scene_, GSkinRes* data_, GSkeleton* skeleton_, const char* name_)
    : GRenderable(name_), scene(scene_), skeleton(skeleton_), data(data_) {
    materials.SetOwnsElements(true);
}

GSkin::~GSkin() {
    ReleaseForDestruction();
}

void GSkin::Load() {
    if (IsLoaded() || !data) return;
    data->Lock();
    if (!skeleton) {
        skeleton = data->skeleton.get();
        skeletonFromData_ = true;
    }
    // A mesh whose file could not be read has no skeleton: the skin stays unloaded.
    if (!skeleton) {
        data->Unlock();
        skeletonFromData_ = false;
        return;
    }
    skeleton->Lock();
    positions.assign(data->PositionCount(), GVector{0.0f, 0.0f, 0.0f});
    const uint32_t n = data->NormalCount();
    vertexColours.assign(n, 0xFFFFFFFF);
    const float third = 1.0f / std::sqrt(3.0f);
    normals.assign(n, GVector{third, third, third});
    normalPosition_.assign(n, 0xFFFF);
    for (const GSkinCorner& corner : data->corners)
        if (normalPosition_[corner.normal] == 0xFFFF) normalPosition_[corner.normal] = corner.position;
    for (const auto& source : data->materials) {
        auto* copy = new GSkinMaterial;
        SafeStrCopy(copy->name, source->name, sizeof copy->name);
        copy->texture = source->texture;
        copy->mapping = source->mapping;
        copy->style = source->style;
        copy->colour = source->colour;
        copy->opacity = source->opacity;
        copy->flags = source->flags;
        materials.Add(copy);
    }
    GResource::Load();
    Deform(false);
}

void GSkin::Unload() {
    if (IsLoaded() && lockCount == 0) {
        data->Unlock();
        skeleton->Unlock();
        // The data's own skeleton goes with the data's next unload: it must not outlive this load.
        if (skeletonFromData_) skeleton = nullptr;
        skeletonFromData_ = false;
        positions.clear();
        vertexColours.clear();
        normals.clear();
        normalPosition_.clear();
        materials.Clear(true);
        poseFrameSeen = 0;
        lastLitFrame = 0;
        frozen = 0;
    }
    GResource::Unload();
}

uint32_t GSkin::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    if (!IsLoaded()) return 184;
    return 184 + 60 * static_cast<uint32_t>(materials.Count()) + 12 * static_cast<uint32_t>(positions.size()) +
           16 * static_cast<uint32_t>(normals.size());
}

void GSkin::Render(GRenderContext* context, GRenderable**, int32_t) {
    if (sRenderBridge) sRenderBridge(*this, context);
}

GSkinMaterial* GSkin::FindMaterial(const char* materialName) const {
    for (int32_t i = 0; i < materials.Count(); ++i)
        if (StrEqualNoCase(materials.At(i)->name, materialName)) return materials.At(i);
    return nullptr;
}

GVector GSkin::FaceNormal(uint32_t face) const {
    const GSkinFace& f = data->faces[face];
    const GSkinCorner* corners = data->corners.data();
    return skinmath::TriangleNormal(positions[corners[f.corners[0]].position],
                                    positions[corners[f.corners[1]].position],
                                    positions[corners[f.corners[2]].position]);
}

void GSkin::ComputeFaceNormals(GVector* out) const {
    const uint32_t count = static_cast<uint32_t>(data->faces.size());
    for (uint32_t f = 0; f < count; ++f)
        out[f] = FaceNormal(f);
}

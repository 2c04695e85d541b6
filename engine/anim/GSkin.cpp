/*
 * Ties shared mesh data to a skeleton and holds what belongs to one instance: positions, normals,
 * vertex colours and material copies. Load locks the data and the skeleton, sizes the arrays from
 * the mesh and finishes with Deform; Unload releases all of it once the skin is not locked. The
 * face normal methods follow the mesh's faces and corners into the instance's positions, so they
 * need a loaded skin. A small adapter lets a level act as the skin's scene, supplying cells and
 * lights.
 */
#include "engine/anim/GSkin.h"

#include <cmath>

#include "engine/EngineUtils.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkinRes.h"
#include "engine/anim/SkinMath.h"
#include "engine/world/GCell.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/GWorldScene.h"
#include "engine/world/RenderableCells.h"

namespace {

// A level as a skin sees it: the cells its box is in, and a cell's lights.
class WorldSkinScene : public GSkinScene {
public:
    // Keeps a reference only, so the world must outlive the adapter.
    explicit WorldSkinScene(GWorldScene& world) : world_(world) {}
    void PlaceInCells(GRenderable& renderable) override { UpdateRenderableCells(renderable, world_.World()); }
    int32_t CellLights(GCell* cell, GSkinLight* out, int32_t max) override {
        if (!cell) return 0;
        int32_t n = 0;
        // Null entries use up no output slot: a light, a null and a second light with max 2 give
        // both lights. Lights beyond max are left out.
        for (int32_t i = 0; i < cell->lights.Count() && n < max; ++i) {
            const GWorldLight* light = cell->lights.At(i);
            if (!light) continue;
            GSkinLight& l = out[n++];
            l.type = light->type;
            l.flags = light->flags;
            l.origin = light->origin;
            for (int c = 0; c < 3; ++c)
                l.colour[c] = light->colour[c];
            l.boxMin = light->boxMin;
            l.boxMax = light->boxMax;
            l.rangeSquared = light->endRangeSquared;
            l.inverseRangeSquared = light->inverseEndRangeSquared;
        }
        return n;
    }

private:
    GWorldScene& world_;
};

} // namespace

GSkin::GSkin(GSkinScene* scene_, GSkinRes* data_, GSkeleton* skeleton_, const char* name_)
    : GRenderable(name_), scene(scene_), skeleton(skeleton_), data(data_) {
    materials.SetOwnsElements(true);
}

GSkin::~GSkin() {
    ReleaseForDestruction();
}

void GSkin::SetWorldScene(GWorldScene* world) {
    worldScene_.reset(world ? new WorldSkinScene(*world) : nullptr);
    // scene borrows the adapter that worldScene_ owns, so the two must change together. A null
    // world leaves the skin without a scene, even if the constructor was given one.
    scene = worldScene_.get();
}

void GSkin::Load() {
    if (IsLoaded() || !data) return;
    // Held until Unload, because the skin keeps reading the data's faces and corners.
    data->Lock();
    if (!skeleton) {
        skeleton = data->skeleton.get();
        // Tells Unload to forget this pointer, so that the next Load takes the data's skeleton
        // afresh.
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
    // Three equal components of 1/sqrt(3) make a vector of unit length.
    const float third = 1.0f / std::sqrt(3.0f);
    normals.assign(n, GVector{third, third, third});
    normalPosition_.assign(n, 0xFFFF);
    // The first corner naming a normal wins: if corners pair normal 2 with position 7 and later
    // with 9, entry 2 stays 7. Normals that no corner names keep 0xFFFF.
    for (const GSkinCorner& corner : data->corners)
        if (normalPosition_[corner.normal] == 0xFFFF) normalPosition_[corner.normal] = corner.position;
    for (const auto& source : data->materials) {
        // Each skin gets its own copy, so changing a colour or opacity here leaves the shared mesh
        // and its other skins alone.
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
    // Comes last because it fills the arrays sized above; until then the positions are all zero.
    Deform(false);
}

void GSkin::Unload() {
    // A locked skin keeps its arrays and its locks on the data and skeleton.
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
        FreeDecals();
        // The frame marks start again from zero, so the next load does not inherit them from this
        // one.
        poseFrameSeen = 0;
        lastLitFrame = 0;
        frozen = 0;
    }
    GResource::Unload();
}

uint32_t GSkin::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    if (!IsLoaded()) return 184;
    // The 16 bytes per normal are its 12-byte vector and the 4-byte vertex colour beside it. Two
    // materials, 100 positions and 120 normals give 184 + 120 + 1200 + 1920 = 3424.
    return 184 + 60 * static_cast<uint32_t>(materials.Count()) + 12 * static_cast<uint32_t>(positions.size()) +
           16 * static_cast<uint32_t>(normals.size());
}

GSkinMaterial* GSkin::FindMaterial(const char* materialName) const {
    // The first match wins when names repeat. The result points to this skin's own copy, which
    // Unload removes.
    for (int32_t i = 0; i < materials.Count(); ++i)
        if (StrEqualNoCase(materials.At(i)->name, materialName)) return materials.At(i);
    return nullptr;
}

GVector GSkin::FaceNormal(uint32_t face) const {
    const GSkinFace& f = data->faces[face];
    const GSkinCorner* corners = data->corners.data();
    // A face stores corner numbers and each corner a position number, hence the double lookup. The
    // corner order decides which way the normal points.
    return skinmath::TriangleNormal(positions[corners[f.corners[0]].position],
                                    positions[corners[f.corners[1]].position],
                                    positions[corners[f.corners[2]].position]);
}

// out must have room for one vector per face of the data. Each entry equals what FaceNormal
// returns for that face, so a change to one belongs in both.
void GSkin::ComputeFaceNormals(GVector* out) const {
    // Every frame for every face: the arrays are read straight, with no call per face.
    const GSkinFace* faces = data->faces.data();
    const GSkinCorner* corners = data->corners.data();
    const GVector* p = positions.data();
    const uint32_t count = static_cast<uint32_t>(data->faces.size());
    for (uint32_t f = 0; f < count; ++f) {
        const uint16_t* c = faces[f].corners;
        out[f] =
            skinmath::TriangleNormal(p[corners[c[0]].position], p[corners[c[1]].position], p[corners[c[2]].position]);
    }
}

#pragma once
// One skinned model standing in a scene: shared mesh data joined with one skeleton, with the
// per-instance deformed positions, normals, lit colours and material copies.
#include <cstdint>
#include <vector>

#include "engine/GRenderable.h"
#include "engine/PtrArray.h"
#include "engine/anim/GSkinRecords.h"
#include "engine/anim/GSkinScene.h"

class GSkeleton;
class GSkin;
class GSkinRes;

// Result of a ray test: distanceSquared stays 1e8 when nothing was hit. colour is 0x00BBGGRR.
struct GSkinHit {
    GVector point = {0.0f, 0.0f, 0.0f};
    float distanceSquared = kUnset;
    GVector normal = {0.0f, 0.0f, 0.0f};
    uint32_t colour = 0;
};

// How the rasteriser's render context reaches GSkin::Draw: it builds the view and the target
// from the context. Until one is installed, Render draws nothing.
using SkinRenderBridge = void (*)(GSkin& skin, GRenderContext* context);
void SetSkinRenderBridge(SkinRenderBridge bridge);

class GSkin : public GRenderable {
public:
    static constexpr uint32_t kRelightInterval = 2;
    // Seconds without a draw after which a skin stops deforming.
    static constexpr float kFreezeDelay = 1.0f;

    // skeleton null: the skin data's own skeleton, taken at load.
    GSkin(GSkinScene* scene, GSkinRes* data, GSkeleton* skeleton, const char* name);
    ~GSkin() override;

    void Load() override;
    void Unload() override;
    const char* TypeName() const override { return "skin"; }
    uint32_t MemoryUsage(uint32_t& secondBytes) override;
    void Render(GRenderContext* context, GRenderable** renderables, int32_t count) override;
    using GRenderable::RayTest;
    void ComputeBounds() override;

    // Brings the positions up to the skeleton's pose; force also wakes a frozen skin.
    void Deform(bool force);
    // The nearest triangle the segment crosses closer than bestDistanceSquared.
    GSkinHit RayTest(const GVector& start, const GVector& end, float bestDistanceSquared);
    // A triangle's centre and unit normal; either out pointer may be null.
    void GetPolygonTransform(int32_t face, GVector* centre, GVector* normal);
    GSkinMaterial* FindMaterial(const char* materialName) const;

    // Drawing: culling, face pass, lighting and one batch per drawn group.
    void Draw(const GSkinView& view, GSkinDrawTarget& target);
    // Vertex normals from the face normals, and vertex colours from the lights of the skin's first cell.
    void Light(const GSkinView& view, const GVector* faceNormals);
    // One unit normal per face of the skin data, from the current positions.
    void ComputeFaceNormals(GVector* out) const;
    static void ProjectVertex(const GSkinView& view, float v[4]);
    // The game's clock in seconds, which draw stamps and freezing use.
    static float GameTime();

    GSkinScene* scene = nullptr;
    uint32_t poseFrameSeen = 0;
    GSkeleton* skeleton = nullptr;
    std::vector<GVector> positions; // world space
    GSkinRes* data = nullptr;
    std::vector<uint32_t> vertexColours; // 0xAARRGGBB, one per vertex normal
    uint32_t relightInterval = kRelightInterval;
    uint32_t lastLitFrame = 0;
    ObjectPtrArray<GSkinMaterial> materials{20};
    std::vector<GVector> normals;
    uint32_t frozen = 0;

private:
    // Bounds, then the cells they lie in.
    void UpdateCells();
    void DrawGroups(const GSkinView& view, GSkinDrawTarget& target);
    // normalise((p1 - p0) x (p2 - p0)) of the face's corner positions.
    GVector FaceNormal(uint32_t face) const;

    bool skeletonFromData_ = false;
    // For each vertex normal, a position that carries it (the first corner naming it); 0xFFFF for none.
    std::vector<uint16_t> normalPosition_;
};

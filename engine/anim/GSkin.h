#pragma once
// One skinned model standing in a scene: shared mesh data joined with one skeleton, with the
// per-instance deformed positions, normals, lit colours and material copies.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GRenderable.h"
#include "engine/PtrArray.h"
#include "engine/anim/GSkinRecords.h"
#include "engine/anim/GSkinScene.h"

class GDecal;
class GSkeleton;
class GSkin;
class GSkinRes;
class GWorldScene;
struct GSkinDecal;

// Result of a ray test: distanceSquared stays 1e8 when nothing was hit. colour is 0x00BBGGRR.
struct GSkinHit {
    GVector point = {0.0f, 0.0f, 0.0f};
    float distanceSquared = kUnset;
    GVector normal = {0.0f, 0.0f, 0.0f};
    uint32_t colour = 0;
};

class GSkin : public GRenderable {
public:
    static constexpr uint32_t kRelightInterval = 2;
    // Seconds without a draw after which a skin stops deforming.
    static constexpr float kFreezeDelay = 1.0f;

    // skeleton null: the skin data's own skeleton, taken at load.
    GSkin(GSkinScene* scene, GSkinRes* data, GSkeleton* skeleton, const char* name);
    ~GSkin() override;

    // Stands the skin in a level: its cells and lights come from the world scene's world solid.
    void SetWorldScene(GWorldScene* world);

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

    // Stamps the decal on every drawn face its box reaches.
    void AddDecal(GDecal& decal);
    // plane: the face's plane when the caller has it, else null.
    void AddDecalToFace(GDecal& decal, uint32_t face, uint16_t material, const GPlane* plane);
    // Drawing: culling, face pass, lighting and one batch per drawn group; false when culled.
    bool Draw(const GSkinView& view, GSkinDrawTarget& target);
    // The view of a render context's parent (the context itself when it has none) and the
    // current rasteriser's projection.
    static GSkinView ViewOf(const GRenderContext& context);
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
    // Oldest first; owned.
    GSkinDecal* decalHead = nullptr;
    GSkinDecal* decalTail = nullptr;
    uint32_t frozen = 0;

private:
    // Bounds, then the cells they lie in.
    void UpdateCells();
    void DrawGroups(const GSkinView& view, GSkinDrawTarget& target);
    // Draws the decal nodes, dropping those whose registry record has gone.
    void DrawDecals(GRenderContext& context);
    void FreeDecals();
    // normalise((p1 - p0) x (p2 - p0)) of the face's corner positions.
    GVector FaceNormal(uint32_t face) const;

    std::unique_ptr<GSkinScene> worldScene_;
    bool skeletonFromData_ = false;
    // For each vertex normal, a position that carries it (the first corner naming it); 0xFFFF for none.
    std::vector<uint16_t> normalPosition_;
};

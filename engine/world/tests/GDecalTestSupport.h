#pragma once
// A compiled scene with a small decal registry, and the faces and fragments
// the decal tests look at.
#include <cmath>
#include <memory>
#include <vector>

#include "WorldTestSupport.h"
#include "engine/world/GDecal.h"
#include "engine/world/GDecalFragment.h"

// One room, x 0..256, y 0..128, z 0..256.
inline const char* const kHall = R"(
room hall
    box 0 0 0  256 128 256
    texture all plaster
end
entity
    key classname worldspawn
end
)";

// Records by slot; a removed slot is empty and its handle finds nothing.
class DecalScene : public SceneFileContents {
public:
    DecalRecord* FindDecal(uint32_t handle) override {
        const int32_t index = DecalHandleIndex(handle);
        if (index < 0 || index >= static_cast<int32_t>(records.size())) return nullptr;
        DecalRecord* record = records[static_cast<size_t>(index)].get();
        return record && record->serial == DecalHandleSerial(handle) ? record : nullptr;
    }
    uint32_t Add(GTexture* texture, int kind = 2, int keep = 0, int value = 255) {
        records.push_back(std::make_unique<DecalRecord>(texture, kind, value, keep));
        return MakeDecalHandle(records.back()->serial, static_cast<int32_t>(records.size()) - 1);
    }
    void Remove(uint32_t handle) {
        if (FindDecal(handle)) records[static_cast<size_t>(DecalHandleIndex(handle))].reset();
    }

    std::vector<std::unique_ptr<DecalRecord>> records;
};

// Stand-ins compared by address only.
inline GTexture* FakeTexture(int n) {
    static char marks[8];
    return reinterpret_cast<GTexture*>(&marks[n]);
}

// The face of the solid lying in the plane through the point with that normal, whose corners surround it.
inline uint32_t FaceAt(const GSolid& solid, const GVector& point, const GVector& normal) {
    GVector corners[kMaxFaceCorners];
    for (uint32_t f = 0; f < solid.faceCount; ++f) {
        const GPlane& plane = solid.FacePlane(f);
        if (plane.normal.Dot(normal) < 0.999f || std::fabs(plane.Distance(point)) > 0.01f) continue;
        const int n = solid.FaceCorners(f, corners);
        GVector lo = corners[0], hi = corners[0];
        for (int i = 1; i < n; ++i) {
            lo = {std::fmin(lo.x, corners[i].x), std::fmin(lo.y, corners[i].y), std::fmin(lo.z, corners[i].z)};
            hi = {std::fmax(hi.x, corners[i].x), std::fmax(hi.y, corners[i].y), std::fmax(hi.z, corners[i].z)};
        }
        if (point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
            point.z <= hi.z)
            return f;
    }
    ADD_FAILURE() << "no face at " << point.x << " " << point.y << " " << point.z;
    return 0;
}

inline std::vector<const GDecalFragment*> Fragments(const GSolidFace& face) {
    std::vector<const GDecalFragment*> list;
    for (const GDecalFragment* f = face.decals; f; f = f->next)
        list.push_back(f);
    return list;
}

class DecalTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        DecalRecord::ResetSerialCounter();
    }
    void LoadScene(const char* source) {
        ASSERT_TRUE(Load(Compile(source), scene));
        world = scene.World();
        ASSERT_NE(world, nullptr);
    }
    // The decal applied to every cell of the world.
    void Apply(GDecal& decal) {
        for (uint32_t c = 0; c < world->CellCount(); ++c)
            world->ApplyDecal(decal, world->Cell(c)->CollisionTree());
    }
    const GSolidFace& Face(const GVector& point, const GVector& normal) {
        return world->faces[FaceAt(*world, point, normal)];
    }

    DecalScene scene;
    GWSolid* world = nullptr;
};

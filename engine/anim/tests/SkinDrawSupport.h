#pragma once
// Skins drawn through a render context onto a rasteriser that records what it is asked to draw,
// with a scene resource that keeps a decal registry.
#include <map>
#include <vector>

#include "SkinTestSupport.h"
#include "engine/render/tests/RenderFixture.h"
#include "engine/world/BasicWorldScene.h"
#include "engine/world/GDecal.h"
#include "engine/world/GWSolid.h"
#include "engine/world/tests/WorldTestSupport.h"

// The world tests' compiler and loader of small buildings.
struct Buildings : WorldTest {
    using WorldTest::Compile;
    using WorldTest::Load;
};

// A scene resource whose registry holds the records the test adds.
class DecalScene : public GResource, public BasicWorldScene {
public:
    DecalScene() : GResource("decals") {}
    const char* TypeName() const override { return "scene"; }
    DecalRecord* FindDecal(uint32_t handle) override {
        auto it = records_.find(DecalHandleIndex(handle));
        return it != records_.end() && it->second->serial == DecalHandleSerial(handle) ? it->second.get() : nullptr;
    }
    uint32_t Add(GTexture* texture, int kind, int value) {
        const int32_t slot = static_cast<int32_t>(records_.size());
        records_[slot] = std::make_unique<DecalRecord>(texture, kind, value, 0);
        return MakeDecalHandle(records_[slot]->serial, slot);
    }
    // A new record in the handle's slot: the handle's serial no longer matches.
    void Replace(uint32_t handle) {
        records_[DecalHandleIndex(handle)] = std::make_unique<DecalRecord>(nullptr, 2, 0, 0);
    }

private:
    std::map<int32_t, std::unique_ptr<DecalRecord>> records_;
};

// A light of a room reaching range from its origin (its box and range from that).
inline GSkinLight RoomLight(uint32_t type, uint32_t flags, GVector origin, float r, float g, float b, float range) {
    GSkinLight l;
    l.type = type;
    l.flags = flags;
    l.origin = origin;
    l.colour[0] = r, l.colour[1] = g, l.colour[2] = b;
    l.boxMin = {origin.x - range, origin.y - range, origin.z - range};
    l.boxMax = {origin.x + range, origin.y + range, origin.z + range};
    l.rangeSquared = range * range;
    l.inverseRangeSquared = 1.0f / (range * range);
    return l;
}

// Lights the skin from its current face normals, with lightmaps loaded; the colour of normal 0.
inline uint32_t LitColourOf(GSkin& skin) {
    GSkinView view;
    view.lightmapsLoaded = true;
    std::vector<GVector> faceNormals(skin.data->faces.size());
    skin.ComputeFaceNormals(faceNormals.data());
    skin.Light(view, faceNormals.data());
    return skin.vertexColours[0];
}

class SkinDrawTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        DecalRecord::ResetSerialCounter();
        rasterizer = new FakeRasterizer;
        gEngineGlobals->rasterizer = rasterizer;
        rasterizer->BeginFrame();
        rasterizer->centreX = 320, rasterizer->centreY = 240;
        rasterizer->halfWidthF = 320, rasterizer->halfHeightF = 240;
        rasterizer->nearZ = 1, rasterizer->farZ = 1000;
        rasterizer->zOffset = 1000.0f / 999.0f, rasterizer->zScale = -1000.0f / 999.0f;
        rasterizer->fogStart = 1e6f; // no fog: the specular word stays the overbright colour
    }
    void TearDown() override {
        gEngineGlobals->rasterizer = nullptr;
        delete rasterizer;
        SkinTest::TearDown();
    }
    // A context from (5, y, z) looking down -x at the plane x = -1 (view z = 5 - x), with the
    // fixture's planes, drawing the decal scene over the world solid.
    GRenderContext& Context() {
        GRenderContext* c = rasterizer->NextContext();
        ++rasterizer->contextCount;
        c->Init(&decals, {5.0f, 0.3f, 0.3f}, &viewTransform, 0, static_cast<int>(planes.size()), 0, nullptr, nullptr);
        for (size_t i = 0; i < planes.size(); ++i)
            c->planes[i] = planes[i];
        c->world = &world;
        return *c;
    }
    void Render(GSkin* skin) { skin->Render(&Context(), nullptr, 0); }
    // Every vertex drawn at once or deferred, in order.
    std::vector<GScreenVertex> Drawn() const {
        std::vector<GScreenVertex> out;
        for (const DrawRecord& d : rasterizer->draws)
            out.insert(out.end(), d.vertices.begin(), d.vertices.end());
        for (int32_t i = 0; i < rasterizer->deferredCount; ++i)
            out.insert(out.end(), rasterizer->deferred[i].vertices,
                       rasterizer->deferred[i].vertices + rasterizer->deferred[i].vertexCount);
        return out;
    }

    FakeRasterizer* rasterizer = nullptr;
    GTransform viewTransform = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 5}}};
    GWSolid world{"world", nullptr};
    DecalScene decals;
};

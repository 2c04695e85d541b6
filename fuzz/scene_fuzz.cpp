// Scene files: the header, every solid record with its cells, portals and
// collision trees, the entity records and the lightmap section; then the
// queries and lightmap work on whatever loaded.
#include <cstdint>
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GMemStream.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"
#include "engine/world/SolidDrawing.h"
#include "platform/platform.h"

namespace {

// Takes every drawing call and keeps nothing.
class NullRasterizer : public GFaceRasterizer {
public:
    const Projection& GetProjection() const override { return projection_; }
    void SetBlendMode(int) override {}
    void SetLightmapBlendMode() override {}
    int TextureLevelCount(GResource*) override { return 4; }
    bool TextureHasAlpha(GResource*) override { return false; }
    void SetTexture(int, GResource*, int) override {}
    void SetLightmapPage(int, GLightmapPage*) override {}
    void DrawFan(const GScreenVertex*, int) override {}
    void DrawFan2(const GScreenVertex2*, int) override {}
    bool DeferPolygon(const GScreenVertex*, int, float, int, int, GResource*, GSolidFace*, const GTransform&) override {
        return true;
    }

private:
    Projection projection_{320, 240, 320, 320, 1, 0, 1, 500, 0.1f};
};

void Draw(GWSolid& world, const GVector& eye) {
    NullRasterizer rasterizer;
    // The translation below moves the eye to the origin, and both side planes pass through that
    // point at 45 degrees. A point straight ahead, (0, 0, 1), gives 0.7071 against each; (2, 0, 1)
    // gives -0.7071 against the first of them and so lies beyond it. No plane bounds the view
    // above or below.
    const GPlane planes[3] = {{{0, 0, 1}, -1}, {{-0.7071f, 0, 0.7071f}, 0}, {{0.7071f, 0, 0.7071f}, 0}};
    GFaceView view;
    view.transform.Translate(-eye.x, -eye.y, -eye.z);
    view.eye = eye;
    view.planes = planes;
    view.planeCount = 3;
    world.DrawFromTheVoid(view, rasterizer);
    // Each draw ends by moving the pass number on, so the second draw of an input does not share
    // the number of the first.
    ++gEngineGlobals->viewPassNumber;
}

void Exercise(SceneFileContents& scene) {
    GWSolid* world = scene.World();
    if (!world) return;
    const GVector lo = world->localMin, hi = world->localMax;
    const GVector mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    // The centre, two opposite corners, the origin, which may lie outside the box, and the middle
    // of one edge. For a box from (0, 0, 0) to (100, 200, 50) the centre is (50, 100, 25) and the
    // last point (50, 0, 50). The loops below pair each point with each, itself included, so at
    // least 5 of the 25 segments have no length.
    const GVector probes[] = {mid, lo, hi, {0, 0, 0}, {mid.x, lo.y, hi.z}};
    for (const GVector& a : probes)
        for (const GVector& b : probes) {
            for (int32_t s = 0; s < scene.SolidCount(); ++s) {
                // A fresh hit for each solid, so no cast starts from the result of the one before.
                GSolidHit hit;
                scene.SolidAt(s)->RayCast(hit, a, b, 1e8f, 0xFF);
                float distance;
                GVector point;
                scene.SolidAt(s)->SphereTest(a, 32.0f, distance, point);
                scene.SolidAt(s)->BoxTest(a, 16.0f, 40.0f, 30.0f, distance, point);
            }
            world->IsSegmentShadowed(a, b, world->root, 0xFFFFFFFF);
        }
    for (const GVector& p : probes) {
        world->FindCellAt(p);
        uint32_t id, other;
        world->FindPortalsAt(p, id, other);
    }
    for (int32_t s = 0; s < scene.SolidCount(); ++s) {
        GSolid* solid = scene.SolidAt(s);
        for (uint32_t f = 0; f < solid->faceCount; ++f) {
            solid->BuildLightmapSurface(f);
            solid->FindFaceCell(f);
        }
        uint32_t second;
        solid->MemoryUsage(second);
    }
    for (uint32_t c = 0; c < world->CellCount(); ++c)
        world->UpdateCellLighting(*world->Cell(c));
    Draw(*world, mid);
    Draw(*world, lo);
    world->ClearDynamicLights();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    GMemStream stream;
    // The fuzzer's bytes are only lent, so the stream gets a copy to own, and nothing here frees
    // the block. An empty input still allocates one byte but skips the copy, as its data pointer
    // may be null.
    void* block = TrackedNew(size ? size : 1);
    if (size) std::memcpy(block, data, size);
    stream.OpenOnBuffer(block, static_cast<uint32_t>(size), true, GStream::kRead);
    // Without a game object the loader's fatal errors return, and the load fails quietly.
    SceneFileContents scene;
    if (scene.Load(stream, "fuzz.scn", "fuzz")) Exercise(scene);
    return 0;
}

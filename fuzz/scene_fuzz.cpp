// Scene files: the header, every solid record with its cells, portals and
// collision trees, the entity records and the lightmap section; then the
// queries and lightmap work on whatever loaded.
#include <cstdint>
#include <cstring>

#include "engine/GMemStream.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"
#include "platform/platform.h"

namespace {

void Exercise(SceneFileContents& scene) {
    GWSolid* world = scene.World();
    if (!world) return;
    const GVector lo = world->localMin, hi = world->localMax;
    const GVector mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    const GVector probes[] = {mid, lo, hi, {0, 0, 0}, {mid.x, lo.y, hi.z}};
    for (const GVector& a : probes)
        for (const GVector& b : probes) {
            for (int32_t s = 0; s < scene.SolidCount(); ++s) {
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
    void* block = TrackedNew(size ? size : 1);
    if (size) std::memcpy(block, data, size);
    stream.OpenOnBuffer(block, static_cast<uint32_t>(size), true, GStream::kRead);
    // Without a game object the loader's fatal errors return, and the load fails quietly.
    SceneFileContents scene;
    if (scene.Load(stream, "fuzz.scn", "fuzz")) Exercise(scene);
    return 0;
}

// Skinned mesh files: the whole reader, then a skin over the mesh deformed, shot at and drawn.
#include <cstdint>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "platform/platform.h"

namespace {

// Takes the place of a renderer for skin.Draw: no box is ever culled, so visibility never keeps a
// batch from the index check below, and nothing is painted.
class NullTarget : public GSkinDrawTarget {
public:
    bool CullBox(const GBounds&) override { return false; }
    // Valid indices run from 0 to vc - 1: with three vertices, index 2 passes and index 3 traps,
    // which the fuzzer reports as a crash.
    void DrawIndexedTriangles(const GScreenVertex* v, int32_t vc, const uint16_t* i, int32_t ic, GResource*) override {
        // Every index must name a vertex of the batch.
        for (int32_t k = 0; k < ic; ++k)
            if (i[k] >= vc) __builtin_trap();
        (void)v;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    GMemStream stream;
    stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
    GSkinRes mesh("fuzz");
    if (!mesh.ReadGsm(stream)) return 0;
    mesh.loaded = 1;
    GSkin skin(nullptr, &mesh, nullptr, "fuzz");
    skin.Lock();
    skin.Deform(true);
    skin.RayTest({0.0f, 30.0f, 100.0f}, {0.0f, 30.0f, -100.0f}, 1e9f);
    GSkinView view;
    // The last row is the translation: the eye at (0, 30, 100) lands on the origin, since 30 - 30
    // = 0 and -100 + 100 = 0.
    view.transform = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, -30, 100}}};
    view.eye = {0.0f, 30.0f, 100.0f};
    const GPlane planes[2] = {{{0, 0, 1}, -1.0f}, {{1, 0, 1}, 0.0f}};
    view.planes = planes;
    view.planeCount = 2;
    NullTarget target;
    skin.Draw(view, target);
    // Face 0 exists only when the mesh has faces.
    if (!mesh.faces.empty()) skin.GetPolygonTransform(0, nullptr, nullptr);
    skin.Unlock();
    return 0;
}

/*
 * Turns a list of face numbers into a binary tree of bounding boxes by halving the list until a
 * part is small enough for a leaf. WriteNode emits a node before it recurses, so the first child
 * follows directly and the second comes after the first child's whole subtree.
 */
#include "tools/scenec/CollisionTree.h"

#include <algorithm>

namespace scenec {
namespace {

constexpr int kMaxDepth = 32;

// The first face seeds the box, so the origin does not stretch it; an empty list keeps the
// all-zero box.
FaceBounds BoundsOfAll(const SolidRecord& solid, const std::vector<uint32_t>& faces) {
    FaceBounds box{{0, 0, 0}, {0, 0, 0}};
    for (size_t i = 0; i < faces.size(); ++i) {
        const FaceBounds& b = solid.BoundsOf(faces[i]);
        for (int a = 0; a < 3; ++a) {
            box.min[a] = i == 0 ? b.min[a] : std::min(box.min[a], b.min[a]);
            box.max[a] = i == 0 ? b.max[a] : std::max(box.max[a], b.max[a]);
        }
    }
    return box;
}

float Centre(const SolidRecord& solid, uint32_t face, int axis) {
    const FaceBounds& b = solid.BoundsOf(face);
    return (b.min[axis] + b.max[axis]) * 0.5f;
}

void WriteNode(ByteWriter& out, const SolidRecord& solid, std::vector<uint32_t> faces, int depth) {
    const FaceBounds box = BoundsOfAll(solid, faces);
    for (float f : box.min)
        out.F32(f);
    for (float f : box.max)
        out.F32(f);
    // An empty list ends here too, so a cell without faces still gets one node.
    if (faces.size() <= kCollisionLeafFaces || depth >= kMaxDepth) {
        out.U16(0);
        out.U16(static_cast<uint16_t>(faces.size()));
        for (uint32_t f : faces)
            out.U16(static_cast<uint16_t>(f));
        return;
    }
    // Halves by the face centres along the box's longest side.
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (box.max[a] - box.min[a] > box.max[axis] - box.min[axis]) axis = a;
    // Equal centres keep their order, so the output is repeatable. The split is by count, 9 faces
    // giving 4 and 5, so it makes progress even when all centres coincide.
    std::stable_sort(faces.begin(), faces.end(),
                     [&](uint32_t x, uint32_t y) { return Centre(solid, x, axis) < Centre(solid, y, axis); });
    const auto middle = faces.begin() + static_cast<long>(faces.size() / 2);
    out.U16(2);
    out.U16(0);
    WriteNode(out, solid, std::vector<uint32_t>(faces.begin(), middle), depth + 1);
    WriteNode(out, solid, std::vector<uint32_t>(middle, faces.end()), depth + 1);
}

} // namespace

void WriteCollisionTree(ByteWriter& out, const SolidRecord& solid, std::vector<uint32_t> faces) {
    WriteNode(out, solid, std::move(faces), 0);
}

} // namespace scenec

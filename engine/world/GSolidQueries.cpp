// Point location, ray queries and shadow rays through a solid's plane tree.
#include <cmath>

#include "engine/world/GSolid.h"

namespace {

constexpr float kBand = 0.01f;

float DistanceSquared(const GVector& a, const GVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

GVector Lerp(const GVector& a, const GVector& b, float t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// One ray query: distances are squared distances from the origin, the
// segment's start at the root.
struct RayWalk {
    const GSolid& solid;
    GVector origin;
    uint32_t mask;
    GSolidHit& hit;

    void Leaf(const GBspNode& leaf, const GVector& a, const GPlane* crossing) {
        if ((leaf.contents & mask & kContentClassBits) == 0) return;
        const float s = DistanceSquared(a, origin);
        if (!(s < hit.distanceSquared)) return;
        hit.distanceSquared = s;
        hit.point = a;
        hit.contents = leaf.contents;
        hit.surfaceType = leaf.contents >> 12;
        if (!crossing) {
            hit.startSolid = 1;
            hit.normal = {0, 0, 0};
            return;
        }
        hit.startSolid = 0;
        hit.normal = crossing->normal;
        if (crossing->Distance(origin) < 0) hit.normal = {-hit.normal.x, -hit.normal.y, -hit.normal.z};
    }

    // The near half is always walked first; a later leaf only wins when strictly nearer.
    void Walk(GVector a, GVector b, uint32_t index, const GPlane* crossing) {
        for (;;) {
            const GBspNode& node = solid.nodes[index];
            if (node.IsLeaf()) return Leaf(node, a, crossing);
            if (DistanceSquared(a, origin) >= hit.distanceSquared) return;
            const GPlane& plane = solid.planes[node.plane];
            const float d1 = plane.Distance(a), d2 = plane.Distance(b);
            if (d1 >= kBand && d2 >= kBand) {
                index = node.front;
                continue;
            }
            if (d1 <= -kBand && d2 <= -kBand) {
                index = node.back;
                continue;
            }
            if (std::fabs(d1 - d2) >= kBand) {
                const GVector m = Lerp(a, b, d1 / (d1 - d2));
                if (d1 >= d2) {
                    Walk(a, m, node.front, crossing);
                    Walk(m, b, node.back, &plane);
                } else {
                    Walk(a, m, node.back, crossing);
                    Walk(m, b, node.front, &plane);
                }
                return;
            }
            // The segment runs inside the plane's band: both sides see all of it.
            Walk(a, b, node.front, crossing);
            index = node.back;
        }
    }
};

const GBspNode kOutsideLeaf{};

} // namespace

const GBspNode& GSolid::FindLeaf(const GVector& point) const {
    if (root >= nodes.Size()) return kOutsideLeaf;
    uint32_t index = root;
    for (;;) {
        const GBspNode& node = nodes[index];
        if (node.IsLeaf()) return node;
        // A point just behind a plane counts as in front of it.
        index = planes[node.plane].Distance(point) >= -kBand ? node.front : node.back;
    }
}

GSolidHit& GSolid::RayCast(GSolidHit& out, const GVector& start, const GVector& end, float, uint32_t mask) {
    out = GSolidHit{};
    out.contents = mask;
    if (root >= nodes.Size()) return out;
    RayWalk walk{*this, start, mask, out};
    walk.Walk(start, end, root, nullptr);
    return out;
}

int GSolid::IsSegmentShadowed(const GVector& start, const GVector& end, uint32_t index, uint32_t ignoredGroup) const {
    if (index >= nodes.Size()) return 0;
    const GBspNode& node = nodes[index];
    if (node.IsLeaf()) {
        if (!(node.contents & kContentBlocksShadows)) return 0;
        if (ignoredGroup != 0xFFFFFFFF && ignoredGroup == node.group) return 0;
        return (node.contents & kContentPassesShadows) ? 0 : 1;
    }
    if (node.plane >= planes.Size()) return 0;
    const GPlane& plane = planes[node.plane];
    const float d1 = plane.Distance(start), d2 = plane.Distance(end);
    if (d1 >= -kBand && d2 >= -kBand) return IsSegmentShadowed(start, end, node.front, ignoredGroup);
    if (d1 < kBand && d2 < kBand) return IsSegmentShadowed(start, end, node.back, ignoredGroup);
    const GVector m = Lerp(start, end, d1 / (d1 - d2));
    const uint32_t nearSide = d1 >= d2 ? node.front : node.back;
    const uint32_t farSide = d1 >= d2 ? node.back : node.front;
    if (IsSegmentShadowed(start, m, nearSide, ignoredGroup)) return 1;
    return IsSegmentShadowed(m, end, farSide, ignoredGroup);
}

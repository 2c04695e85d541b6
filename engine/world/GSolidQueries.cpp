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
    // Lightmap building casts millions of these: one loop over the raw arrays, with the far part of
    // each split kept on a local stack instead of a recursive call.
    struct FarPart {
        GVector a, b;
        uint32_t node;
    };
    FarPart pending[kMaxTreeDepth];
    uint32_t pendingCount = 0;
    const GBspNode* const tree = nodes.Data();
    const GPlane* const planeData = planes.Data();
    const uint32_t treeSize = nodes.Size(), planeCount = planes.Size();
    GVector a = start, b = end;
    // In a tree each node is visited at most once and no path is deeper than the load allows; nodes the
    // load never checked (those the root does not reach) may loop or run deeper, and then the walk stops
    // with the segment clear.
    uint32_t visits = 0;
    for (;;) {
        // Down from index until a leaf ends this part.
        while (index < treeSize && visits < treeSize) {
            ++visits;
            const GBspNode& node = tree[index];
            if (node.plane == kLeafMark) {
                const uint32_t contents = node.contents;
                if ((contents & (kContentBlocksShadows | kContentPassesShadows)) == kContentBlocksShadows &&
                    (ignoredGroup == 0xFFFFFFFF || ignoredGroup != node.group))
                    return 1;
                break;
            }
            if (node.plane >= planeCount) break;
            const GPlane& p = planeData[node.plane];
            // The same sums, in the same order, as GPlane::Distance.
            const float d1 = p.normal.x * a.x + p.normal.y * a.y + p.normal.z * a.z + p.d;
            const float d2 = p.normal.x * b.x + p.normal.y * b.y + p.normal.z * b.z + p.d;
            if (d1 >= -kBand && d2 >= -kBand) {
                index = node.front;
                continue;
            }
            if (d1 < kBand && d2 < kBand) {
                index = node.back;
                continue;
            }
            const GVector m = Lerp(a, b, d1 / (d1 - d2));
            const bool frontFirst = d1 >= d2;
            if (pendingCount == kMaxTreeDepth) return 0;
            pending[pendingCount++] = {m, b, frontFirst ? node.back : node.front};
            b = m;
            index = frontFirst ? node.front : node.back;
        }
        if (pendingCount == 0) return 0;
        const FarPart& far = pending[--pendingCount];
        a = far.a;
        b = far.b;
        index = far.node;
    }
}

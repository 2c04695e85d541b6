// Nearest contact of a sphere or an upright cylinder with the faces of a collision tree.
#include "engine/math/ClosestPoint.h"
#include "engine/math/Intersect.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GSolid.h"

namespace {

// Steeper than this and a face is a floor or a ceiling, which boxes never test.
constexpr float kWallLimit = 0.707f;

} // namespace

// Searches the children first, then the node's own faces, and keeps the smallest squared distance.
// On a return of 0 the distance is kUnset and outPoint is left as the caller had it.
int GSolid::SphereTestNode(const GCollisionNode& node, const GVector& boxMin, const GVector& boxMax,
                           const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint) const {
    outDistanceSquared = kUnset;
    if (!BoxesOverlap(node.min, node.max, boxMin, boxMax)) return 0;
    int found = 0;
    for (int32_t i = 0; i < node.ChildCount(); ++i) {
        float childDistance;
        GVector childPoint;
        // Each child starts its own search from kUnset, so its result counts only if it beats the
        // best found so far; on a tie the earlier one stays.
        if (SphereTestNode(*node.Child(i), boxMin, boxMax, centre, radius, childDistance, childPoint) &&
            childDistance < outDistanceSquared) {
            outDistanceSquared = childDistance;
            outPoint = childPoint;
            found = 1;
        }
    }
    GVector corners[kMaxFaceCorners];
    for (uint32_t k = 0; k < node.faceCount; ++k) {
        const uint32_t face = node.faces[k];
        if (faces[face].flags & kFaceNoContact) continue;
        const GPlane& plane = FacePlane(face);
        float d = plane.Distance(centre);
        // A centre just behind the face still touches it.
        if (d <= -0.01f || d >= radius) continue;
        // Uses the signed distance, so the point lands on the plane from either side. The clamp
        // below must come after it: at d = -0.005 the point is still moved onto the plane, and the
        // distance then counts as 0.
        const GVector p = {centre.x - d * plane.normal.x, centre.y - d * plane.normal.y, centre.z - d * plane.normal.z};
        if (d < 0) d = 0;
        const int n = FaceCorners(face, corners);
        float candidate;
        GVector point;
        if (PointInPolygon(p, corners, n, plane.normal)) {
            candidate = d * d;
            point = p;
        } else {
            // The plane is within reach but the foot of the perpendicular misses the polygon, so
            // the nearest contact can only be on an edge. That may lie farther off than the plane,
            // hence the second check against the radius.
            candidate = ClosestPointOnPolygonEdges(corners, n, centre, point);
            if (!(candidate < radius * radius)) continue;
        }
        if (candidate < outDistanceSquared) {
            outDistanceSquared = candidate;
            outPoint = point;
            found = 1;
        }
    }
    return found;
}

// Same search order and results as SphereTestNode, but CylinderPolygonTest decides the contact of
// each face and gives its distance and point.
int GSolid::BoxTestNode(const GCollisionNode& node, const GVector& boxMin, const GVector& boxMax, const GVector& centre,
                        float halfWidth, float above, float below, float& outDistanceSquared, GVector& outPoint) const {
    outDistanceSquared = kUnset;
    if (!BoxesOverlap(node.min, node.max, boxMin, boxMax)) return 0;
    int found = 0;
    for (int32_t i = 0; i < node.ChildCount(); ++i) {
        float childDistance;
        GVector childPoint;
        if (BoxTestNode(*node.Child(i), boxMin, boxMax, centre, halfWidth, above, below, childDistance, childPoint) &&
            childDistance < outDistanceSquared) {
            outDistanceSquared = childDistance;
            outPoint = childPoint;
            found = 1;
        }
    }
    for (uint32_t k = 0; k < node.faceCount; ++k) {
        const uint32_t face = node.faces[k];
        if (faces[face].flags & kFaceNoContact) continue;
        const GPlane& plane = FacePlane(face);
        // The limit is about the sine of 45 degrees: a normal with y = 0.8 is skipped, one with y
        // = 0.5 is tested as a wall.
        if (plane.normal.y > kWallLimit || plane.normal.y < -kWallLimit) continue;
        const GFacePolygon& polygon = polygons[face];
        float candidate;
        GVector point;
        if (!CylinderPolygonTest(centre, halfWidth, above, below, vertices.Data(), polygon.cornerCount,
                                 cornerVertices.Data() + polygon.firstCorner, plane, candidate, point))
            continue;
        if (candidate < outDistanceSquared) {
            outDistanceSquared = candidate;
            outPoint = point;
            found = 1;
        }
    }
    return found;
}

#pragma once
// Geometric tests that collision, picking, skins and solids stand on. Each answers 1 for a hit, 0 otherwise.
// Texture coordinates (uvs) are one pair of floats per polygon vertex.
#include <cstdint>

#include "engine/math/GBounds.h"
#include "engine/math/GPlane.h"
#include "engine/math/GVector.h"

// Segment p0-p1 against a convex polygon lying in plane. A crossing within 0.001 of the start does not count.
// outHit receives the plane crossing once it lies on the segment, hit or not; outUV the coordinates of a hit.
int SegmentPolygonIntersect(const GVector& p0, const GVector& p1, const GVector* verts, int n, const GPlane& plane,
                            GVector& outHit, const float* uvs = nullptr, float* outUV = nullptr);
// p, lying in the polygon's plane, inside the convex polygon, with a tolerance of 0.001 in its triangles.
int PointInPolygon(const GVector& p, const GVector* verts, int n, const GVector& normal, const float* uvs = nullptr,
                   float* outUV = nullptr);
// outHit receives the entry point, or the start when that lies inside the box (faces are inclusive).
int SegmentBoxIntersect(const GVector& p0, const GVector& p1, const GBounds& box, GVector* outHit = nullptr);
// Where a segment enters a box: the point, its distance from the start and the outward normal of the
// face entered ((0, 0, 0) when the segment starts inside, where the point is the start).
struct SegmentBoxHit {
    GVector point;
    float distance;
    GVector normal;
};
// box: the lower corner, then the upper corner. The hit record may be null.
int SegmentBoxTest(const GVector& start, const GVector& end, const float box[6], SegmentBoxHit* outHit);
// The radius is passed squared. outTIn is at least 0; a segment of zero length is tested as a point.
int SegmentSphereIntersect(const GVector& p0, const GVector& p1, const GVector& centre, float radiusSquared,
                           float* outTIn = nullptr, float* outTOut = nullptr);

// Most corners CylinderPolygonTest takes; a larger polygon is never touched.
inline constexpr int kCylinderPolygonPoints = 98;

// An upright cylinder from centre.y - below to centre.y + above against the polygon of the n corners
// verts[indices[i]]. outDistSq receives the squared horizontal distance to the nearest edge of the part of
// the polygon within the cylinder's height, outPoint that edge point at the centre's height.
int CylinderPolygonTest(const GVector& centre, float radius, float above, float below, const GVector* verts, int n,
                        const uint32_t* indices, const GPlane& plane, float& outDistSq, GVector& outPoint);

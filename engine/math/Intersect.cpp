/*
 * Decides whether a segment or an upright cylinder meets a polygon, a box or a sphere, using
 * nothing but its arguments. The segment-polygon test finds where the plane is crossed and hands
 * that point to PointInPolygon, which works in two coordinates over a fan of triangles. Both box
 * tests rest on SegmentBoxEntry and differ in what they report about the entry. The cylinder test
 * trims the polygon to the cylinder's height with the clipper, then measures distances in x and z
 * alone.
 */
#include "engine/math/Intersect.h"

#include <cmath>
#include <utility>

#include "engine/math/Clip.h"
#include "engine/math/ClosestPoint.h"

int SegmentPolygonIntersect(const GVector& p0, const GVector& p1, const GVector* verts, int n, const GPlane& plane,
                            GVector& outHit, const float* uvs, float* outUV) {
    GVector d;
    p1.Subtract(p0, d);
    float den = plane.normal.Dot(d);
    if (std::fabs(den) < 0.001f) return 0;
    // d keeps the segment's length, so t is a fraction of the segment: with a unit normal, going
    // from 3 in front of the plane to 1 behind gives den -4 and t 0.75. The limit on den therefore
    // turns away very short segments as well as parallel ones. Either sign of den passes, so both
    // faces can be hit.
    float t = -plane.Distance(p0) / den;
    if (t < 0.001f || t > 1.0f) return 0;
    outHit.Set(p0.x + t * d.x, p0.y + t * d.y, p0.z + t * d.z);
    return PointInPolygon(outHit, verts, n, plane.normal, uvs, outUV);
}

namespace {

struct Coords {
    float u, v;
};

// The two axes of the plane's widest projection.
Coords Project(const GVector& p, int drop) {
    switch (drop) {
    case 0:
        return {p.y, p.z};
    case 1:
        return {p.x, p.z};
    default:
        return {p.x, p.y};
    }
}

} // namespace

int PointInPolygon(const GVector& p, const GVector* verts, int n, const GVector& normal, const float* uvs,
                   float* outUV) {
    float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    int drop = 2;
    if (ay > ax && ay > az)
        drop = 1;
    else if (ax > ay && ax > az)
        drop = 0;
    if (n < 3) return 0;

    Coords v0 = Project(verts[0], drop), pp = Project(p, drop);
    Coords q = {pp.u - v0.u, pp.v - v0.v};
    // Walks the fan (v0, vi, vi+1) and solves q = a * e1 + b * e2. In the square (0,0) (4,0) (4,4)
    // (0,4), the point (1,3) gives b 0.75 and a -0.5 in the first triangle, which fails, then b
    // 0.5 and a 0.25 in the second, which is a hit.
    for (int i = 1; i + 1 < n; ++i) {
        Coords vi = Project(verts[i], drop), vj = Project(verts[i + 1], drop);
        Coords e1 = {vi.u - v0.u, vi.v - v0.v}, e2 = {vj.u - v0.u, vj.v - v0.v};
        float a, b;
        // The solution for a divides by e1.u. When that is nearly 0 it is taken as 0, so b follows
        // from the u equation alone and a from the v equation.
        if (std::fabs(e1.u) >= 0.001f) {
            float den = e2.v * e1.u - e2.u * e1.v;
            if (std::fabs(den) < 0.001f) continue;
            b = (e1.u * q.v - e1.v * q.u) / den;
            // Written as a negated range so that a NaN, which fails both comparisons, is rejected
            // too.
            if (!(b > -0.001f && b < 1.001f)) continue;
            a = (q.u - b * e2.u) / e1.u;
        } else {
            // e1.v of exactly 0 is a degenerate triangle; the division would only give a failing infinity.
            if (std::fabs(e2.u) < 0.001f || e1.v == 0.0f) continue;
            b = q.u / e2.u;
            if (!(b > -0.001f && b < 1.001f)) continue;
            a = (q.v - b * e2.v) / e1.v;
        }
        if (!(a > -0.001f && a + b < 1.001f)) continue;
        // The weights of v0, vi and vi+1 sum to 1 and blend their coordinate pairs. outUV stays
        // untouched on a miss.
        if (uvs && outUV) {
            float w0 = 1.0f - a - b;
            outUV[0] = w0 * uvs[0] + a * uvs[2 * i] + b * uvs[2 * (i + 1)];
            outUV[1] = w0 * uvs[1] + a * uvs[2 * i + 1] + b * uvs[2 * (i + 1) + 1];
        }
        return 1;
    }
    return 0;
}

namespace {

// The entry point of the segment into the box, and the axis of the face it enters by (-1 when the
// segment starts inside).
int SegmentBoxEntry(const GVector& p0, const GVector& p1, const GBounds& box, GVector& outHit, int& outAxis) {
    const float start[3] = {p0.x, p0.y, p0.z};
    const float d[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};

    float candidate[3] = {};
    bool outside[3] = {};
    // An axis is outside when the start lies beyond one of its faces, and the candidate is that
    // nearer face. A start exactly on a face counts as inside.
    for (int i = 0; i < 3; ++i) {
        if (start[i] < lo[i]) {
            outside[i] = true;
            candidate[i] = lo[i];
        } else if (start[i] > hi[i]) {
            outside[i] = true;
            candidate[i] = hi[i];
        }
    }
    if (!outside[0] && !outside[1] && !outside[2]) {
        outHit = p0;
        outAxis = -1;
        return 1;
    }

    float t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = outside[i] && d[i] != 0.0f ? (candidate[i] - start[i]) / d[i] : -1.0f;
    // The face crossed last is where the segment enters. With a box from 0 to 4, a start of
    // (-1,-2,1) and d of (4,4,0), x is reached at 0.25 and y at 0.5, so the entry is (1,0,1) on
    // axis 1.
    int w = 0;
    for (int i = 1; i < 3; ++i)
        if (t[i] > t[w]) w = i;
    if (t[w] < -0.01f) return 0;

    float hit[3];
    for (int j = 0; j < 3; ++j) {
        if (j == w) continue;
        hit[j] = start[j] + t[w] * d[j];
        // This also rejects an outside axis without movement: its t is -1, and its coordinate
        // stays out of range whichever axis won.
        if (hit[j] < lo[j] || hit[j] > hi[j]) return 0;
    }
    // Taken from the face itself, so the point lies exactly on it with no rounding.
    hit[w] = candidate[w];

    // The entry point must lie on the segment itself, not on its extension.
    float length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // length is the squared length, so a segment shorter than about 0.03 misses unless it starts
    // inside.
    if (std::fabs(length) < 0.001f) return 0;
    float s = ((hit[0] - start[0]) * d[0] + (hit[1] - start[1]) * d[1] + (hit[2] - start[2]) * d[2]) / length;
    if (s < 0.0f || s > 1.0f) return 0;
    outHit.Set(hit[0], hit[1], hit[2]);
    outAxis = w;
    return 1;
}

} // namespace

int SegmentBoxIntersect(const GVector& p0, const GVector& p1, const GBounds& box, GVector* outHit) {
    GVector hit;
    int axis;
    if (!SegmentBoxEntry(p0, p1, box, hit, axis)) return 0;
    if (outHit) *outHit = hit;
    return 1;
}

int SegmentBoxTest(const GVector& start, const GVector& end, const float box[6], SegmentBoxHit* outHit) {
    const GBounds bounds{{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
    GVector hit;
    int axis;
    if (!SegmentBoxEntry(start, end, bounds, hit, axis)) return 0;
    if (outHit) {
        outHit->point = hit;
        outHit->distance = hit.Distance(start);
        outHit->normal = {0, 0, 0};
        // An axis of -1 means the start was inside, and the zero normal stands. Otherwise the
        // movement on this axis is not 0, since an axis without movement cannot win the entry.
        if (axis >= 0) {
            // Against the direction of travel on the axis of the face entered.
            const float along[3] = {end.x - start.x, end.y - start.y, end.z - start.z};
            float* n[3] = {&outHit->normal.x, &outHit->normal.y, &outHit->normal.z};
            *n[axis] = along[axis] > 0.0f ? -1.0f : 1.0f;
        }
    }
    return 1;
}

int SegmentSphereIntersect(const GVector& p0, const GVector& p1, const GVector& centre, float radiusSquared,
                           float* outTIn, float* outTOut) {
    GVector d, m;
    p1.Subtract(p0, d);
    p0.Subtract(centre, m);
    // Coefficients of |m + t * d|^2 = radiusSquared. From x 0 to x 4 with the centre at x 3 and a
    // squared radius of 4, they are 16, -24 and 5, giving t 0.25 and 1.25.
    float qa = d.Dot(d), qb = 2.0f * m.Dot(d), qc = m.Dot(m) - radiusSquared;
    float tMin = 0.0f, tMax = 0.0f;
    if (qa == 0.0f) {
        if (qc > 0.0f) return 0;
    } else {
        float disc = qb * qb - 4.0f * qa * qc;
        if (disc < 0.0f) return 0;
        float root = std::sqrt(disc);
        tMin = (-qb - root) / (2.0f * qa);
        tMax = (-qb + root) / (2.0f * qa);
        if (tMin > tMax) std::swap(tMin, tMax);
        if (tMin > 1.0f || tMax < 0.0f) return 0;
    }
    if (outTIn) *outTIn = tMin > 0.0f ? tMin : 0.0f;
    // The exit is not clamped, so a value above 1 means the segment ends inside the sphere.
    if (outTOut) *outTOut = tMax;
    return 1;
}

int CylinderPolygonTest(const GVector& centre, float radius, float above, float below, const GVector* verts, int n,
                        const uint32_t* indices, const GPlane& plane, float& outDistSq, GVector& outPoint) {
    float top = centre.y + above, bottom = centre.y - below;
    float dTop = plane.Distance({centre.x, top, centre.z});
    float dBottom = plane.Distance({centre.x, bottom, centre.z});
    // Both ends of the axis must be tested together: a cylinder standing across the plane has one
    // end on either side. An axis wholly behind the plane does not touch, so the test is
    // one-sided.
    if (dTop >= radius - 0.001f && dBottom >= radius - 0.001f) return 0;
    if (dTop < 0.0f && dBottom < 0.0f) return 0;
    if (n < 3 || n > kCylinderPolygonPoints) return 0;

    GVector corners[kCylinderPolygonPoints];
    for (int i = 0; i < n; ++i)
        corners[i] = verts[indices[i]];
    // The slab keeps bottom < y < top. The clipper counts a corner on a plane as behind, so a flat
    // polygon level with either end is cut away entirely.
    const GPlane slab[2] = {{{0, -1, 0}, top}, {{0, 1, 0}, -bottom}};
    GVector clipped[kClipBufferPoints];
    int m = ClipPolygonPoints(clipped, corners, n, slab, 2);
    if (m < 3) return 0;

    outDistSq = kUnset;
    const float c[2] = {centre.x, centre.z};
    // i % m joins the last corner back to the first, closing the ring.
    for (int i = 1; i <= m; ++i) {
        const GVector& a = clipped[i - 1];
        const GVector& b = clipped[i % m];
        const float ea[2] = {a.x, a.z}, eb[2] = {b.x, b.z};
        float e[2];
        ClosestPointOnSegment2D(e, c, ea, eb);
        float dx = e[0] - c[0], dz = e[1] - c[1];
        float distSq = dx * dx + dz * dz;
        if (distSq < outDistSq) {
            outDistSq = distSq;
            outPoint.Set(e[0], centre.y, e[1]);
        }
    }
    return radius * radius > outDistSq ? 1 : 0;
}

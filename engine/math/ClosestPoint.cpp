/*
 * Projects a point onto a segment, clamps the parameter to the ends, and finds the nearest point
 * of a polygon's outline by trying each edge in turn.
 */
#include "engine/math/ClosestPoint.h"

#include <algorithm>
#include <cmath>

GVector& ClosestPointOnSegment(GVector& out, const GVector& p, const GVector& a, const GVector& b, float* outT) {
    GVector d, ap;
    b.Subtract(a, d);
    float dd = d.Dot(d);
    if (std::fabs(dd) < 0.001f) return out.Assign(a);
    // For a = (0, 0, 0), b = (10, 0, 0) and p = (15, 3, 0), t is 150 / 100 = 1.5. outT gets 1.5,
    // and the clamp to 1 makes b the result.
    float t = p.Subtract(a, ap).Dot(d) / dd;
    if (outT) *outT = t;
    t = std::clamp(t, 0.0f, 1.0f);
    return out.Set(a.x + t * d.x, a.y + t * d.y, a.z + t * d.z);
}

void ClosestPointOnSegment2D(float out[2], const float p[2], const float a[2], const float b[2], float* outT) {
    float dx = b[0] - a[0], dy = b[1] - a[1];
    float dd = dx * dx + dy * dy;
    if (std::fabs(dd) < 0.001f) {
        out[0] = a[0];
        out[1] = a[1];
        return;
    }
    float t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / dd;
    if (outT) *outT = t;
    t = std::clamp(t, 0.0f, 1.0f);
    out[0] = a[0] + t * dx;
    out[1] = a[1] + t * dy;
}

float ClosestPointOnPolygonEdges(const GVector* verts, int n, const GVector& p, GVector& out) {
    float best = kUnset;
    for (int i = 0; i < n; ++i) {
        GVector c, pc;
        ClosestPointOnSegment(c, p, verts[i], verts[(i + 1) % n]);
        float distSq = p.Subtract(c, pc).LengthSquared();
        // Strictly smaller, so the first of several equally near edges wins.
        if (distSq < best) {
            best = distSq;
            out = c;
        }
    }
    return best;
}

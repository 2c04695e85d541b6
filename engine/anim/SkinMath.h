#pragma once
// Inline vector steps for the skin's per-vertex loops: the math library's calls cost more than
// the arithmetic there. Plain scalar code, the same results as GVector's members.
#include <cmath>

#include "engine/math/GTransform.h"

namespace skinmath {

// GVector::Normalize: a zero vector stays as it is.
inline void Normalize(GVector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) return;
    const float inv = 1.0f / length;
    v = {v.x * inv, v.y * inv, v.z * inv};
}

// normalise((p1 - p0) x (p2 - p0)).
inline GVector TriangleNormal(const GVector& p0, const GVector& p1, const GVector& p2) {
    const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    GVector n = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    Normalize(n);
    return n;
}

// p·R + t, as GTransform::TransformPoint.
inline GVector Transform(const GTransform& m, const GVector& p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

} // namespace skinmath

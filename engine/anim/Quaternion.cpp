/*
 * Turns quaternions into rotation rows and interpolates between two of them. Both functions
 * compute in double, store floats and keep no state. Neither normalises, so callers must pass unit
 * quaternions to get a pure rotation or an even turn.
 */
#include "engine/anim/Quaternion.h"

#include <cmath>

void QuatToTransform(const GQuat& q, GTransform& out) {
    // Doubles, so that the products do not lose precision before the rows are stored.
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double x2 = x + x, y2 = y + y, z2 = z + z;
    const double xx = x * x2, yy = y * y2, zz = z * z2;
    const double xy = x * y2, xz = x * z2, yz = y * z2;
    const double wx = w * x2, wy = w * y2, wz = w * z2;
    // A quarter turn about z has z = w = 0.7071, so zz and wz are both 1 and the first two rows
    // become (0, -1, 0) and (1, 0, 0).
    out.m[0][0] = static_cast<float>(1.0 - (yy + zz));
    out.m[0][1] = static_cast<float>(xy - wz);
    out.m[0][2] = static_cast<float>(xz + wy);
    out.m[1][0] = static_cast<float>(xy + wz);
    out.m[1][1] = static_cast<float>(1.0 - (xx + zz));
    out.m[1][2] = static_cast<float>(yz - wx);
    out.m[2][0] = static_cast<float>(xz - wy);
    out.m[2][1] = static_cast<float>(yz + wx);
    out.m[2][2] = static_cast<float>(1.0 - (xx + yy));
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
}

void QuatSlerp(const GQuat& a, const GQuat& b, float t, GQuat& out) {
    double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double d = static_cast<double>(a.x) * bx + static_cast<double>(a.y) * by + static_cast<double>(a.z) * bz +
               static_cast<double>(a.w) * bw;
    // q and -q are the same rotation, so negating b when the dot product is negative selects the
    // shorter arc.
    if (d < 0.0) {
        d = -d;
        bx = -bx, by = -by, bz = -bz, bw = -bw;
    }
    double s0, s1;
    // Nearly equal inputs make sinOmega approach zero, so they are mixed linearly instead of
    // dividing by it.
    if (1.0 - d > 0.000001) {
        // d can creep past 1 by rounding only on the linear branch, so acos stays in range here.
        const double omega = std::acos(d);
        const double sinOmega = std::sin(omega);
        s0 = std::sin((1.0 - t) * omega) / sinOmega;
        s1 = std::sin(t * omega) / sinOmega;
    } else {
        s0 = 1.0 - t;
        s1 = t;
    }
    out.x = static_cast<float>(s0 * a.x + s1 * bx);
    out.y = static_cast<float>(s0 * a.y + s1 * by);
    out.z = static_cast<float>(s0 * a.z + s1 * bz);
    out.w = static_cast<float>(s0 * a.w + s1 * bw);
}

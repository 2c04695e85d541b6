#pragma once
// The engine's rotation quaternion (x, y, z, w, as stored in the files) and its two operations.
#include "engine/math/GTransform.h"

struct GQuat {
    float x, y, z, w;
};
static_assert(sizeof(GQuat) == 16);

inline constexpr GQuat kIdentityQuat = {0.0f, 0.0f, 0.0f, 1.0f};

// The rotation rows of q and a zero translation row. q is not normalised first.
void QuatToTransform(const GQuat& q, GTransform& out);
// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc; no normalisation.
void QuatSlerp(const GQuat& a, const GQuat& b, float t, GQuat& out);

#pragma once
// Plane n·p + d = 0; a point is in front where n·p + d is positive.
#include "engine/math/GVector.h"

struct GPlane {
    GVector normal;
    float d;

    float Distance(const GVector& p) const { return normal.Dot(p) + d; }
};
static_assert(sizeof(GPlane) == 16);

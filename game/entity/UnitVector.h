#pragma once
// GVector::Normalize for the sweep's hot paths, where the call out of line
// made the vector go through memory just after it was built.
#include "engine/math/GVector.h"

// The same sums in the same order as GVector::Normalize, so the same bits;
// a zero vector comes back as it was.
inline GVector UnitOf(GVector v) {
    const float length = v.Length();
    if (length == 0.0f) return v;
    const float inv = 1.0f / length;
    return {v.x * inv, v.y * inv, v.z * inv};
}

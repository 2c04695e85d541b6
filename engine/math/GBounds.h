#pragma once
// Axis-aligned bounding box: min x, y, z then max x, y, z.
#include "engine/math/GVector.h"

struct GTransform;

struct GBounds {
    GVector min;
    GVector max;

    // Inverted by the unset mark, so that the first point extended into it becomes both corners.
    static constexpr GBounds Empty() { return {{kUnset, kUnset, kUnset}, {-kUnset, -kUnset, -kUnset}}; }
    // True when some axis has min above max: the box holds no point.
    bool IsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};
static_assert(sizeof(GBounds) == 24);

// Replaces a min component only when the point's is strictly smaller, a max one when strictly larger.
void ExtendBounds(GBounds& box, const GVector& point);
// The box becomes the axis-aligned box of its eight corners after the transform (untransformed when unset).
void TransformBounds(GBounds& box, const GTransform& transform);
// The four upper corners first, then the four lower ones, in the order culling and decals expect.
void GetBoxCorners(const GBounds& box, GVector out[8]);

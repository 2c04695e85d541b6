/*
 * Grows, transforms and unpacks axis-aligned boxes; TransformBounds rebuilds its box from nothing
 * by extending it with each moved corner.
 */
#include "engine/math/GBounds.h"

#include "engine/math/GTransform.h"

void ExtendBounds(GBounds& box, const GVector& p) {
    if (p.x < box.min.x) box.min.x = p.x;
    if (p.y < box.min.y) box.min.y = p.y;
    if (p.z < box.min.z) box.min.z = p.z;
    // Tested separately from the minimum, not as an else: the first point put into an empty box
    // has to set both.
    if (p.x > box.max.x) box.max.x = p.x;
    if (p.y > box.max.y) box.max.y = p.y;
    if (p.z > box.max.z) box.max.z = p.z;
}

void TransformBounds(GBounds& box, const GTransform& transform) {
    // The corners of an empty box are the unset marks; transformed, they would span the whole world.
    if (box.IsEmpty()) {
        box = GBounds::Empty();
        return;
    }
    GVector corners[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the side on each axis: i = 5 takes max x, min y and max z.
        corners[i].x = (i & 1) ? box.max.x : box.min.x;
        corners[i].y = (i & 2) ? box.max.y : box.min.y;
        corners[i].z = (i & 4) ? box.max.z : box.min.z;
    }
    transform.TransformPoints(corners, corners, 8, sizeof(GVector));
    // Starting from the old box would keep its former extent in the result.
    box = GBounds::Empty();
    for (const GVector& c : corners)
        ExtendBounds(box, c);
}

void GetBoxCorners(const GBounds& box, GVector out[8]) {
    const GVector& lo = box.min;
    const GVector& hi = box.max;
    out[0] = {hi.x, hi.y, hi.z};
    out[1] = {hi.x, hi.y, lo.z};
    out[2] = {lo.x, hi.y, lo.z};
    out[3] = {lo.x, hi.y, hi.z};
    out[4] = {lo.x, lo.y, lo.z};
    out[5] = {lo.x, lo.y, hi.z};
    out[6] = {hi.x, lo.y, hi.z};
    out[7] = {hi.x, lo.y, lo.z};
}

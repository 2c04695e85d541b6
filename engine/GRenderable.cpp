/*
 * Supplies the defaults of a world object: a ray test against its bounding box, a refillable cell
 * list, and empty drawing, bounds and light methods for derived classes to override.
 */
#include "engine/GRenderable.h"

#include "engine/math/GBounds.h"
#include "engine/math/Intersect.h"

GRenderable::GRenderable(const char* name) : GResource(name) {}

GRenderable::~GRenderable() = default;

void GRenderable::Render(GRenderContext*, GRenderable**, int32_t) {}

int GRenderable::RayTest(const GVector& start, const GVector& end, GVector& outHit, float& bestDistanceSquared) {
    EnsureLoaded();
    GVector hit;
    if (!SegmentBoxIntersect(start, end, GBounds{boundsMin, boundsMax}, &hit)) return 0;
    GVector offset;
    const float distanceSquared = hit.Subtract(start, offset).LengthSquared();
    // Passing the same best distance through many objects keeps the nearest hit. The negated form
    // also refuses a NaN distance.
    if (!(distanceSquared < bestDistanceSquared)) return 0;
    outHit = hit;
    bestDistanceSquared = distanceSquared;
    return 1;
}

void GRenderable::ComputeBounds() {}

void GRenderable::ClearDynamicLights() {}

void GRenderable::SetCells(GCell* const* cellArray, int32_t count) {
    cells.Reset(false);
    if (!cellArray) return;
    for (int32_t i = 0; i < count; ++i)
        cells.Add(cellArray[i]);
}

/*
 * Converts world positions to the integer grid and measures squared distances between grid points.
 * One unusable coordinate makes WorldToGrid unset the whole point, and the distance functions test
 * for that mark: with b unset they return a's stored distance unchanged. Differences are widened
 * to 64 bits before squaring, then clamped to the 32-bit word.
 */
#include "game/entity/GridPoint.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>


namespace {

int64_t Sq(int64_t v) { return v * v; }

// The distance words are 32 bits; far-apart points saturate rather than wrap.
uint32_t ClampSq(int64_t v) { return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

} // namespace

GridPoint MakeGridPoint(int32_t x, int32_t y, int32_t z) {
    GridPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

bool GridPointsNear(const GridPoint& a, const GridPoint& b) {
    // A height gap of 17 passes and 18 fails, whereas CoordsMatch accepts 18.
    return a.x == b.x && a.z == b.z && std::llabs(int64_t(a.y) - b.y) < 18;
}

void GridPoint::SetDifference(const GridPoint& a, const GridPoint& b) {
    x = b.x - a.x;
    y = b.y - a.y;
    z = b.z - a.z;
}

int32_t WorldToGridUnits(double v) {
    // The half is added away from zero because trunc cuts toward it: 2.5 becomes 2.17 and gives 2,
    // -2.5 gives -2.
    double g = v >= 0 ? v / 1.5 + 0.5 : v / 1.5 - 0.5;
    return static_cast<int32_t>(std::trunc(g));
}

void WorldToGrid(const GVector& v, GridPoint& out) {
    const float c[3] = {v.x, v.y, v.z};
    bool usable = v.x != 1e8f;
    for (float f : c) {
        // Beyond the grid image of the engine's unset value, later sums would leave 32 bits.
        double g = std::fabs(double(f) / 1.5) + 0.5;
        if (!std::isfinite(f) || g >= double(kGridInvalid)) usable = false;
    }
    if (!usable) {
        out.x = out.y = out.z = kGridUnset;
        return;
    }
    out.x = WorldToGridUnits(v.x);
    out.y = WorldToGridUnits(v.y);
    out.z = WorldToGridUnits(v.z);
}

uint32_t UpdateDistanceSqPlain(GridPoint& a, const GridPoint& b) {
    if (!IsGridPointSet(b)) return a.distSq;
    a.distSq = ClampSq(Sq(int64_t(a.x) - b.x) + Sq(int64_t(a.y) - b.y) + Sq(int64_t(a.z) - b.z));
    return a.distSq;
}

uint32_t UpdateDistanceSq(GridPoint& a, const GridPoint& b) {
    if (!IsGridPointSet(b)) return a.distSq;
    int64_t dy = int64_t(a.y) - b.y;
    int64_t h = Sq(int64_t(a.x) - b.x) + Sq(int64_t(a.z) - b.z);
    // With h = 100, a height gap of 36 gives 100, but 37 gives 100 + 10 * 1369 = 13790.
    a.distSq = ClampSq(std::llabs(dy) <= 36 ? h : h + 10 * Sq(dy));
    return a.distSq;
}

void ResetPointTowardCache() {
    gridpoint_detail::towardCache = gridpoint_detail::kNoToward;
}

#pragma once
// The AI's integer grid over the world: one grid unit is 1.5 world units and
// world = grid x 1.5 + 0.2. All AI geometry works on these points; the games
// and the placement pass them to the navigation layer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/math/GVector.h"

struct DirStep;

inline constexpr int32_t kGridUnset = 9999999;
// The grid image of the engine's unset value 1e8.
inline constexpr int32_t kGridInvalid = 66666666;
// 18 and 12 world units in grid units.
inline constexpr int32_t kGrid18 = 12;
inline constexpr int32_t kGrid12 = 8;

struct GridPoint {
    static constexpr int32_t kUnset = kGridUnset;
    // The compass offsets of directions 0-8 (8 none) for Step.
    static constexpr int32_t kStepDx[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    static constexpr int32_t kStepDz[9] = {1, 1, 0, -1, -1, -1, 0, 1, 0};
    int32_t x = kGridUnset;
    int32_t y = kGridUnset;
    int32_t z = kGridUnset;
    // Scratch: the last squared distance a distance operation computed from this point.
    uint32_t distSq = 0;

    void Clear() {
        x = y = z = kGridUnset;
        distSq = 0;
    }
    // None of the three is unset or invalid.
    bool IsSet() const;
    // this := b - a per coordinate.
    void SetDifference(const GridPoint& a, const GridPoint& b);
    // Direction below 0 or above 8 leaves the point untouched. Worked out
    // without a branch on the direction: the side lines step toward
    // directions that change from one line to the next.
    void Step(int dir, int level, int32_t distance) {
        if (dir < 0 || dir > 8) return;
        // Diagonals move (distance * 10) / 14 along both axes.
        const int32_t along = (dir & 1) ? (distance * 10) / 14 : distance;
        x += kStepDx[dir] * along;
        z += kStepDz[dir] * along;
        if (level == 0) y -= distance / 2;
        else if (level == 2) y += distance / 2;
    }
    void StepLevel(int dir, int32_t distance) { Step(dir, 1, distance); }
    // The point at a distance from `from` toward `to`, through a one-entry cache.
    static void PointToward(const GridPoint& from, const GridPoint& to, int32_t distance, GridPoint& out);
    // The navigation layer's (ai/nav): one "%d\t%d\t%d\n" line of the AI debug log.
    void LogToDebug() const;
    // The navigation layer's: a (this) on a cube, b in a's cell, b not ahead of
    // the facing, and a clear line from b to a.
    bool CanSeeAside(const GridPoint& b, const DirStep& facing, bool flag) const;
};

GridPoint MakeGridPoint(int32_t x, int32_t y, int32_t z);

inline bool IsCoordSet(int32_t v) { return v != kGridUnset && v != kGridInvalid; }
// The three coordinates tested at once, without a branch for each: nearly every walk and line
// test asks it, and its answer seldom changes along a run. The distance word is read with them and
// left out of the answer.
inline bool IsGridPointSet(const GridPoint& p) {
#if defined(__SSE2__)
    static_assert(offsetof(GridPoint, distSq) == 12 && sizeof(GridPoint) == 16);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p));
    const __m128i bad = _mm_or_si128(_mm_cmpeq_epi32(v, _mm_set1_epi32(kGridUnset)),
                                     _mm_cmpeq_epi32(v, _mm_set1_epi32(kGridInvalid)));
    return (_mm_movemask_ps(_mm_castsi128_ps(bad)) & 7) == 0;
#else
    return (p.x != kGridUnset) & (p.x != kGridInvalid) & (p.y != kGridUnset) & (p.y != kGridInvalid) &
           (p.z != kGridUnset) & (p.z != kGridInvalid);
#endif
}
// Inline: every line test and walk asks it.
inline bool GridPoint::IsSet() const {
    return IsGridPointSet(*this);
}
// x and z equal and y less than 18 apart.
bool GridPointsNear(const GridPoint& a, const GridPoint& b);
// x and z equal and y at most 18 apart, on plain coordinates. Without a branch per coordinate:
// whether a pair matches changes from one line to the next.
inline bool CoordsMatch(int32_t ax, int32_t ay, int32_t az, int32_t bx, int32_t by, int32_t bz) {
    const int64_t dy = int64_t(ay) - by;
    return (ax == bx) & (az == bz) & (uint64_t(dy + 18) <= 36);
}
inline bool GridPointsMatch(const GridPoint& a, const GridPoint& b) {
    return CoordsMatch(a.x, a.y, a.z, b.x, b.y, b.z);
}

namespace gridpoint_detail {
// PointToward's one entry: the last pair worked out, matched as GridPointsMatch does. Left
// unfilled when made, so that line ends worked out ahead on entries of their own cost nothing
// until filled; kNoToward holds no pair.
struct TowardCache {
    int32_t fromX, fromY, fromZ;
    int32_t toX, toY, toZ;
    int64_t dx, dy, dz;
    double length;
    bool operator==(const TowardCache&) const = default;
};
inline constexpr TowardCache kNoToward = [] {
    TowardCache c{};
    c.fromX = c.fromY = c.fromZ = c.toX = c.toY = c.toZ = kGridUnset;
    return c;
}();
inline TowardCache towardCache = kNoToward;

// PointToward in its parts, on plain coordinates, so that a run of line ends can be worked out
// ahead of their traces on entries of their own, and the shared entry set afterwards to what the
// calls one by one would have left.
// The entry holds the pair from (fx, fy, fz) to (tx, ty, tz).
inline bool TowardHolds(const TowardCache& c, int32_t fx, int32_t fy, int32_t fz, int32_t tx, int32_t ty, int32_t tz) {
    return CoordsMatch(c.fromX, c.fromY, c.fromZ, fx, fy, fz) & CoordsMatch(c.toX, c.toY, c.toZ, tx, ty, tz);
}
// The entry filled for that pair.
inline void TowardSet(TowardCache& c, int32_t fx, int32_t fy, int32_t fz, int32_t tx, int32_t ty, int32_t tz) {
    c.fromX = fx;
    c.fromY = fy;
    c.fromZ = fz;
    c.toX = tx;
    c.toY = ty;
    c.toZ = tz;
    c.dx = int64_t(tx) - fx;
    c.dy = int64_t(ty) - fy;
    c.dz = int64_t(tz) - fz;
    c.length = std::sqrt(double(c.dx * c.dx + c.dy * c.dy + c.dz * c.dz));
}
// Refills the entry for the pair unless it matches.
inline void TowardFill(TowardCache& c, const GridPoint& from, const GridPoint& to) {
    if (TowardHolds(c, from.x, from.y, from.z, to.x, to.y, to.z)) return;
    TowardSet(c, from.x, from.y, from.z, to.x, to.y, to.z);
}
// One coordinate of the point at distance d from `from` along one of an entry's differences
// (its length not 0).
inline int32_t TowardCoord(int32_t from, int64_t difference, int32_t d, double length) {
    return static_cast<int32_t>(from + double(difference * d) / length);
}
// The point at distance d from `from` along the entry's differences.
inline void TowardEnd(const TowardCache& c, const GridPoint& from, int32_t d, GridPoint& out) {
    if (c.length == 0.0) {
        out = from;
        return;
    }
    out.x = TowardCoord(from.x, c.dx, d, c.length);
    out.y = TowardCoord(from.y, c.dy, d, c.length);
    out.z = TowardCoord(from.z, c.dz, d, c.length);
}
} // namespace gridpoint_detail

// Inline: every line test asks it once for each trace it sends. The cache keeps
// coordinates rather than whole points, which their callers have often just
// written field by field.
inline void GridPoint::PointToward(const GridPoint& from, const GridPoint& to, int32_t d, GridPoint& out) {
    gridpoint_detail::TowardFill(gridpoint_detail::towardCache, from, to);
    gridpoint_detail::TowardEnd(gridpoint_detail::towardCache, from, d, out);
}

// One coordinate of a set point.
inline float GridUnitsToWorld(int32_t g) { return static_cast<float>(g * 1.5 + 0.2); }
// An unset or invalid point gives 1e8 in all three. Inline: the cell map
// builder converts twice for every one of its traces.
inline void GridToWorld(const GridPoint& g, GVector& out) {
    if (!IsGridPointSet(g)) {
        out = {1e8f, 1e8f, 1e8f};
        return;
    }
    out.x = GridUnitsToWorld(g.x);
    out.y = GridUnitsToWorld(g.y);
    out.z = GridUnitsToWorld(g.z);
}
// GridToWorld of a point held as three coordinates. For a point just written field by field:
// the whole-point test would load it back at once, and wait for the writes to land first.
inline void GridCoordsToWorld(int32_t x, int32_t y, int32_t z, GVector& out) {
    if (!(IsCoordSet(x) & IsCoordSet(y) & IsCoordSet(z))) {
        out = {1e8f, 1e8f, 1e8f};
        return;
    }
    out.x = GridUnitsToWorld(x);
    out.y = GridUnitsToWorld(y);
    out.z = GridUnitsToWorld(z);
}
// A world x of 1e8, and any coordinate that is not finite or whose grid value
// reaches the invalid value (world 1e8 and beyond), gives an unset point.
void WorldToGrid(const GVector& v, GridPoint& out);
// World to grid of one value: nearest integer, halves away from zero.
int32_t WorldToGridUnits(double v);

// The distance forms; each stores its value in a's word, unless b is unset.
uint32_t UpdateDistanceSqPlain(GridPoint& a, const GridPoint& b);
// dx² + dz² within 36 in height, else dx² + 10·dy² + dz².
uint32_t UpdateDistanceSq(GridPoint& a, const GridPoint& b);
// Inline, as the two below: the walks and the compass ask them of every point they pass.
inline uint32_t HorizontalDistanceSq(const GridPoint& a, const GridPoint& b) {
    const int64_t dx = int64_t(a.x) - b.x, dz = int64_t(a.z) - b.z;
    const int64_t v = dx * dx + dz * dz;
    // The distance words are 32 bits; far-apart points saturate rather than wrap.
    return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}
inline int32_t TruncatedRoot(uint32_t squared) { return static_cast<int32_t>(std::sqrt(double(squared))); }

// Forgets the cached pair of PointToward (tests start from a clean cache).
void ResetPointTowardCache();

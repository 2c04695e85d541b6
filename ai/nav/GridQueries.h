#pragma once
// Geometric queries on grid points that read the world through the seam:
// sides of a line, clear lines, doors on a line and the grid trace.
#include <cmath>
#include <cstdint>

#include "ai/nav/Compass.h"
#include "ai/nav/GridPoint.h"

class NavDoor;

// -2..+2: on which side of the line a->b the point c lies; 0 on it.
int GetSideOfLine(const GridPoint& c, const GridPoint& a, const GridPoint& b);
// GetSideOfLine for many points c against one line a-b, with the line's directions worked out once.
class LineSide {
public:
    LineSide(const GridPoint& a, const GridPoint& b);
    int Of(const GridPoint& c) const;

private:
    GridPoint from;
    int8_t primary = 0, secondary = 0;
    bool degenerate = false;
};
// Nothing hit between the world images of a and b.
bool IsGridLineClear(const GridPoint& a, const GridPoint& b, bool flag1, bool flag2);
// IsGridLineClear from b to a with the given first flag and the second set.
bool IsGridLineClearFrom(const GridPoint& a, const GridPoint& b, bool flag1);
// The first thing hit on the line is a door that is not open (flag 0x40).
bool FindDoorOnLine(GridPoint& a, const GridPoint& b, NavDoor*& door, bool extend);
// Such a door crosses the ring of radius 8 (Near: 5) around the centre.
bool FindDoorAround(const GridPoint& centre, NavDoor*& door);
bool FindDoorAroundNear(const GridPoint& centre, NavDoor*& door);
// 7 for a wall (type 128), 0 otherwise; the hit distance in grid units (9999999 none)
// and whether the surface hit is a special floor. Unknown types write 0 as the special byte.
int8_t GridTrace(const GridPoint& a, const GridPoint& b, bool flag, uint32_t& distance, uint8_t& special);

// GridTrace's pieces, for probes that want less of its answer. The world ends
// run one unit further along each axis that moves.
inline void GridTraceEnds(const GridPoint& a, const GridPoint& b, GVector& A, GVector& B) {
    GridToWorld(a, A);
    GridToWorld(b, B);
    auto extend = [](float from, float& to) {
        if (from < to) to += 1.0f;
        else if (from > to) to -= 1.0f;
    };
    extend(A.x, B.x);
    extend(A.y, B.y);
    extend(A.z, B.z);
}
// The grid length of a hit at a squared world distance (not the 1e8 of no hit).
inline uint32_t GridTraceLength(float squared) {
    const double g = std::sqrt(double(squared)) / 1.5;
    const uint32_t distance = static_cast<uint32_t>(g + 0.5); // never negative, so the cast truncates as trunc would
    return distance == 0 && squared != 0.0f ? 1 : distance;
}
// GridTraceLength(squared) > 1, with the root taken only near the edge (2.25 squared).
inline bool GridTraceLongerThanOne(float squared) {
    if (squared > 5.07f) return true;
    if (squared < 5.05f) return false;
    return GridTraceLength(squared) > 1;
}

#pragma once
// Geometric queries on grid points that read the world through the seam:
// sides of a line, clear lines, doors on a line and the grid trace.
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

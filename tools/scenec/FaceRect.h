#pragma once
// An axis-aligned rectangle of surface: a face of a room, a doorway or a door,
// or a piece of one cut by the plane tree.
#include <vector>

#include "tools/scenec/BuildingSource.h"

namespace scenec {

struct FaceRect {
    int axis = 0;         // of the normal
    bool positive = true; // normal along +axis
    float at = 0;         // the plane's coordinate on that axis
    float lo[2] = {0, 0}; // extents on the two other axes, in ascending axis order
    float hi[2] = {0, 0};
    const Surface* surface = nullptr;
    Side side = kWest; // which texture of the surface it wears
};

// The two axes other than the normal's, in ascending order.
inline void OtherAxes(int axis, int& first, int& second) {
    first = axis == 0 ? 1 : 0;
    second = axis == 2 ? 1 : 2;
}

// The inside faces of the rooms (walls less the doorway openings) and the four
// side faces of every doorway, normals facing into the open space.
std::vector<FaceRect> WorldFaces(const Building& building);
// The six outside faces of a door.
std::vector<FaceRect> DoorFaces(const Door& door);

} // namespace scenec

/*
 * Derives the flat rectangles that bound the open space of a building, and those that bound a door
 * from outside. For a room, each side is laid out as a 2D rectangle on its two other axes, the
 * doorways that open it become holes, and the pieces left by Subtract become faces. Doorways and
 * doors have no holes and go straight from SideRect to Make. WorldFaces reads the axis, room
 * indices and aAtLow of each doorway, so CheckBuilding must have filled them.
 */
#include "tools/scenec/FaceRect.h"

#include <algorithm>

namespace scenec {
namespace {

struct Rect {
    float lo[2], hi[2];
};

// Touching edges count as inside. Grid cells are cut at the hole edges, so a cell lies either
// wholly in a hole or outside it, and no partial overlap needs handling.
bool Inside(const Rect& cell, const Rect& hole) {
    return cell.lo[0] >= hole.lo[0] && cell.hi[0] <= hole.hi[0] && cell.lo[1] >= hole.lo[1] && cell.hi[1] <= hole.hi[1];
}

// The rectangle less the holes, as few rectangles as a grid of their edges allows.
std::vector<Rect> Subtract(const Rect& whole, const std::vector<Rect>& holes) {
    if (holes.empty()) return {whole};
    std::vector<float> cuts[2];
    for (int k = 0; k < 2; ++k) {
        cuts[k] = {whole.lo[k], whole.hi[k]};
        for (const Rect& h : holes) {
            // A hole may reach past the rectangle; clamping its edges keeps cells from appearing
            // outside. Edges that then coincide are dropped below, so no cell has zero width.
            cuts[k].push_back(std::clamp(h.lo[k], whole.lo[k], whole.hi[k]));
            cuts[k].push_back(std::clamp(h.hi[k], whole.lo[k], whole.hi[k]));
        }
        std::sort(cuts[k].begin(), cuts[k].end());
        cuts[k].erase(std::unique(cuts[k].begin(), cuts[k].end()), cuts[k].end());
    }
    // Strips along the first axis within each band of the second, then equal strips of neighbouring bands joined.
    std::vector<Rect> strips;
    for (size_t j = 0; j + 1 < cuts[1].size(); ++j) {
        size_t i = 0;
        while (i + 1 < cuts[0].size()) {
            const auto open = [&](size_t n) {
                const Rect cell{{cuts[0][n], cuts[1][j]}, {cuts[0][n + 1], cuts[1][j + 1]}};
                return std::none_of(holes.begin(), holes.end(), [&](const Rect& h) { return Inside(cell, h); });
            };
            if (!open(i)) {
                ++i;
                continue;
            }
            size_t end = i;
            // Cell n spans cuts n to n + 1, so cell end + 1 exists only while cut end + 2 does.
            while (end + 2 < cuts[0].size() && open(end + 1))
                ++end;
            strips.push_back({{cuts[0][i], cuts[1][j]}, {cuts[0][end + 1], cuts[1][j + 1]}});
            i = end + 1;
        }
    }
    std::vector<Rect> merged;
    for (const Rect& s : strips) {
        // Exact float comparison works because the edges are copies of the same cuts. A wall
        // 0..304 by 0..112 with a hole 64..128 by 0..96 yields strips 0..64 and 128..304 in the
        // lower band and 0..304 above; none share both ends, so three pieces remain.
        auto above = std::find_if(merged.begin(), merged.end(), [&](const Rect& m) {
            return m.lo[0] == s.lo[0] && m.hi[0] == s.hi[0] && m.hi[1] == s.lo[1];
        });
        if (above != merged.end())
            above->hi[1] = s.hi[1];
        else
            merged.push_back(s);
    }
    return merged;
}

// Keeps the address of the surface, so the building or door must outlive the faces and its vectors
// must not reallocate meanwhile.
FaceRect Make(int axis, bool positive, float at, const Rect& r, const Surface& surface, Side side) {
    FaceRect f;
    f.axis = axis;
    f.positive = positive;
    f.at = at;
    f.lo[0] = r.lo[0];
    f.lo[1] = r.lo[1];
    f.hi[0] = r.hi[0];
    f.hi[1] = r.hi[1];
    f.surface = &surface;
    f.side = side;
    return f;
}

// Rooms and doorways both use the OtherAxes order, so their rectangles can be subtracted directly.
Rect SideRect(const Box& box, int axis) {
    int u, v;
    OtherAxes(axis, u, v);
    return {{box.min[u], box.min[v]}, {box.max[u], box.max[v]}};
}

} // namespace

std::vector<FaceRect> WorldFaces(const Building& building) {
    std::vector<FaceRect> faces;
    for (size_t r = 0; r < building.rooms.size(); ++r) {
        const Room& room = building.rooms[r];
        for (int axis = 0; axis < 3; ++axis)
            for (bool high : {false, true}) {
                std::vector<Rect> holes;
                for (const Doorway& d : building.doorways) {
                    if (d.axis != axis) continue;
                    // Room A lies at the doorway's low end when aAtLow: the doorway opens A's high wall.
                    const bool opensA = d.a == static_cast<int>(r) && d.aAtLow == high;
                    // Room B is at the opposite end, so the test is mirrored: with aAtLow true,
                    // the doorway opens B's low wall.
                    const bool opensB = d.b == static_cast<int>(r) && d.aAtLow != high;
                    if (opensA || opensB) holes.push_back(SideRect(d.box, axis));
                }
                const float at = high ? room.box.max[axis] : room.box.min[axis];
                for (const Rect& piece : Subtract(SideRect(room.box, axis), holes))
                    faces.push_back(Make(axis, !high, at, piece, room.surface, SideOf(axis, high)));
            }
    }
    for (const Doorway& d : building.doorways)
        for (int axis = 0; axis < 3; ++axis) {
            // The two ends stay open, since they meet the holes cut in the room walls.
            if (axis == d.axis) continue;
            for (bool high : {false, true}) {
                const float at = high ? d.box.max[axis] : d.box.min[axis];
                faces.push_back(Make(axis, !high, at, SideRect(d.box, axis), d.surface, SideOf(axis, high)));
            }
        }
    return faces;
}

std::vector<FaceRect> DoorFaces(const Door& door) {
    std::vector<FaceRect> faces;
    for (int axis = 0; axis < 3; ++axis)
        for (bool high : {false, true}) {
            const float at = high ? door.box.max[axis] : door.box.min[axis];
            // The normal points out of the box, the reverse of the !high used for rooms and
            // doorways.
            faces.push_back(Make(axis, high, at, SideRect(door.box, axis), door.surface, SideOf(axis, high)));
        }
    return faces;
}

} // namespace scenec

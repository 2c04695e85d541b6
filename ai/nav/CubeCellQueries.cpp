// Where the nearest usable stand point of a cell lies, and the ring walk
// over its lattice that the position searches share.
#include <cmath>

#include "ai/nav/CubeCell.h"

namespace {

constexpr int kLevelOrder[5] = {0, 1, -1, 2, -2};

using cuberings::kRings;
using cuberings::kTableRings;
using cuberings::RingOffsetOf;
using cuberings::RingSize;
using cuberings::RingStart;

void RingOffset(int r, int entry, int& dx, int& dz) {
    if (r >= 0 && r < kTableRings && entry >= 0 && entry < RingSize(r)) {
        dx = kRings.dx[RingStart(r) + entry];
        dz = kRings.dz[RingStart(r) + entry];
        return;
    }
    RingOffsetOf(r, entry, dx, dz);
}

} // namespace

bool CubeCell::MoveToNearestUsable(GridPoint& g) const {
    if (cubeCount <= 0) return false;
    for (int round = 0; round <= ny + 1; ++round) {
        int x, y, z;
        LocateInCell(g, x, y, z);
        const NavCube* cube = CubeAt(x, y, z);
        if (!cube) return false;
        GridPoint probe = g;
        int8_t p = 8;
        cube->NearestPoint(probe, p);
        if (cube->IsPointUsable(p)) {
            cube->GetStandPoint(p, g);
            return true;
        }
        int64_t best = int64_t(kGridUnset) * kGridUnset;
        GridPoint found;
        bool any = false;
        int32_t k = LinearIndex(x, y, z);
        for (int e = 0; e < 8; ++e) {
            int q = 0;
            int32_t n = NeighbourStep(k, p, DirStep{int8_t(e), kLevelSame}, q);
            if (n < 0 || !cubes[n].IsPointUsable(q)) continue;
            GridPoint s;
            cubes[n].GetStandPoint(q, s);
            int64_t d = int64_t(HorizontalDistanceSq(s, g));
            if (d < best) {
                best = d;
                found = s;
                any = true;
            }
        }
        if (any) {
            g = found;
            return true;
        }
        if (y == 0) return false;
        GridPoint lower;
        cubes[LinearIndex(x, y - 1, z)].GetStandPoint(p, lower);
        if (GridPointsMatch(lower, g)) return false;
        g = lower;
    }
    return false;
}

bool CubeCell::CentreStandPoint(int32_t k, GridPoint& out) const {
    if (k < 0 || k >= cubeCount) return false;
    const NavCube& cube = cubes[k];
    if (cube.IsPointUsable(8) && IsGridPointSet(cube.centre)) {
        int x, y, z;
        GridToLattice(cube.centre, x, y, z);
        // The centre lies in its own cube and is not lowered into the one below.
        if (LinearIndex(x, y, z) == k && (y <= 0 || cube.floorHeight[8] != kNoFloor)) {
            cube.GetStandPoint(8, out);
            return true;
        }
    }
    out = cube.centre;
    return MoveToNearestUsable(out);
}

CubeStandPoints* CubeCell::MakeStandPoints() const {
    if (!keepsStandPoints || cubeCount <= 0) return nullptr;
    standPoints = std::make_unique<CubeStandPoints>();
    CubeStandPoints* c = standPoints.get();
    c->cubes = cubes.get();
    c->count = cubeCount;
    c->point.resize(cubeCount);
    c->state.assign(cubeCount, CubeStandPoints::kUnknown);
    c->eyeFloor.resize(cubeCount);
    c->eyeKnown.assign(cubeCount, 0);
    c->centresOnLattice = IsGridPointSet(gridMin);
    for (int32_t k = 0; k < cubeCount && c->centresOnLattice; ++k) {
        const GridPoint& g = cubes[k].centre;
        const int32_t x = k % nx, z = (k / nx) % nz;
        c->centresOnLattice = IsGridPointSet(g) && int64_t(g.x) == int64_t(gridMin.x) + 24 * x + 12 &&
                              int64_t(g.z) == int64_t(gridMin.z) + 24 * z + 12;
    }
    return c;
}

bool CubeCell::SnapToUsable(GridPoint& g) const {
    if (cubeCount <= 0 || !IsGridPointSet(g)) return false;
    int64_t rx = (int64_t(g.x) - gridMin.x) / 24, rz = (int64_t(g.z) - gridMin.z) / 24;
    if (g.x < gridMin.x || g.z < gridMin.z || rx >= nx || rz >= nz) return false;
    int x, y, z;
    LocateInCell(g, x, y, z);
    int64_t ry = ny == 1 ? 0 : (int64_t(g.y) - gridMin.y) / 36;
    if (g.y < gridMin.y || ry >= ny) y = 0;
    const NavCube* cube = CubeAt(x, y, z);
    if (!cube) return false;
    GridPoint probe = g;
    int8_t p = 8;
    cube->NearestPoint(probe, p);
    if (cube->IsPointUsable(p)) {
        cube->GetStandPoint(p, g);
        return true;
    }
    return MoveToNearestUsable(g);
}

void CubeCell::SetUpIterator(CandidateIterator& it, const GridPoint& g, int ringCount, bool coverNodes) const {
    it = CandidateIterator{};
    int x = 0, y = 0, z = 0;
    if (cubeCount > 0) LocateInCell(g, x, y, z);
    it.bx = static_cast<int16_t>(x);
    it.by = static_cast<int16_t>(y);
    it.bz = static_cast<int16_t>(z);
    it.reference = g;
    it.ringCount = static_cast<uint8_t>(ringCount);
    it.visitCoverNodes = coverNodes ? 1 : 0;
    it.waypoint = -1;
    it.setUpNode = -1;
}

// Past a position outside the lattice, the walk passes over the rest of what lies outside with it: the
// side of the ring whose fixed coordinate is out, the ring and all wider ones when every side is out,
// or the whole level. Only positions that would be refused are passed over.
void CubeCell::SkipOutside(CandidateIterator& it, int rings, int x, int y, int z) const {
    const int r = it.ring;
    const bool wholeLevel = y < 0 || y >= ny;
    const bool wholeRing = it.bx - r < 0 && it.bx + r >= nx && it.bz - r < 0 && it.bz + r >= nz;
    if (wholeLevel || wholeRing) {
        it.ring = static_cast<int16_t>(rings - 1);
        it.entry = static_cast<int16_t>(RingSize(rings - 1));
        return;
    }
    if (r == 0) return;
    const int e = it.entry - 1; // the entry just refused
    const bool xOut = x < 0 || x >= nx, zOut = z < 0 || z >= nz;
    // Along a side one coordinate is fixed and the other moves by one a step. With the fixed one out,
    // the rest of the side is; with the moving one out, the side resumes where it comes back in, or
    // never when it moves away.
    auto resume = [](int sideEnd, int at) { return at < sideEnd ? at : sideEnd; };
    int end = 0;
    if (e <= r) { // x = bx + r, z = bz + e rising
        end = xOut || z >= nz ? r + 1 : z < 0 ? resume(r + 1, -it.bz) : 0;
    } else if (e <= 3 * r) { // z = bz + r, x = bx + 2r - e falling
        end = zOut || x < 0 ? 3 * r + 1 : x >= nx ? resume(3 * r + 1, it.bx + 2 * r - nx + 1) : 0;
    } else if (e <= 5 * r) { // x = bx - r, z = bz + 4r - e falling
        end = xOut || z < 0 ? 5 * r + 1 : z >= nz ? resume(5 * r + 1, it.bz + 4 * r - nz + 1) : 0;
    } else if (e <= 7 * r) { // z = bz - r, x = bx + e - 6r rising
        end = zOut || x >= nx ? 7 * r + 1 : x < 0 ? resume(7 * r + 1, 6 * r - it.bx) : 0;
    } else { // x = bx + r, z = bz + e - 8r rising
        end = xOut || z >= nz ? 8 * r : z < 0 ? resume(8 * r, 8 * r - it.bz) : 0;
    }
    if (end > it.entry) it.entry = static_cast<int16_t>(end);
}

int32_t CubeCell::WalkOn(CandidateIterator& it, int32_t maxDistance) const {
    if (cubeCount <= 0) return -1;
    const int64_t maxSq = int64_t(maxDistance) * maxDistance;
    while (it.waypoint < waypointCount) {
        if (it.waypoint >= 0) {
            if (!it.visitCoverNodes) return -1;
            if (it.setUpNode != it.waypoint) {
                WaypointNodeRecord* node = waypoints[it.waypoint];
                int64_t d = UpdateDistanceSqPlain(node->point, it.reference);
                it.setUpNode = it.waypoint;
                // A node passed over leaves the walk's base to the next one, so only a node walked
                // around is placed in the lattice.
                if (!(node->isCover && d >= 9216 && d <= maxSq)) {
                    ++it.waypoint;
                    continue;
                }
                int x, y, z;
                LocateInCell(node->point, x, y, z);
                it.bx = static_cast<int16_t>(x);
                it.by = static_cast<int16_t>(y);
                it.bz = static_cast<int16_t>(z);
                it.entry = it.ring = it.levelOffset = it.levelStep = 0;
                it.ringCount = 2;
            }
        }
        const int rings = it.ringCount < 8 ? it.ringCount : 8;
        for (;;) {
            if (it.entry >= RingSize(it.ring)) {
                it.entry = 0;
                ++it.ring;
            }
            if (it.ring >= rings) {
                it.ring = 0;
                it.entry = 0;
                bool found = false;
                while (multiLevel && ++it.levelStep < 5) {
                    int level = it.by + kLevelOrder[it.levelStep];
                    if (level >= usedMin[1] && level <= usedMax[1]) {
                        found = true;
                        break;
                    }
                }
                if (!found) break;
                it.levelOffset = static_cast<int16_t>(kLevelOrder[it.levelStep]);
            }
            int dx, dz;
            RingOffset(it.ring, it.entry, dx, dz);
            ++it.entry;
            int x = it.bx + dx, y = it.by + it.levelOffset, z = it.bz + dz;
            // The iterator's ring stays that of the position returned.
            if (InLattice(x, y, z)) return LinearIndex(x, y, z);
            SkipOutside(it, rings, x, y, z);
        }
        it.entry = it.ring = it.levelOffset = it.levelStep = 0;
        ++it.waypoint;
    }
    return -1;
}

bool CubeCell::FindNearestUsablePoint(GridPoint& g) const {
    if (cubeCount <= 0 || !IsGridPointSet(g)) return false;
    CandidateIterator it;
    SetUpIterator(it, g, 3, false);
    int64_t best = 256447233;
    int bestRing = -1;
    GridPoint bestPoint;
    for (int32_t k; (k = NextCandidateCube(it, kGridUnset)) >= 0;) {
        if (bestRing >= 0 && it.ring > bestRing) break;
        const NavCube& cube = cubes[k];
        for (int p = 0; p <= 8; ++p) {
            if (!cube.IsPointUsable(p)) continue;
            GridPoint s;
            cube.GetStandPoint(p, s);
            GridPoint probe = s;
            int64_t d = UpdateDistanceSqPlain(probe, g);
            int64_t root = static_cast<int64_t>(std::sqrt(double(best)));
            if (d < root * root) {
                best = d;
                bestPoint = s;
                bestRing = it.ring;
            }
        }
    }
    if (bestRing < 0) return false;
    g = bestPoint;
    return true;
}

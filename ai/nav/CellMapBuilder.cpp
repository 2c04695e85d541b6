// The cell map builder: floors, body fit and cover of every stand point from
// the world, the step masks between them, and the closing of every point no
// waypoint node of its cell reaches.
#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/CubePathSearch.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"

namespace {

// Shared by all cells. While it is empty, ValidateReachability runs its own cube path search.
CubeReachSearch gReachSearch;

// The body of a character: 16 above and 20 below its centre, 18 round (world units).
constexpr float kBodyRadius = 18.0f;
constexpr float kBodyAbove = 16.0f;
constexpr float kBodyBelow = 20.0f;

// Cuts toward zero, so a push of less than one world unit either way counts as no movement.
int Trunc(float v) { return static_cast<int>(v); }

} // namespace

// Passing an empty function brings the built-in search back.
void SetCubeReachSearch(CubeReachSearch search) { gReachSearch = std::move(search); }

// The order matters: the body test starts from the floor heights, and the cover test needs to know
// which points are usable. A point where no body fits loses its floor height as well as its usable
// mark.
void CubeCell::ProbeCube(NavCube& cube) {
    ProbeFloors(cube);
    for (uint8_t& u : cube.usable) u = 0;
    for (int p = 0; p <= 8; ++p) {
        if (!ProbeBody(cube, p)) cube.floorHeight[p] = kNoFloor;
        else cube.SetPointUsable(p, true);
    }
    ProbeCover(cube);
}

// Traces down through the full height of the cube at each of its nine points, from 18 above the
// centre to 18 below. The trace yields the distance from the top, and the stored height counts
// from the bottom: a hit after 30 gives 36 - 30 = 6.
void CubeCell::ProbeFloors(NavCube& cube) {
    cube.specialFloor = 0;
    for (int p = 0; p <= 8; ++p) {
        GridPoint top = MakeGridPoint(cube.centre.x + 8 * DirDx(p), cube.centre.y + 18, cube.centre.z + 8 * DirDz(p));
        GridPoint bottom = top;
        bottom.y = cube.centre.y - 18;
        uint32_t h = 0;
        uint8_t special = 0;
        GridTrace(top, bottom, false, h, special);
        // Neither an unset distance nor a zero one counts as a floor.
        if (h == uint32_t(kGridUnset) || h == 0) {
            cube.floorHeight[p] = kNoFloor;
        } else {
            int v = 36 - int(h);
            cube.floorHeight[p] = static_cast<uint8_t>(v < 0 ? 0 : v);
        }
        // Recorded apart from the height, so the bit can be set even where no floor was found.
        if (special) cube.specialFloor = static_cast<uint8_t>(cube.specialFloor | (1u << p));
    }
}

// Drops a body onto the point in three stages: a sphere finds a free place, a box of the
// character's size confirms it, and the result must still belong to this point with no door around
// it. On success it also stores the settled height; on failure settleHeight[p] is left as it was.
bool CubeCell::ProbeBody(NavCube& cube, int p) {
    NavWorld& world = TheNavWorld();
    int D = cube.floorHeight[p] == kNoFloor ? 0 : cube.floorHeight[p];
    GridPoint floorPoint;
    cube.GetStandPoint(p, floorPoint);
    floorPoint.y -= 18;
    GVector w;
    GridToWorld(floorPoint, w);
    if (!HasCellEntityAt(w.x, w.y + 1.5f, w.z)) return false;
    // A grid unit is 1.5 world units. The sphere's underside starts 0.2 above a height of 11 grid
    // units, so obstacles up to that height, about what a single step may climb, don't disturb it.
    const GVector start{w.x, w.y + 1.5f * 11 + 0.2f + 18.0f, w.z};
    GVector current = start, pushed;
    if (world.PushSphereOutOfWorld(current, kBodyRadius, pushed) == 2) return false;
    // A vertical push means the sphere is resting on something. Up to four rounds then follow the
    // sideways part of the push at the original height, until the vertical push falls below one
    // unit.
    if (Trunc(std::fabs(pushed.y - start.y)) >= 1) {
        bool settled = false;
        for (int round = 0; round < 4; ++round) {
            if (Trunc(pushed.x - current.x) == 0 && Trunc(pushed.z - current.z) == 0) {
                settled = true;
                break;
            }
            // The body may drift less than 12 world units, which is 8 grid units, from its point
            // on either axis.
            if (Trunc(std::fabs(pushed.x - w.x)) >= 12 || Trunc(std::fabs(pushed.z - w.z)) >= 12) return false;
            current = {pushed.x, start.y, pushed.z};
            if (world.PushSphereOutOfWorld(current, kBodyRadius, pushed) == 2) return false;
            if (Trunc(std::fabs(pushed.y - start.y)) < 1) {
                settled = true;
                break;
            }
        }
        (void)settled;
    }
    // Also catches the rounds that ended because the push had no sideways part left while the
    // sphere was still being lifted or lowered.
    if (Trunc(std::fabs(pushed.y - start.y)) >= 1) return false;
    GVector box;
    if (world.PushBoxOutOfWorld({current.x, start.y, current.z}, kBodyRadius, kBodyBelow, kBodyAbove,
                                kCharacterWorldMask, box) == 2)
        return false;
    GridPoint settledPoint;
    WorldToGrid(box, settledPoint);
    if (!IsGridPointSet(settledPoint)) return false;
    // The box centre started 34.7 world units above the floor point, about 23 grid units, so this
    // brings it back down to floor level.
    settledPoint.y -= 23;
    if (!cube.ContainsPoint(settledPoint, p)) return false;
    GridPoint doorCentre = settledPoint;
    doorCentre.y += 11;
    NavDoor* door = nullptr;
    if (FindDoorAround(doorCentre, door) || FindDoorAroundNear(doorCentre, door)) return false;
    // The shift from the floor point plus the floor height: settling 2 higher over a floor height
    // of 6 stores 8.
    int settle = settledPoint.y - floorPoint.y + D;
    cube.settleHeight[p] = static_cast<uint8_t>(settle);
    return true;
}

// Cover is measured from one point for the whole cube: point 8 if usable, else the lowest numbered
// usable one. A cube that fails the first test keeps an empty record.
void CubeCell::ProbeCover(NavCube& cube) {
    cube.cover = CoverRecord{};
    if (!cube.HasAnyFloor(9) || !cube.IsPointUsable(9)) return;
    int point = -1;
    if (cube.IsPointUsable(8)) point = 8;
    else
        for (int p = 0; p < 8 && point < 0; ++p)
            if (cube.IsPointUsable(p)) point = p;
    GridPoint P;
    cube.GetStandPoint(point, P);
    P.y += cube.floorHeight[point];
    const CoverProbe probe(P);
    for (int row = 0; row < 3; ++row)
        for (int d = 0; d < 8; ++d) {
            DirStep s{int8_t(d), int8_t(row)};
            int a = 0, b = 0;
            probe.Values(s, a, b);
            // The larger of the two values is kept and the flag tells which it was; a tie goes to
            // the first.
            if (b > a) cube.cover.Set(s, b, true);
            else cube.cover.Set(s, a, false);
        }
}

// Works out which of the eight directions lead up, down or along from each point. It also closes
// points as it goes, so the result depends on the usable marks of the neighbours at that moment.
// Up and down come first because the level masks build on them, and the cross masks come last.
void CubeCell::ComputeStepMasks(NavCube& cube) {
    const int32_t k = static_cast<int32_t>(cube.linearIndex);
    // The cubes around k by level and offsets (-1 outside the lattice), found
    // once for the two hundred steps below; the same answers as NeighbourStep.
    int32_t around[3][3][3];
    for (int level = 0; level < 3; ++level)
        for (int dx = 0; dx < 3; ++dx)
            for (int dz = 0; dz < 3; ++dz) {
                int32_t& n = around[level][dx][dz];
                n = -1;
                if (k < 0 || k >= cubeCount) continue;
                const NavCube& c = cubes[k];
                const int x = c.ix + dx - 1, y = c.iy + level - 1, z = c.iz + dz - 1;
                if (InLattice(x, y, z)) n = LinearIndex(x, y, z);
            }
    // Looks up where direction e leads from point p and returns that cube, or -1 outside the
    // lattice, in which case q keeps its old value.
    auto step = [&around](int p, int e, int level, int& q) {
        const NeighbourMove& move = kNeighbourMoves[std::size_t(p)][std::size_t(e)];
        const int32_t n = around[level][move.dx + 1][move.dz + 1];
        if (n >= 0) q = move.point;
        return n;
    };
    for (int p = 0; p <= 8; ++p) {
        cube.upMask[p] = cube.downMask[p] = 0;
        if (!cube.IsPointUsable(p)) continue;
        int q = 0;
        int32_t above = step(p, kDirNone, kLevelUp, q);
        // The cube above lies 36 higher, so a smaller height there means the two floors are less
        // than 36 apart: 20 here and 10 above leaves 26. Only the upper point stays usable.
        if (above >= 0 && cubes[above].IsPointUsable(p) && cubes[above].floorHeight[p] < cube.floorHeight[p]) {
            cube.SetPointUsable(p, false);
            continue;
        }
        for (int e = 0; e < 8; ++e) {
            int32_t up = step(p, e, kLevelUp, q);
            bool set = false;
            if (up >= 0) {
                const NavCube& u = cubes[up];
                // The rise must stay below 11: from height 30 here to 4 in the cube above is 4 +
                // 36 - 30 = 10 and passes, while 5 makes 11 and fails.
                if (u.IsPointUsable(q) && int(u.floorHeight[q]) + 36 - int(cube.floorHeight[p]) < 11) set = true;
                if (((cube.specialFloor >> p) & 1) && ((u.specialFloor >> q) & 1)) set = true;
            }
            // Up wins over down, so no direction is set in both masks.
            if (set) {
                cube.upMask[p] = static_cast<uint8_t>(cube.upMask[p] | (1u << e));
                continue;
            }
            int32_t down = step(p, e, kLevelDown, q);
            // A step down needs the lower cube to allow the step up in the opposite direction:
            // going down along 6 asks it about 2.
            if (down >= 0 && cubes[down].IsPointUsable(q) && cubes[down].CanStepUp(q, (e + 4) % 8))
                cube.downMask[p] = static_cast<uint8_t>(cube.downMask[p] | (1u << e));
        }
    }
    for (int p = 0; p <= 8; ++p) {
        cube.levelMask[p] = 0;
        if (!cube.IsPointUsable(p)) continue;
        for (int e = 0; e < 8; ++e) {
            int q = 0;
            int32_t n = step(p, e, kLevelSame, q);
            if (n < 0) continue;
            const NavCube& o = cubes[n];
            bool set = ((cube.downMask[p] | cube.upMask[p]) >> e) & 1;
            // A rise of up to 11 passes here, and a drop of any depth does. Steps can therefore be
            // one way: from 30 to 0 is allowed, from 0 to 30 is not, unless both floors are
            // special.
            if (!set && o.IsPointUsable(q))
                set = int(o.floorHeight[q]) <= int(cube.floorHeight[p]) + 11 ||
                      (((cube.specialFloor >> p) & 1) && ((o.specialFloor >> q) & 1));
            if (set) cube.levelMask[p] = static_cast<uint8_t>(cube.levelMask[p] | (1u << e));
        }
        // A point with no way out is closed.
        if (cube.levelMask[p] == 0) cube.SetPointUsable(p, false);
    }
    cube.ComputeCrossMasks();
}

// Cubes change in place, so later ones already see the points closed earlier in the same pass.
void CubeCell::RecomputeAllMasks() {
    for (int32_t i = 0; i < cubeCount; ++i) ComputeStepMasks(cubes[i]);
}

// The start point must be 0 to 8 and is marked without a check that it is usable. A cube index out
// of range gives all zeros.
std::vector<uint16_t> CubeCell::ReachableFrom(int32_t fromCube, int fromPoint) const {
    // Breadth first over (cube, point) along the step masks; bit p of entry k: point p of cube k.
    std::vector<uint16_t> seen(size_t(cubeCount), 0);
    if (fromCube < 0 || fromCube >= cubeCount) return seen;
    std::vector<std::pair<int32_t, int>> open;
    open.push_back({fromCube, fromPoint});
    seen[size_t(fromCube)] = static_cast<uint16_t>(1u << fromPoint);
    for (size_t head = 0; head < open.size(); ++head) {
        // A copy, since the push below may move the vector's storage.
        auto [k, p] = open[head];
        const NavCube& cube = cubes[k];
        for (int e = 0; e < 8; ++e) {
            int8_t level;
            // The level mask also holds up and down directions, so it has to be tested last.
            if ((cube.upMask[p] >> e) & 1) level = kLevelUp;
            else if ((cube.downMask[p] >> e) & 1) level = kLevelDown;
            else if ((cube.levelMask[p] >> e) & 1) level = kLevelSame;
            else continue;
            int q = 0;
            int32_t n = NeighbourStep(k, p, DirStep{int8_t(e), level}, q);
            if (n < 0 || !cubes[n].IsPointUsable(q) || (seen[size_t(n)] >> q) & 1) continue;
            seen[size_t(n)] = static_cast<uint16_t>(seen[size_t(n)] | (1u << q));
            open.push_back({n, q});
        }
    }
    return seen;
}

// Repeats whole rounds until one closes nothing. It must end, since points are only ever closed
// here, never reopened. A cell without waypoints loses all its points. False means the user
// cancelled, and points closed so far stay closed.
bool CubeCell::ValidateReachability() {
    CubeCellMap* map = gCubeCellMap;
    char text[128];
    CubePathSearch search(this);
    const GridPoint none;
    PathPointArray noAvoid(20);
    for (;;) {
        bool changed = false;
        for (int32_t i = 0; i < cubeCount; ++i) {
            NavCube& cube = cubes[i];
            for (int p = 0; p <= 8; ++p) {
                if (!cube.IsPointUsable(p)) continue;
                GridPoint target;
                cube.GetStandPoint(p, target);
                bool kept = false;
                for (int n = 0; n < waypointCount && !kept; ++n) {
                    std::snprintf(text, sizeof text, "Cover Validation - Cube %d of %d - Node %d of %d", i, cubeCount,
                                  n, waypointCount);
                    if (map && !map->ShowBuildProgress(Primary(), cellIndex, text)) return false;
                    // One waypoint that reaches the point is enough, so the rest are skipped. Of
                    // the built-in search's results, only 1 counts as reached.
                    kept = gReachSearch ? gReachSearch(*this, waypoints[n]->point, target)
                                        : SearchCubePath(search, this, waypoints[n]->point, target, none, none,
                                                         &noAvoid, 0, true, false) == 1;
                }
                if (!kept) {
                    cube.SetPointUsable(p, false);
                    changed = true;
                }
            }
        }
        if (!changed) return true;
        // Closing a point can take away steps that others relied on, so the masks are rebuilt and
        // every remaining point is tested again.
        RecomputeAllMasks();
    }
}

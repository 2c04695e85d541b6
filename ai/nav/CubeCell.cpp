/*
 * Builds and queries one cell of the navigation lattice. MeasureCell gathers the rooms and sizes
 * the lattice, and InitCubes then relies on those sizes to allocate the cubes and fill them, from
 * stream records or by probing the world. AssignNodes, run once the cubes are filled, claims the
 * map's shared waypoint and threat records that lie in the cell's rooms. The remaining methods
 * look up or mark the rooms and waypoints collected this way.
 */
#include "ai/nav/CubeCell.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NavWorld.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "game/entity/GameError.h"

namespace {

// Null counts as the empty string, so two missing names compare equal.
bool SameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

bool IsCellFinite(const GVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

CubeCell::CubeCell() {
    sidePoints[0].points.Resize(100);
    sidePoints[1].points.Resize(100);
}

CubeCell::~CubeCell() = default;

const char* CubeCell::PrimaryName() const { return Primary() ? Primary()->Name() : ""; }

// A return of 0 leaves the lattice sizes and cubeCount at 0, so InitCubes then makes no cubes, but
// rooms already collected stay in entities.
int32_t CubeCell::MeasureCell(NavRoom* primary) {
    entityCount = 0;
    nx = ny = nz = 0;
    cubeCount = 0;
    multiLevel = outdoor = 0;
    if (!primary) return 0;
    NavWorld& world = TheNavWorld();
    GVector mn{1e8f, 1e8f, 1e8f}, mx{-1e8f, -1e8f, -1e8f};
    bool never = false;
    const char* base = primary->BaseName();
    // The primary first, then the rooms joined to it in scene order.
    std::vector<NavRoom*> taken{primary};
    // The primary counts toward the limit, so at most four rooms join it and the entities array
    // cannot overflow.
    for (int i = 0, n = world.RoomCount(); i < n && int(taken.size()) < kMaxCellEntities; ++i) {
        NavRoom* room = world.RoomAt(i);
        // An empty base name joins nothing; without that test SameText would match it to rooms
        // that have no associated cell.
        if (room && room != primary && base && *base && SameText(room->AssociatedCell(), base)) taken.push_back(room);
    }
    for (NavRoom* room : taken) {
        entities[entityCount++] = room;
        GVector a = room->BoundBox1(), b = room->BoundBox2();
        // fmin and fmax pass over a NaN operand, so a bad corner leaves the running bound as it
        // was. If no room gives a valid x, the 1e8 seed survives and is rejected below.
        mn = {std::fmin(mn.x, a.x), std::fmin(mn.y, a.y), std::fmin(mn.z, a.z)};
        mx = {std::fmax(mx.x, b.x), std::fmax(mx.y, b.y), std::fmax(mx.z, b.z)};
        if (room->MultiLevels() == 1) multiLevel = 1;
        if (room->IsOutside()) outdoor = 1;
        // One such room voids the whole cell: the walk stops and the method returns 0.
        if (room->MultiLevels() == 2) {
            never = true;
            break;
        }
    }
    worldMin[0] = mn.x;
    worldMin[1] = mn.y;
    worldMin[2] = mn.z;
    if (never || !IsCellFinite(mn) || !IsCellFinite(mx)) return 0;
    GridPoint gmax;
    WorldToGrid(mx, gmax);
    gridMin = MakeGridPoint(WorldToGridUnits(mn.x), WorldToGridUnits(mn.y), WorldToGridUnits(mn.z));
    if (!IsGridPointSet(gmax) || !IsGridPointSet(gridMin) || std::fabs(mn.x) >= 1e8f) return 0;
    // The far corner gets a cube of its own: an extent of 23 gives 1 cube, 24 gives 2 and 100
    // gives 5. The subtraction is done in 64 bits so that distant corners cannot overflow.
    int64_t sx = (int64_t(gmax.x) - gridMin.x) / 24 + 1;
    int64_t sy = (int64_t(gmax.y) - gridMin.y) / 36 + 1;
    int64_t sz = (int64_t(gmax.z) - gridMin.z) / 24 + 1;
    // A cell without levels is one layer whatever its height, which GridToLattice matches by
    // answering 0 for y when ny is 1.
    if (!multiLevel) sy = 1;
    // Sizes from outside data are capped: each fits 16 bits and the cell holds a bounded number of cubes.
    if (sx < 1 || sy < 1 || sz < 1 || sx > 32767 || sy > 32767 || sz > 32767 || sx * sy * sz > kMaxCellCubes)
        return 0;
    nx = static_cast<int16_t>(sx);
    ny = static_cast<int16_t>(sy);
    nz = static_cast<int16_t>(sz);
    cubeCount = static_cast<int32_t>(sx * sy * sz);
    return cubeCount;
}

// Null belongs to no cell, so HasCellEntityAt can pass on a lookup that found no room.
bool CubeCell::HasCellEntity(const NavRoom* room) const {
    if (!room) return false;
    for (int i = 0; i < entityCount; ++i)
        if (entities[i] == room) return true;
    return false;
}

bool CubeCell::HasCellEntityAt(float x, float y, float z) const {
    return HasCellEntity(TheNavWorld().FindCellEntityAt({x, y, z}));
}

bool CubeCell::HasEntityNamed(const char* name) const {
    for (int i = 0; i < entityCount; ++i)
        if (StrEqualNoCase(entities[i]->Name(), name)) return true;
    return false;
}

// Drops y one level when the nearest point of g's cube has no floor, but only if g lowered by the
// floor height below lands in exactly the cube beneath. With gridMin.y 0 and g.y 40 (level 1), a
// height of 10 gives 30, level 0, and y drops; a height of 2 gives 38, still level 1, and y stays.
void CubeCell::LowerOntoFloor(const GridPoint& g, int& x, int& y, int& z) const {
    const NavCube* cube = CubeAt(x, y, z);
    if (!cube) return;
    GridPoint probe = g;
    int8_t p = 8;
    cube->NearestPoint(probe, p);
    if (cube->HasAnyFloor(p)) return;
    const NavCube* below = CubeAt(x, y - 1, z);
    if (!below) return;
    GridPoint lowered = g;
    int fh = below->floorHeight[p > 8 ? 0 : p];
    lowered.y = g.y - fh;
    int lx, ly, lz;
    GridToLattice(lowered, lx, ly, lz);
    if (lx == x && ly == y - 1 && lz == z) y = y - 1;
}

void CubeCell::MarkCleared(uint8_t side) {
    for (int i = 0; i < entityCount; ++i) entities[i]->SetCleared(side ? 1 : 0, 1);
}

void CubeCell::ResetCleared(uint8_t side) {
    for (int i = 0; i < entityCount; ++i) entities[i]->SetCleared(side ? 1 : 0, 0);
    // Both lists are emptied whichever side is given, while the cleared and reached marks change
    // for that side alone.
    for (SidePointList& list : sidePoints) {
        list.points.SetCount(0);
        if (waypointCount > 0) list.reference = waypoints[0]->point;
        else list.reference.Clear();
    }
    for (int i = 0; i < waypointCount; ++i) waypoints[i]->reached[side ? 1 : 0] = 0;
}

// Asking the first room is enough for marks set here, since MarkCleared and ResetCleared write to
// all the cell's rooms alike.
bool CubeCell::IsCleared(uint8_t side) const { return Primary() && Primary()->Cleared(side ? 1 : 0) != 0; }

bool CubeCell::LinksToCell(uint16_t index) const {
    for (int i = 0; i < waypointCount; ++i)
        for (WaypointNodeRecord* link : waypoints[i]->links)
            if (link && link->cell == index) return true;
    return false;
}

// The first escape node in waypoint order wins; point is untouched when there is none.
bool CubeCell::FindEscapeNode(GridPoint& point) const {
    for (int i = 0; i < waypointCount; ++i)
        if (waypoints[i]->isEscape) {
            point = waypoints[i]->point;
            return true;
        }
    return false;
}

bool CubeCell::InitCubes(NavRoom* primary, uint16_t index, GStream* stream) {
    cellIndex = index;
    // Kept stand points describe the old cubes, so they are dropped before the cubes are replaced.
    // The flag goes up again only at the end, and an early return leaves it at 0.
    keepsStandPoints = 0;
    standPoints.reset();
    if (index >= kMaxAICells) {
        GameError("Too many cells in this map.  Max is %d", kMaxAICells);
        return false;
    }
    CubeCellMap* map = gCubeCellMap;
    cubes.reset(cubeCount > 0 ? new NavCube[cubeCount] : nullptr);
    char text[96];
    for (int32_t i = 0; i < cubeCount; ++i) {
        NavCube& cube = cubes[i];
        cube.cellIndex = index;
        // The inverse of LinearIndex, x running fastest, then z, then y. With nx 4 and nz 3, i =
        // 17 gives ix 1, iy 17 / 12 = 1 and iz (17 - 12) / 4 = 1, and back (1 * 3 + 1) * 4 + 1 =
        // 17.
        cube.ix = static_cast<int16_t>(i % nx);
        cube.iy = static_cast<int16_t>(i / (int32_t(nx) * nz));
        cube.iz = static_cast<int16_t>((i - int32_t(cube.iy) * nx * nz) / nx);
        cube.linearIndex = static_cast<uint32_t>(i);
        cube.centre = MakeGridPoint(gridMin.x + 24 * cube.ix + 12, gridMin.y + 36 * cube.iy + 18,
                                    gridMin.z + 24 * cube.iz + 12);
        if (stream) {
            uint8_t record[kCubeRecordSize];
            if (stream->Read(record, kCubeRecordSize) != uint32_t(kCubeRecordSize)) return false;
            cube.ReadRecord(record);
        } else {
            std::snprintf(text, sizeof text, "Cube Initialization - %d of %d", i, cubeCount);
            if (map && !map->ShowBuildProgress(primary, index, text)) return false;
            ProbeCube(cube);
        }
    }
    if (!stream) {
        if (map && !map->ShowBuildProgress(primary, index, "Movement Transitions")) return false;
        RecomputeAllMasks();
    }
    // Must follow the filling of the cubes, because nodes are tested against usable points and
    // moved to them.
    AssignNodes();
    if (!stream && !ValidateReachability()) return false;
    usableCubeCount = 0;
    // The bounds start inverted, so the first usable cube sets both ends; a lattice with no usable
    // cube keeps usedMin above usedMax.
    usedMin[0] = nx;
    usedMin[1] = ny;
    usedMin[2] = nz;
    usedMax[0] = usedMax[1] = usedMax[2] = 0;
    for (int32_t i = 0; i < cubeCount; ++i) {
        const NavCube& cube = cubes[i];
        if (!cube.IsPointUsable(9)) continue;
        ++usableCubeCount;
        const int16_t at[3] = {cube.ix, cube.iy, cube.iz};
        for (int a = 0; a < 3; ++a) {
            if (at[a] < usedMin[a]) usedMin[a] = at[a];
            if (at[a] > usedMax[a]) usedMax[a] = at[a];
        }
    }
    keepsStandPoints = 1;
    // Reported, yet still a success: the cell stays in place without usable cubes.
    if (usableCubeCount == 0) {
        GameError("Cell %s has no usable cubes.  Place a waypoint in cell or mark as unoccupiable.", PrimaryName());
        return true;
    }
    return true;
}

// A node is claimed by writing cellIndex into its shared record, and 65535 means unclaimed. A
// record already claimed is reported and stays with its first cell, so cells must be back at 65535
// before a rebuild, or the cell's own nodes are refused.
void CubeCell::AssignNodes() {
    CubeCellMap* map = gCubeCellMap;
    if (!map) return;
    waypointCount = threatCount = 0;
    for (int i = 0; i < map->waypointCount && waypointCount < kMaxCellNodes; ++i) {
        WaypointNodeRecord& r = map->waypointNodes[i];
        GVector w;
        GridToWorld(r.point, w);
        if (!HasCellEntityAt(w.x, w.y, w.z)) continue;
        if (r.cell < 65535) {
            GameError("Waypoint contained in both cell %s and cell %s.", map->GetCubeCell(r.cell).PrimaryName(),
                      PrimaryName());
            continue;
        }
        r.cell = cellIndex;
        // The slot is the record's index in waypoints, so it is taken before the count rises.
        r.slot = static_cast<uint8_t>(waypointCount);
        waypoints[waypointCount++] = &r;
        int x, y, z;
        // LocateInCell clamps into the lattice, so the cube is null only when the cell has no
        // cubes.
        LocateInCell(r.point, x, y, z);
        const NavCube* cube = CubeAt(x, y, z);
        GridPoint probe = r.point;
        int8_t p = 8;
        if (cube) cube->NearestPoint(probe, p);
        if (cube && cube->IsPointUsable(p)) continue;
        // This works on the shared record's own point, not a copy. A node that cannot be placed is
        // reported but remains in the cell's list.
        if (!MoveToNearestUsable(r.point))
            GEngine::Error(nullptr, "Waypoint at %d, %d, %d not in a valid location.", int(r.point.x * 1.5),
                           int(r.point.y * 1.5), int(r.point.z * 1.5));
    }
    // Threat nodes are claimed the same way, but get no slot and are not checked for a usable
    // point or moved.
    for (int i = 0; i < map->threatCount && threatCount < kMaxCellNodes; ++i) {
        ThreatNodeRecord& r = map->threatNodes[i];
        GVector w;
        GridToWorld(r.point, w);
        if (!HasCellEntityAt(w.x, w.y, w.z)) continue;
        if (r.cell < 65535) {
            GameError("Waypoint contained in both cell %s and cell %s.", map->GetCubeCell(r.cell).PrimaryName(),
                      PrimaryName());
            continue;
        }
        r.cell = cellIndex;
        threats[threatCount++] = &r;
    }
}

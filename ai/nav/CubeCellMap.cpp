/*
 * Answers which AI cell a grid point lies in and what nodes are near it, and loads and frees that
 * data. Load makes the map current, reads the waypoint and threat nodes, gets the cells, and then
 * builds and validates the node links, in that order. Point queries convert grid to world, find
 * the room there and then the cell that holds the room. The index 65535 means no cell, and a
 * lookup by point also gives it for a cell without waypoint nodes. The current map is shared
 * through gCubeCellMap, which the maker and Load set and the destructor clears.
 */
#include "ai/nav/CubeCellMap.h"

#include <cstring>

#include "ai/nav/AITuning.h"
#include "ai/nav/AIDebugLog.h"
#include "ai/nav/NavWorld.h"
#include "engine/EngineUtils.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/entity/GameError.h"

CubeCellMap* gCubeCellMap = nullptr;

namespace {

// The last start point reported as lying in no cell, kept so that asking again from the same spot
// does not repeat the message.
GridPoint gLastReported;

// The radius is squared in 64 bits so that a large one cannot overflow. The limit itself counts as
// inside: radius 12 accepts 144 but not 145. An unset b is never within.
bool WithinGrid(GridPoint a, const GridPoint& b, int32_t radius) {
    return int64_t(UpdateDistanceSq(a, b)) <= int64_t(radius) * radius && IsGridPointSet(b);
}

} // namespace

CubeCell& CubeCellMap::EmptyCell() {
    static CubeCell cell;
    return cell;
}

// The unsigned difference is read as signed: now 5 with deadline 0xFFFFFFF0 gives 21, so it has
// passed. This holds while the two lie less than 2^31 ticks apart.
bool DeadlinePassed(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) >= 0; }

void ResetResolveDestinationReport() { gLastReported.Clear(); }

CubeCellMap::CubeCellMap() = default;

CubeCellMap::~CubeCellMap() {
    Free();
    // Another map may have become current meanwhile, and its pointer must stay.
    if (gCubeCellMap == this) gCubeCellMap = nullptr;
}

CubeCellMapService* MakeNavigationDatabase() {
    auto* map = new CubeCellMap;
    gCubeCellMap = map;
    return map;
}

void InstallNavigationDatabaseMaker() { SetCubeCellMapMaker(&MakeNavigationDatabase); }

void CubeCellMap::Free() {
    cells.reset();
    cellCount = 0;
    waypointNodes.reset();
    waypointCount = 0;
    threatNodes.reset();
    threatCount = 0;
}


uint16_t CubeCellMap::FindCellForPoint(float x, float y, float z) const {
    NavRoom* room = TheNavWorld().FindCellEntityAt({x, y, z});
    if (!room) return 65535;
    uint16_t index = FindCellByEntity(room);
    if (index == 65535 || cells[index].waypointCount == 0) return 65535;
    return index;
}

uint16_t CubeCellMap::FindCellByEntity(const NavRoom* room) const {
    for (int i = 0; i < cellCount; ++i)
        if (cells[i].HasCellEntity(room)) return static_cast<uint16_t>(i);
    return 65535;
}

uint16_t CubeCellMap::FindCellByName(const char* name) {
    for (int i = 0; i < cellCount; ++i)
        if (cells[i].HasEntityNamed(name)) return static_cast<uint16_t>(i);
    return 65535;
}

void CubeCellMap::LocatePoint(const GridPoint& g, uint16_t& cell, int32_t& cube) const {
    cell = 65535;
    cube = -1;
    if (!IsGridPointSet(g)) return;
    GVector w;
    GridToWorld(g, w);
    cell = FindCellForPoint(w.x, w.y, w.z);
    if (cell != 65535) cube = cells[cell].CubeIndexAt(g);
    // A cell can have nodes but no cubes; the cell is then still reported, with no cube.
    if (cell != 65535 && cells[cell].cubeCount <= 0) cube = -1;
}

// Asks the target's cell for a usable point and writes it to the target. A start in no cell fails
// and leaves the target alone; a target in no cell fails with the target set to the start.
bool CubeCellMap::ResolveDestination(const GridPoint& from, GridPoint& to) {
    GVector wf, wt;
    GridToWorld(from, wf);
    GridToWorld(to, wt);
    uint16_t cf = FindCellForPoint(wf.x, wf.y, wf.z);
    // A move order resolves the start under the character from its own position: one lookup.
    const bool samePoint = wt.x == wf.x && wt.y == wf.y && wt.z == wf.z;
    uint16_t ct = samePoint ? cf : FindCellForPoint(wt.x, wt.y, wt.z);
    if (cf == 65535) {
        if (!GridPointsMatch(from, gLastReported)) {
            EntityDebugPrint("Point %d, %d, %d is in no cell", from.x, from.y, from.z);
            gLastReported = from;
        }
        return false;
    }
    if (ct == 65535) {
        to = from;
        return false;
    }
    if (cells[ct].MoveToNearestUsable(to)) return true;
    return cells[ct].FindNearestUsablePoint(to);
}

// The same flag is written only when both cells are known, so a caller that reads it must set it
// beforehand. The link is read from a's side alone.
bool CubeCellMap::AreCellsConnected(uint16_t a, uint16_t b, bool* same) const {
    if (a == 65535 || b == 65535) return false;
    if (a == b) {
        if (same) *same = true;
        return true;
    }
    if (same) *same = false;
    return a < cellCount && cells[a].LinksToCell(b);
}

bool CubeCellMap::AreCellsConnectedAt(const GridPoint& p, const GridPoint& q, bool* same) const {
    GVector wp, wq;
    GridToWorld(p, wp);
    GridToWorld(q, wq);
    return AreCellsConnected(FindCellForPoint(wp.x, wp.y, wp.z), FindCellForPoint(wq.x, wq.y, wq.z), same);
}

bool CubeCellMap::IsNearPassageNode(const GridPoint& g) const {
    GVector w;
    GridToWorld(g, w);
    uint16_t c = FindCellForPoint(w.x, w.y, w.z);
    if (c == 65535) return false;
    const CubeCell& cell = cells[c];
    for (int i = 0; i < cell.waypointCount; ++i)
        if (cell.waypoints[i]->IsPassage() && WithinGrid(cell.waypoints[i]->point, g, gAITuning.CharacterClearance))
            return true;
    return false;
}

bool CubeCellMap::IsNearEscapeNode(const GridPoint& g) const {
    for (int i = 0; i < waypointCount; ++i)
        if (waypointNodes[i].isEscape && WithinGrid(waypointNodes[i].point, g, gAITuning.CharacterProximity))
            return true;
    return false;
}

// Reports the first node in list order within the radius, not the nearest, and takes the flags
// from that one node.
bool CubeCellMap::FindNodeNear(const GridPoint& g, int32_t radius, bool& cover, bool& passage, bool& escape) const {
    cover = passage = escape = false;
    for (int i = 0; i < waypointCount; ++i) {
        const WaypointNodeRecord& r = waypointNodes[i];
        if (!WithinGrid(r.point, g, radius)) continue;
        cover = r.isCover != 0;
        passage = r.IsPassage();
        escape = r.isEscape != 0;
        return true;
    }
    return false;
}

bool CubeCellMap::IsNearThreatNode(const GridPoint& g, int32_t radius) const {
    for (int i = 0; i < threatCount; ++i)
        if (WithinGrid(threatNodes[i].point, g, radius)) return true;
    return false;
}

void CubeCellMap::ResetAllCleared(uint8_t side) {
    for (int i = 0; i < cellCount; ++i) cells[i].ResetCleared(side);
}

void CubeCellMap::LoadThreatNodes() {
    NavWorld& world = TheNavWorld();
    threatNodes.reset();
    threatCount = 0;
    int n = world.ThreatCount();
    if (n <= 0) return;
    if (n > 32767) n = 32767;
    threatNodes.reset(new ThreatNodeRecord[n]);
    threatCount = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) WorldToGrid(world.ThreatPosAt(i), threatNodes[i].point);
}

bool CubeCellMap::Load(bool allowBuild) {
    CubeCellMap* previous = gCubeCellMap;
    // Must come before the steps below, since the dump looks up nodes through gCubeCellMap.
    gCubeCellMap = this;
    LoadWaypointNodes();
    LoadThreatNodes();
    if (!LoadOrBuildCellMap(TheNavWorld().MapName(), allowBuild)) {
        cells.reset();
        cellCount = 0;
        NavWorld& world = TheNavWorld();
        for (int i = 0, n = world.DoorCount(); i < n; ++i)
            if (NavDoor* door = world.DoorAt(i)) door->ApplyStartState();
        // After a failure the earlier map becomes current again; if there was none, this one stays
        // current with no cells.
        if (previous && previous != this) gCubeCellMap = previous;
        return false;
    }
    if (builtThisRun) {
        AIDebugLog::Open();
        DumpAll(0);
        DumpAll(1);
        AIDebugLog::Close();
    }
    for (int i = 0; i < waypointCount; ++i) waypointNodes[i].BuildNodeLinks();
    return ValidateWaypointNodes(builtThisRun != 0);
}

void CubeCellMap::LocatePoint(const GridPoint& g, uint16_t& cell, uint32_t& cube) {
    int32_t index = -1;
    const CubeCellMap& self = *this;
    self.LocatePoint(g, cell, index);
    // No cube, -1, turns into 0xFFFFFFFF here.
    cube = static_cast<uint32_t>(index);
}


/*
 * Turns the map's waypoint entities into a linked graph of records and checks that characters can
 * travel through it. LoadWaypointNodes copies the entities and applies their hand-written lists of
 * viewed and ignored nodes. BuildNodeLinks then fills the directions still open by tracing between
 * nodes, which needs each record's cell to be set by then. The link queries and
 * ValidateWaypointNodes read the finished graph, and links are plain pointers into the map's
 * record array, so they last only as long as that array.
 */
#include "ai/nav/WaypointNodeRecord.h"

#include <cstring>
#include <string>
#include <vector>

#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"
#include "ai/nav/NodeList.h"
#include "engine/EngineUtils.h"
#include "game/entity/GameError.h"

namespace {

// Only spaces separate words, and a run of them yields no empty word. The terminating zero goes
// through the same branch, so the last word is stored before the loop ends.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> out;
    std::string word;
    for (const char* c = text ? text : "";; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (!*c) break;
        } else {
            word += *c;
        }
    }
    return out;
}

// Case is ignored, and of several nodes with one name the first is found.
int FindWaypointNamed(NavWorld& world, const std::string& name) {
    for (int i = 0, n = world.WaypointCount(); i < n; ++i)
        if (NavWaypointEntity* e = world.WaypointAt(i); e && StrEqualNoCase(e->ConnectName(), name.c_str())) return i;
    return -1;
}

// The distance stays at kGridUnset when the trace hits nothing.
bool TraceClear(const GridPoint& a, const GridPoint& b) {
    uint32_t d = 0;
    uint8_t special = 0;
    GridTrace(a, b, false, d, special);
    return d == uint32_t(kGridUnset);
}

GridPoint Shifted(GridPoint p, int dx, int dz) {
    p.x += dx;
    p.z += dz;
    return p;
}

} // namespace

// Works in three passes. Positions come first, since the link passes need the points of both ends;
// ignored nodes come last, so they can remove links the viewed lists made.
void CubeCellMap::LoadWaypointNodes() {
    NavWorld& world = TheNavWorld();
    waypointNodes.reset();
    waypointCount = 0;
    int n = world.WaypointCount();
    if (n <= 0) return;
    // waypointCount is a signed 16-bit field, so entities past 32767 get no record.
    if (n > 32767) n = 32767;
    waypointNodes.reset(new WaypointNodeRecord[n]);
    waypointCount = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) {
        NavWaypointEntity* e = world.WaypointAt(i);
        WaypointNodeRecord& r = waypointNodes[i];
        // Set before the null check, so a record without an entity still knows its index.
        r.index = static_cast<uint16_t>(i);
        if (!e) continue;
        WorldToGrid(e->Pos(), r.point);
        r.isStop = e->StopNode() != 0;
        // Converts world units to grid units, cutting the fraction: 100 becomes 66.
        r.stopRadius = static_cast<int32_t>(e->StopNodeRadius() / 1.5);
        r.isEscape = e->EscapeNode() != 0;
        r.isCover = e->CoverNode() != 0;
        e->SetRecord(r.point, r.index);
    }
    for (int i = 0; i < n; ++i) {
        NavWaypointEntity* e = world.WaypointAt(i);
        if (!e || !e->ViewedList() || !*e->ViewedList()) continue;
        WaypointNodeRecord& r = waypointNodes[i];
        // Set even if none of the names is found, which makes BuildNodeLinks leave this node
        // alone.
        r.explicitLinks = 1;
        for (const std::string& word : Words(e->ViewedList())) {
            int j = FindWaypointNamed(world, word);
            // The search covers all the world's waypoints, so it may find one beyond the capped
            // record count.
            if (j < 0 || j >= n) {
                EntityDebugPrint("Waypoint %s names no node %s", e->ConnectName(), word.c_str());
                continue;
            }
            int8_t d = kDirNone;
            DirStep::FromPoints(d, r.point, waypointNodes[j].point);
            if (d < 0 || d > 8) continue;
            r.links[d] = &waypointNodes[j];
            // The link is made both ways, but the other node is not marked explicit and may still
            // gain links in its open directions. Where two names lie in the same direction, the
            // later one replaces the earlier.
            waypointNodes[j].links[OppositeDir(d)] = &r;
        }
    }
    for (int i = 0; i < n; ++i) {
        NavWaypointEntity* e = world.WaypointAt(i);
        if (!e || !e->IgnoredList() || !*e->IgnoredList()) continue;
        WaypointNodeRecord& r = waypointNodes[i];
        for (const std::string& word : Words(e->IgnoredList())) {
            int j = FindWaypointNamed(world, word);
            if (j < 0 || j >= n) continue;
            int8_t d = kDirNone;
            DirStep::FromPoints(d, r.point, waypointNodes[j].point);
            if (d < 0 || d > 8) continue;
            r.ignoreMask = static_cast<uint8_t>(r.ignoreMask | (1u << (d & 7)));
            if (d == 8) r.ignoreMask = static_cast<uint8_t>(r.ignoreMask & ~1u);
            // Only this node's side is cut; a link back from the other node remains.
            r.links[d] = nullptr;
        }
    }
}

// Keeps the nearest clear node in each direction. Nodes with explicit links neither gain links
// here nor are chosen as targets.
void WaypointNodeRecord::BuildNodeLinks() {
    if (explicitLinks) return;
    CubeCellMap* map = gCubeCellMap;
    if (!map) return;
    int32_t best[9];
    // A best length of 0 closes a direction, as no length is smaller. That protects links made
    // from the lists and directions marked as ignored; the mask has eight bits, so direction 8 is
    // not looked up in it.
    for (int d = 0; d <= 8; ++d)
        best[d] = (links[d] || (d < 8 && ((ignoreMask >> d) & 1))) ? 0 : kGridUnset;
    for (int i = 0; i < map->waypointCount; ++i) {
        WaypointNodeRecord& q = map->waypointNodes[i];
        if (&q == this || GridPointsNear(q.point, point) || q.explicitLinks) continue;
        // A cheap limit of 100 grid units (10000 squared) for nodes in other cells, ahead of the
        // traces.
        if (q.cell != cell && UpdateDistanceSqPlain(q.point, point) > 10000) continue;
        if (!TraceClear(point, q.point)) continue;
        bool clear = true;
        // Four more lines, shifted 6 units to each side, must be clear as well, so a gap too
        // narrow to walk through gives no link.
        const int shifts[4][2] = {{-6, 0}, {6, 0}, {0, -6}, {0, 6}};
        for (auto& s : shifts)
            if (clear && !TraceClear(Shifted(point, s[0], s[1]), Shifted(q.point, s[0], s[1]))) clear = false;
        if (!clear) continue;
        int8_t d = kDirNone;
        DirStep::FromPoints(d, point, q.point);
        if (d < 0 || d > 8) continue;
        int32_t len = TruncatedRoot(UpdateDistanceSq(point, q.point));
        // Within a cell the length has no cap, but a link into another cell must be shorter than
        // 36.
        if (len < best[d] && (q.cell == cell || len < 36)) {
            links[d] = &q;
            best[d] = len;
        }
    }
}

// Finds links into two different neighbouring cells. For a node in cell 3 with links into cells 5,
// 5 and 7, a is the first of the 5s and b the 7. The result is true with b null when the links
// lead to one other cell only.
bool WaypointNodeRecord::FindLinksToOtherCells(WaypointNodeRecord*& a, WaypointNodeRecord*& b) const {
    a = b = nullptr;
    for (WaypointNodeRecord* link : links) {
        if (!link || link->cell == cell) continue;
        if (!a)
            a = link;
        else if (!b && link->cell != a->cell)
            b = link;
    }
    return a != nullptr;
}

bool WaypointNodeRecord::IsPassage() const {
    for (WaypointNodeRecord* link : links)
        if (link && link->cell != cell) return true;
    return false;
}

// Both points must lie in the same cell, and this one in a cube too. The direction from b to this
// point is turned round and refused if it is within one step of the facing: a point in direction 2
// from b gives 6, so facings 5, 6 and 7 fail. The line test runs last, when the cheaper tests have
// passed.
bool GridPoint::CanSeeAside(const GridPoint& b, const DirStep& facing, bool flag) const {
    CubeCellMap* map = gCubeCellMap;
    if (!map) return false;
    uint16_t cell = 65535;
    int32_t cube = -1;
    map->LocatePoint(*this, cell, cube);
    if (cell == 65535 || cube < 0) return false;
    uint16_t other = 65535;
    // An unset b leaves other at 65535, which cannot equal the valid cell found above.
    if (IsGridPointSet(b)) {
        GVector w;
        GridToWorld(b, w);
        other = map->FindCellForPoint(w.x, w.y, w.z);
    }
    if (other != cell) return false;
    int8_t d = kDirNone;
    DirStep::FromPoints(d, b, *this);
    if (d < 8) d = OppositeDir(d);
    if (DirsWithinOne(d, facing.dir)) return false;
    return IsGridLineClear(b, *this, flag, true);
}

// When set, ValidateWaypointNodes uses this check in place of LinkedInCell.
WaypointPathCheck gWaypointPathCheck;

namespace {

// The search extends a chain that already holds its starting node, so that node is added first.
bool LinkedInCell(const WaypointNodeRecord& from, const WaypointNodeRecord& to) {
    NodeList chain(20);
    chain.Add(const_cast<WaypointNodeRecord*>(&from), false);
    return SearchWithinCell(chain, const_cast<WaypointNodeRecord*>(&to), false);
}

} // namespace

// Faults in the map are only printed. False means that ShowBuildProgress returned false and the
// rest of the checks were dropped; without a map the result is true.
bool ValidateWaypointNodes(bool full) {
    CubeCellMap* map = gCubeCellMap;
    if (!map) return true;
    char text[96];
    for (int i = 0; i < map->waypointCount; ++i) {
        const WaypointNodeRecord& r = map->waypointNodes[i];
        if (r.cell == 65535) {
            EntityDebugPrint("Waypoint at %d, %d, %d is not in valid cell", int(r.point.x * 1.5 + 0.2),
                             int(r.point.y * 1.5 + 0.2), int(r.point.z * 1.5 + 0.2));
            continue;
        }
        // The missing-cell report above is made regardless, while the path checks need a map built
        // in this run or a full validation.
        if (!map->builtThisRun && !full) continue;
        CubeCell& cell = map->GetCubeCell(r.cell);
        std::snprintf(text, sizeof text, "Node %d Position Validation", i);
        if (!map->ShowBuildProgress(cell.Primary(), r.cell, text)) return false;
        for (int w = 0; w < cell.waypointCount && cell.waypoints[w]; ++w) {
            const WaypointNodeRecord* other = cell.waypoints[w];
            if (!(gWaypointPathCheck ? gWaypointPathCheck(r, *other) : LinkedInCell(r, *other)))
                EntityDebugPrint("Waypoint at %d, %d, %d could not path to waypoint at %d, %d, %d",
                                 int(r.point.x * 1.5), int(r.point.y * 1.5), int(r.point.z * 1.5),
                                 int(other->point.x * 1.5), int(other->point.y * 1.5), int(other->point.z * 1.5));
        }
    }
    if (full) {
        for (int a = 0; a < map->cellCount; ++a) {
            CubeCell& ca = map->GetCubeCell(static_cast<uint16_t>(a));
            if (!map->ShowBuildProgress(ca.Primary(), a, "Node Path Validation")) return false;
            // Each ordered pair is searched, so both directions of travel are tested: 3 cells make
            // 6 pairs. The first waypoint of each cell stands for the whole cell.
            for (int b = 0; b < map->cellCount; ++b) {
                if (b == a) continue;
                CubeCell& cb = map->GetCubeCell(static_cast<uint16_t>(b));
                if (ca.waypointCount == 0)
                    EntityDebugPrint("Cell %s has no valid waypoints.", ca.PrimaryName());
                else if (cb.waypointCount == 0)
                    EntityDebugPrint("Cell %s has no valide waypoints.", cb.PrimaryName());
                else if (ca.waypoints[0] && cb.waypoints[0]) {
                    // A fresh route for each pair, so nothing carries over from the previous
                    // search.
                    AIRoute route;
                    if (SearchNodePath(route, uint16_t(a), uint16_t(b), ca.waypoints[0]->point, cb.waypoints[0]->point,
                                       false, false) == -1)
                        EntityDebugPrint("Could not path from Cell %s to Cell %s.", ca.PrimaryName(), cb.PrimaryName());
                }
            }
        }
    }
    for (int i = 0; i < map->threatCount; ++i) {
        const ThreatNodeRecord& t = map->threatNodes[i];
        if (t.cell == 65535)
            EntityDebugPrint("Threat at %d, %d, %d is not contained in a valid cell.", int(t.point.x * 1.5 + 0.2),
                             int(t.point.y * 1.5 + 0.2), int(t.point.z * 1.5 + 0.2));
    }
    return true;
}

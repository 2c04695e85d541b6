// Passages between AI cells and the side point lists built on them: the
// points a team watches before a device goes into a room, the cell to clear
// next, a random passage point and a stand point around a centre.
#include <cstdint>

#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"
#include "game/data/Random.h"

namespace {

constexpr int64_t kNoBest = kGridUnset;
constexpr uint8_t kDoorShutState = 1;
constexpr uint8_t kDoorWatchFlag = 0x80;

int64_t GridDistanceSq(const GridPoint& a, const GridPoint& b) { return PathDistanceSq64(a, b); }
int64_t PlainDistanceSq(const GridPoint& a, const GridPoint& b) { return PlainDistanceSq64(a, b); }

// Whether the squared distance lies below best² (best a truncated root).
bool Below(int64_t squared, int64_t best) { return squared < best * best; }

// The root is truncated, so a squared distance of 150 is kept as 12, and a later candidate must
// lie below 144 to win; 145 does not.
int64_t Root(int64_t squared) { return TruncatedRoot64(squared); }

} // namespace

// Finds the nearest node of this cell that links to another cell, but hands back the linked node
// on the far side. With a filter, the first such link must lead to that cell. On false both
// outputs are untouched.
bool CubeCell::FindDoorNear(const GridPoint& g, GridPoint& outPoint, uint16_t& outCell,
                            const CubeCell* filter) const {
    int64_t best = kNoBest;
    bool taken = false;
    for (int i = 0; i < waypointCount && i < kMaxCellNodes; ++i) {
        const WaypointNodeRecord* w = waypoints[i];
        if (!w) continue;
        const int64_t d = GridDistanceSq(g, w->point);
        if (!Below(d, best)) continue;
        WaypointNodeRecord *first = nullptr, *second = nullptr;
        if (!w->FindLinksToOtherCells(first, second) || !first) continue;
        if (filter && first->cell != filter->cellIndex) continue;
        best = Root(d);
        outPoint = first->point;
        outCell = first->cell;
        taken = true;
    }
    return taken;
}

// Gives the near-side node of a passage from this cell to cell n: the first in list order that
// fits, not the nearest. The output is cleared first, so it stays unset when none fits.
void CubeCell::FindPassageToward(const GridPoint& g, uint16_t n, GridPoint& out) const {
    out.Clear();
    for (int i = 0; i < waypointCount && i < kMaxCellNodes; ++i) {
        const WaypointNodeRecord* w = waypoints[i];
        if (!w) continue;
        const int64_t d = PlainDistanceSq(g, w->point);
        // Squared limits: more than 12 units away (144 is refused) and less than 72 (72 * 72 =
        // 5184). A passage that g already stands at is thereby skipped.
        if (d < 145 || d >= 5184) continue;
        WaypointNodeRecord *a = nullptr, *b = nullptr;
        if (!w->FindLinksToOtherCells(a, b) || !a) continue;
        if (!IsGridLineClear(g, w->point, true, true)) continue;
        if (a->cell == n || (b && b->cell == n)) {
            out = w->point;
            return;
        }
    }
}

// True tells that the list gained a point, not that out was set. The nearest passage goes to out
// even when it was not listed, and out stays as it was when the cell has no passage.
bool CubeCellMap::FindNearestDoorPoint(bool includeClosed, SidePointList& list, const GridPoint& g, GridPoint& out,
                                       uint8_t side) {
    const uint16_t c = CellOfGridPoint(g);
    if (c == 65535 || c >= cellCount) return false;
    const CubeCell& cell = cells[c];
    int64_t best = kNoBest;
    bool added = false;
    for (int i = 0; i < cell.waypointCount && i < kMaxCellNodes; ++i) {
        WaypointNodeRecord* w = cell.waypoints[i];
        if (!w) continue;
        for (WaypointNodeRecord* link : w->links) {
            if (!link || link->cell == w->cell) continue;
            const int cleared = GetCubeCell(link->cell).IsCleared(side) ? 1 : 0;
            GridPoint from = w->point;
            NavDoor* door = nullptr;
            const bool hasDoor = FindDoorOnLine(from, link->point, door, true);
            if (!hasDoor) {
                // Points listed within 48 are marked visited before this one goes in, so the new
                // entry stands for its surroundings and is not marked by its own insertion. A
                // cleared room behind lowers the rating by 4.
                list.points.MarkVisitedWithin(w->point, 48);
                added |= list.Insert(w->point, gAITuning.ThreatOpenDoor - 4.0 * cleared, true);
            } else if (includeClosed) {
                list.points.MarkVisitedWithin(w->point, 36);
                added |= list.Insert(w->point, gAITuning.Threat + (cleared ? 0.0 : 2.0), true);
            }
            const int64_t d = PlainDistanceSq(g, w->point);
            if (Below(d, best)) {
                best = Root(d);
                out = w->point;
            }
        }
    }
    return added;
}

// Gathers the points to watch from entry: cubes whose cover value reaches Threat, threat nodes,
// passages without a door out of the fallback's cell, and flagged shut doors. The fallback point
// goes in if the list is still empty.
void CubeCell::BuildSidePoints(const GridPoint& entry, const GridPoint& fallback, uint8_t side) {
    SidePointList& list = SidePoints(side);
    // Keeping the list for a nearby entry preserves its visited marks. An empty list is rebuilt on
    // each call.
    if (list.points.Count() > 0 && GridPointsNear(list.reference, entry)) return;
    list.points.SetCount(0);
    list.reference = entry;

    const double threat = gAITuning.Threat;
    for (int32_t k = 0; k < cubeCount; ++k) {
        const NavCube& cube = cubes[k];
        GridPoint p;
        if (!cube.PickStandPoint(p)) continue;
        p.y -= 9;
        DirStep a, b;
        DirStep::Between(a, p, entry, b);
        bool flag = false;
        double rating = cube.CoverValue(a, b, flag);
        if (rating < threat) continue;
        // Larger cells are thinned: with 30 to 74 usable cubes a point is dropped if a listed one
        // is visible within 24, from 75 on within 48. Smaller cells skip this test.
        if (usableCubeCount >= 30 && usableCubeCount < 75 && list.points.FindVisibleWithin(p, 24) >= 0) continue;
        if (usableCubeCount >= 75 && list.points.FindVisibleWithin(p, 48) >= 0) continue;
        // Keeps cube points 0.3 below the exact ratings that passages and doors get further down.
        if (rating == gAITuning.ThreatOpenDoor || rating == kFixedThreat) rating -= 0.3;
        list.Insert(p, rating, false);
    }

    for (int i = 0; i < threatCount && i < kMaxCellNodes; ++i) {
        const ThreatNodeRecord* t = threats[i];
        // The threat list ends at its first null or unset entry, hence break and not continue.
        if (!t || !IsGridPointSet(t->point)) break;
        list.Insert(t->point, gAITuning.ThreatNode, false);
    }

    if (gCubeCellMap) {
        // The passage search marks points visited in the list it is given. A scratch list keeps
        // those marks off the cube and threat points gathered above.
        SidePointList scratch;
        scratch.reference = entry;
        GridPoint nearest;
        gCubeCellMap->FindNearestDoorPoint(false, scratch, fallback, nearest, 1);
        for (int i = 0; i < scratch.points.Count(); ++i) {
            PathPoint& q = scratch.points.At(i);
            if (q.visited) continue;
            q.visited = 1;
            // An uncleared room behind gives ThreatOpenDoor - 4.0 * 0, which is exactly equal; a
            // cleared one scores 4 less and is left out.
            if (q.score == gAITuning.ThreatOpenDoor) list.Insert(q.point, gAITuning.ThreatOpenDoor, false);
        }
    }

    NavWorld& world = TheNavWorld();
    for (int i = 0, n = world.DoorCount(); i < n; ++i) {
        NavDoor* door = world.DoorAt(i);
        if (!door || door->State() != kDoorShutState || !(door->Flags() & kDoorWatchFlag)) continue;
        const GVector o = door->Origin();
        if (!gCubeCellMap || gCubeCellMap->FindCellForPoint(o.x, o.y, o.z) != cellIndex) continue;
        GridPoint g;
        WorldToGrid(o, g);
        list.Insert(g, kFixedThreat, true);
    }

    if (list.points.Count() == 0) list.Insert(fallback, threat, true);
}

// Tells which side of the line from a to b holds more than twice as many points as the other: 5
// against 2 gives 1, 4 against 2 gives 0. Points on the line count for neither side, and visited
// points count too.
int CubeCell::CountPointsBySide(const GridPoint& a, const GridPoint& b, uint8_t side) const {
    const PathPointArray& points = SidePoints(side).points;
    int clockwise = 0, anticlockwise = 0;
    for (int i = 0; i < points.Count(); ++i) {
        const int s = GetSideOfLine(points.At(i).point, a, b);
        if (s > 0) ++clockwise;
        if (s < 0) ++anticlockwise;
    }
    if (clockwise > 2 * anticlockwise) return 1;
    if (anticlockwise > 2 * clockwise) return -1;
    return 0;
}

void CubeCell::MarkSidePointsSeen(const GridPoint& g, const DirStep& facing, uint8_t side) {
    GridPoint viewer = g;
    GridPoint none;
    SidePoints(side).MarkSeen(viewer, facing, none);
}

bool CubeCell::IsSidePointDone(const GridPoint& g, uint8_t side) const {
    const PathPointArray& points = SidePoints(side).points;
    const int i = points.IndexOf(g);
    return i < 0 || points.At(i).visited;
}

// Here n counts unvisited points from zero: if entry 0 is visited, n = 0 gives entry 1. Marking a
// point renumbers those after it, so an n does not stay valid across a change.
void CubeCell::GetSidePoint(int n, GridPoint& out, double& rating, uint8_t side) const {
    const PathPointArray& points = SidePoints(side).points;
    for (int i = 0; i < points.Count(); ++i) {
        if (points.At(i).visited) continue;
        if (n-- == 0) {
            out = points.At(i).point;
            rating = points.At(i).score;
            return;
        }
    }
    out.Clear();
    rating = 0.0;
}

// True only for the call that sets the mark; an unlisted or already visited point gives false.
bool CubeCell::MarkSidePointDone(const GridPoint& g, uint8_t side) {
    PathPointArray& points = SidePoints(side).points;
    const int i = points.IndexOf(g);
    if (i < 0 || points.At(i).visited) return false;
    points.At(i).visited = 1;
    return true;
}

uint16_t CubeCellMap::CellOfGridPoint(const GridPoint& g) const {
    if (!IsGridPointSet(g)) return 65535;
    GVector w;
    GridToWorld(g, w);
    return FindCellForPoint(w.x, w.y, w.z);
}

void CubeCellMap::MarkSidePointsSeen(const GridPoint& g, const DirStep& facing, uint8_t side) {
    const uint16_t c = CellOfGridPoint(g);
    if (c < cellCount) cells[c].MarkSidePointsSeen(g, facing, side);
}

bool CubeCellMap::IsSidePointDone(const GridPoint& g, uint8_t side) {
    const uint16_t c = CellOfGridPoint(g);
    return c >= cellCount || cells[c].IsSidePointDone(g, side);
}

bool CubeCellMap::AreSidePointsDone(const GridPoint& g, uint8_t side) {
    const uint16_t c = CellOfGridPoint(g);
    return c >= cellCount || cells[c].SidePoints(side).points.AllVisited();
}

// Pairs uncleared cells c with cleared cells k that link to them, and stops at a k that is the
// target or borders it. Distance is measured between the cells' first waypoint nodes alone; on a
// tie, or without such nodes, the earlier candidate stays.
int32_t CubeCellMap::FindFrontierCell(int32_t target, uint8_t side) {
    int32_t best = -1, candidate = -1;
    // The first waypoint nodes' distance from the target's, truncated; none without nodes.
    auto rootFromTarget = [&](int32_t k, int64_t& out) {
        if (target < 0 || target >= cellCount || k < 0 || k >= cellCount) return false;
        const CubeCell &t = cells[target], &c = cells[k];
        if (t.waypointCount <= 0 || c.waypointCount <= 0 || !t.waypoints[0] || !c.waypoints[0]) return false;
        out = Root(GridDistanceSq(c.waypoints[0]->point, t.waypoints[0]->point));
        return true;
    };
    for (int32_t c = 0; c < cellCount; ++c) {
        if (cells[c].IsCleared(side)) continue;
        for (int32_t k = 0; k < cellCount; ++k) {
            if (!cells[k].IsCleared(side) || !cells[k].LinksToCell(uint16_t(c))) continue;
            if (best == -1 || best == target) {
                candidate = k;
            } else {
                int64_t dk = 0, db = 0;
                if (rootFromTarget(k, dk) && rootFromTarget(best, db) && dk < db) candidate = k;
            }
            if (k == target || (target >= 0 && target < cellCount && cells[k].LinksToCell(uint16_t(target))))
                return candidate;
            best = candidate;
        }
    }
    return best;
}

GridPoint CubeCellMap::PickRandomDoorPoint(PathPointArray& avoid) {
    GridPoint none;
    // No cells, or a cell without a free node, answers none rather than a modulo by zero.
    if (cellCount <= 0) return none;
    // One cell is drawn and there is no second draw: if its nodes all lie near points to avoid,
    // the answer is unset even when other cells have free ones.
    const CubeCell& cell = cells[GameRand() % cellCount];
    const WaypointNodeRecord* free[kMaxCellNodes];
    int count = 0;
    for (int i = 0; i < cell.waypointCount && i < kMaxCellNodes; ++i) {
        const WaypointNodeRecord* w = cell.waypoints[i];
        if (w && avoid.FindVisibleWithin(w->point, gAITuning.CharacterProximity) < 0) free[count++] = w;
    }
    if (count == 0) return none;
    return free[GameRand() % count]->point;
}

bool CubeCellMap::PickEscapePoint(const GridPoint& current, const GridPoint& threat, uint16_t leaderCell,
                                  GridPoint& out, uint8_t side) {
    out = current;
    const uint16_t here = CellOfGridPoint(current), there = CellOfGridPoint(threat);
    int32_t weights[kMaxAICells] = {};
    int32_t total = 0;
    const int32_t count = cellCount < kMaxAICells ? cellCount : kMaxAICells;
    for (int32_t c = 0; c < count; ++c) {
        // An unset threat gives cell 65535, which matches no c here, so nothing is excluded for
        // it.
        if (c == here || c == there || c == leaderCell) continue;
        const CubeCell& cell = cells[c];
        GridPoint escape;
        const bool hasEscape = cell.FindEscapeNode(escape);
        const bool cleared = cell.IsCleared(side);
        // A cell without an escape node and with 75 or more usable cubes keeps weight 0 and cannot
        // be drawn.
        if (hasEscape)
            weights[c] = cleared ? 15 : 10;
        else if (cell.usableCubeCount < 75)
            weights[c] = cleared ? 5 : 1;
        total += weights[c];
    }
    if (total == 0) return false;
    const int32_t r = GameRand() % total;
    int32_t sum = 0, chosen = 0;
    // Weights 0, 15 and 5 total 20: r from 0 to 14 picks cell 1, 15 to 19 picks cell 2. The strict
    // test keeps a cell of weight 0 from being chosen.
    for (; chosen < count; ++chosen) {
        sum += weights[chosen];
        if (sum > r) break;
    }
    const CubeCell& cell = cells[chosen];
    if (cell.FindEscapeNode(out)) return true;
    if (cell.waypointCount <= 0) return false;
    const WaypointNodeRecord* w = cell.waypoints[GameRand() % cell.waypointCount];
    if (!w) return false;
    out = w->point;
    return true;
}

// Steps D from c in eight directions, resolves each step to a usable point and keeps the one of
// lowest rank that passes the tests. Since out starts as c, a false result still leaves a point
// there.
bool CubeCellMap::FindStandPoint(const GridPoint& r, const GridPoint& c, GridPoint& out, int32_t D,
                                 bool requireCleared, bool lineSwitch, bool useCover, const GridPoint& threat) {
    out = c;
    int64_t best = kNoBest;
    bool taken = false;
    const int64_t half = D / 2;
    for (int d = 0; d < 8; ++d) {
        GridPoint p = c;
        p.StepLevel(d, D);
        if (!ResolveDestination(c, p)) continue;
        int64_t rank = Root(GridDistanceSq(r, p));
        const uint16_t pc = CellOfGridPoint(p);
        if (useCover) {
            if (pc >= cellCount) continue;
            const CubeCell& cell = cells[pc];
            const int32_t k = cell.CubeIndexAt(p);
            if (k >= 0 && k < cell.cubeCount && IsGridPointSet(threat)) {
                DirStep a, b;
                DirStep::Between(a, p, threat, b);
                bool flag = false;
                // Cover is traded against distance: a corner value of 1.5 takes 7 off the rank
                // (7.5 truncated). The rank can fall below zero, so it is compared with best
                // directly and not through Below, which squares.
                rank -= static_cast<int64_t>(5.0 * cell.cubes[k].CornerCoverValue(a, b, flag));
            }
        }
        if (pc >= cellCount || rank >= best) continue;
        // Resolving may have moved the point back toward c, so one within half of D is refused:
        // with D = 50 the squared distance must exceed 625.
        if (GridDistanceSq(c, p) <= half * half) continue;
        if (!IsGridLineClear(c, p, lineSwitch, true)) continue;
        if (requireCleared && !cells[pc].IsCleared(1)) continue;
        out = p;
        best = rank;
        taken = true;
    }
    return taken;
}

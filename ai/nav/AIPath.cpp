/*
 * Finds a way between two grid points in three pieces, a first leg inside the start cell, a route
 * of nodes across cells and a last leg inside the goal cell, and then walks it point by point.
 * FindPath checks and stores the request, and the node search, first leg and last leg hand over to
 * each other as they succeed. The shared state steers both halves: 1, 2 and 3 name the piece being
 * walked, 5, 4 and 6 the search still under way in that same order, and 0 means no path. Above 3
 * the caller has to keep calling Continue before waypoints can be read.
 */
#include "ai/nav/AIPath.h"

#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"
#include "game/entity/GameError.h"

namespace {

// The last pair the last leg failed between, shared by every path.
GridPoint gFailedFrom, gFailedTo;

// Converts a grid coordinate to world units for the messages, cutting off the fraction: 71 gives
// 106.7 and prints as 106.
int World(int32_t v) {
    return static_cast<int>(v * 1.5 + 0.2);
}

// Length of one segment in whole grid units. Each segment is cut down separately, so a sum over
// many of them can fall slightly short of the true length.
int32_t PlainLength(const GridPoint& a, const GridPoint& b) {
    GridPoint s = a;
    return TruncatedRoot(UpdateDistanceSqPlain(s, b));
}

// Leaves out untouched when the list has no cursor; PointAlongPath depends on that at the end of a
// path.
bool CurrentOf(const PathNodeList& l, GridPoint& out) {
    if (!l.cursor) return false;
    out = l.cursor->point;
    return true;
}

} // namespace

// Forgets the pair reported last, so that the next failure between the same two points is printed
// again.
void ResetPathFailureReport() {
    gFailedFrom.Clear();
    gFailedTo.Clear();
}

CubeCell* AIPath::CellAt(uint16_t index) const {
    // 65535 (left by a rejected request) reads as cell 0.
    return gCubeCellMap ? &gCubeCellMap->GetCubeCell(index) : nullptr;
}

// Picks the earliest piece that has points, since walking goes first leg, nodes, last leg. A piece
// that was skipped must therefore be cleared, or its old points would be walked first.
int32_t AIPath::ReadyState() const {
    if (!firstLeg.result.IsEmpty()) return 1;
    if (!nodeRoute.route.IsEmpty()) return 2;
    return 3;
}

// True means the path is ready or its search has been started; the state tells which. False from
// the checks leaves the old request in place, while a failed search sets the state to 0.
bool AIPath::FindPath(const GridPoint& s, const GridPoint& g, const GridPoint& c1, const GridPoint& c2,
                      const PathPointArray& avoidPoints, bool sideFlag) {
    // Checked on copies: a rejected request leaves the one in progress whole.
    const uint16_t sc = CellOfPoint(s);
    if (sc == 65535) {
        EntityDebugPrint("Invalid Start Point %d, %d, %d", World(s.x), World(s.y), World(s.z));
        return false;
    }
    const uint16_t gc = CellOfPoint(g);
    if (gc == 65535) {
        EntityDebugPrint("Invalid End Point %d, %d, %d", World(g.x), World(g.y), World(g.z));
        return false;
    }
    // The points may be shifted onto usable ground, first by snapping and, if that fails, by
    // taking the nearest usable point. The messages print the points as they were asked for.
    GridPoint a = s, b = g;
    const CubeCell& ca = gCubeCellMap->GetCubeCell(sc);
    if (!ca.SnapToUsable(a) && !ca.FindNearestUsablePoint(a)) {
        EntityDebugPrint("Start point %d, %d, %d, out of bounds", World(s.x), World(s.y), World(s.z));
        return false;
    }
    const CubeCell& cb = gCubeCellMap->GetCubeCell(gc);
    if (!cb.SnapToUsable(b) && !cb.FindNearestUsablePoint(b)) {
        EntityDebugPrint("End Point %d, %d, %d out of bounds", World(g.x), World(g.y), World(g.z));
        return false;
    }
    start = a;
    goal = b;
    cover1 = c1;
    cover2 = c2;
    avoid.CopyFrom(avoidPoints);
    side = sideFlag ? 1 : 0;
    // Cover points count in order: both set gives 3, the first alone gives 2, and a second without
    // a first is ignored and gives 0.
    viaMode = c1.IsSet() && c2.IsSet() ? 3 : c1.IsSet() ? 2 : 0;
    startCell = sc;
    goalCell = gc;
    if (sc != gc) return SearchNodes(false, true);
    // Within one cell the last leg is the whole path. State 3 makes SearchLastLeg treat both of
    // its ends as free, and clearing the other two pieces keeps ReadyState from choosing
    // leftovers.
    state = 3;
    firstLeg.result.Clear();
    nodeRoute.route.Clear();
    return SearchLastLeg(start, true);
}

namespace {
PathContinueObserver gContinueObserver = nullptr;
} // namespace

// Holds one observer: a new one replaces the old, and null turns it off. Continue calls it before
// looking at the state, even when there is nothing to continue.
void SetPathContinueObserver(PathContinueObserver observer) {
    gContinueObserver = observer;
}

// Resumes the search that the state names. For a path that is ready or absent it returns false, so
// false alone does not mean that the search failed.
bool AIPath::Continue() {
    if (gContinueObserver) gContinueObserver(*this);
    switch (state) {
    case 5:
        return SearchNodes(false, true);
    case 4:
        return SearchFirstLeg();
    case 6: {
        // Rebuilds the point the last leg was started from: the end of the node route, or the
        // start itself when both points share a cell.
        GridPoint from = nodeRoute.route.tail ? nodeRoute.route.tail->point : start;
        return SearchLastLeg(from, false);
    }
    default:
        return false;
    }
}

// Finds the nodes between the cells and goes on to the first leg unless skip is set. The search
// answers -1 for no route and 0 for not finished yet; other values mean found.
bool AIPath::SearchNodes(bool skip, bool deadline) {
    int8_t r;
    if (state == 5) {
        r = ContinueNodeSearch(nodeRoute, startCell, goalCell, start, goal, side != 0);
    } else {
        PathNodeList& route = nodeRoute.route;
        // While the first leg is still being walked, a route that leads from the new start cell to
        // the new goal cell is kept, and just the legs are searched again.
        if (!route.IsEmpty() && state == 1 && route.cursor && CellOfPoint(route.cursor->point) == startCell &&
            CellOfPoint(route.tail->point) == goalCell)
            return skip ? true : SearchFirstLeg();
        route.Clear();
        r = SearchNodePath(nodeRoute, startCell, goalCell, start, goal, side != 0, deadline);
    }
    if (r == -1) {
        state = 0;
        EntityDebugPrint("No valid Node Path exists from cell %s to cell %s.", CellAt(startCell)->PrimaryName(),
                         CellAt(goalCell)->PrimaryName());
        return false;
    }
    if (r == 0) {
        state = 5;
        return true;
    }
    return skip ? true : SearchFirstLeg();
}

// Searches from the start to the route's current node. It needs a node after that one as well, to
// judge whether the current node is worth visiting.
bool AIPath::SearchFirstLeg() {
    PathNode* an = nodeRoute.route.cursor;
    if (!an || !an->next) {
        state = 0;
        return false;
    }
    const GridPoint A = an->point, B = an->next->point;
    int8_t r;
    if (state == 4) {
        r = firstLeg.Run(CellAt(startCell), start, A, cover1, cover2, &avoid, viaMode, false);
    } else {
        GridPoint a = A, s = start;
        const uint32_t d1 = UpdateDistanceSq(a, B), d2 = UpdateDistanceSq(s, B);
        const int64_t root = TruncatedRoot(d1);
        // When the start is already nearer the second node than the first node is, going to the
        // first would be a step back, so the leg is dropped. The root is cut off before squaring:
        // for d1 = 50 it is 7, so d2 = 48 drops the leg and d2 = 49 does not.
        if (int64_t(d2) < root * root) {
            firstLeg.result.Clear();
            return SearchLastLeg(nodeRoute.route.tail->point, false);
        }
        r = SearchCubeLeg(firstLeg, CellAt(startCell), start, A, cover1, cover2, &avoid, viaMode, 1, false, side != 0);
    }
    if (r == -1) {
        state = 0;
        // With points to avoid, a blocked way is an expected outcome, so it fails without a
        // message.
        if (avoid.Count() == 0)
            EntityDebugPrint("Could not find path from %d, %d, %d to %d, %d, %d", World(start.x), World(start.y),
                             World(start.z), World(A.x), World(A.y), World(A.z));
        return false;
    }
    if (r == 0) {
        state = 4;
        return true;
    }
    return SearchLastLeg(nodeRoute.route.tail->point, false);
}

// Searches from the given point to the goal and, on success, makes the path ready to walk. resume
// set to true rules out reusing the present leg.
bool AIPath::SearchLastLeg(const GridPoint& from, bool resume) {
    int8_t r;
    if (state == 6) {
        r = lastLeg.Run(CellAt(goalCell), from, goal, cover1, cover2, &avoid, viaMode, false);
    } else {
        const PathNodeList& leg = lastLeg.result;
        // A last leg that has not been started yet is kept if it still runs from about the same
        // point to about the same goal.
        if (!leg.IsEmpty() && !resume && (state == 1 || state == 2) && leg.cursor &&
            GridPointsNear(leg.cursor->point, from) && GridPointsNear(leg.tail->point, goal)) {
            state = ReadyState();
            return true;
        }
        // The state still tells how the search was reached: 3 for a path within one cell, where
        // both ends are trimmed, otherwise 2 for the goal end alone.
        r = SearchCubeLeg(lastLeg, CellAt(goalCell), from, goal, cover1, cover2, &avoid, viaMode, state == 3 ? 3 : 2,
                          false, side != 0);
    }
    if (r == -1) {
        state = 0;
        if (avoid.Count() > 0) return false;
        // Repeated failures between the same two points are printed once. Just one pair is
        // remembered, so two pairs failing in turn are printed each time.
        if (GridPointsMatch(from, gFailedFrom) && GridPointsMatch(goal, gFailedTo)) return false;
        EntityDebugPrint("Could not find path from %d,%d,%d to %d,%d,%d.", World(from.x), World(from.y), World(from.z),
                         World(goal.x), World(goal.y), World(goal.z));
        gFailedFrom = from;
        gFailedTo = goal;
        return false;
    }
    if (r == 0) {
        state = 6;
        return true;
    }
    state = ReadyState();
    return true;
}

// Searches one leg, trying the cell's waypoint nodes first when the way is long and falling back
// to a direct search. kind says which ends of the node chain to trim: 1 the start, 2 the end, 3
// both.
int8_t AIPath::SearchCubeLeg(CubePathSearch& search, CubeCell* cell, const GridPoint& from, const GridPoint& to,
                             const GridPoint& c1, const GridPoint& c2, const PathPointArray* avoidPoints, uint8_t mode,
                             int kind, bool validation, bool sideFlag) {
    search.result.Clear();
    GridPoint f = from;
    const int64_t D = UpdateDistanceSq(f, to);
    const int64_t range = gAITuning.CheckNodeRange;
    // Both sides are squared in 64 bits: a range of 20 is compared as 400. With points to avoid
    // the shortcut is not tried.
    if (cell && D >= range * range && (!avoidPoints || avoidPoints->Count() == 0)) {
        WaypointNodeRecord* A = cell->NearestVisibleWaypoint(from);
        WaypointNodeRecord* B = A ? cell->NearestVisibleWaypoint(to) : nullptr;
        NodeList chain(20);
        if (A && B) chain.Add(A, sideFlag);
        PathNodeList R;
        if (A && B && SearchWithinCell(chain, B, sideFlag)) AIRoute::RouteFromNodeList(R, chain);
        int count = 0;
        for (PathNode* n = R.head; n; n = n->next)
            ++count;
        // Chains of fewer than three nodes are not worth the detour and go to the direct search.
        if (count >= 3) {
            // p and q are where the chain is joined. An end that is not trimmed keeps its own
            // point, so its connecting search starts and ends at the same place.
            GridPoint p = from, q = to;
            if (kind == 1 || kind == 3) AIRoute::TrimRouteStart(R, p);
            if (kind == 2 || kind == 3) AIRoute::TrimRouteEnd(R, q);
            if (!GridPointsNear(p, q)) {
                CubePathSearch head(cell), tail(cell);
                const int8_t r1 = SearchCubePath(head, cell, from, p, c1, c2, avoidPoints, mode, validation, false);
                // The second connection is searched once the first is complete. An unfinished
                // search counts as a failure here, because the shortcut has to be complete in this
                // one call.
                const int8_t r2 =
                    r1 == 1 ? SearchCubePath(tail, cell, q, to, c1, c2, avoidPoints, mode, validation, false) : -1;
                if (r1 == 1 && r2 == 1) {
                    search.cell = cell;
                    // The order of the three copies is the walking order, and the cursor then goes
                    // back to the head so that walking begins with the connection to the chain.
                    search.result.AppendCopy(head.result);
                    search.result.AppendCopy(R);
                    search.result.AppendCopy(tail.result);
                    search.result.cursor = search.result.head;
                    return 1;
                }
            }
        }
    }
    return SearchCubePath(search, cell, from, to, c1, c2, avoidPoints, mode, validation, true);
}

bool AIPath::GetCurrentWaypoint(GridPoint& out) const {
    switch (state) {
    case 1:
        return CurrentOf(firstLeg.result, out);
    case 2:
        return CurrentOf(nodeRoute.route, out);
    case 3:
        return CurrentOf(lastLeg.result, out);
    default:
        return false;
    }
}

// Looks one waypoint ahead without moving, across the joint between two pieces if need be. True
// does not promise that a further point exists, for instance at the end of the last leg.
bool AIPath::PeekNextWaypoint(GridPoint& out) const {
    const PathNodeList* here = nullptr;
    const PathNodeList* next = nullptr;
    switch (state) {
    case 1:
        here = &firstLeg.result, next = &nodeRoute.route;
        break;
    case 2:
        here = &nodeRoute.route, next = &lastLeg.result;
        break;
    case 3:
        lastLeg.result.PeekNextPoint(out);
        return true;
    default:
        return false;
    }
    if (here->cursor && here->cursor->next) {
        out = here->cursor->next->point;
        return true;
    }
    next->GetCurrentPoint(out);
    // Neighbouring pieces can share the point where they meet. If the next piece begins where this
    // one ends, the point after it is taken, or the walker would be told to go where it already
    // stands.
    if (here->cursor && next->cursor && GridPointsNear(out, here->cursor->point)) next->PeekNextPoint(out);
    return true;
}

// Moves to the next waypoint and, when a piece runs out, to the next piece. Finished pieces are
// cleared, and after the last leg the state is 0.
void AIPath::AdvanceWaypoint() {
    PathNodeList& first = firstLeg.result;
    PathNodeList& route = nodeRoute.route;
    PathNodeList& last = lastLeg.result;
    switch (state) {
    case 1:
        if (first.AdvanceCursor()) return;
        state = 2;
        {
            GridPoint p;
            route.GetCurrentPoint(p);
            // The route's current node is where the first leg ended, so it is stepped over; p
            // keeps it for the direction check.
            route.AdvanceCursor();
            first.Clear();
            if (route.cursor && route.cursor == route.tail && last.cursor) {
                int8_t d1 = kDirNone, d2 = kDirNone;
                DirStep::FromPoints(d1, p, route.cursor->point);
                DirStep::FromPoints(d2, route.cursor->point, last.cursor->point);
                // With the route's final node alone remaining and the headings into and out of it
                // nearly the same, the node adds nothing. The route is dropped and walking goes on
                // in the last leg, past its first point.
                if (DirsWithinOne(d1, d2)) {
                    route.Clear();
                    state = 3;
                    last.AdvanceCursor();
                }
            }
        }
        return;
    case 2:
        if (route.AdvanceCursor()) return;
        state = 3;
        route.Clear();
        return;
    case 3:
        if (last.AdvanceCursor()) return;
        state = 0;
        last.Clear();
        return;
    default:
        return;
    }
}

PathNodeList* AIPath::CurrentList() {
    switch (state) {
    case 1:
        return &firstLeg.result;
    case 2:
        return &nodeRoute.route;
    case 3:
        return &lastLeg.result;
    default:
        return nullptr;
    }
}

// Puts the point before the current waypoint and steps back onto it, so it is walked next and the
// old waypoint follows. Without a piece to walk nothing happens.
void AIPath::InsertWaypoint(const GridPoint& p) {
    PathNodeList* list = CurrentList();
    if (!list || list->IsEmpty()) return;
    list->InsertAfter(p, 0, 0, list->cursor ? list->cursor->prev : nullptr);
    list->StepBack();
}

// Appends to the lists, so the target should be empty, as the fresh copies below are. The legs
// bring their results and cells but no search progress, so a copy is good for walking ahead, not
// for continuing a search.
void AIPath::CopyFrom(const AIPath& other) {
    firstLeg.result.AppendCopy(other.firstLeg.result);
    nodeRoute.route.AppendCopy(other.nodeRoute.route);
    lastLeg.result.AppendCopy(other.lastLeg.result);
    firstLeg.cell = other.firstLeg.cell;
    lastLeg.cell = other.lastLeg.cell;
    state = other.state;
    start = other.start;
    goal = other.goal;
    startCell = other.startCell;
    goalCell = other.goalCell;
    cover1 = other.cover1;
    cover2 = other.cover2;
    viaMode = other.viaMode;
    avoid.CopyFrom(other.avoid);
    side = other.side;
}

// Compares with the stored points, which FindPath may have moved onto usable ground. The side flag
// is not compared.
bool AIPath::IsSameRequest(const GridPoint& s, const GridPoint& g, const GridPoint& c1, const GridPoint& c2,
                           const PathPointArray& avoidPoints) const {
    return GridPointsMatch(s, start) && GridPointsMatch(g, goal) && GridPointsMatch(c1, cover1) &&
           GridPointsMatch(c2, cover2) && avoid.SamePoints(avoidPoints);
}

// Walks a copy until at least d is covered and gives the waypoint reached, not a point between
// two. With segments of 4 and 5 and d = 6 the sums are 4 and 9, so it gives the end of the second.
// A path that is too short gives its last waypoint and still returns true.
bool AIPath::PointAlongPath(GridPoint& out, int32_t d) const {
    if (d <= 0) return true;
    // A search under way has no waypoints to walk; without a route there is nothing to walk along.
    if (state > 3) return false;
    if (state == 0) return true;
    AIPath copy;
    copy.CopyFrom(*this);
    int32_t total = 0;
    while (copy.state != 0) {
        GridPoint prev;
        copy.GetCurrentWaypoint(prev);
        copy.AdvanceWaypoint();
        copy.GetCurrentWaypoint(out);
        // Reached when a path has a single waypoint and out came in unset; that waypoint is handed
        // back with false.
        if (!out.IsSet()) {
            out = prev;
            return false;
        }
        total += PlainLength(prev, out);
        if (total >= d) return true;
    }
    return true;
}

// Adds up the segments from the given point through the waypoints after the current one, which is
// skipped. The walk is done on a copy, so this path's own cursor stays put.
int32_t AIPath::RemainingLength(const GridPoint& from) const {
    if (state > 3) return 0;
    AIPath copy;
    copy.CopyFrom(*this);
    copy.AdvanceWaypoint();
    GridPoint prev = from;
    int32_t sum = 0;
    while (copy.state != 0) {
        GridPoint cur;
        if (copy.GetCurrentWaypoint(cur)) {
            sum += PlainLength(prev, cur);
            prev = cur;
        }
        copy.AdvanceWaypoint();
    }
    return sum;
}

// Measures from the current waypoint to the end, so the way up to that waypoint is not included.
// It is 0 while searching or without a path.
int32_t AIPath::GetLength() const {
    GridPoint cur;
    if (state < 1 || state > 3 || !GetCurrentWaypoint(cur)) return 0;
    return RemainingLength(cur);
}

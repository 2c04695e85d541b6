// The searches over the waypoint node graph: between cells, preferring rooms
// the side has cleared, and through the links inside one cell.
#include <cstring>

#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NodeList.h"
#include "ai/nav/WaypointNodeRecord.h"
#include "platform/clock.h"

namespace {

int32_t PlainLength(const GridPoint& a, const GridPoint& b) {
    GridPoint s = a;
    return TruncatedRoot(UpdateDistanceSqPlain(s, b));
}

WaypointNodeRecord* LastOf(const NodeList& l) {
    return l.Count() > 0 ? l.Node(l.Count() - 1) : nullptr;
}

bool IsClearedCell(uint16_t cell, bool side) {
    CubeCellMap* map = gCubeCellMap;
    return map && cell < map->CellCount() && map->GetCubeCell(cell).IsCleared(side ? 1 : 0);
}

} // namespace

// Reuses the last list in spare, or makes a new one, and loads it with chain; null gives an empty
// candidate. The returned index is good only until something is removed from open.
int AIRoute::NewCandidate(const NodeList* chain) {
    NodeList* c;
    if (spare.Count() > 0) {
        c = spare.At(spare.Count() - 1);
        spare.RemoveAt(spare.Count() - 1);
        c->Assign(chain);
    } else {
        c = chain ? new NodeList(chain) : new NodeList(20);
    }
    return open.Add(c);
}

// The list goes to spare instead of being freed. A loop that deletes at i must look at i again,
// since another candidate may now stand there.
void AIRoute::DeleteCandidate(int i) {
    NodeList* c = open.At(i);
    open.RemoveAt(i);
    spare.Add(c);
}

void AIRoute::ClearCandidates() {
    for (int i = 0; i < open.Count(); ++i)
        if (NodeList* c = open.At(i)) spare.Add(c);
    open.Reset(false);
}

void AIRoute::RouteFromNodeList(PathNodeList& list, const NodeList& chain) {
    for (int i = 0; i < chain.Count(); ++i)
        if (chain.Node(i)) list.Append(chain.Node(i)->point, 0, 0);
    list.cursor = list.head;
}

// p comes in as the entry point and goes out as the first point to head for, or cleared when there
// is no cursor. At most one node is dropped: the cursor's, when a clear line leads from the entry
// to the node after it.
void AIRoute::TrimRouteStart(PathNodeList& list, GridPoint& p) {
    PathNode* n = list.cursor;
    const GridPoint entry = p;
    if (!n) {
        p.Clear();
        return;
    }
    p = n->point;
    if (n->next && IsGridLineClear(entry, n->next->point, true, false)) {
        const GridPoint next = n->next->point;
        list.Remove(n);
        p = next;
    }
}

void AIRoute::TrimRouteEnd(PathNodeList& list, GridPoint& p) {
    if (list.tail && list.tail->prev && IsGridLineClear(p, list.tail->prev->point, true, false)) {
        const GridPoint before = list.tail->prev->point;
        list.Remove(list.tail);
        p = before;
    } else if (list.tail) {
        p = list.tail->point;
    }
}

// Carries the candidate at i into X's cell by way of w. The first extension grows that candidate
// itself; later ones, with extended set, start from snapshot because the original has already
// grown. True means the goal cell was reached and the candidate has left open.
bool AIRoute::ExtendCandidate(const NodeList& snapshot, int i, WaypointNodeRecord* w, WaypointNodeRecord* X,
                              uint16_t goalCell, const GridPoint& goal, bool side, bool extended) {
    const int index = extended ? NewCandidate(&snapshot) : i;
    NodeList* c = open.At(index);
    if (c->LacksNode(w)) c->Add(w, side);
    c->Add(X, side);
    if (X->cell != goalCell) return false;
    c->length += PlainLength(X->point, goal);
    if (!found || bestLength > c->length) {
        found = 1;
        bestLength = c->length;
        best.Assign(c);
    }
    DeleteCandidate(index);
    return true;
}

AIRoute& ScratchRoute() {
    static thread_local AIRoute route;
    return route;
}

// Seeds candidates from the links that leave the start cell, settles a goal that is directly
// linked, then hands over to ContinueNodeSearch. Returns 1 with r.route filled, -1 on failure, and
// 0 when the cells are equal or unset or the deadline has passed; in the deadline case r keeps its
// open candidates and visited flags, so the search can be continued.
int8_t SearchNodePath(AIRoute& r, uint16_t s, uint16_t g, const GridPoint& start, const GridPoint& goal, bool side,
                      bool useDeadline) {
    if (s == 65535 || g == 65535 || s == g) return 0;
    if (!start.IsSet() || !goal.IsSet()) return -1;
    CubeCellMap* map = gCubeCellMap;
    if (!map || s >= map->CellCount()) return -1;
    r.route.Clear();
    r.best.Assign(nullptr);
    r.ClearCandidates();
    r.bestLength = 9999999;
    r.found = 0;
    // A route searched again over the same map keeps its visited flags' storage.
    const int32_t cells = map->CellCount();
    const size_t flagBytes = size_t(cells > 0 ? cells : 1);
    if (!r.visitedCells || r.visitedCount != cells) {
        delete[] r.visitedCells;
        r.visitedCells = new uint8_t[flagBytes]();
        r.visitedCount = cells;
    } else {
        std::memset(r.visitedCells, 0, flagBytes);
    }
    CubeCell& cell = map->GetCubeCell(s);
    for (int n = 0; n < cell.waypointCount && n < kMaxCellNodes; ++n) {
        WaypointNodeRecord* w = cell.waypoints[n];
        if (!w) continue;
        for (WaypointNodeRecord* link : w->links) {
            if (!link || link->cell == s) continue;
            NodeList* c = r.open.At(r.NewCandidate(nullptr));
            c->Add(w, side);
            // Set between the two Adds: it replaces whatever adding w counted with the leg from
            // start, and the step to link then comes on top.
            c->length = PlainLength(start, w->point);
            c->Add(link, side);
            // The start cell gets no flag here. Chains stay out of it through the LacksCell test
            // in ContinueNodeSearch, as each already holds a node of s.
            if (link->cell < r.visitedCount) r.visitedCells[link->cell] = 1;
        }
    }
    for (int i = 0; i < r.open.Count();) {
        NodeList* c = r.open.At(i);
        WaypointNodeRecord* last = LastOf(*c);
        if (last && last->cell == g) {
            r.found = 1;
            const int32_t d = PlainLength(last->point, goal);
            // A goal cell the side has not cleared triples the last leg: d = 100 adds 300 instead
            // of 100.
            c->length += IsClearedCell(g, side) ? d : 3 * d;
            if (c->length < r.bestLength) {
                r.bestLength = c->length;
                r.best.Assign(c);
                r.DeleteCandidate(i);
                continue;
            }
        }
        ++i;
    }
    // The clock is read only here; ContinueNodeSearch runs to its end once started.
    if (useDeadline && DeadlinePassed(plat::GetTickCount(), map->searchDeadline)) return 0;
    return ContinueNodeSearch(r, s, g, start, goal, side);
}

// Extends the open candidates until none is left, then turns the best chain into r.route. It needs
// the state that SearchNodePath left in r.
int8_t ContinueNodeSearch(AIRoute& r, uint16_t, uint16_t g, const GridPoint&, const GridPoint& goal, bool side) {
    CubeCellMap* map = gCubeCellMap;
    if (!map || !r.visitedCells) {
        r.ClearCandidates();
        return -1;
    }
    auto visited = [&r](uint16_t cell) { return cell < r.visitedCount && r.visitedCells[cell] != 0; };
    while (r.open.Count() > 0) {
        uint32_t nearest = 9999999;
        int favourite = -1;
        for (int i = 0; i < r.open.Count();) {
            NodeList* c = r.open.At(i);
            WaypointNodeRecord* last = LastOf(*c);
            if (r.found && c->length > r.bestLength) {
                r.DeleteCandidate(i);
                favourite = -1;
                continue;
            }
            if (!last || last->cell == 65535 || last->cell >= map->CellCount()) {
                r.ClearCandidates();
                return -1;
            }
            NodeList& snapshot = r.snapshot;
            snapshot.Assign(c);
            bool extended = false;
            CubeCell& cell = map->GetCubeCell(last->cell);
            for (int n = 0; n < cell.waypointCount && n < kMaxCellNodes; ++n) {
                WaypointNodeRecord* w = cell.waypoints[n];
                if (!w) continue;
                WaypointNodeRecord *a = nullptr, *b = nullptr;
                w->FindLinksToOtherCells(a, b);
                for (WaypointNodeRecord* X : {a, b}) {
                    if (!X) continue;
                    // The goal cell is exempt from the visited test, so several chains can reach
                    // it and compete on length. Other cells belong to the first chain that enters
                    // them.
                    if ((visited(X->cell) && X->cell != g) || !snapshot.LacksCell(X)) continue;
                    const bool reached = r.ExtendCandidate(snapshot, i, w, X, g, goal, side, extended);
                    extended = true;
                    if (X->cell < r.visitedCount) r.visitedCells[X->cell] = 1;
                    if (!reached) {
                        GridPoint x = X->point;
                        const uint32_t D = UpdateDistanceSq(x, goal);
                        // Squared in 64 bits, because 9999999 squared is about 10^14 and does not
                        // fit in 32. The root is taken only for a new nearest.
                        if (uint64_t(D) < uint64_t(nearest) * nearest) {
                            nearest = uint32_t(TruncatedRoot(D));
                            favourite = i;
                        }
                    } else {
                        favourite = -1;
                    }
                }
            }
            if (!extended) {
                r.DeleteCandidate(i);
            } else if (favourite >= 0) {
                // favourite can only be i here, so the pass stays on this index while extensions
                // come nearer to the goal than any before in the pass, and otherwise moves on.
                i = favourite;
                favourite = -1;
            } else {
                ++i;
            }
        }
    }
    r.ClearCandidates();
    if (!r.found) return -1;
    // Fill the gaps between consecutive nodes of one cell with the links inside it.
    for (int k = 0; k < r.best.Count() - 1; ++k) {
        WaypointNodeRecord* here = r.best.Node(k);
        WaypointNodeRecord* next = r.best.Node(k + 1);
        if (!here || !next || here->cell != next->cell) continue;
        NodeList chain(20);
        chain.Add(here, side);
        SearchWithinCell(chain, next, side);
        // Puts chain in the place of nodes k and k + 1. With best A B C D, k = 1 and a chain of B
        // x C, rebuilt becomes A B x C D.
        NodeList rebuilt(20);
        for (int j = 0; j < k; ++j)
            rebuilt.Add(r.best.Node(j), side);
        rebuilt.AddAll(chain, side);
        for (int j = k + 2; j < r.best.Count(); ++j)
            rebuilt.Add(r.best.Node(j), side);
        // The length found by the search includes the legs from start and to the goal, which the
        // nodes of rebuilt do not cover, so it is carried over.
        const int32_t length = r.best.length;
        r.best.Assign(&rebuilt);
        r.best.length = length;
        // In that example k becomes 3, the place of C, and the loop's own step goes on to D. The
        // skipped pair C D crosses into another cell and has no gap to fill.
        k += chain.Count() - 1;
    }
    r.route.Clear();
    AIRoute::RouteFromNodeList(r.route, r.best);
    return 1;
}

// Looks for a way from the last node of chain to target over links that stay in their cell, and
// appends it to chain. On false chain is unchanged; a chain that already ends at target gives true
// at once.
bool SearchWithinCell(NodeList& chain, WaypointNodeRecord* target, bool side) {
    WaypointNodeRecord* s = LastOf(chain);
    if (!s || !target || s->cell != target->cell) return false;
    if (s == target) return true;
    NodeListArray candidates(20);
    {
        auto* first = new NodeList(20);
        first->Add(s, side);
        candidates.Add(first);
    }
    int32_t slotBest[kMaxCellNodes];
    // Filling the bytes with 0x7F makes each entry 2139062143, so the first arrival at a slot
    // passes the len test below.
    std::memset(slotBest, 0x7F, sizeof slotBest);
    int32_t foundLength = 0;
    bool found = false;
    NodeList bestChain(20);
    auto drop = [&candidates](int i) {
        NodeList* c = candidates.At(i);
        candidates.RemoveAt(i);
        delete c;
    };
    while (candidates.Count() > 0) {
        int32_t nearest = 9999999;
        int favourite = -1;
        for (int i = 0; i < candidates.Count();) {
            NodeList* c = candidates.At(i);
            if (found && c->length > foundLength) {
                drop(i);
                continue;
            }
            const NodeList before(c);
            WaypointNodeRecord* last = LastOf(before);
            bool extendedSelf = false, reached = false;
            for (int d = 0; d <= 8 && last; ++d) {
                WaypointNodeRecord* L = last->links[d];
                if (!L || L->cell != last->cell || !before.LacksNode(L) || L->slot >= kMaxCellNodes) continue;
                GridPoint from = last->point;
                const int32_t len = before.length + TruncatedRoot(UpdateDistanceSqPlain(from, L->point));
                // A node is entered again only by a strictly shorter way: after an arrival at 40,
                // another 40 is refused and 39 goes on. This also keeps the search finite.
                if (len >= slotBest[L->slot]) continue;
                int index = i;
                if (extendedSelf) index = candidates.Add(new NodeList(&before));
                extendedSelf = true;
                NodeList* ext = candidates.At(index);
                ext->Add(L, side);
                slotBest[L->slot] = ext->length;
                GridPoint l = L->point;
                const int32_t w = TruncatedRoot(UpdateDistanceSq(l, target->point));
                if (w < nearest) {
                    nearest = w;
                    favourite = index;
                }
                if (L == target) {
                    if (!found || foundLength > ext->length) {
                        foundLength = ext->length;
                        bestChain.Assign(ext);
                    }
                    found = true;
                    drop(index);
                    favourite = -1;
                    reached = true;
                    break;
                }
            }
            if (reached) continue;
            if (!extendedSelf) {
                drop(i);
                continue;
            }
            // May jump ahead to a copy just appended. The candidates passed over wait for the next
            // turn of the outer loop, which starts at 0 again.
            if (favourite >= 0) {
                i = favourite;
                favourite = -1;
            } else {
                ++i;
            }
        }
    }
    if (!found) return false;
    // bestChain begins with this same node, so it comes off before the chains are joined.
    chain.RemoveAt(chain.Count() - 1);
    chain.AddAll(bestChain, side);
    return true;
}

/*
 * Searches one cell's cube lattice for a path by growing several partial paths side by side, each
 * held as a list in the open set. SearchCubePath validates the ends, resets the state and seeds
 * the lists; Run then extends those with the lowest value, forking or shortening them as
 * neighbours allow. All lists share one array of marks per cube, which keeps them from repeating
 * each other's ground. A list that comes near the goal becomes the result if it is the cheapest so
 * far, and Finish turns that into a walkable path. The answer is 1 for a path, -1 for none and 0
 * for a search that Run can continue later, so its state must be kept until then.
 */
#include "ai/nav/CubePathSearch.h"

#include <cstring>

#include "ai/nav/AIDebugLog.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"
#include "platform/clock.h"

namespace {

// Read as a signed 16-bit number this is -1, which is how EvaluateNeighbours recognises a closed
// cube. A mark of 0 means not yet reached; other values are the path cost at which the cube was
// reached or a bound left by a dead end.
constexpr uint16_t kClosed = 65535;

int32_t ValueOf(const PathNodeList& l) {
    return l.tail ? l.tail->cost + l.tail->estimate : 0;
}

int32_t ClearanceSq() {
    return gAITuning.CharacterClearance * gAITuning.CharacterClearance;
}

int32_t PlainLength(const GridPoint& a, const GridPoint& b) {
    GridPoint s = a;
    return TruncatedRoot(UpdateDistanceSqPlain(s, b));
}

// With a map, the cell found at the world position decides; without one, lying in the lattice has
// to do.
bool InThisCell(const CubeCell& cell, const GridPoint& g) {
    if (gCubeCellMap) {
        GVector w;
        GridToWorld(g, w);
        return gCubeCellMap->FindCellForPoint(w.x, w.y, w.z) == cell.cellIndex;
    }
    return cell.CubeIndexAt(g) >= 0;
}

} // namespace

int CubePathSearch::FirstSlot() const {
    for (int i = 0; i < open.count && i < PathListSet::kSlots; ++i)
        if (!open.lists[i].IsEmpty()) return i;
    return -1;
}

// Closes the cubes near each avoid point, on that point's own level. The return value becomes
// avoidBlocked, which ends the search after one slice of work and turns smoothing off.
bool CubePathSearch::MarkAvoidCubes(uint16_t* marks, const PathPointArray* avoid) const {
    if (!avoid || !cell) return false;
    bool any = false;
    for (int i = 0; i < avoid->Count(); ++i) {
        const PathPoint& a = avoid->At(i);
        if (!a.point.IsSet() || !InThisCell(*cell, a.point)) continue;
        const int32_t r = a.rank;
        // The rank serves as a radius in grid units. A rank of 60 gives 60 / 24 + 1 = 3 rings, a
        // square of 7 by 7 cubes; from 168 on the square stays at 15 by 15, so cubes further out
        // are not closed however large the rank.
        int rings = r / 24 + 1;
        if (rings >= 9) rings = 8;
        int bx = 0, by = 0, bz = 0;
        cell->LocateInCell(a.point, bx, by, bz);
        // The rings 0..reach around the point together fill a square: each place of it is tried
        // once, the point's own cube whatever its distance.
        const int reach = rings < 7 ? rings : 7;
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dz = -reach; dz <= reach; ++dz) {
                const int ix = bx + dx, iz = bz + dz;
                if (!cell->InLattice(ix, by, iz)) continue;
                const int32_t n = cell->LinearIndex(ix, by, iz);
                GridPoint p;
                if (!cell->cubes[n].PickStandPoint(p)) continue;
                if ((dx == 0 && dz == 0) || int64_t(HorizontalDistanceSq(a.point, p)) < int64_t(r) * r) {
                    marks[n] = kClosed;
                    any = true;
                }
            }
    }
    return any;
}

int8_t SearchCubePath(CubePathSearch& s, CubeCell* cell, const GridPoint& start, const GridPoint& goal,
                      const GridPoint& cover1, const GridPoint& cover2, const PathPointArray* avoid, uint8_t viaMode,
                      bool validation, bool useDeadline) {
    if (!cell) return -1;
    s.cell = cell;
    const int32_t a = cell->CubeIndexAt(start), g = cell->CubeIndexAt(goal);
    if (a < 0 || g < 0 || cell->cubeCount <= 0) return -1;
    s.result.Clear();
    // A search over a lattice of the same size clears the marks it has instead of making new ones.
    if (!s.costs || s.markCount != cell->cubeCount) s.costs.reset(new uint16_t[size_t(cell->cubeCount)]());
    else std::memset(s.costs.get(), 0, sizeof(uint16_t) * size_t(cell->cubeCount));
    s.markCount = cell->cubeCount;
    s.found = s.pruned = 0;
    s.bestCost = 65535;
    s.iterations = 0;
    s.open.Clear();
    s.open.count = 0;
    s.avoidBlocked = s.MarkAvoidCubes(s.costs.get(), avoid) ? 1 : 0;
    // The goal is tested before the start is closed. In the other order a start and goal in the
    // same cube would be refused here. A start that lies in an avoided cube is still allowed to
    // leave it.
    if (s.costs[size_t(g)] == kClosed) return -1;
    s.costs[size_t(a)] = kClosed;
    if (a == g) {
        s.result.Append(start, 0, 0);
        s.result.Append(goal, 0, 0);
        s.ExpandPath(validation);
        return 1;
    }
    GridPoint from = start;
    const int32_t estimate = TruncatedRoot(UpdateDistanceSqPlain(from, goal));
    // Both lists begin at the start. Once the first has marked the neighbour it took, that mark
    // turns the second list away from the same cube and toward another.
    for (int n = 0; n < 2; ++n) {
        const int slot = s.open.NewList(-1);
        if (slot >= PathListSet::kSlots) break;
        s.open.List(slot).Append(from, 0, estimate);
        if (n == 0) s.bestSlot = static_cast<int16_t>(slot);
    }
    // The lists and marks are complete at this point, so after a 0 the caller can go on with Run.
    if (useDeadline && gCubeCellMap && DeadlinePassed(plat::GetTickCount(), gCubeCellMap->searchDeadline)) return 0;
    return s.Run(cell, start, goal, cover1, cover2, avoid, viaMode, validation);
}

// Each pass visits the open lists and extends those whose value is not above bestF, which
// ExpandTip changes as it goes. The loop ends when no list is left, a pass changes nothing, or the
// work limits are reached.
int8_t CubePathSearch::Run(CubeCell* searchCell, const GridPoint&, const GridPoint& goal, const GridPoint& cover1,
                           const GridPoint& cover2, const PathPointArray*, uint8_t viaMode, bool validation) {
    // A search never begun, or begun on another lattice, has nothing to continue.
    if (!searchCell || searchCell != cell || !costs || markCount != cell->cubeCount) return -1;
    int counter = 0;
    for (;;) {
        if (FirstSlot() < 0) return Finish(goal, cover1, cover2, viaMode, validation);
        if (bestSlot < 0 || bestSlot >= PathListSet::kSlots || open.lists[bestSlot].IsEmpty())
            bestSlot = static_cast<int16_t>(FirstSlot());
        int32_t bestF = ValueOf(open.lists[bestSlot]);
        bool progressed = false;
        for (int i = 0; i < open.count && i < PathListSet::kSlots; ++i) {
            PathNodeList& L = open.lists[i];
            if (L.IsEmpty()) continue;
            if (found) {
                GridPoint tip = L.cursor ? L.cursor->point : L.tail->point;
                const int32_t d = TruncatedRoot(UpdateDistanceSqPlain(tip, goal));
                // Once a path is known, a list survives only if it could still match it, counting
                // 5 for each 24 units left to the goal. With a cost of 40 and 120 units to go it
                // needs a result cost of at least 65.
                if (!(pruned && L.tail->cost + (d / 24) * 5 <= ResultCost())) {
                    open.RemoveList(i);
                    progressed = true;
                    if (i == bestSlot) bestSlot = static_cast<int16_t>(FirstSlot());
                    continue;
                }
            }
            if (ValueOf(L) > bestF) continue;
            do {
                ExpandTip(i, goal, cover1, cover2, bestF);
                progressed = true;
                if (L.IsEmpty()) break;
                // MaxPathDepth extensions make one slice. A validation search goes straight on
                // with the next slice, while others return 0 and resume in a later call;
                // iterations lives in the search object and so adds up across calls.
                if (++counter > gAITuning.MaxPathDepth) {
                    ++iterations;
                    counter = 0;
                    if (iterations > gAITuning.MaxPathIterations || avoidBlocked) {
                        if (found) return Finish(goal, cover1, cover2, viaMode, validation);
                        return -1;
                    }
                    if (!validation) return 0;
                }
            } while (!L.IsEmpty() && ValueOf(L) <= bestF);
        }
        // A pass that changed nothing would repeat for ever.
        if (!progressed) return Finish(goal, cover1, cover2, viaMode, validation);
    }
}

// Validation appends the goal unconditionally and fails if the corners cannot be made. Otherwise
// the goal is added only when it can be walked to, and a path that could not be fully expanded
// still counts.
int8_t CubePathSearch::Finish(const GridPoint& goal, const GridPoint& cover1, const GridPoint& cover2, uint8_t viaMode,
                              bool validation) {
    if (!found || result.IsEmpty()) return -1;
    if (!GridPointsMatch(goal, result.tail->point) && (validation || cell->CanWalkStraight(result.tail->point, goal))) {
        result.Append(goal, 0, 0);
    }
    if (ExpandPath(validation)) {
        // Smoothing does not look at the marks and could cut through avoided cubes, so it is left
        // out when there are any.
        if (!validation && !avoidBlocked) SmoothPath(viaMode, cover1, cover2);
        return 1;
    }
    return validation ? -1 : 1;
}

// Extends list i by its best neighbour, or takes its tip off at a dead end. The list may be empty
// afterwards, so the caller has to check before reading its value.
void CubePathSearch::ExpandTip(int i, const GridPoint& goal, const GridPoint& cover1, const GridPoint& cover2,
                               int32_t& bestF) {
    PathNodeList& L = open.lists[i];
    PathNode* node = L.cursor ? L.cursor : L.tail;
    const GridPoint cur = node->point;
    int32_t c = cell->CubeIndexAt(cur);
    int8_t incoming = kDirNone;
    if (node->prev) {
        const int32_t pk = cell->CubeIndexAt(node->prev->point);
        if (pk >= 0 && c >= 0) {
            DirStep::FromPoints(incoming, cell->cubes[pk].centre, cell->cubes[c].centre);
            // The cube reached by the step replaces the one looked up from the point. It affects
            // only the mark written at a dead end, since EvaluateNeighbours does its own lookup.
            const int32_t n = incoming < 8 ? cell->NeighbourCube(pk, incoming) : -1;
            if (n >= 0) c = n;
        }
    }
    NeighbourChoice choice;
    if (EvaluateNeighbours(costs.get(), node->cost, cur, goal, incoming, cover1, cover2, choice)) {
        // Odd directions cost 7 and even ones 5. EvaluateNeighbours uses the same pair when it
        // compares marks, so the two must change together.
        L.cursor = L.Append(choice.bestPoint, (choice.bestDir & 1) ? 7 : 5, choice.bestScore);
        costs[size_t(choice.bestCube)] = L.tail->cost;
        GridPoint tip = L.tail->point;
        if (TryAccept(i, tip, goal)) found = 1;
        if (L.IsEmpty()) {
            if (i == bestSlot) bestSlot = static_cast<int16_t>(FirstSlot());
            return;
        }
        if (ValueOf(L) < bestF) {
            bestF = ValueOf(L);
            bestSlot = static_cast<int16_t>(i);
        } else if (choice.secondDir < 8) {
            const int k = open.NewList(i);
            pruned = 1;
            if (k < PathListSet::kSlots && k != i) {
                PathNodeList& fork = open.lists[k];
                fork.AppendCopy(L);
                // The copy already ends in the best neighbour, which is taken off so that the fork
                // ends in the second best instead.
                fork.Remove(fork.tail);
                fork.cursor = fork.Append(choice.secondPoint, (choice.secondDir & 1) ? 7 : 5, choice.secondScore);
                costs[size_t(choice.secondCube)] = fork.tail->cost;
            }
        }
        return;
    }
    pruned = 1;
    L.Remove(node);
    if (L.IsEmpty()) {
        open.RemoveList(i);
        if (i == bestSlot) bestSlot = static_cast<int16_t>(FirstSlot());
        return;
    }
    // The limit is reset to the shortened list's value, so Run goes on with this list from its
    // previous point.
    bestF = ValueOf(L);
    if (c >= 0) {
        const int16_t mark = static_cast<int16_t>(costs[size_t(c)]);
        const int16_t b = static_cast<int16_t>(choice.bound);
        // The comparison is signed: a bound of 65535 reads as -1, below any open mark, and closes
        // the cube. A bound of 0 is stored as closed too, because 0 would mean not yet reached.
        if (mark == 0 || mark > b) costs[size_t(c)] = choice.bound == 0 ? kClosed : static_cast<uint16_t>(choice.bound);
    }
}

// Scores the eight neighbours of p and returns the two lowest. False means none can be entered;
// out.bound may then still tell the caller what the marks refused.
bool CubePathSearch::EvaluateNeighbours(const uint16_t* marks, int32_t n, const GridPoint& p, const GridPoint& goal,
                                        int8_t incoming, const GridPoint& cover1, const GridPoint& cover2,
                                        NeighbourChoice& out) const {
    out = NeighbourChoice{};
    out.bestPoint = out.secondPoint = p;
    const int32_t K = cell->CubeIndexAt(p);
    if (K < 0) return false;
    const NavCube& here = cell->cubes[K];
    GridPoint probe = p;
    int8_t q = 8;
    here.NearestPoint(probe, q);
    const int8_t entry = incoming < 8 ? OppositeDir(incoming) : kDirNone;
    int32_t scores[8];
    int32_t cubesAt[8];
    GridPoint points[8];
    bool any = false;
    for (int d = 0; d < 8; ++d) {
        scores[d] = -1;
        cubesAt[d] = -1;
        const int32_t N = cell->NeighbourCube(K, d);
        if (N < 0) continue;
        const NavCube& next = cell->cubes[N];
        if (static_cast<int16_t>(marks[N]) < 0 || !next.HasAnyFloor(9)) continue;
        if (here.CanStepDown(9, d) && !cell->CanStepDownToward(K, d)) continue;
        if (next.iy != here.iy && (d & 1)) continue;
        if (!here.CanCrossFrom(entry, d, q)) continue;
        const int32_t step = (d & 1) ? 7 : 5;
        // A cube already reached is entered again only if this way is cheaper by more than 10.
        // With n = 12 and a step of 5, a mark of 20 is refused (20 <= 27) and leaves a bound of
        // 14, while a mark of 30 is accepted.
        if (marks[N] != 0 && marks[N] <= n + step + 10) {
            if (out.bound == 65535 || out.bound < marks[N] - step) out.bound = marks[N] - step - 1;
            continue;
        }
        GridPoint P;
        if (!next.PickStandPoint(P)) continue;
        P.y -= 7;
        GridPoint w = P;
        const uint32_t D = UpdateDistanceSq(w, goal);
        int32_t s;
        // Beyond the clearance the score is the distance to the goal plus a penalty for poor
        // cover: a cover value of 2 adds 3 toward cover1 and 6 toward cover2. Within it, 50 is
        // taken off, so 30 units score -20 and win over neighbours further out.
        if (int64_t(D) > int64_t(ClearanceSq())) {
            s = PlainLength(P, goal);
            if (cover1.IsSet()) s = static_cast<int32_t>((8.0 - next.CoverToward(cover1)) * 0.5 + s);
            if (cover2.IsSet() && !GridPointsMatch(cover2, cover1))
                s = static_cast<int32_t>(8.0 - next.CoverToward(cover2) + s);
        } else {
            s = TruncatedRoot(D) - 50;
        }
        scores[d] = s;
        cubesAt[d] = N;
        points[d] = P;
        any = true;
    }
    if (!any) return false;
    for (int d = 0; d < 8; ++d) {
        if (cubesAt[d] < 0) continue;
        const int32_t s = scores[d];
        // On equal scores the earlier direction keeps its place. Scores of 40, 40 and 30 make the
        // third direction best and move the first to second place.
        if (out.bestDir < 8 && s >= out.bestScore) {
            if (out.secondDir < 8 && s >= out.secondScore) continue;
            out.secondDir = int8_t(d), out.secondScore = s, out.secondCube = cubesAt[d], out.secondPoint = points[d];
        } else {
            if (out.bestDir < 8) {
                out.secondDir = out.bestDir, out.secondScore = out.bestScore;
                out.secondCube = out.bestCube, out.secondPoint = out.bestPoint;
            }
            out.bestDir = int8_t(d), out.bestScore = s, out.bestCube = cubesAt[d], out.bestPoint = points[d];
        }
    }
    return true;
}

// Returns true only when list i becomes the new result. A list still short of the goal is dropped
// if its cost plus an eighth of its estimate is not below the best: 40 + 80 / 8 = 50 fails against
// 48.
bool CubePathSearch::TryAccept(int i, GridPoint& tip, const GridPoint& goal) {
    PathNodeList& L = open.lists[i];
    const uint32_t D = UpdateDistanceSq(tip, goal);
    if (int64_t(D) >= int64_t(ClearanceSq())) {
        if (!(bestCost == 65535 || L.tail->cost + L.tail->estimate / 8 < bestCost)) open.RemoveList(i);
        return false;
    }
    if (bestCost < 65535 && L.tail->cost >= bestCost) {
        open.RemoveList(i);
        return false;
    }
    bestCost = L.tail->cost;
    result.Clear();
    result.AppendCopy(L);
    for (PathNode* n = result.head; n; n = n->next)
        n->point.LogToDebug();
    AIDebugLog::Write("\n");
    // The list can go only now that the result holds its own copy of the points.
    open.RemoveList(i);
    return true;
}

// The modes weigh length against exposure: 100 and 20 give 100, 520, 220, 120 and 140 for modes 0
// to 4. Any other mode gives 0 for all paths, so SmoothPath then sees a tie and drops the middle
// point.
int32_t CombinePathCost(uint8_t mode, int32_t length, int32_t exposure) {
    switch (mode) {
    case 0:
        return length;
    case 1:
        return exposure + 5 * length;
    case 2:
        return exposure + 2 * length;
    case 3:
        return length + exposure;
    case 4:
        return length + 2 * exposure;
    default:
        return 0;
    }
}

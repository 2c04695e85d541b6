// The two passes over a found cube path: corners where a step is not
// walkable straight, and the removal of middle points the line can skip.
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubePathSearch.h"
#include "ai/nav/GridQueries.h"
#include "game/entity/GameError.h"

namespace {

// Crafted cube data must not make one expansion grow for ever.
constexpr int kMaxCornerPoints = 256;

// The cast cuts the fraction off: 10 gives 15 and 7, at 10.7, gives 10. The values are used just
// for the message below.
int World(int32_t v) {
    return static_cast<int>(v * 1.5 + 0.2);
}

void ReportExpansion(bool quiet, const GridPoint& a, const GridPoint& b) {
    if (quiet) return;
    EntityDebugPrint("Unable to expand path from %d, %d, %d, to %d, %d, %d", World(a.x), World(a.y), World(a.z),
                     World(b.x), World(b.y), World(b.z));
}

} // namespace

// Checks each leg and puts corner points into those that cannot be walked straight. When it
// returns false the corners inserted so far stay in the result, and Finish decides whether such a
// path still counts.
bool CubePathSearch::ExpandPath(bool quiet) {
    if (!cell) return false;
    bool ok = true;
    int tries = 0, inserted = 0;
    result.cursor = result.head;
    GridPoint scratch;
    PathNode* node = result.Advance(scratch);
    while (ok && node) {
        PathNode* prev = node->prev;
        if (prev && !cell->CanWalkStraight(prev->point, node->point)) {
            const bool last = node->next == nullptr;
            GridPoint a, b;
            if (cell->FindCornerPoints(prev->point, node->point, a, b)) {
                // EvaluateNeighbours stores its path points 7 below the stand point, and corners
                // are lowered likewise.
                a.y -= 7;
                b.y -= 7;
                PathNode* an = result.InsertAfter(a, 0, 0, prev);
                // With the cursor on the first corner, the next Advance yields its follower, so
                // the leg leaving the corner is tested in turn.
                result.cursor = an;
                ++inserted;
                if (!GridPointsMatch(b, a)) {
                    result.InsertAfter(b, 0, 0, an);
                    ++inserted;
                }
                // A middle node gives way to the corners, but the last one has to stay as the end
                // of the path. It may get three detours unchecked; from the fourth on, the corner
                // must reach it in a straight walk.
                if (!last) {
                    result.Remove(node);
                } else if (tries < 3) {
                    ++tries;
                } else if (!cell->CanWalkStraight(a, node->point)) {
                    ReportExpansion(quiet, a, node->point);
                    ok = false;
                } else {
                    ++tries;
                }
                if (ok && inserted > kMaxCornerPoints) {
                    ReportExpansion(quiet, prev->point, an->next ? an->next->point : a);
                    ok = false;
                }
            } else {
                ReportExpansion(quiet, prev->point, node->point);
                ok = false;
            }
        }
        node = result.Advance(scratch);
    }
    result.cursor = result.head;
    return ok;
}

// Slides a window of three points along the path and drops the middle one when the direct walk
// costs no more; T holds the path with it, S without. In modes other than 0 the outer points must
// also be close: a LeanDistance of 20 demands less than 40 units.
void CubePathSearch::SmoothPath(uint8_t mode, const GridPoint& cover1, const GridPoint& cover2) {
    if (!cell) return;
    result.cursor = result.head;
    PathNodeList T, S;
    const int64_t lean = 2 * int64_t(gAITuning.LeanDistance);
    while (result.cursor && result.cursor->next && result.cursor->next->next) {
        const GridPoint p0 = result.cursor->point;
        GridPoint p1, p2;
        PathNode* n1 = result.Advance(p1);
        result.Advance(p2);
        T.Append(p0, 0, 0);
        T.Append(p1, 0, 0);
        T.Append(p2, 0, 0);
        S.Append(p0, 0, 0);
        S.Append(p2, 0, 0);
        GridPoint a = p0;
        if (cell->CanWalkStraight(p0, p2) && (mode == 0 || int64_t(UpdateDistanceSqPlain(a, p2)) < lean * lean)) {
            const int32_t costT = CombinePathCost(mode, T.Length(), T.Exposure(*cell, cover1, cover2));
            const int32_t costS = CombinePathCost(mode, S.Length(), S.Exposure(*cell, cover1, cover2));
            if (costS <= costT) {
                result.Remove(n1);
                // After a removal the two steps back lead from p2 past p0, so that windows changed
                // by it are tried again. Without one, the single step back starts the next window
                // at p1.
                result.StepBack();
            }
        }
        result.StepBack();
        T.Clear();
        S.Clear();
    }
    result.cursor = result.head;
}

// Averages, in tenths, how little cover the cubes along the path give toward c1 and c2, c1 at half
// weight. A leg of 60 units is sampled at 12 and 36; if cover toward c1 is 3 at both, each adds 2
// (2.5 cut off), and the result is 4 * 10 / 2 = 20. It starts at the cursor.
int32_t PathNodeList::Exposure(const CubeCell& cell, const GridPoint& c1, const GridPoint& c2) {
    if ((!c1.IsSet() && !c2.IsSet()) || !cursor) return 0;
    int32_t total = 0, samples = 0;
    for (PathNode* n = cursor; n->next; n = n->next) {
        GridPoint q0 = n->point;
        const GridPoint& q1 = n->next->point;
        const int32_t d = TruncatedRoot(UpdateDistanceSqPlain(q0, q1));
        if (d <= 12) continue;
        for (int32_t t = 12; t < d; t += 24) {
            GridPoint s;
            GridPoint::PointToward(n->point, q1, t, s);
            const int32_t k = cell.CubeIndexAt(s);
            if (k < 0) continue;
            if (c1.IsSet()) total += static_cast<int32_t>((8.0 - cell.cubes[k].CoverToward(c1)) * 0.5);
            if (c2.IsSet()) total += static_cast<int32_t>(8.0 - cell.cubes[k].CoverToward(c2));
            ++samples;
        }
    }
    return samples > 0 ? total * 10 / samples : total;
}

// The limit starts at the use range and shrinks to the nearest node seen so far, so the line test
// runs just for nodes that could win. A node exactly at the range still counts, and equal
// distances keep the earlier node.
WaypointNodeRecord* CubeCell::NearestVisibleWaypoint(const GridPoint& g) const {
    if (!g.IsSet()) return nullptr;
    const int64_t range = gAITuning.MaxWaypointUseRange;
    WaypointNodeRecord* best = nullptr;
    int64_t bestSq = range * range;
    for (int i = 0; i < waypointCount && i < kMaxCellNodes; ++i) {
        WaypointNodeRecord* w = waypoints[i];
        if (!w) continue;
        GridPoint a = g;
        const int64_t sq = UpdateDistanceSqPlain(a, w->point);
        if (sq > bestSq || (best && sq == bestSq)) continue;
        if (!IsGridLineClear(g, w->point, true, true)) continue;
        best = w;
        bestSq = sq;
    }
    return best;
}

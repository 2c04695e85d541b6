#include "ai/nav/SidePointList.h"

#include "ai/nav/AITuning.h"
#include "ai/nav/GridQueries.h"

bool SidePointList::Insert(const GridPoint& v, double value, bool force) {
    GridPoint ref = reference;
    uint32_t d = IsGridPointSet(reference) ? UpdateDistanceSqPlain(ref, v) : ref.distSq;
    PathPoint p;
    p.point = v;
    p.point2 = v;
    p.score = value;
    p.rank = TruncatedRoot(d);
    if (p.rank <= 2 * kGrid18 && !force) return false;
    return points.InsertSorted(p);
}

void SidePointList::MarkSeen(GridPoint& v, const DirStep& facing, const GridPoint& excluded) {
    int misses = 0;
    const int64_t limit = int64_t(gAITuning.ClearingDistance) * gAITuning.ClearingDistance;
    for (int i = 0; i < points.Count() && misses < 4; ++i) {
        PathPoint& p = points.At(i);
        if (p.visited || GridPointsMatch(p.point, excluded) || p.score == kFixedThreat) continue;
        GridPoint at = v;
        int64_t d = UpdateDistanceSqPlain(at, p.point);
        v.distSq = at.distSq;
        if (d <= limit && p.point.CanSeeAside(v, facing, false)) {
            if (p.score != gAITuning.ThreatOpenDoor) p.visited = 1;
        } else {
            ++misses;
        }
    }
}

void SidePointList::CopyFrom(const SidePointList& other) {
    reference.x = other.reference.x;
    reference.y = other.reference.y;
    reference.z = other.reference.z;
    points.CopyFrom(other.points);
}

int ComputeCoverValue(const GridPoint& P, const DirStep& s, int h) {
    GridPoint D = P;
    D.Step(s.dir, s.level, gAITuning.PositionRatingCheckDistance);
    int sum = 0;
    auto trace = [&sum](const GridPoint& a, const GridPoint& b) {
        uint32_t d = 0;
        uint8_t special = 0;
        int v = GridTrace(a, b, true, d, special);
        if (d > 1) sum += v;
    };
    auto raised = [](GridPoint g, int dy) {
        g.y += dy;
        return g;
    };
    trace(raised(P, 8 * h + 8), raised(D, 8 * h + 8));
    int8_t side = RotatedDirCCW(s.dir, 2);
    for (int turn = 0; turn < 2; ++turn) {
        GridPoint a = P, b = D;
        a.StepLevel(side, 5);
        b.StepLevel(side, 5);
        trace(raised(a, 8 * h), raised(b, 8 * h));
        RotateDirCW(side, 4);
    }
    trace(raised(P, 6 * h - 8), raised(D, 6 * h - 8));
    return (sum + 2) / 4;
}

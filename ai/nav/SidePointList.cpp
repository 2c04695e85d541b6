#include "ai/nav/SidePointList.h"

#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"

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

uint16_t SidePointList::LookUpCell(int i) const {
    KeptPoint& k = kept[static_cast<size_t>(i)];
    k.cell = keptMap->CellOfGridPoint(points.At(i).point);
    k.known = true;
    return k.cell;
}

SidePointList::Kept SidePointList::Keep(const CubeCellMap& map) const {
    const NavWorld* world = &TheNavWorld();
    if (keptMap != &map || keptWorld != world) {
        // Another map or world answers for itself.
        keptMap = &map, keptWorld = world;
        for (KeptPoint& k : kept) k.known = false;
    }
    const int n = points.Count();
    if (kept.size() < static_cast<size_t>(n)) kept.resize(static_cast<size_t>(n));
    bool moved = keptCount != n;
    const PathPoint* p = points.points;
    KeptPoint* k = kept.data();
    for (int i = 0; i < n; ++i) {
        const GridPoint& g = p[i].point;
        if (k[i].x != g.x || k[i].y != g.y || k[i].z != g.z) {
            k[i].x = g.x, k[i].y = g.y, k[i].z = g.z;
            k[i].known = false;
            moved = true;
        }
    }
    if (moved) {
        placesDistinct = true;
        for (int i = 0; i < n && placesDistinct; ++i)
            for (int j = i + 1; j < n; ++j) {
                const GridPoint &a = p[i].point, &b = p[j].point;
                const int64_t dy = int64_t(a.y) - b.y;
                if (a.x == b.x && a.z == b.z && dy < 18 && dy > -18) {
                    placesDistinct = false;
                    break;
                }
            }
        keptCount = n;
    }
    return Kept(*this);
}

void SidePointList::CopyFrom(const SidePointList& other) {
    reference.x = other.reference.x;
    reference.y = other.reference.y;
    reference.z = other.reference.z;
    points.CopyFrom(other.points);
}

namespace {

// One line of a cover probe, from a to b. The heights change from trace to
// trace but x and z do not, so their world values are worked out once.
struct CoverLine {
    void Set(const GridPoint& from, const GridPoint& to) {
        a = from, b = to;
        flatSet = IsCoordSet(a.x) && IsCoordSet(a.z) && IsCoordSet(b.x) && IsCoordSet(b.z);
        ax = GridUnitsToWorld(a.x), az = GridUnitsToWorld(a.z);
        bx = GridUnitsToWorld(b.x), bz = GridUnitsToWorld(b.z);
        Extend(ax, bx);
        Extend(az, bz);
    }

    // As GridTraceEnds.
    static void Extend(float from, float& to) {
        if (from < to) to += 1.0f;
        else if (from > to) to -= 1.0f;
    }

    // 7 when a wall more than one grid unit away stops the line with its ends
    // raised by dyA and dyB, else 0: all the cover sum takes of GridTrace, so
    // only walls need their length.
    int Wall(NavWorld& world, int dyA, int dyB) const {
        const int32_t ay = a.y + dyA, by = b.y + dyB;
        GVector A, B;
        if (flatSet && IsCoordSet(ay) && IsCoordSet(by)) {
            A = {ax, GridUnitsToWorld(ay), az};
            B = {bx, GridUnitsToWorld(by), bz};
            Extend(A.y, B.y);
        } else {
            GridPoint from = a, to = b;
            from.y = ay, to.y = by;
            GridTraceEnds(from, to, A, B);
        }
        const NavTraceResult r = world.Trace(A, B, nullptr, 0x10080u);
        return r.distance != 1e8f && (r.surface & 0xFF) == 128 && GridTraceLongerThanOne(r.distance) ? 7 : 0;
    }

    GridPoint a, b;
    bool flatSet = false;
    float ax = 0, az = 0, bx = 0, bz = 0; // b's already extended
};

// The lines of one cover probe: from the point and from 5 to either side of
// it, out along the step.
struct CoverLines {
    CoverLines() = default;
    CoverLines(const GridPoint& P, const DirStep& s) {
        GridPoint to = P;
        to.Step(s.dir, s.level, gAITuning.PositionRatingCheckDistance);
        line[0].Set(P, to);
        int8_t side = RotatedDirCCW(s.dir, 2);
        for (int turn = 1; turn <= 2; ++turn) {
            GridPoint a = P, b = to;
            a.StepLevel(side, 5);
            b.StepLevel(side, 5);
            line[turn].Set(a, b);
            RotateDirCW(side, 4);
        }
    }

    // The far ends raised a further rise, for a level row the lines were not made at.
    int Value(NavWorld& world, int h, int rise = 0) const {
        int sum = line[0].Wall(world, 8 * h + 8, 8 * h + 8 + rise);
        sum += line[1].Wall(world, 8 * h, 8 * h + rise);
        sum += line[2].Wall(world, 8 * h, 8 * h + rise);
        sum += line[0].Wall(world, 6 * h - 8, 6 * h - 8 + rise);
        return (sum + 2) / 4;
    }

    CoverLine line[3];
};

} // namespace

int ComputeCoverValue(const GridPoint& P, const DirStep& s, int h) {
    return CoverLines(P, s).Value(TheNavWorld(), h);
}

struct CoverProbe::Lines {
    // Made on the middle row; a step up or down only moves the far ends.
    CoverLines byDir[8];
};

CoverProbe::CoverProbe(const GridPoint& P) : lines(new Lines), world(TheNavWorld()) {
    for (int8_t d = 0; d < 8; ++d) lines->byDir[d] = CoverLines(P, DirStep{d, kLevelSame});
    rise = gAITuning.PositionRatingCheckDistance / 2;
}

CoverProbe::~CoverProbe() = default;

void CoverProbe::Values(const DirStep& s, int& high, int& low) const {
    const CoverLines& l = lines->byDir[s.dir];
    const int r = s.level == kLevelDown ? -rise : s.level == kLevelUp ? rise : 0;
    high = l.Value(world, 1, r);
    low = l.Value(world, 0, r);
}

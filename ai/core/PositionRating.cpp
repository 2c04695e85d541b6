#include "ai/core/PositionRating.h"

#include <cmath>
#include <optional>
#include <type_traits>

#include "ai/nav/GridDistance64.h"
#include "ai/core/AILineOfFire.h"
#include "ai/core/AIQueries.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NodeList.h"
#include "ai/nav/PathPoint.h"

namespace {

constexpr int32_t kNoLimit = kGridUnset;
// How far on one axis a cube's stand point may lie from its centre: the outer point (8) of a
// neighbour (24 over), where the nearest usable point is looked for when the centre is not usable.
constexpr int64_t kStandReach = 24 + 8;

// The distance from a to b on one axis, less the slack (never below 0).
int64_t NearerBy(int32_t a, int32_t b, int64_t slack) {
    int64_t d = int64_t(a) - b;
    if (d < 0) d = -d;
    return d > slack ? d - slack : 0;
}

int32_t Dist(int64_t squared) {
    return static_cast<int32_t>(TruncatedRoot64(squared));
}

uint16_t CellOf(const CubeCellMap& map, const GridPoint& g) {
    if (!IsGridPointSet(g)) return 65535;
    GVector w;
    GridToWorld(g, w);
    return map.FindCellForPoint(w.x, w.y, w.z);
}

// Whether a place lies within CharacterClearance of a node of the cell that links into another
// cell. A walk asks it of many places, so the passage nodes' points are gathered once, at the
// first question, instead of walking every node's links for each place.
class PassagePoints {
public:
    explicit PassagePoints(const CubeCell& cell) : cell_(cell) {}

    bool Near(const GridPoint& s) {
        if (count_ < 0) Gather();
        for (int i = 0; i < count_; ++i) {
            // PathDistanceSq64 of the node's point and s.
            const int64_t dx = int64_t(s.x) - points_[i].x, dy = int64_t(s.y) - points_[i].y,
                          dz = int64_t(s.z) - points_[i].z;
            const int64_t flat = dx * dx + dz * dz;
            if (((dy <= 36 && dy >= -36) ? flat : flat + 10 * dy * dy) <= limit_) return true;
        }
        return false;
    }

private:
    void Gather() {
        count_ = 0;
        limit_ = Squared64(gAITuning.CharacterClearance);
        for (int i = 0; i < cell_.waypointCount && i < kMaxCellNodes; ++i) {
            const WaypointNodeRecord* node = cell_.waypoints[i];
            if (node && node->IsPassage()) points_[count_++] = {node->point.x, node->point.y, node->point.z};
        }
    }

    const CubeCell& cell_;
    int count_ = -1;
    int64_t limit_ = 0;
    // Left unset past count_: only the gathered entries are read.
    struct Point {
        int32_t x, y, z;
    } points_[kMaxCellNodes];
};

bool Avoided(PathPointArray* avoid, const GridPoint& g, int32_t radius) {
    return avoid && avoid->Count() > 0 && avoid->FindVisibleWithin(g, radius) >= 0;
}

PathPoint MakePoint(const GridPoint& s, double score, int32_t rank, uint8_t kind) {
    PathPoint p;
    p.point = s;
    p.point2 = s;
    p.score = score;
    p.rank = rank;
    p.kind = kind;
    return p;
}

void Insert(PathPointArray& list, const GridPoint& s, double score, int32_t rank, uint8_t kind = 0) {
    list.InsertSorted(MakePoint(s, score, rank, kind));
}

void Insert(RankedByArrival& list, const GridPoint& s, double score, int32_t rank, uint8_t kind = 0) {
    list.Insert(MakePoint(s, score, rank, kind));
}

void Insert(FirstOfRanked& list, const GridPoint& s, double score, int32_t rank, uint8_t kind = 0) {
    list.Insert(MakePoint(s, score, rank, kind));
}

// Walks the cubes of a candidate iterator, handing each cube's stand point over.
template <class Visit>
void WalkCubes(const CubeCell& cell, const GridPoint& base, int rings, bool coverNodes, int32_t maxDistance,
               Visit&& visit) {
    if (cell.cubeCount <= 0) return;
    CandidateIterator it;
    cell.SetUpIterator(it, base, rings, coverNodes);
    for (int32_t k; (k = cell.NextCandidateCube(it, maxDistance)) >= 0;) {
        const NavCube& cube = cell.cubes[k];
        if constexpr (std::is_invocable_v<Visit, int32_t, const NavCube&>) {
            // A visitor that places its own point only needs to know the cube has one.
            if (!cube.HasStandPoint()) continue;
            if (!visit(k, cube)) return;
        } else {
            GridPoint s;
            if (!cube.PickStandPoint(s)) continue;
            if (!visit(k, cube, s)) return;
        }
    }
}

// Each link of the cell's nodes that leads into another cell: (the linked node, its cell).
template <class Visit> void ForEachPassage(const CubeCellMap& map, uint16_t from, Visit&& visit) {
    const CubeCell& cell = map.GetCubeCell(from);
    for (int i = 0; i < cell.waypointCount; ++i) {
        const WaypointNodeRecord* node = cell.waypoints[i];
        if (!node) continue;
        for (const WaypointNodeRecord* link : node->links) {
            if (!link || link->cell == from || link->cell >= map.cellCount) continue;
            visit(*link, map.GetCubeCell(link->cell));
        }
    }
}

} // namespace

void RateCoverPositions(const CubeCell& cell, const GridPoint& a, const GridPoint& base, const GridPoint& b,
                        int32_t maxFromB, int32_t maxFromA, bool needVisible, bool needHidden, PathPointArray& list,
                        PathPointArray* avoid) {
    PassagePoints passages(cell);
    const int32_t dAB = Dist(PathDistanceSq64(a, b));
    const int64_t maxB = Squared64(maxFromB), maxA = Squared64(maxFromA), nearest = Squared64(48);
    WalkCubes(cell, base, gAITuning.CoverRadius, true, maxFromA, [&](int32_t, const NavCube& cube, GridPoint s) {
        if (Avoided(avoid, cube.centre, gAITuning.CharacterClearance)) return true;
        DirStep t1, t2;
        DirStep::Between(t1, s, b, t2);
        bool low = false;
        double cover = cube.CornerCoverValue(t1, t2, low);
        const int64_t toB = PathDistanceSq64(s, b);
        if (toB > maxB || PathDistanceSq64(s, a) > maxA || toB < nearest) return true;
        double rank = Dist(PathDistanceSq64(s, a));
        if (passages.Near(s)) {
            cover /= 2;
            rank += gAITuning.CoverDistance;
        }
        const double rated = (rank - dAB) - 30 * cover;
        if (list.Count() > 10 && rated > list.At(0).rank + 50) return true;
        double extra = 0;
        if (needVisible || needHidden) {
            const bool visible = CheckLineOfFireAt(s, cell.cellIndex, nullptr, low, b, LineModes{false, false, false, true},
                                                   nullptr);
            if ((needVisible && !visible) || (needHidden && visible)) extra = 1000;
        }
        Insert(list, s, gAITuning.Threat - (low ? 1 : 0), static_cast<int32_t>(std::trunc(rated + extra)));
        return true;
    });
}

bool FindCoverPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, int32_t maxFromB,
                        int32_t maxFromA, bool needVisible, bool needHidden, PathPointArray& list,
                        PathPointArray* avoid, uint8_t side, bool skipTargetCell) {
    list.SetCount(0);
    const uint16_t cellA = CellOf(map, a), cellB = CellOf(map, b);
    if (cellA == 65535 || cellB == 65535) return false;
    RateCoverPositions(map.GetCubeCell(cellA), a, a, b, maxFromB, maxFromA, needVisible, needHidden, list, avoid);
    const int64_t maxA = Squared64(maxFromA), maxB = Squared64(maxFromB);
    ForEachPassage(map, cellA, [&](const WaypointNodeRecord& link, const CubeCell& beyond) {
        if (skipTargetCell && link.cell == cellB) return;
        if (!beyond.IsCleared(side)) return;
        const int64_t fromA = PlainDistanceSq64(a, link.point), fromB = PlainDistanceSq64(b, link.point);
        if (fromA < maxA && fromB < maxB && fromA < Squared64(Dist(fromB)))
            RateCoverPositions(beyond, a, link.point, b, maxFromB, maxFromA, needVisible, needHidden, list, avoid);
    });
    return list.Count() > 0;
}

namespace {

// The approach walk, into the caller's sorted array or into a list that keeps the arrival order. The
// cell of b in the map, when the caller looked it up already, spares looking it up again.
template <class List>
void RateApproach(const CubeCell& cell, const GridPoint& a, const GridPoint& b, List& list, bool preferLeft,
                  bool preferRight, PathPointArray* avoid, int32_t maxDist, const uint16_t* cellOfB = nullptr) {
    PassagePoints passages(cell);
    CubeCellMap* map = gCubeCellMap;
    if (!map) return;
    uint16_t onCell = 65535;
    int32_t onCube = -1;
    if (cellOfB && IsGridPointSet(b)) {
        // LocatePoint of b, its cell known.
        onCell = *cellOfB;
        if (onCell != 65535) {
            const CubeCell& c = map->GetCubeCell(onCell);
            onCube = c.cubeCount > 0 ? c.CubeIndexAt(b) : -1;
        }
    } else {
        map->LocatePoint(b, onCell, onCube);
    }
    if (onCell == 65535 || onCube < 0) return;
    const int32_t dAB = Dist(PlainDistanceSq64(a, b));
    const int32_t proximity = gAITuning.CharacterProximity;
    // A place farther from b than this (or than a is) is no use; as a square, to spare the roots.
    const int64_t limit = maxDist < dAB ? maxDist : dAB;
    if (limit < 0) return;
    const int64_t tooFarSq = Squared64(limit + 1);
    if (cell.cubeCount <= 0) return;
    // The side of the line matters only when a side is preferred.
    const bool sided = preferLeft || preferRight;
    const LineSide line = sided ? LineSide(a, b) : LineSide(b, b);
    const LinesFromCell lines(cell.cellIndex, nullptr, false, b, LineModes{true, false, false, true});
    // The cubes' stand points and eye floors stay as the cell was built, so they are kept with it.
    CubeStandPoints* kept = cell.StandPoints();
    const bool eyesKept = kept && lines.Cell() == &cell;
    const bool avoiding = avoid && avoid->Count() > 0;

    // The place p of cube k, near enough to b (dPBSq away, squared): rated if b can be seen from it.
    // Inlined in both walks: it runs for every place near enough.
    const auto rate = [&](int32_t k, const GridPoint& p, int64_t dPBSq) __attribute__((always_inline)) {
        if (eyesKept && IsGridPointSet(p)) {
            if (!kept->eyeKnown[k]) {
                kept->eyeFloor[k] = EyeFloorAt(cell, p);
                kept->eyeKnown[k] = 1;
            }
            if (!lines.FromEyeFloor(p, kept->eyeFloor[k], nullptr)) return;
        } else if (!lines.From(p, nullptr)) {
            return;
        }
        const int32_t dPB = Dist(dPBSq);
        int32_t rank = Dist(PlainDistanceSq64(p, a));
        if (sided) {
            const int side = line.Of(p);
            if ((preferRight && side > 0) || (preferLeft && side < 0)) rank /= 2;
        }
        if (passages.Near(p)) rank += 12 * proximity;
        if (dPB < 2 * proximity) rank += 8 * proximity;
        Insert(list, p, dPB, rank - (3 * dPB) / 4);
    };
    // Whether cube k has a stand point, from what is kept of it when the cell keeps its points.
    const auto hasStandPoint = [&](int32_t k, const NavCube& cube) {
        if (!kept) return cube.HasStandPoint();
        if (kept->state[k] == CubeStandPoints::kUnknown) {
            if (!cube.HasStandPoint())
                kept->state[k] = CubeStandPoints::kNoStand;
            else
                kept->state[k] = cell.CentreStandPoint(k, kept->point[k]) ? CubeStandPoints::kHas : CubeStandPoints::kNone;
        }
        return kept->state[k] != CubeStandPoints::kNoStand;
    };

    // On one level the rings only widen: a cube of ring r has its centre at least 24r - 12 from b on
    // one axis, and once even a stand point that near is too far, so is the rest.
    const auto ringTooFar = [&](int32_t r) {
        const int64_t nearest = 24 * int64_t(r) - 12 - kStandReach;
        return nearest > 0 && nearest * nearest >= tooFarSq;
    };
    // Cube k, with a stand point and near enough to place: rated from that point unless it is avoided.
    const auto consider = [&](int32_t k, const NavCube& cube) {
        if (avoiding && Avoided(avoid, cube.centre, gAITuning.CharacterClearance)) return;
        GridPoint p;
        if (kept) {
            if (kept->state[k] != CubeStandPoints::kHas) return;
            p = kept->point[k];
        } else if (!cell.CentreStandPoint(k, p)) {
            return;
        }
        const int64_t dPBSq = PlainDistanceSq64(p, b);
        if (dPBSq < tooFarSq) rate(k, p, dPBSq);
    };

    CandidateIterator it;
    cell.SetUpIterator(it, b, gAITuning.ClearRadius, false);
    if (kept && kept->centresOnLattice && !cell.multiLevel) {
        // One level, the cubes' centres where the lattice puts them: the ring walk's own order, and
        // the cubes too far from b passed over on their lattice position without reading them.
        namespace rings = cuberings;
        const int ringCount = it.ringCount < rings::kTableRings ? it.ringCount : rings::kTableRings;
        if (it.by < 0 || it.by >= cell.ny) return;
        // The nearest a stand point of each column and row of the walk can lie to b on that axis,
        // squared; a column or row off the lattice counts as too far, so one test passes over both.
        int64_t nearX[2 * rings::kTableRings + 1], nearZ[2 * rings::kTableRings + 1];
        const auto nearer = [](int64_t centre, int32_t to) {
            const int64_t d = centre > to ? centre - to : to - centre;
            return d > kStandReach ? d - kStandReach : 0;
        };
        for (int d = -(ringCount - 1); d <= ringCount - 1; ++d) {
            const int x = it.bx + d, z = it.bz + d;
            const int64_t ex = nearer(int64_t(cell.gridMin.x) + 24 * x + 12, b.x);
            const int64_t ez = nearer(int64_t(cell.gridMin.z) + 24 * z + 12, b.z);
            nearX[d + rings::kTableRings] = x < 0 || x >= cell.nx ? tooFarSq : ex * ex;
            nearZ[d + rings::kTableRings] = z < 0 || z >= cell.nz ? tooFarSq : ez * ez;
        }
        const int32_t rowBase = int32_t(it.by) * cell.nz;
        uint8_t* state = kept->state.data();
        const GridPoint* standPoint = kept->point.data();
        for (int r = 0; r < ringCount; ++r) {
            if (ringTooFar(r)) break;
            const int start = rings::RingStart(r), size = rings::RingSize(r);
            for (int e = 0; e < size; ++e) {
                const int dx = rings::kRings.dx[start + e], dz = rings::kRings.dz[start + e];
                if (nearX[dx + rings::kTableRings] + nearZ[dz + rings::kTableRings] >= tooFarSq) continue;
                const int32_t k = (rowBase + it.bz + dz) * cell.nx + it.bx + dx;
                const NavCube& cube = cell.cubes[k];
                if (state[k] == CubeStandPoints::kUnknown) hasStandPoint(k, cube);
                const uint8_t st = state[k];
                if (st == CubeStandPoints::kNoStand) continue;
                // consider, with the kept points read in place.
                if (avoiding && Avoided(avoid, cube.centre, gAITuning.CharacterClearance)) continue;
                if (st != CubeStandPoints::kHas) continue;
                const GridPoint& p = standPoint[k];
                const int64_t dPBSq = PlainDistanceSq64(p, b);
                if (dPBSq < tooFarSq) rate(k, p, dPBSq);
            }
        }
        return;
    }
    for (int32_t k; (k = cell.NextCandidateCube(it, maxDist)) >= 0;) {
        if (!cell.multiLevel && ringTooFar(it.ring)) break;
        const NavCube& cube = cell.cubes[k];
        if (!hasStandPoint(k, cube)) continue;
        // The cube's stand point lies within kStandReach of its centre on each axis, so when even
        // the nearest such place is too far from b the cube is passed over without placing it.
        if (IsGridPointSet(cube.centre)) {
            const int64_t ex = NearerBy(cube.centre.x, b.x, kStandReach),
                          ez = NearerBy(cube.centre.z, b.z, kStandReach);
            if (ex * ex + ez * ez >= tooFarSq) continue;
        }
        consider(k, cube);
    }
}

} // namespace

void RateApproachPositions(const CubeCell& cell, const GridPoint& a, const GridPoint& b, PathPointArray& list,
                           bool preferLeft, bool preferRight, PathPointArray* avoid, int32_t maxDist) {
    RateApproach(cell, a, b, list, preferLeft, preferRight, avoid, maxDist);
}

bool FindApproachPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, PathPointArray& list,
                           bool preferLeft, bool preferRight, PathPointArray* avoid, int32_t maxDist) {
    list.SetCount(0);
    const uint16_t cellB = CellOf(map, b);
    if (cellB == 65535) return false;
    RateApproach(map.GetCubeCell(cellB), a, b, list, preferLeft, preferRight, avoid, maxDist);
    return list.Count() > 0;
}

bool FindApproachPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, RankedByArrival& list,
                           bool preferLeft, bool preferRight, PathPointArray* avoid, int32_t maxDist) {
    const uint16_t cellB = CellOf(map, b);
    if (cellB == 65535) return false;
    RateApproach(map.GetCubeCell(cellB), a, b, list, preferLeft, preferRight, avoid, maxDist,
                 &map == gCubeCellMap ? &cellB : nullptr);
    return list.Count() > 0;
}

void RateThreatCover(const CubeCell& cell, const GridPoint& a, const GridPoint& b, const GridPoint& base,
                     PathPointArray& list) {
    PassagePoints passages(cell);
    GridPoint far;
    GridPoint::PointToward(a, b, 120, far);
    const LineModes modes{true, false, false, true};
    WalkCubes(cell, base, 6, false, kNoLimit, [&](int32_t k, const NavCube& cube, GridPoint s) {
        const int32_t dA = Dist(PathDistanceSq64(a, s));
        if (dA <= gAITuning.CharacterClearance) return true;
        DirStep t1, t1b, t2, t2b;
        DirStep::Between(t1, s, far, t1b);
        DirStep::Between(t2, s, a, t2b);
        bool low = false;
        double rating = cube.CoverValue(t1, t1b, low);
        if (t2.dir == t1.dir && t2.level == t1.level) rating -= 2;
        // A wall beside the point on either hand.
        auto sideWall = [&](bool clockwise) {
            DirStep u{clockwise ? RotatedDirCW(t1.dir, 2) : RotatedDirCCW(t1.dir, 2), t1.level};
            const int32_t beside = cell.NeighbourCube(k, u.dir);
            const double value = cube.CoverValue(u, t1, low);
            return value > 2 && (beside < 0 || !IsGridLineClear(s, cell.cubes[beside].centre, false, true));
        };
        if (sideWall(true) || sideWall(false)) rating += 1;
        int8_t offset = 0;
        if (!CheckLineOfFireAtLean(s, cell.cellIndex, nullptr, low, a, modes, nullptr, offset)) rating -= 10;
        if (CheckLineOfFireAt(s, cell.cellIndex, nullptr, low, b, modes, nullptr)) rating -= 2;
        if (passages.Near(s)) rating -= 2;
        Insert(list, s, rating, static_cast<int32_t>(std::trunc(dA - 60 * rating)), static_cast<uint8_t>(offset));
        return true;
    });
}

bool FindThreatCoverPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, PathPointArray& list) {
    list.SetCount(0);
    const uint16_t cellA = CellOf(map, a), cellB = CellOf(map, b);
    if (cellA == 65535 || cellB == 65535 || cellA == cellB) return false;
    RateThreatCover(map.GetCubeCell(cellA), a, b, a, list);
    ForEachPassage(map, cellA, [&](const WaypointNodeRecord& link, const CubeCell& beyond) {
        if (beyond.IsCleared(1) && PlainDistanceSq64(a, link.point) < Squared64(96))
            RateThreatCover(beyond, a, b, link.point, list);
    });
    return list.Count() > 0;
}

void RateFollowPositions(const CubeCell& cell, const GridPoint& a, const GridPoint& b, const GridPoint& base,
                         PathPointArray& list) {
    CubeCellMap* map = gCubeCellMap;
    const bool homeCell = map && CellOf(*map, a) == cell.cellIndex;
    PassagePoints passages(cell);
    WalkCubes(cell, base, 6, false, kNoLimit, [&](int32_t, const NavCube&, GridPoint s) {
        GridPoint leader = a, goal = b;
        if (!IsInStandingRing(s, leader, goal, true)) return true;
        int32_t rank = Dist(PlainDistanceSq64(a, s));
        if (!homeCell) rank += 500;
        else if (passages.Near(s)) rank += 200;
        Insert(list, s, 0.0, rank);
        return true;
    });
}

bool FindFollowPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, PathPointArray& list) {
    list.SetCount(0);
    const uint16_t cellA = CellOf(map, a);
    if (cellA == 65535) return false;
    RateFollowPositions(map.GetCubeCell(cellA), a, b, a, list);
    const int64_t limit = Squared64(int64_t(gAITuning.MaxFollowRange) - gAITuning.CharacterProximity);
    ForEachPassage(map, cellA, [&](const WaypointNodeRecord& link, const CubeCell& beyond) {
        if (beyond.IsCleared(1) && PlainDistanceSq64(a, link.point) < limit) RateFollowPositions(beyond, a, b, link.point, list);
    });
    return list.Count() > 0;
}

void FindCornerPosition(const CubeCell& cell, const GridPoint& a, const GridPoint& b, const GridPoint& c,
                        GridPoint& out, PathPointArray* avoid) {
    DirStep d, d2;
    DirStep::Between(d, a, b, d2);
    PathPointArray first(20);
    const int64_t reach = Squared64(2 * int64_t(gAITuning.CharacterClearance));
    WalkCubes(cell, a, 3, false, kNoLimit, [&](int32_t, const NavCube& cube, GridPoint s) {
        if (Avoided(avoid, s, gAITuning.CharacterClearance)) return true;
        if (PlainDistanceSq64(a, s) >= reach || !IsGridLineClear(s, a, false, true)) return true;
        const int64_t dx = int64_t(c.x) - s.x, dz = int64_t(c.z) - s.z;
        int32_t rank = Dist(dx * dx + dz * dz);
        bool low = false;
        const double cover = cube.CoverValue(d, d2, low);
        if (cover <= 0) rank += 200;
        Insert(first, s, cover, rank);
        return true;
    });
    PathPointArray sided(20);
    sided.CopyFrom(first);
    sided.MarkOtherSide(c, a, b);
    int i = sided.FirstUnvisited();
    if (i >= 0) {
        out = sided.At(i).point;
        return;
    }
    i = first.FirstUnvisited();
    out = i >= 0 ? first.At(i).point : c;
}

bool FindCornerPosition(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, const GridPoint& c,
                        GridPoint& out, PathPointArray* avoid) {
    const uint16_t cellA = CellOf(map, a);
    if (cellA == 65535) {
        out = c;
        return false;
    }
    FindCornerPosition(map.GetCubeCell(cellA), a, b, c, out, avoid);
    return true;
}

void FindFlankPoint(const CubeCell& cell, const GridPoint& a, const GridPoint& g, GridPoint& out,
                    PathPointArray* avoid, bool sameDirection) {
    int8_t d = kDirNone;
    DirStep::FromPoints(d, a, g);
    if (!sameDirection && d < 8) d = OppositeDir(d);
    out = g;
    const int32_t half = Dist(PlainDistanceSq64(a, g)) / 2;
    const int64_t far = Squared64(half);
    WalkCubes(cell, g, 3, false, kNoLimit, [&](int32_t, const NavCube&, GridPoint s) {
        if (Avoided(avoid, s, gAITuning.CharacterClearance) || !IsGridLineClear(g, s, false, true)) return true;
        int8_t toS = kDirNone;
        DirStep::FromPoints(toS, a, s);
        if (toS != d && !DirsWithinOne(toS, d)) return true;
        out = s;
        return PlainDistanceSq64(g, s) <= far;
    });
}

bool FindFlankPoint(const CubeCellMap& map, const GridPoint& a, const GridPoint& g, GridPoint& out,
                    PathPointArray* avoid, bool sameDirection) {
    out = g;
    const uint16_t cellG = CellOf(map, g);
    if (cellG == 65535) return false;
    FindFlankPoint(map.GetCubeCell(cellG), a, g, out, avoid, sameDirection);
    return true;
}

namespace {

// The target's cell and chest point, the same for every place tried in every cell rated.
struct TargetPlace {
    TargetPlace(const GridPoint& b, Char* targetChar) : TargetPlace(b, targetChar, CellIn(gCubeCellMap, b)) {}
    // The cell of b already looked up in the installed map.
    TargetPlace(const GridPoint& b, Char* targetChar, uint16_t cellOfB) : cell(cellOfB) {
        if (targetChar) EyePointAt(b, cell, true, chest);
    }
    static uint16_t CellIn(const CubeCellMap* map, const GridPoint& b) { return map ? CellOf(*map, b) : 65535; }
    uint16_t cell;
    GridPoint chest;
};

template <class List>
bool RateEngageInto(const CubeCell& cell, const GridPoint& a, const GridPoint& b, Char* self, Char* targetChar,
                    bool targetCrouch, List& list, int32_t maxDist, int32_t minTargetDist,
                    const EngageModes& modes, PathPointArray* avoid, bool strict, const TargetPlace& target) {
    PassagePoints passages(cell);
    const uint16_t targetCell = target.cell;
    const GridPoint& chest = target.chest;
    const int64_t minTarget = Squared64(minTargetDist), maxTarget = Squared64(maxDist);
    const int64_t throwRange = Squared64(gAITuning.ThrowDistance);
    const int64_t clearance = Squared64(gAITuning.CharacterClearance);
    bool inserted = false;
    // Every place of the cell traces to the character with the same eye heights and flags.
    std::optional<ChestLinesFromCell> chestLines;
    if (targetChar) chestLines.emplace(cell.cellIndex, self, LineModes{false, modes.m2, false, modes.m4});
    WalkCubes(cell, a, gAITuning.ViewRadius, true, maxDist, [&](int32_t, const NavCube& cube, GridPoint s) {
        if (PathDistanceSq64(a, s) < Squared64(kGrid12)) s = a;
        int32_t penalty = 0;
        if (Avoided(avoid, s, gAITuning.CharacterClearance - 4) || (strict && PathDistanceSq64(a, s) < clearance))
            penalty = 500;
        const int64_t dT = PlainDistanceSq64(s, b);
        if (dT < minTarget) penalty += 500;
        DirStep t1, t2;
        DirStep::Between(t1, s, b, t2);
        bool low = false;
        const double cover = cube.CoverValue(t1, t2, low);
        bool visible, onCharacter = false;
        int8_t offset = 0;
        if (targetChar) {
            GridPoint aim;
            visible = chestLines->Lean(s, low, LineEnd{b, targetCell, targetChar, targetCrouch}, chest, aim,
                                       &onCharacter, offset);
        } else {
            visible = CheckLineOfFireAtLean(s, cell.cellIndex, self, low, b,
                                            LineModes{modes.m1, modes.m2, modes.m3, modes.m4}, &onCharacter, offset);
        }
        const bool qualifies =
            (visible && (!modes.m3 || dT <= throwRange)) || (!visible && !modes.m2 && !modes.m3 && onCharacter);
        if (!qualifies) return true;
        double rank = Dist(PlainDistanceSq64(s, a)) - Dist(dT) / 4;
        if (passages.Near(s)) rank += 200;
        else rank = std::trunc(rank - 20 * cover);
        if (dT > maxTarget) rank += 500;
        if (onCharacter && !visible) rank += 500;
        rank += penalty;
        const int before = list.Count();
        Insert(list, s, low ? gAITuning.NonThreat : gAITuning.Threat, static_cast<int32_t>(rank),
               static_cast<uint8_t>(offset));
        inserted = inserted || list.Count() != before;
        return true;
    });
    return inserted;
}

} // namespace

bool RateEngagePositions(const CubeCell& cell, const GridPoint& a, const GridPoint& b, Char* self, Char* targetChar,
                         bool targetCrouch, PathPointArray& list, int32_t maxDist, int32_t minTargetDist,
                         const EngageModes& modes, PathPointArray* avoid, bool strict) {
    return RateEngageInto(cell, a, b, self, targetChar, targetCrouch, list, maxDist, minTargetDist, modes, avoid,
                          strict, TargetPlace(b, targetChar));
}

bool FindEngagePosition(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, Char* self, Char* targetChar,
                        bool targetCrouch, EngageResult& out, int32_t maxDist, int32_t minTargetDist,
                        const EngageModes& modes, PathPointArray* avoid, bool strict, uint8_t side,
                        bool clearedOnly) {
    const uint16_t cellA = CellOf(map, a), cellB = CellOf(map, b);
    if (cellA == 65535 || cellB == 65535) return false;
    out = EngageResult{};
    out.point = a;
    // Only the best place is wanted: the ranking keeps it without a sorted list of its own.
    FirstOfRanked list(20);
    const TargetPlace target(b, targetChar, &map == gCubeCellMap ? cellB : TargetPlace::CellIn(gCubeCellMap, b));
    bool found = RateEngageInto(map.GetCubeCell(cellA), a, b, self, targetChar, targetCrouch, list, maxDist,
                                minTargetDist, modes, avoid, strict, target);
    if (cellA != cellB) {
        AIRoute& route = ScratchRoute();
        if (SearchNodePath(route, cellA, cellB, a, b, side != 0, false) == 1) {
            GridPoint previous, last;
            route.route.GetLastStep(previous, last);
            const uint16_t between = CellOf(map, previous);
            if (between != 65535 && between != cellA && (!clearedOnly || map.GetCubeCell(between).IsCleared(side)))
                found |= RateEngageInto(map.GetCubeCell(between), previous, b, self, targetChar, targetCrouch, list,
                                        maxDist, minTargetDist, modes, avoid, false, target);
            if (!clearedOnly || map.GetCubeCell(cellB).IsCleared(side))
                found |= RateEngageInto(map.GetCubeCell(cellB), last, b, self, targetChar, targetCrouch, list, maxDist,
                                        minTargetDist, modes, avoid, false, target);
        }
    }
    if (!found || list.Count() == 0) return false;
    const PathPoint& best = list.First();
    out.point = best.point;
    out.kind = best.kind;
    out.lowThreat = best.score < gAITuning.Threat ? 1 : 0;
    return true;
}

// Walk tests inside one AI cell: neighbours, single steps, straight walks
// and the corner points that make a bend walkable.
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"

namespace {

// The % operator keeps the sign of its left side, so adding 8 and reducing again brings negative
// directions back into 0..7: -1 gives 7, 10 gives 2.
int Wrap(int v) { return ((v % 8) + 8) % 8; }

} // namespace

// Finds the cube entered by leaving k in direction e, one level up or down where the cube's step
// flags say so. The result is -1 for an index or direction out of range, a place outside the
// lattice, or a side that cannot be left.
int32_t CubeCell::NeighbourCube(int32_t k, int e) const {
    if (k < 0 || k >= cubeCount || e < 0 || e > 8) return -1;
    const NavCube& cube = cubes[k];
    int x = cube.ix + DirDx(e), y = cube.iy, z = cube.iz + DirDz(e);
    if (cube.CanStepUp(9, e)) ++y;
    else if (cube.CanStepDown(9, e)) --y;
    if (!InLattice(x, y, z)) return -1;
    if (!cube.CanLeave(e, kUsableSet)) return -1;
    // The answer is looked up again from the middle of the reached cube, with the floor height of
    // its centre point added. That height can carry the point across a level boundary, so the cube
    // returned need not be the one at x, y, z.
    GridPoint c = MakeGridPoint(gridMin.x + 24 * x + 12, gridMin.y + 36 * y + 18, gridMin.z + 24 * z + 12);
    const NavCube& reached = cubes[LinearIndex(x, y, z)];
    if (reached.floorHeight[8] != kNoFloor) c.y += reached.floorHeight[8];
    return CubeIndexAt(c);
}

// Direction 8 succeeds without writing out, so the caller must fill it beforehand, as
// CanWalkStraight does with next. For other directions out starts as g and still equals g when the
// step fails.
bool CubeCell::StepTarget(const GridPoint& g, int e, GridPoint& out) const {
    if (e == 8) return true;
    out = g;
    if (cubeCount <= 0 || e < 0 || e > 7) return false;
    int x, y, z;
    LocateInCell(g, x, y, z);
    const NavCube* cube = CubeAt(x, y, z);
    if (!cube) return false;
    GridPoint probe = g;
    int8_t p = 8;
    cube->NearestPoint(probe, p);
    int8_t level = cube->CanStepUp(p, e) ? kLevelUp : cube->CanStepDown(p, e) ? kLevelDown : kLevelSame;
    // The direction's bit has to be set whichever level was chosen above, so a step up or down
    // alone is not enough.
    if (!((cube->levelMask[p] >> e) & 1)) return false;
    int q = 0;
    int32_t k = NeighbourStep(LinearIndex(x, y, z), p, DirStep{int8_t(e), level}, q);
    if (k < 0) return false;
    cubes[k].GetStandPoint(q, out);
    return true;
}

// Gives 1 when both points share a cube and its nearest point, 0 when they differ, and 255 when
// there is no map or a point lies in another cell. As 255 is non-zero, compare the result with 1
// instead of testing it for truth.
uint8_t CubeCell::SameStandPoint(const GridPoint& a, const GridPoint& b) const {
    CubeCellMap* map = gCubeCellMap;
    if (!map || cubeCount <= 0) return 255;
    GVector wa, wb;
    GridToWorld(a, wa);
    GridToWorld(b, wb);
    if (map->FindCellForPoint(wa.x, wa.y, wa.z) != cellIndex || map->FindCellForPoint(wb.x, wb.y, wb.z) != cellIndex)
        return 255;
    int32_t ka = CubeIndexAt(a), kb = CubeIndexAt(b);
    if (ka != kb) return 0;
    GridPoint pa = a, pb = b;
    int8_t qa = 8, qb = 8;
    cubes[ka].NearestPoint(pa, qa);
    cubes[kb].NearestPoint(pb, qb);
    return qa == qb ? 1 : 0;
}

// Both ends are inclusive, and the height range has one level more than the lattice: with
// gridMin.y = 0 and ny = 2, heights 0 to 108 pass. The sums are made in 64 bits so that they
// cannot overflow.
bool CubeCell::ContainsGridPoint(const GridPoint& g) const {
    if (!IsGridPointSet(g) || !IsGridPointSet(gridMin)) return false;
    return g.x >= gridMin.x && g.x <= int64_t(gridMin.x) + 24 * nx && g.y >= gridMin.y &&
           g.y <= int64_t(gridMin.y) + 36 * (ny + 1) && g.z >= gridMin.z && g.z <= int64_t(gridMin.z) + 24 * nz;
}

// Walks from stand point to stand point, each round stepping toward a sample that moves along the
// line to b. It succeeds once the walker and b share a nearest point and that point is usable; a
// refused step or a second level change fails it.
bool CubeCell::CanWalkStraight(const GridPoint& a, const GridPoint& b) const {
    if (cubeCount <= 0 || !ContainsGridPoint(a) || !ContainsGridPoint(b)) return false;
    GridPoint start = a;
    int32_t length = TruncatedRoot(UpdateDistanceSqPlain(start, b));
    GridPoint current = a, lineStart = a;
    int32_t travelled = 4;
    int levelChanges = 0;
    // Every round moves the point; a bounded number of rounds covers any line in the cell.
    const int64_t maxRounds = int64_t(length) / 7 + 4 * (int64_t(nx) + nz + ny) + 16;
    for (int64_t round = 0; round < maxRounds; ++round) {
        uint8_t same = SameStandPoint(current, b);
        if (same == 1) break;
        if (same == 255) return false;
        int32_t k = CubeIndexAt(current);
        GridPoint probe = current;
        int8_t p = 8;
        cubes[k].NearestPoint(probe, p);
        GridPoint sample;
        // Samples lie 4, 11, 18... units along the line. With a length of 20 the next one, 25, is
        // past the end, so b itself becomes the target.
        if (travelled > length) sample = b;
        else GridPoint::PointToward(lineStart, b, travelled, sample);
        int32_t ks = CubeIndexAt(sample);
        GridPoint sprobe = sample;
        int8_t q = 8;
        cubes[ks].NearestPoint(sprobe, q);
        GridPoint ps, qs;
        cubes[k].GetStandPoint(p, ps);
        cubes[ks].GetStandPoint(q, qs);
        int8_t d = kDirNone;
        DirStep::FromPoints(d, ps, qs);
        GridPoint next = current;
        if (!StepTarget(current, d, next)) return false;
        // A round that cannot move any more (b straight above or below, or a step that lands where it
        // started) ends the walk instead of repeating for ever.
        if (d == kDirNone && travelled > length) return false;
        if (d != kDirNone && next.x == current.x && next.y == current.y && next.z == current.z) return false;
        if (d < 8 && (cubes[k].CanStepUp(p, d) || cubes[k].CanStepDown(p, d))) {
            // One change of level is allowed for the whole walk, also after the line has been
            // restarted below.
            if (++levelChanges > 1) return false;
            int32_t kn = CubeIndexAt(next);
            GridPoint nprobe = next;
            int8_t np = 8;
            cubes[kn].NearestPoint(nprobe, np);
            // A level step can land off the old line, so the line to b is drawn anew from the
            // landing point and its length measured again. The addition below then puts the next
            // sample 7 units along it.
            if (np != p || kn != k) {
                lineStart = next;
                travelled = 0;
                start = next;
                length = TruncatedRoot(UpdateDistanceSqPlain(start, b));
            }
        }
        current = next;
        travelled += 7;
        // Running out of rounds counts as blocked, so the code after the loop is reached only
        // through the break above.
        if (round + 1 == maxRounds) return false;
    }
    // SameStandPoint compares points without asking whether they can be used, so that is settled
    // here.
    int32_t kb = CubeIndexAt(b);
    GridPoint bprobe = b;
    int8_t bp = 8;
    cubes[kb].NearestPoint(bprobe, bp);
    return cubes[kb].IsPointUsable(bp);
}

// Tries ever longer detours and takes the first that walks: through the shared cube, one corner in
// b's cube, one in a's cube, then one in each. On failure both outputs equal b. A single corner is
// reported as c1 = c2 or with c2 = b.
bool CubeCell::FindCornerPoints(const GridPoint& a, const GridPoint& b, GridPoint& c1, GridPoint& c2) const {
    c1 = c2 = b;
    if (cubeCount <= 0) return false;
    int8_t d = kDirNone;
    DirStep::FromPoints(d, a, b);
    if (d > 7) d = 0;
    int r = Wrap(d + 4);
    const NavCube& A = cubes[CubeIndexAt(a)];
    const NavCube& B = cubes[CubeIndexAt(b)];
    GridPoint bprobe = b;
    int8_t bp = 8;
    B.NearestPoint(bprobe, bp);
    const bool bUsable = B.IsPointUsable(bp);
    auto usablePoint = [](const NavCube& cube, int x, GridPoint& out) {
        if (!cube.IsPointUsable(x)) return false;
        cube.GetStandPoint(x, out);
        return true;
    };
    if (&A == &B && bUsable) {
        for (int x = 0; x <= 8; ++x) {
            GridPoint s;
            if (usablePoint(A, x, s) && CanWalkStraight(a, s) && CanWalkStraight(s, b)) {
                c1 = s;
                c2 = b;
                return true;
            }
        }
        GridPoint t;
        bool stepped = StepTarget(a, Wrap(d - 1), t);
        if (!stepped) stepped = StepTarget(a, Wrap(d + 1), t);
        if (stepped && CanWalkStraight(t, b)) {
            c1 = t;
            c2 = b;
            return true;
        }
    }
    // Starts at the side of b's cube facing a and fans out: for r = 2 the order is 2, 3, 1, 4, 0,
    // 5, 7. The far side and the centre are not tried. The leg from the corner to b is not tested,
    // as ExpandPath either drops b or checks the following leg itself.
    for (int n = 0; n <= 3; ++n) {
        for (int x : {Wrap(r + n), Wrap(r - n)}) {
            if (n == 0 && x != Wrap(r + n)) continue;
            GridPoint s;
            if (!usablePoint(B, x, s)) continue;
            if (GridPointsMatch(s, a)) continue;
            if (CanWalkStraight(a, s)) {
                c1 = c2 = s;
                return true;
            }
        }
    }
    if (bUsable) {
        for (int n = 0; n <= 3; ++n)
            for (int x : {Wrap(d + n), Wrap(d - n)}) {
                GridPoint s;
                if (usablePoint(A, x, s) && CanWalkStraight(a, s) && CanWalkStraight(s, b)) {
                    c1 = s;
                    c2 = b;
                    return true;
                }
            }
    }
    for (int n = 0; n <= 3; ++n)
        for (int y : {Wrap(r + n), Wrap(r - n)}) {
            if (n == 0 && y != Wrap(r + n)) continue;
            GridPoint s2;
            if (!usablePoint(B, y, s2)) continue;
            for (int m = 0; m <= 3; ++m)
                for (int x : {Wrap(d + m), Wrap(d - m)}) {
                    if (m == 0 && x != Wrap(d + m)) continue;
                    GridPoint s1;
                    if (usablePoint(A, x, s1) && CanWalkStraight(a, s1) && CanWalkStraight(s1, s2)) {
                        c1 = s1;
                        c2 = s2;
                        return true;
                    }
                }
        }
    return false;
}

// True when some usable point of k has a step down in direction e that ends in k itself or in a
// cube whose centre lies that way. EvaluateNeighbours relies on this before it descends.
bool CubeCell::CanStepDownToward(int32_t k, int e) const {
    if (k < 0 || k >= cubeCount || e < 0 || e > 7) return false;
    const NavCube& cube = cubes[k];
    for (int p = 0; p <= 8; ++p) {
        if (!((cube.downMask[p] >> e) & 1)) continue;
        int q = 0;
        int32_t n = NeighbourStep(k, p, DirStep{int8_t(e), kLevelDown}, q);
        if (n < 0 || !cubes[n].IsPointUsable(q)) continue;
        if (n == k) return true;
        int8_t d = kDirNone;
        DirStep::FromPoints(d, cube.centre, cubes[n].centre);
        if (d == e || d == 8) return true;
    }
    return false;
}

// For another cell n, one link to a third cell is enough. When n is this cell, two links leading
// out are needed, and links are counted, not cells, so two into the same neighbour suffice.
bool CubeCell::LinksBeyond(uint16_t n) const {
    int seen = 0;
    for (int i = 0; i < waypointCount; ++i)
        for (WaypointNodeRecord* link : waypoints[i]->links) {
            if (!link || link->cell == n || link->cell == cellIndex) continue;
            if (n != cellIndex) return true;
            if (++seen >= 2) return true;
        }
    return false;
}

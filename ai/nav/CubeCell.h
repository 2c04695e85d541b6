#pragma once
// One AI cell: the cube lattice over a room (and the rooms joined to it),
// with the waypoint and threat nodes that lie in it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/nav/CubeRings.h"
#include "ai/nav/NavCube.h"
#include "ai/nav/SidePointList.h"
#include "ai/nav/WaypointNodeRecord.h"

class NavRoom;
class GStream;
class SpawnUsage;

inline constexpr int kMaxCellEntities = 5;
inline constexpr int kMaxCellNodes = 100;
// Lattices beyond this many cubes get none (the cell is then unusable).
inline constexpr int32_t kMaxCellCubes = 1000000;

// The ring walk around a lattice position (and, optionally, the cover nodes) shared by the searches.
struct CandidateIterator {
    int16_t bx = 0, by = 0, bz = 0;
    int16_t entry = 0;
    int16_t ring = 0;
    int16_t levelOffset = 0;
    uint8_t ringCount = 3;
    uint8_t spare = 0;
    uint8_t visitCoverNodes = 0;
    int8_t waypoint = -1;
    int8_t setUpNode = -1;
    GridPoint reference;
    int16_t levelStep = 0; // index into the level offset order
};

// Per cube of a cell: its centre stand point (CentreStandPoint) and the floor under the eyes over
// that point, worked out on first use and kept while the cubes stay those InitCubes made.
struct CubeStandPoints {
    // kNoStand: the cube has no usable point at all (HasStandPoint); kNone: it has, but its centre
    // moves to none.
    enum : uint8_t { kUnknown = 0, kNone = 1, kHas = 2, kNoStand = 3 };
    const NavCube* cubes = nullptr;
    int32_t count = 0;
    // Every cube's centre is set and where the lattice puts it, so a walk may reject a cube on its
    // lattice position alone.
    bool centresOnLattice = false;
    std::vector<GridPoint> point;
    std::vector<uint8_t> state;
    std::vector<int32_t> eyeFloor;
    std::vector<uint8_t> eyeKnown;
};

class CubeCell {
public:
    CubeCell();
    ~CubeCell();
    CubeCell(const CubeCell&) = delete;
    CubeCell& operator=(const CubeCell&) = delete;

    // Collects the rooms and sizes the lattice; the cube count.
    int32_t MeasureCell(NavRoom* primary);
    // False only when a build was cancelled; the stream, when given, holds the records.
    bool InitCubes(NavRoom* primary, uint16_t index, GStream* stream);
    bool HasCellEntity(const NavRoom* room) const;
    bool HasCellEntityAt(float x, float y, float z) const;
    bool HasEntityNamed(const char* name) const;

    // In the header: every walk and lookup starts with these.
    // A point below the lattice's corner clamps to 0 before the divide, which is then unsigned (a multiply
    // and a shift); the quotient of anything short of one cube below was 0 anyway.
    void GridToLattice(const GridPoint& g, int& ix, int& iy, int& iz) const {
        ix = LatticeAxis<24>(int64_t(g.x) - gridMin.x, nx);
        iy = ny == 1 ? 0 : LatticeAxis<36>(int64_t(g.y) - gridMin.y, ny);
        iz = LatticeAxis<24>(int64_t(g.z) - gridMin.z, nz);
    }
    // The lattice index along one axis of an offset from the corner, within 0..n-1 (0 when n is none).
    template <uint32_t kSize> static int LatticeAxis(int64_t offset, int n) {
        const int64_t q = static_cast<int64_t>(uint64_t(offset < 0 ? 0 : offset) / kSize);
        return int(q >= n ? (n > 0 ? n - 1 : 0) : q);
    }
    // The lattice position of g, lowered a level when g is over no floor of its cube but on one below.
    void LocateInCell(const GridPoint& g, int& ix, int& iy, int& iz) const {
        GridToLattice(g, ix, iy, iz);
        if (iy > 0) LowerOntoFloor(g, ix, iy, iz);
    }
    int32_t CubeIndexAt(const GridPoint& g) const {
        if (cubeCount <= 0) return 0;
        int x, y, z;
        LocateInCell(g, x, y, z);
        const int32_t i = LinearIndex(x, y, z);
        return i < 0 ? 0 : i;
    }
    int32_t LinearIndex(int ix, int iy, int iz) const { return (iy * nz + iz) * nx + ix; }
    // The six bounds tested together: the ring walks ask it of positions that fall in and out of
    // the lattice in no order a branch predictor would learn.
    bool InLattice(int ix, int iy, int iz) const {
        return (ix >= 0) & (iy >= 0) & (iz >= 0) & (ix < nx) & (iy < ny) & (iz < nz);
    }
    NavCube* CubeAt(int ix, int iy, int iz) { return InLattice(ix, iy, iz) ? &cubes[LinearIndex(ix, iy, iz)] : nullptr; }
    const NavCube* CubeAt(int ix, int iy, int iz) const {
        return InLattice(ix, iy, iz) ? &cubes[LinearIndex(ix, iy, iz)] : nullptr;
    }
    // From cube k at point p along a step: the linear index reached (or -1) and its point.
    int32_t NeighbourStep(int32_t k, int p, const DirStep& step, int& q) const;

    bool SnapToUsable(GridPoint& g) const;
    bool MoveToNearestUsable(GridPoint& g) const;
    // MoveToNearestUsable of cube k's centre, answered at once when its middle point is usable.
    bool CentreStandPoint(int32_t k, GridPoint& out) const;
    bool FindNearestUsablePoint(GridPoint& g) const;
    // The kept stand points of the cell's built cubes; null for cubes set up by hand.
    CubeStandPoints* StandPoints() const {
        CubeStandPoints* c = standPoints.get();
        return c && c->cubes == cubes.get() && c->count == cubeCount ? c : MakeStandPoints();
    }
    // The next lattice position of the walk (its linear index), or -1 when it is over. The common step,
    // the next entry of a ring around the base inside the lattice, is taken here; the rest in the walk.
    int32_t NextCandidateCube(CandidateIterator& it, int32_t maxDistance) const {
        namespace rings = cuberings;
        // One branch for all the tests: they are cheap, and the last of them fails at each ring's end.
        if ((it.waypoint < 0) & (it.waypoint < waypointCount) & (cubeCount > 0) & (it.ring < it.ringCount) &
            (it.ring < rings::kTableRings) & (it.ring >= 0) & (it.entry >= 0) & (it.entry < rings::RingSize(it.ring))) {
            const int e = rings::RingStart(it.ring) + it.entry;
            const int x = it.bx + rings::kRings.dx[e], y = it.by + it.levelOffset, z = it.bz + rings::kRings.dz[e];
            if (InLattice(x, y, z)) {
                ++it.entry;
                return LinearIndex(x, y, z);
            }
        }
        return WalkOn(it, maxDistance);
    }
    void SetUpIterator(CandidateIterator& it, const GridPoint& g, int ringCount, bool coverNodes) const;

    void MarkCleared(uint8_t side);
    void ResetCleared(uint8_t side);
    bool IsCleared(uint8_t side) const;
    bool LinksToCell(uint16_t index) const;
    // A start place: a free usable cube weighted by its cover toward the nearest passage, moved to the
    // nearest usable point and tried against the world (after five stuck tries the last stands), facing
    // the nearest waypoint in sight; the mode has no effect.
    void PickSpawnPoint(int32_t mode, const SpawnUsage& usage, GridPoint& outPoint, float& outFacing,
                        uint32_t& outCube) const;
    bool FindEscapeNode(GridPoint& point) const;

    // Walk tests.
    int32_t NeighbourCube(int32_t cube, int e) const;
    bool StepTarget(const GridPoint& g, int e, GridPoint& out) const;
    uint8_t SameStandPoint(const GridPoint& a, const GridPoint& b) const;
    bool ContainsGridPoint(const GridPoint& g) const;
    bool CanWalkStraight(const GridPoint& a, const GridPoint& b) const;
    bool FindCornerPoints(const GridPoint& a, const GridPoint& b, GridPoint& c1, GridPoint& c2) const;
    bool CanStepDownToward(int32_t cube, int e) const;
    bool LinksBeyond(uint16_t n) const;
    // The nearest node within MaxWaypointUseRange with a clear line from g; null when none.
    WaypointNodeRecord* NearestVisibleWaypoint(const GridPoint& g) const;

    // Passages and the side point lists; side 1 the officers' camp, 0 the other.
    // The nearest passage (with a filter: only one into that cell): the far node's point and cell.
    bool FindDoorNear(const GridPoint& g, GridPoint& outPoint, uint16_t& outCell, const CubeCell* filter) const;
    // The first passage node between 12 and 72 away, in sight of g, leading into cell n; unset when none.
    void FindPassageToward(const GridPoint& g, uint16_t n, GridPoint& out) const;
    // The points a team must watch before a device goes in through the entry.
    void BuildSidePoints(const GridPoint& entry, const GridPoint& fallback, uint8_t side);
    // 1 when the clockwise side of a->b holds more than twice the other's points, -1 the other way, else 0.
    int CountPointsBySide(const GridPoint& a, const GridPoint& b, uint8_t side) const;
    void MarkSidePointsSeen(const GridPoint& g, const DirStep& facing, uint8_t side);
    bool IsSidePointDone(const GridPoint& g, uint8_t side) const;
    // The n-th point not yet done; unset and 0 when there is none.
    void GetSidePoint(int n, GridPoint& out, double& rating, uint8_t side) const;
    bool MarkSidePointDone(const GridPoint& g, uint8_t side);
    SidePointList& SidePoints(uint8_t side) { return sidePoints[side ? 1 : 0]; }
    const SidePointList& SidePoints(uint8_t side) const { return sidePoints[side ? 1 : 0]; }

    // The builder's steps.
    void ComputeStepMasks(NavCube& cube);
    bool ValidateReachability();
    // Bit p of entry k: point p of cube k can be walked to from the given point.
    std::vector<uint16_t> ReachableFrom(int32_t fromCube, int fromPoint) const;
    void ProbeCube(NavCube& cube);

    // The text map of the cell: mode 0 movement, 1 cover.
    void Dump(int mode) const;

    const char* PrimaryName() const;
    NavRoom* Primary() const { return entityCount > 0 ? entities[0] : nullptr; }

    std::unique_ptr<NavCube[]> cubes;
    int16_t nx = 0, ny = 0, nz = 0;
    int16_t usedMin[3] = {0, 0, 0};
    int16_t usedMax[3] = {0, 0, 0};
    int32_t cubeCount = 0;
    int32_t usableCubeCount = 0;
    float worldMin[3] = {0, 0, 0};
    GridPoint gridMin;
    uint16_t cellIndex = 65535;
    NavRoom* entities[kMaxCellEntities] = {};
    int8_t entityCount = 0;
    uint8_t multiLevel = 0;
    uint8_t outdoor = 0;
    WaypointNodeRecord* waypoints[kMaxCellNodes] = {};
    int8_t waypointCount = 0;
    ThreatNodeRecord* threats[kMaxCellNodes] = {};
    int8_t threatCount = 0;
    uint8_t chemLightDropped = 0;
    SidePointList sidePoints[2];

    void ProbeFloors(NavCube& cube);
    bool ProbeBody(NavCube& cube, int p);
    void ProbeCover(NavCube& cube);
    void AssignNodes();

private:
    CubeStandPoints* MakeStandPoints() const;
    mutable std::unique_ptr<CubeStandPoints> standPoints;
    uint8_t keepsStandPoints = 0;
    void RecomputeAllMasks();
    int32_t WalkOn(CandidateIterator& it, int32_t maxDistance) const;
    void SkipOutside(CandidateIterator& it, int rings, int x, int y, int z) const;
    void LowerOntoFloor(const GridPoint& g, int& ix, int& iy, int& iz) const;
};

// One step from point p of a cube in direction d: the cube offsets and the point
// reached, for every p and d (8 none). Inline: the mask builder asks 25 times for each point.
struct NeighbourMove {
    int8_t dx, dz, point;
};
inline constexpr auto kNeighbourMoves = [] {
    std::array<std::array<NeighbourMove, 9>, 9> moves{};
    for (int p = 0; p <= 8; ++p)
        for (int d = 0; d <= 8; ++d) {
            int sx = kCompassDx[p] + kCompassDx[d], sz = kCompassDz[p] + kCompassDz[d];
            int8_t dx = 0, dz = 0;
            if (sx >= 2) dx = 1, sx -= 3;
            if (sx <= -2) dx = -1, sx += 3;
            if (sz >= 2) dz = 1, sz -= 3;
            if (sz <= -2) dz = -1, sz += 3;
            moves[std::size_t(p)][std::size_t(d)] = {dx, dz, kDirByOffsets[std::size_t(sx + 1)][std::size_t(sz + 1)]};
        }
    return moves;
}();

inline int32_t CubeCell::NeighbourStep(int32_t k, int p, const DirStep& step, int& q) const {
    if (k < 0 || k >= cubeCount || step.dir < 0 || step.dir > 8) return -1;
    const NavCube& cube = cubes[k];
    // A point outside 0..8 has no offsets, as the centre.
    const NeighbourMove& move = kNeighbourMoves[p >= 0 && p <= 8 ? std::size_t(p) : 8][std::size_t(step.dir)];
    const int x = cube.ix + move.dx, z = cube.iz + move.dz;
    const int y = cube.iy + (step.level == 0 ? -1 : step.level == 2 ? 1 : 0);
    if (!InLattice(x, y, z)) return -1;
    q = move.point;
    return LinearIndex(x, y, z);
}

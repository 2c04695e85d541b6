#include "ai/nav/GridQueries.h"

#include <cmath>
#include <cstdint>

#include "ai/nav/NavWorld.h"

int GetSideOfLine(const GridPoint& c, const GridPoint& a, const GridPoint& b) {
    return LineSide(a, b).Of(c);
}

LineSide::LineSide(const GridPoint& a, const GridPoint& b) : from(a) {
    degenerate = GridPointsNear(a, b);
    if (degenerate) return;
    DirStep abP, abS;
    DirStep::Between(abP, a, b, abS);
    primary = abP.dir, secondary = abS.dir;
}

namespace {

// IsDirCWOf(d, o, false) and IsDirCCWOf(d, o, false) for d and o 0..8, in bits 0 and 1.
constexpr auto kTurnOf = [] {
    struct Table {
        uint8_t bits[9][9] = {};
    } t;
    for (int d = 0; d <= 8; ++d)
        for (int o = 0; o <= 8; ++o) {
            if (o == 8) {
                t.bits[d][o] = d == 8 ? 3 : 0;
                continue;
            }
            if (d == 8 || d == o || d == (o + 4) % 8) continue;
            const int cw = (d - o + 8) % 8, ccw = (o - d + 8) % 8;
            t.bits[d][o] = uint8_t((cw >= 1 && cw <= 3 ? 1 : 0) | (ccw >= 1 && ccw <= 3 ? 2 : 0));
        }
    return t;
}();

} // namespace

int LineSide::Of(const GridPoint& c) const {
    if (degenerate) return 0;
    // Only the compass directions count, so the level of a-c is not needed.
    bool high = false, low = false;
    int8_t acP = kDirNone;
    DirStep::FromPoints(acP, from, c, &high, &low);
    // RotateDirCCW / RotateDirCW by one, in place: a compass direction turns, none stays none.
    int8_t acS = acP;
    if (acS >= 0 && acS < 8 && (high || low)) acS = static_cast<int8_t>((acS + (high ? 7 : 1)) & 7);
    if (acP >= 0 && acP <= 8 && acS >= 0 && acS <= 8 && primary >= 0 && primary <= 8 && secondary >= 0 &&
        secondary <= 8) {
        const uint8_t pp = kTurnOf.bits[acP][primary], ps = kTurnOf.bits[acP][secondary],
                      ss = kTurnOf.bits[acS][secondary];
        if (pp & 1) return (ps & 1) && secondary != primary ? 2 : 1;
        if (ss & 1) return 1;
        if (pp & 2) return (ps & 2) && secondary != primary ? -2 : -1;
        if (ss & 2) return -1;
        return 0;
    }
    if (IsDirCWOf(acP, primary, false))
        return IsDirCWOf(acP, secondary, false) && secondary != primary ? 2 : 1;
    if (IsDirCWOf(acS, secondary, false)) return 1;
    if (IsDirCCWOf(acP, primary, false))
        return IsDirCCWOf(acP, secondary, false) && secondary != primary ? -2 : -1;
    if (IsDirCCWOf(acS, secondary, false)) return -1;
    return 0;
}

bool IsGridLineClear(const GridPoint& a, const GridPoint& b, bool flag1, bool flag2) {
    GVector wa, wb;
    GridToWorld(a, wa);
    GridToWorld(b, wb);
    uint32_t flags = flag1 ? (flag2 ? 0x10080u : 0x10084u) : (flag2 ? 0x210080u : 0x210094u);
    return TheNavWorld().Trace(wa, wb, nullptr, flags).distance == 1e8f;
}

bool IsGridLineClearFrom(const GridPoint& a, const GridPoint& b, bool flag1) {
    return IsGridLineClear(b, a, flag1, true);
}

namespace {
// The first thing hit from `from` to `to` is a door that is not open.
bool FindDoorOnWorldLine(NavWorld& world, const GVector& from, const GVector& to, NavDoor*& door) {
    door = nullptr;
    NavTraceResult hit = world.Trace(from, to, nullptr, 0x210088u);
    if (hit.distance != 1e8f && hit.door && !(hit.door->Flags() & 0x40)) {
        door = hit.door;
        return true;
    }
    return false;
}
} // namespace

bool FindDoorOnLine(GridPoint& a, const GridPoint& b, NavDoor*& door, bool extend) {
    GridPoint from = a, to = b;
    if (extend) {
        int32_t len = TruncatedRoot(UpdateDistanceSqPlain(a, b));
        GridPoint::PointToward(a, b, len + 5, to);
        if (IsGridPointSet(b)) {
            GridPoint back = b;
            len = TruncatedRoot(UpdateDistanceSqPlain(back, a));
            GridPoint::PointToward(b, a, len + 5, from);
        }
    }
    GVector wa, wb;
    GridToWorld(from, wa);
    GridToWorld(to, wb);
    return FindDoorOnWorldLine(TheNavWorld(), wa, wb, door);
}

namespace {
// The corners of a ring as steps from its centre.
// Direction 8 is none: its step is the centre itself.
struct RingCorners {
    explicit RingCorners(int radius) {
        for (int d = 0; d <= 8; ++d) {
            GridPoint p;
            p.x = p.y = p.z = 0;
            p.StepLevel(d, radius);
            dx[d] = p.x, dz[d] = p.z;
        }
    }
    int32_t dx[9], dz[9];
};

bool FindDoorOnRing(const GridPoint& centre, const RingCorners& ring, NavDoor*& door) {
    // Each corner ends one side and starts the next: converted once. The side of direction 7
    // ends at its step along direction 8, the centre, so the last probe runs inward.
    GVector corners[9];
    for (int d = 0; d <= 8; ++d) {
        GridPoint p = centre;
        p.x += ring.dx[d];
        p.z += ring.dz[d];
        GridToWorld(p, corners[d]);
    }
    NavWorld& world = TheNavWorld();
    for (int d = 0; d < 8; ++d)
        if (FindDoorOnWorldLine(world, corners[d], corners[d + 1], door)) return true;
    return false;
}
} // namespace

bool FindDoorAround(const GridPoint& centre, NavDoor*& door) {
    static const RingCorners ring(8);
    return FindDoorOnRing(centre, ring, door);
}

bool FindDoorAroundNear(const GridPoint& centre, NavDoor*& door) {
    static const RingCorners ring(5);
    return FindDoorOnRing(centre, ring, door);
}

int8_t GridTrace(const GridPoint& a, const GridPoint& b, bool flag, uint32_t& distance, uint8_t& special) {
    GVector A, B;
    GridTraceEnds(a, b, A, B);
    NavTraceResult r = TheNavWorld().Trace(A, B, nullptr, flag ? 0x10080u : 0x1009Cu);
    special = (r.surface & 0x400) ? 1 : 0;
    if (r.distance == 1e8f) {
        distance = kGridUnset;
        return 0;
    }
    distance = GridTraceLength(r.distance);
    switch (r.surface & 0xFF) {
    case 128: return 7;
    case 0: case 4: case 8: case 16: return 0;
    default: special = 0; return 0;
    }
}

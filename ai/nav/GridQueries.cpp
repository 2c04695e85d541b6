#include "ai/nav/GridQueries.h"

#include <cmath>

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

int LineSide::Of(const GridPoint& c) const {
    if (degenerate) return 0;
    // Only the compass directions count, so the level of a-c is not needed.
    bool high = false, low = false;
    int8_t acP = kDirNone;
    DirStep::FromPoints(acP, from, c, &high, &low);
    int8_t acS = acP;
    if (high) RotateDirCCW(acS, 1);
    else if (low) RotateDirCW(acS, 1);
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
bool FindDoorOnWorldLine(const GVector& from, const GVector& to, NavDoor*& door) {
    door = nullptr;
    NavTraceResult hit = TheNavWorld().Trace(from, to, nullptr, 0x210088u);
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
    return FindDoorOnWorldLine(wa, wb, door);
}

namespace {
bool FindDoorOnRing(const GridPoint& centre, int radius, NavDoor*& door) {
    // Each corner ends one side and starts the next: converted once.
    GVector corners[8];
    for (int d = 0; d < 8; ++d) {
        GridPoint p = centre;
        p.StepLevel(d, radius);
        GridToWorld(p, corners[d]);
    }
    for (int d = 0; d < 8; ++d)
        if (FindDoorOnWorldLine(corners[d], corners[(d + 1) % 8], door)) return true;
    return false;
}
} // namespace

bool FindDoorAround(const GridPoint& centre, NavDoor*& door) { return FindDoorOnRing(centre, 8, door); }
bool FindDoorAroundNear(const GridPoint& centre, NavDoor*& door) { return FindDoorOnRing(centre, 5, door); }

int8_t GridTrace(const GridPoint& a, const GridPoint& b, bool flag, uint32_t& distance, uint8_t& special) {
    GVector A, B;
    GridToWorld(a, A);
    GridToWorld(b, B);
    // One unit further along each axis that moves.
    auto extend = [](float from, float& to) {
        if (from < to) to += 1.0f;
        else if (from > to) to -= 1.0f;
    };
    extend(A.x, B.x);
    extend(A.y, B.y);
    extend(A.z, B.z);
    NavTraceResult r = TheNavWorld().Trace(A, B, nullptr, flag ? 0x10080u : 0x1009Cu);
    special = (r.surface & 0x400) ? 1 : 0;
    if (r.distance == 1e8f) {
        distance = kGridUnset;
        return 0;
    }
    double g = std::sqrt(double(r.distance)) / 1.5;
    distance = static_cast<uint32_t>(g + 0.5); // never negative, so the cast truncates as trunc would
    if (distance == 0 && r.distance != 0.0f) distance = 1;
    switch (r.surface & 0xFF) {
    case 128: return 7;
    case 0: case 4: case 8: case 16: return 0;
    default: special = 0; return 0;
    }
}

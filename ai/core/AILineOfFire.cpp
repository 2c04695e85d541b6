#include "ai/core/AILineOfFire.h"

#include <cmath>
#include <cstring>

#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NavWorld.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"

namespace {

bool RoomMakesCrouch(const CubeCell& cell) {
    const NavRoom* room = cell.Primary();
    return room && room->MustCrouch() != 0;
}

// The eight compass floors read as one word against the centre's, repeated.
bool IsLevelCube(const NavCube& cube) {
    uint64_t compass = 0;
    std::memcpy(&compass, cube.floorHeight, 8);
    return compass == 0x0101010101010101ull * cube.floorHeight[8];
}

NavTraceResult TraceLine(const GVector& start, const GVector& end, Char* ignore, uint32_t flags) {
    NavWorld& world = TheNavWorld();
    return ignore ? world.TraceIgnoring(start, end, ignore, flags) : world.Trace(start, end, nullptr, flags);
}

// The compass direction turned a quarter anticlockwise (side -1) or clockwise (+1);
// no direction stays none. RotateDirCCW/CW by 2, worked out in place.
int8_t QuarterTurn(int8_t dir, int side) {
    if (dir < 0 || dir >= 8) return dir;
    return static_cast<int8_t>((dir + (side < 0 ? 6 : 2)) & 7);
}

// The primary direction of DirStep::Between, without its level and second choice.
int8_t DirectionBetween(const GridPoint& from, const GridPoint& to) { return DirStep::Toward(from, to); }

// Inline: the character lines step to their side aims for every pair.
inline GridPoint Stepped(const GridPoint& p, int8_t dir) {
    GridPoint out = p;
    out.StepLevel(dir, kGrid12);
    return out;
}

// The eye's height over the floor in the cell: the chest when crouched or the room makes everyone crouch.
int32_t EyeRise(const CubeCell& c, bool crouch) {
    return crouch || RoomMakesCrouch(c) ? gAITuning.FloorToChest : gAITuning.FloorToHead;
}

// The eye's y over p in its cube.
int32_t EyeHeightOver(const NavCube& navCube, const GridPoint& p, int32_t rise) {
    // Only the floor under the nearest stand point matters: on a level cube any point will do.
    int8_t nearest = 8;
    if (!IsLevelCube(navCube)) {
        GridPoint probe = p;
        navCube.NearestPoint(probe, nearest);
    }
    // Stand points lie half a cube (18) above the floor.
    return navCube.StandHeight(nearest) - 18 + rise;
}

} // namespace

GridPoint SidePoint(const GridPoint& p, const GridPoint& from, const GridPoint& to, int side) {
    return Stepped(p, QuarterTurn(DirectionBetween(from, to), side));
}

void EyePointAt(const GridPoint& p, uint16_t cell, bool crouch, GridPoint& out) {
    out = p;
    const CubeCellMap* map = gCubeCellMap;
    if (!map || !IsGridPointSet(p)) return;
    const CubeCell* c = nullptr;
    int32_t cube = -1;
    if (cell == 65535) {
        map->LocatePoint(p, cell, cube);
        if (cell == 65535 || cube < 0) return;
        c = &map->cells[cell];
    } else {
        // A cell past the map, or one without cubes, leaves the point its own eye.
        if (cell >= map->cellCount) return;
        c = &map->cells[cell];
        if (c->cubeCount <= 0) return;
        cube = c->CubeIndexAt(p);
    }
    out.y = EyeHeightOver(c->cubes[cube], p, EyeRise(*c, crouch));
}

namespace {

// The traces one line test sends, worked out once for every line from the same eye.
struct LinePlan {
    LinePlan(const GridPoint& eyePoint, Char* source, const LineModes& modes) : eye(eyePoint) {
        GridCoordsToWorld(eye.x, eye.y, eye.z, eyeWorld);
        LineTraceFlags(source, modes, ignore, flags, doorFlags);
    }
    LinePlan(const GridPoint& eyePoint, Char* ignoring, uint32_t traceFlags, uint32_t doorTraceFlags)
        : eye(eyePoint), ignore(ignoring), flags(traceFlags), doorFlags(doorTraceFlags) {
        GridCoordsToWorld(eye.x, eye.y, eye.z, eyeWorld);
    }

    static void LineTraceFlags(Char* source, const LineModes& modes, Char*& ignore, uint32_t& flags,
                               uint32_t& doorFlags) {
        const uint32_t base = modes.extraSolid || IsPaintballGame() ? kLineTraceExtraSolid : 0;
        ignore = source && !modes.noIgnore ? source : nullptr;
        flags = base | (modes.character || ignore ? kLineTraceCharacters : kLineTraceSolids);
        doorFlags = !modes.character && modes.door ? base | kLineTraceWorld : 0;
    }

    bool Test(const GridPoint& target, bool* hitCharacter) const {
        GridPoint end;
        GridPoint::PointToward(target, eye, 2, end);
        GVector to;
        GridCoordsToWorld(end.x, end.y, end.z, to);
        return TestTo(to, hitCharacter);
    }

    // The line to a world end point already worked out.
    bool TestTo(const GVector& to, bool* hitCharacter) const {
        NavTraceResult hit = TraceLine(eyeWorld, to, ignore, flags);
        if (hit.distance == 1e8f) return true;
        // A shut door is looked through: what lies beyond it decides.
        if (doorFlags && hit.door && hit.door->State() != 2) {
            hit = TraceLine(eyeWorld, to, nullptr, doorFlags);
            if (hit.distance == 1e8f) return true;
        }
        if (hitCharacter && hit.hitEntity && hit.hitEntity->IsCharacter()) *hitCharacter = true;
        return false;
    }

    // Read in place rather than copied, and by its coordinates: the eye was just written field by field.
    const GridPoint& eye;
    GVector eyeWorld;
    Char* ignore = nullptr;
    uint32_t flags = 0, doorFlags = 0;
};

} // namespace

bool TestLineOfFire(const GridPoint& eye, Char* source, const GridPoint& target, const LineModes& modes,
                    bool* hitCharacter) {
    return LinePlan(eye, source, modes).Test(target, hitCharacter);
}

bool CheckLineOfFireAt(const GridPoint& p, uint16_t cell, Char* source, bool crouch, const GridPoint& target,
                       const LineModes& modes, bool* hitCharacter) {
    GridPoint eye;
    EyePointAt(p, cell, crouch, eye);
    return TestLineOfFire(eye, source, target, modes, hitCharacter);
}

LinesFromCell::LinesFromCell(uint16_t cellIndex, Char* source, bool crouch, const GridPoint& target,
                             const LineModes& modes)
    : cellIndex_(cellIndex), source_(source), crouch_(crouch), target_(target), modes_(modes) {
    const CubeCellMap* map = gCubeCellMap;
    if (!map || cellIndex >= map->cellCount || map->GetCubeCell(cellIndex).cubeCount <= 0) return;
    cell_ = &map->GetCubeCell(cellIndex);
    rise_ = EyeRise(*cell_, crouch);
    LinePlan::LineTraceFlags(source, modes, ignore_, flags_, doorFlags_);
}

bool LinesFromCell::From(const GridPoint& p, bool* hitCharacter) const {
    if (!cell_) return CheckLineOfFireAt(p, cellIndex_, source_, crouch_, target_, modes_, hitCharacter);
    GridPoint eye = p;
    if (IsGridPointSet(p)) eye.y = EyeHeightOver(cell_->cubes[cell_->CubeIndexAt(p)], p, rise_);
    return LinePlan(eye, ignore_, flags_, doorFlags_).Test(target_, hitCharacter);
}

int32_t EyeFloorAt(const CubeCell& cell, const GridPoint& p) {
    return EyeHeightOver(cell.cubes[cell.CubeIndexAt(p)], p, 0);
}

bool LinesFromCell::FromEyeFloor(const GridPoint& p, int32_t eyeFloor, bool* hitCharacter) const {
    if (!cell_) return From(p, hitCharacter);
    GridPoint eye = p;
    eye.y = eyeFloor + rise_;
    return LinePlan(eye, ignore_, flags_, doorFlags_).Test(target_, hitCharacter);
}

bool CheckLineOfFireAtLean(const GridPoint& p, uint16_t cell, Char* source, bool crouch, const GridPoint& target,
                           const LineModes& modes, bool* hitCharacter, int8_t& sideOffset) {
    sideOffset = 0;
    if (CheckLineOfFireAt(p, cell, source, crouch, target, modes, hitCharacter)) return true;
    const int8_t toward = DirectionBetween(p, target);
    for (int side : {-1, 1}) {
        if (CheckLineOfFireAt(Stepped(p, QuarterTurn(toward, side)), cell, source, crouch, target, modes,
                              hitCharacter)) {
            sideOffset = static_cast<int8_t>(side);
            return true;
        }
    }
    return false;
}

namespace {

// The lines from one eye (over `from`) to the target's chest, its head when it stands, and beside it.
// Every line's end is worked out before the first trace, so that no trace waits on the arithmetic of
// its end; PointToward's shared entry is then left as the lines tested one by one would leave it.
// The ends are PointToward's parts on plain coordinates: a line either keeps the
// entry's differences (its pair matches) or refills them, and the entry is only written at the end.
// toward: DirectionBetween(from, to.point) when the caller has it, else -1.
bool TraceToChestFrom(const GridPoint& from, const LinePlan& line, const LineEnd& to, const GridPoint& chest,
                      GridPoint& aimPoint, bool* hitCharacter, int8_t toward = -1) {
    const GridPoint& eye = line.eye;
    struct Aim {
        int32_t x, y, z;
    };
    Aim aims[4];
    int count = 0;
    aims[count++] = {chest.x, chest.y, chest.z};
    if (!to.crouch) aims[count++] = {chest.x, chest.y + (gAITuning.FloorToHead - gAITuning.FloorToChest), chest.z};
    if (toward < 0) toward = DirectionBetween(from, to.point);
    for (int side : {-1, 1}) {
        const GridPoint beside = Stepped(chest, QuarterTurn(toward, side));
        aims[count++] = {beside.x, beside.y, beside.z};
    }
    // Line i's refill of the entry; filled[i] the last line up to i that refilled it, -1 while the
    // lines match the entry as it came.
    gridpoint_detail::TowardCache fills[4];
    int filled[4];
    int last = -1;
    GVector ends[4];
    for (int i = 0; i < count; ++i) {
        const Aim& a = aims[i];
        const gridpoint_detail::TowardCache* c = last < 0 ? &gridpoint_detail::towardCache : &fills[last];
        // A refill's second point is the eye itself; the shared entry seldom holds the pair, and is
        // asked its first point first.
        const bool holds = CoordsMatch(c->fromX, c->fromY, c->fromZ, a.x, a.y, a.z) &&
                           (last >= 0 || CoordsMatch(c->toX, c->toY, c->toZ, eye.x, eye.y, eye.z));
        if (!holds) {
            gridpoint_detail::TowardSet(fills[i], a.x, a.y, a.z, eye.x, eye.y, eye.z);
            last = i;
            c = &fills[i];
        }
        filled[i] = last;
        int32_t ex = a.x, ey = a.y, ez = a.z;
        if (c->length != 0.0) {
            ex = gridpoint_detail::TowardCoord(a.x, c->dx, 2, c->length);
            ey = gridpoint_detail::TowardCoord(a.y, c->dy, 2, c->length);
            ez = gridpoint_detail::TowardCoord(a.z, c->dz, 2, c->length);
        }
        GridCoordsToWorld(ex, ey, ez, ends[i]);
    }
    int decided = count - 1;
    bool clear = false;
    for (int i = 0; i < count; ++i) {
        if (line.TestTo(ends[i], hitCharacter)) {
            decided = i;
            clear = true;
            break;
        }
    }
    const uint32_t aimDistSq = chest.distSq;
    aimPoint.x = aims[decided].x, aimPoint.y = aims[decided].y, aimPoint.z = aims[decided].z;
    aimPoint.distSq = aimDistSq;
    if (const int k = filled[decided]; k >= 0) gridpoint_detail::towardCache = fills[k];
    return clear;
}

// TraceToChestFrom for the lines of fire of an engagement, where the first line nearly always decides:
// each line's end is worked out only when its turn comes, through PointToward itself, as the lines
// tested one by one.
bool TraceToChestFirstAlone(const GridPoint& from, const LinePlan& line, const LineEnd& to, const GridPoint& chest,
                            GridPoint& aimPoint, bool* hitCharacter, int8_t toward = -1) {
    const GridPoint& eye = line.eye;
    // The scratch word of the aim point is the chest's, whichever line decides.
    GridPoint aim = chest;
    const int count = to.crouch ? 3 : 4;
    bool clear = false;
    for (int i = 0;; ++i) {
        if (i > 0) {
            if (i == 1 && !to.crouch) {
                aim.y = chest.y + (gAITuning.FloorToHead - gAITuning.FloorToChest);
            } else {
                if (toward < 0) toward = DirectionBetween(from, to.point);
                aim = Stepped(chest, QuarterTurn(toward, i == count - 1 ? 1 : -1));
            }
        }
        GridPoint end;
        GridPoint::PointToward(aim, eye, 2, end);
        GVector w;
        GridCoordsToWorld(end.x, end.y, end.z, w);
        if (line.TestTo(w, hitCharacter)) {
            clear = true;
            break;
        }
        if (i == count - 1) break;
    }
    aimPoint.x = aim.x, aimPoint.y = aim.y, aimPoint.z = aim.z;
    aimPoint.distSq = chest.distSq;
    return clear;
}

// The target's chest point worked out by the caller, who may try several eyes on it.
// firstAlone: TraceToChestFirstAlone.
bool TraceToChest(const LineEnd& from, const LineEnd& to, const GridPoint& chest, GridPoint& aimPoint,
                  const LineModes& modes, bool* hitCharacter, bool firstAlone = false) {
    GridPoint eye;
    EyePointAt(from.point, from.cell, from.crouch, eye);
    const LinePlan line(eye, from.character, modes);
    return firstAlone ? TraceToChestFirstAlone(from.point, line, to, chest, aimPoint, hitCharacter)
                      : TraceToChestFrom(from.point, line, to, chest, aimPoint, hitCharacter);
}

} // namespace

bool TraceToCharacter(const LineEnd& from, const LineEnd& to, GridPoint& aimPoint, const LineModes& modes,
                      bool* hitCharacter) {
    GridPoint chest;
    EyePointAt(to.point, to.cell, true, chest);
    return TraceToChest(from, to, chest, aimPoint, modes, hitCharacter);
}

bool TraceToCharacterAt(const LineEnd& from, const GridPoint& eye, const LineEnd& to, const GridPoint& chest,
                        GridPoint& aimPoint, const LineModes& modes, bool* hitCharacter, int8_t toward) {
    const LinePlan line(eye, from.character, modes);
    return TraceToChestFrom(from.point, line, to, chest, aimPoint, hitCharacter, toward);
}

namespace {
uint32_t gSightFrame = 0;
uint32_t gSightFrames = 0;
} // namespace

SightFrame::SightFrame() {
    if (++gSightFrames == 0) ++gSightFrames;
    gSightFrame = gSightFrames;
}

SightFrame::~SightFrame() { gSightFrame = 0; }

uint32_t SightFrame::Current() { return gSightFrame; }

void EyePointMemo::Get(const GridPoint& p, uint16_t pointCell, bool crouched, GridPoint& out) {
    const uint32_t now = gSightFrame;
    if (now && frame == now && x == p.x && y == p.y && z == p.z && cell == pointCell && crouch == crouched) {
        out = point;
        // EyePointAt copies the scratch word of p along.
        out.distSq = p.distSq;
        return;
    }
    EyePointAt(p, pointCell, crouched, out);
    if (!now) return;
    frame = now;
    x = p.x, y = p.y, z = p.z;
    cell = pointCell;
    crouch = crouched;
    point = out;
}

bool TraceToCharacterLean(const LineEnd& from, const LineEnd& to, GridPoint& aimPoint, const LineModes& modes,
                          bool* hitCharacter, int8_t& sideOffset) {
    GridPoint chest;
    EyePointAt(to.point, to.cell, true, chest);
    return TraceToChestLean(from, to, chest, aimPoint, modes, hitCharacter, sideOffset);
}

ChestLinesFromCell::ChestLinesFromCell(uint16_t cellIndex, Char* source, const LineModes& modes)
    : cellIndex_(cellIndex) {
    LinePlan::LineTraceFlags(source, modes, ignore_, flags_, doorFlags_);
    const CubeCellMap* map = gCubeCellMap;
    if (!map || cellIndex >= map->cellCount || map->GetCubeCell(cellIndex).cubeCount <= 0) return;
    cell_ = &map->GetCubeCell(cellIndex);
    standRise_ = EyeRise(*cell_, false);
    crouchRise_ = EyeRise(*cell_, true);
}

// EyePointAt in the lines' cell.
GridPoint ChestLinesFromCell::EyeAt(const GridPoint& p, bool crouch) const {
    GridPoint eye;
    if (!cell_) {
        EyePointAt(p, cellIndex_, crouch, eye);
        return eye;
    }
    eye = p;
    if (IsGridPointSet(p)) eye.y = EyeHeightOver(cell_->cubes[cell_->CubeIndexAt(p)], p, crouch ? crouchRise_ : standRise_);
    return eye;
}

bool ChestLinesFromCell::Lean(const GridPoint& from, bool crouch, const LineEnd& to, const GridPoint& chest,
                              GridPoint& aimPoint, bool* hitCharacter, int8_t& sideOffset) const {
    sideOffset = 0;
    if (TraceToChestFirstAlone(from, LinePlan(EyeAt(from, crouch), ignore_, flags_, doorFlags_), to, chest,
                               aimPoint, hitCharacter))
        return true;
    const int8_t toward = DirectionBetween(from, to.point);
    for (int side : {-1, 1}) {
        const GridPoint leaned = Stepped(from, QuarterTurn(toward, side));
        if (TraceToChestFirstAlone(leaned, LinePlan(EyeAt(leaned, crouch), ignore_, flags_, doorFlags_), to,
                                   chest, aimPoint, hitCharacter)) {
            sideOffset = static_cast<int8_t>(side);
            return true;
        }
    }
    return false;
}

bool TraceToChestLean(const LineEnd& from, const LineEnd& to, const GridPoint& chest, GridPoint& aimPoint,
                      const LineModes& modes, bool* hitCharacter, int8_t& sideOffset) {
    sideOffset = 0;
    if (TraceToChest(from, to, chest, aimPoint, modes, hitCharacter, true)) return true;
    const int8_t toward = DirectionBetween(from.point, to.point);
    for (int side : {-1, 1}) {
        LineEnd leaned = from;
        leaned.point = Stepped(from.point, QuarterTurn(toward, side));
        if (TraceToChest(leaned, to, chest, aimPoint, modes, hitCharacter, true)) {
            sideOffset = static_cast<int8_t>(side);
            return true;
        }
    }
    return false;
}

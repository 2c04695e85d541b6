#include "ai/core/AILineOfFire.h"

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

NavTraceResult TraceLine(const GVector& start, const GVector& end, Char* ignore, uint32_t flags) {
    NavWorld& world = TheNavWorld();
    return ignore ? world.TraceIgnoring(start, end, ignore, flags) : world.Trace(start, end, nullptr, flags);
}

} // namespace

GridPoint SidePoint(const GridPoint& p, const GridPoint& from, const GridPoint& to, int side) {
    DirStep primary, secondary;
    DirStep::Between(primary, from, to, secondary);
    int8_t dir = primary.dir;
    if (side < 0) RotateDirCCW(dir, 2);
    else RotateDirCW(dir, 2);
    GridPoint out = p;
    out.StepLevel(dir, kGrid12);
    return out;
}

void EyePointAt(const GridPoint& p, uint16_t cell, bool crouch, GridPoint& out) {
    out = p;
    CubeCellMap* map = gCubeCellMap;
    if (!map || !IsGridPointSet(p)) return;
    int32_t cube = -1;
    if (cell == 65535) map->LocatePoint(p, cell, cube);
    else if (cell < map->cellCount && map->GetCubeCell(cell).cubeCount > 0) cube = map->GetCubeCell(cell).CubeIndexAt(p);
    if (cell == 65535 || cube < 0) return;
    const CubeCell& c = map->GetCubeCell(cell);
    const NavCube& navCube = c.cubes[cube];
    GridPoint probe = p;
    int8_t nearest = 8;
    navCube.NearestPoint(probe, nearest);
    GridPoint stand;
    navCube.GetStandPoint(nearest, stand);
    const int32_t height = crouch || RoomMakesCrouch(c) ? gAITuning.FloorToChest : gAITuning.FloorToHead;
    // Stand points lie half a cube (18) above the floor.
    out.y = stand.y - 18 + height;
}

bool TestLineOfFire(const GridPoint& eye, Char* source, const GridPoint& target, const LineModes& modes,
                    bool* hitCharacter) {
    GridPoint end;
    GridPoint::PointToward(target, eye, 2, end);
    GVector from, to;
    GridToWorld(eye, from);
    GridToWorld(end, to);
    const uint32_t base = modes.extraSolid || IsPaintballGame() ? kLineTraceExtraSolid : 0;
    Char* ignore = source && !modes.noIgnore ? source : nullptr;
    NavTraceResult hit;
    if (modes.character) {
        hit = TraceLine(from, to, ignore, base | kLineTraceCharacters);
    } else {
        hit = TraceLine(from, to, ignore, base | (ignore ? kLineTraceCharacters : kLineTraceSolids));
        // A shut door is looked through: what lies beyond it decides.
        if (modes.door && hit.distance != 1e8f && hit.door && hit.door->State() != 2)
            hit = TraceLine(from, to, nullptr, base | kLineTraceWorld);
    }
    if (hit.distance == 1e8f) return true;
    if (hitCharacter && hit.hitEntity && hit.hitEntity->IsCharacter()) *hitCharacter = true;
    return false;
}

bool CheckLineOfFireAt(const GridPoint& p, uint16_t cell, Char* source, bool crouch, const GridPoint& target,
                       const LineModes& modes, bool* hitCharacter) {
    GridPoint eye;
    EyePointAt(p, cell, crouch, eye);
    return TestLineOfFire(eye, source, target, modes, hitCharacter);
}

bool CheckLineOfFireAtLean(const GridPoint& p, uint16_t cell, Char* source, bool crouch, const GridPoint& target,
                           const LineModes& modes, bool* hitCharacter, int8_t& sideOffset) {
    sideOffset = 0;
    if (CheckLineOfFireAt(p, cell, source, crouch, target, modes, hitCharacter)) return true;
    for (int side : {-1, 1}) {
        if (CheckLineOfFireAt(SidePoint(p, p, target, side), cell, source, crouch, target, modes, hitCharacter)) {
            sideOffset = static_cast<int8_t>(side);
            return true;
        }
    }
    return false;
}

bool TraceToCharacter(const LineEnd& from, const LineEnd& to, GridPoint& aimPoint, const LineModes& modes,
                      bool* hitCharacter) {
    GridPoint chest, eye;
    EyePointAt(to.point, to.cell, true, chest);
    EyePointAt(from.point, from.cell, from.crouch, eye);
    aimPoint = chest;
    if (TestLineOfFire(eye, from.character, aimPoint, modes, hitCharacter)) return true;
    if (!to.crouch) {
        aimPoint = chest;
        aimPoint.y += gAITuning.FloorToHead - gAITuning.FloorToChest;
        if (TestLineOfFire(eye, from.character, aimPoint, modes, hitCharacter)) return true;
    }
    for (int side : {-1, 1}) {
        aimPoint = SidePoint(chest, from.point, to.point, side);
        if (TestLineOfFire(eye, from.character, aimPoint, modes, hitCharacter)) return true;
    }
    return false;
}

bool TraceToCharacterLean(const LineEnd& from, const LineEnd& to, GridPoint& aimPoint, const LineModes& modes,
                          bool* hitCharacter, int8_t& sideOffset) {
    sideOffset = 0;
    if (TraceToCharacter(from, to, aimPoint, modes, hitCharacter)) return true;
    for (int side : {-1, 1}) {
        LineEnd leaned = from;
        leaned.point = SidePoint(from.point, from.point, to.point, side);
        if (TraceToCharacter(leaned, to, aimPoint, modes, hitCharacter)) {
            sideOffset = static_cast<int8_t>(side);
            return true;
        }
    }
    return false;
}

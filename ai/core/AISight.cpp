// A brain's lines of sight and fire: range, field of view and darkness in
// front of the traces from its eyes.
#include "ai/core/AICharacter.h"
#include "ai/core/AILineOfFire.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/NavWorld.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"

namespace {

uint16_t CellAt(const GridPoint& p) {
    CubeCellMap* map = gCubeCellMap;
    if (!map || !IsGridPointSet(p)) return 65535;
    GVector w;
    GridToWorld(p, w);
    return map->FindCellForPoint(w.x, w.y, w.z);
}

bool IsDarkCell(uint16_t cell) {
    CubeCellMap* map = gCubeCellMap;
    if (!map || cell >= map->cellCount) return false;
    const NavRoom* room = map->GetCubeCell(cell).Primary();
    return room && room->LightLevel() == 1;
}

bool WithinOne(int8_t a, int8_t b) { return a == b || DirsWithinOne(a, b); }

} // namespace

LineEnd AICharacter::EyeEnd(const GridPoint& toward) const {
    LineEnd end{position, cell, character, mover.crouch != 0};
    const int lean = mover.leanSide;
    if (lean == 1 || lean == 2) {
        end.point = SidePoint(position, position, toward, lean == 1 ? -1 : 1);
        end.cell = CellAt(end.point);
    }
    return end;
}

LineEnd AICharacter::BodyEnd() const { return LineEnd{position, cell, character, mover.crouch != 0}; }

namespace {
LineOfSightObserver gSightObserver = nullptr;
} // namespace

void SetLineOfSightObserver(LineOfSightObserver observer) {
    gSightObserver = observer;
}

bool AICharacter::CheckLineOfSight(AICharacter& target) {
    if (gSightObserver) gSightObserver(*this, target);
    if (!IsGridPointSet(target.position) || !IsGridPointSet(position)) return false;
    const uint16_t targetCell = target.cell != 65535 ? target.cell : CellAt(target.position);
    if (targetCell == 65535) {
        // Whoever wandered out of every room leaves the game; a player is only unseen.
        if (target.character && !target.character->IsClientControlled()) target.character->Evacuate(nullptr);
        return false;
    }
    const int64_t d = PathDistanceSq64(position, target.position);
    if (d > Squared64(gAITuning.MaxViewRange)) return false;
    int8_t toward = -1;
    if (d > Squared64(2 * int64_t(gAITuning.CharacterProximity))) {
        int8_t facing = kDirNone;
        toward = DirStep::Toward(position, target.position);
        if (character) DirFromAngle(facing, character->mAimHeading.value);
        if (IsCoopGameType() && IsDarkCell(targetCell) && !target.IsFiring() && !target.IsLightOn() &&
            !(IsLightOn() && WithinOne(toward, facing)))
            return false;
        if (facing != kDirNone && WithinOne(toward, OppositeDir(facing))) return false;
        // An officer who has this one in view is seen back.
        if (kind != kBrainOfficer && target.kind == kBrainOfficer && target.vision.CanSee(this, true)) return true;
    }
    GridPoint aim;
    return CanSeeCharacter(target, aim, LineModes{false, false, false, true}, toward);
}

bool AICharacter::CanSeeCharacter(AICharacter& target, GridPoint& aimPoint, const LineModes& modes, int8_t toward) {
    const LineEnd to = target.BodyEnd();
    const LineEnd from = EyeEnd(target.position);
    // A leaning looker's eyes are beside its place: the lines' direction is its own.
    if (mover.leanSide == 1 || mover.leanSide == 2) toward = -1;
    // In the manager's sight frame the eyes and chests stay where they were for every other look.
    // A cell of 65535 is looked up by EyePointAt as CellAt would.
    GridPoint chest, eye;
    target.sightChest.Get(to.point, to.cell, true, chest);
    sightEye.Get(from.point, from.cell, from.crouch, eye);
    return TraceToCharacterAt(from, eye, to, chest, aimPoint, modes, nullptr, toward);
}

bool AICharacter::CanSeePoint(const GridPoint& p, const LineModes& modes) {
    const LineEnd eye = EyeEnd(p);
    return CheckLineOfFireAt(eye.point, eye.cell, character, eye.crouch, p, modes, nullptr);
}

bool AICharacter::CheckLineOfFire(AICharacter& target, GridPoint& aimPoint, const LineModes& modes) {
    LineEnd to = target.BodyEnd();
    if (to.cell == 65535) to.cell = CellAt(to.point);
    int8_t offset = 0;
    if (!TraceToCharacterLean(BodyEnd(), to, aimPoint, modes, nullptr, offset)) return false;
    mover.SetSide(offset);
    return true;
}

bool AICharacter::CheckLineOfFireToPoint(const GridPoint& p, const LineModes& modes, bool* hitCharacter) {
    int8_t offset = 0;
    if (!CheckLineOfFireAtLean(position, cell, character, mover.crouch != 0, p, modes, hitCharacter, offset))
        return false;
    mover.SetSide(offset);
    return true;
}

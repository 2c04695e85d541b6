// The tasks once a room is taken: handcuffing a complying character and then
// sweeping for the gun it dropped, securing the loose guns of a room, and
// disabling a device with the toolkit; and handing a suspect to the partner.
#include "ai/core/AICharacter.h"
#include "ai/core/AITeam.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/PathPoint.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/entity/GameEntity.h"

namespace {

// Exists and is present.
bool Counts(const AICharacter* b) {
    return b && b->character && b->IsPresent();
}

int32_t TeamActionOf(uint8_t team) {
    const AITeam* t = FindAITeam(team);
    return t ? t->action : kActNone;
}

void FinishItemActionOf(uint8_t team) {
    if (AITeam* t = FindAITeam(team)) t->FinishItemAction();
}

// The first waypoint node of the cell; unset for a cell that is none or has no node.
GridPoint FirstNodeOf(int32_t cubeCell) {
    GridPoint p;
    if (!gCubeCellMap || cubeCell < 0 || cubeCell >= gCubeCellMap->cellCount) return p;
    const CubeCell& c = gCubeCellMap->GetCubeCell(static_cast<uint16_t>(cubeCell));
    if (c.waypointCount > 0 && c.waypoints[0]) p = c.waypoints[0]->point;
    return p;
}

// The partner of each role of a pair; the side leaders (0 and 5) have none.
int32_t PartnerRole(uint32_t role) {
    switch (role) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    case 6: return 7;
    case 7: return 6;
    case 8: return 9;
    case 9: return 8;
    default: return -1;
    }
}

} // namespace

void AIOfficer::RunHandcuff(AICharacter* target, float now, uint8_t newTeam) {
    // The handcuffs at work finish on their own, whatever the target does meanwhile.
    if (itemActionState == kActionHandcuff) return;
    const int32_t c = Counts(target) ? target->Condition() : -1;
    if (c == kCharComplying) {
        huntTarget = target;
        RestrainTarget(target, now);
        SetCommandState(CmdState::Handcuffing, newTeam);
        return;
    }
    if (c == kCharSecured) {
        GridPoint gun;
        EntityHandle handle;
        if (FindGunNear(target->position, 2 * gAITuning.CharacterProximity, gun, handle)) {
            ApproachTarget(gun, handle);
            return;
        }
        SetCommandState(CmdState::WaitAndCover, newTeam);
        if (TeamActionOf(team) == kActRestrain) FinishItemActionOf(team);
        return;
    }
    SetCommandState(CmdState::WaitAndCover, newTeam);
    if (c != kCharStanding) return;
    if (TeamActionOf(team) == kActRestrain) {
        Say(now, "RESTRAIN_NOT", 0, "ALL", nullptr, 2);
        FinishItemActionOf(team);
    }
    EngageTarget(target, target->position, now, 0, 0);
    Challenge(target, now);
}

void AIOfficer::StartSecureWeapons(int32_t cubeCell, float now, uint8_t newTeam) {
    (void)now;
    // Without a usable cell (none, or no node in it) the point stays: the worker then finishes.
    if (commandState != CmdState::Secure) commandPoint = FirstNodeOf(cubeCell);
    SetCommandState(CmdState::Secure, newTeam);
}

void AIOfficer::RunSecureWeapons(int32_t cubeCell, float now, uint8_t newTeam) {
    StartSecureWeapons(cubeCell, now, newTeam);
    if (mover.HasReadyPath()) return;
    if (!FirstNodeOf(cubeCell).IsSet()) {
        FinishItemActionOf(team);
        return;
    }
    if (cell == cubeCell) {
        GridPoint gun;
        EntityHandle handle;
        if (FindNearestGun(position, gun, handle, 0, 1))
            ApproachTarget(gun, handle);
        else
            FinishItemActionOf(team);
        return;
    }
    const PathPointArray none(0);
    const GridPoint unset;
    MoveTo(commandPoint, now, unset, unset, unset, 0, 0, none);
}

void AIOfficer::RunDisable(GameEntity* device, const GridPoint& point, float now, uint8_t newTeam) {
    if (!device) {
        SetCommandState(CmdState::Wait, newTeam);
        return;
    }
    EntityHandle handle;
    handle.SetFromEntity(device);
    taskEntity.CopyFrom(handle);
    commandPoint = point;
    if (character) character->AimAtPoint(device->GetPos());
    SetCommandState(CmdState::Disable, newTeam);
    if (!taskStarted) {
        GridPoint stand = point;
        if (gCubeCellMap)
            gCubeCellMap->FindStandPoint(position, point, stand, gAITuning.CharacterClearance, true, false, true, point);
        if (!stand.IsSet()) stand = point;
        const PathPointArray none(0);
        const GridPoint unset;
        MoveTo(stand, now, point, unset, unset, 0, TaskHurry(), none);
        taskStarted = 1;
        UseToolkit(handle, point, 0);
        return;
    }
    if (mover.HasReadyPath()) return;
    const TriggerView* trigger = AsTriggerView(device);
    const bool disabled = trigger && trigger->GetTriggerState() == kTriggerDisabled;
    if (!disabled && !useNow) {
        UseToolkit(handle, point, 1);
        return;
    }
    // The line waits for the toolkit to be put away and for the radio.
    if (itemActionState != kActionNone || !speechTimer.IsOver(now)) return;
    Say(now, "DISABLE_YES", 0, "ALL", nullptr, 2);
    ReturnToPosition(now);
    taskStarted = 0;
    if (TeamActionOf(team) == kActDisable) FinishItemActionOf(team);
}

void AIOfficer::AskPartnerToHunt(AICharacter* target) {
    if (!character) return;
    const int32_t role = PartnerRole(character->mCurCharRole.value);
    AI_Entity* manager = TheAIManager();
    if (role < 0 || !manager) return;
    AIOfficer* partner = manager->FindOfficerByCurrentRole(static_cast<uint32_t>(role));
    if (!partner || !partner->IsFreeOrComplying() || partner->CountThreats(true) != 0) return;
    partner->huntRequested = 1;
    partner->huntTarget = target;
}

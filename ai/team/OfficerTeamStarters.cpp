// The door, room and item actions with their least behaviour until their
// workers exist: each keeps what it was given and its action number, the
// room orders plan their way in, and the members hold where they stand.
#include "ai/core/AICharacter.h"
#include "ai/team/OfficerTeam.h"
#include "game/entity/GameEntity.h"

void OfficerTeam::BeginClearRoom(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas) {
    BeginSidedClear(cell, at, time, withBang, withGas, 0);
}

void OfficerTeam::BeginSidedClear(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas,
                                  int8_t side) {
    bang = withBang, gas = withGas, searchSide = side;
    settled = 0;
    PlanEntry(cell, at);
    SetTeamAction(kActMoveToClear, time);
}

void OfficerTeam::StartClearing(float time) {
    SetTeamAction(kActClearing, time);
}

void OfficerTeam::BeginBang(uint16_t cell, const GridPoint& at, float time) {
    targetCell = cell, targetPoint = at;
    SetTeamAction(kActMovingToBang, time);
}

void OfficerTeam::BeginPie(uint16_t cell, const GridPoint& at, float time) {
    targetCell = cell, targetPoint = at;
    SetTeamAction(kActMovingToPie, time);
}

void OfficerTeam::BeginMirror(uint16_t cell, const GridPoint& at, float time) {
    settled = 0;
    PlanEntry(cell, at);
    SetTeamAction(kActMovingToMirror, time);
}

void OfficerTeam::BeginCleared(float time) {
    SetTeamAction(kActCoverExits, time);
}

void OfficerTeam::SecureWeapons(uint16_t cell, float time) {
    targetCell = cell;
    SetTeamAction(kActSecureWeapons, time);
}

void OfficerTeam::OpenDoor(float time) {
    SetTeamAction(action == kActOpenToClear ? kActOpeningToClear : kActOpening, time);
}

void OfficerTeam::UpdateOpening(float) {}

void OfficerTeam::BeginDeployBang(const GridPoint& at, float time) {
    targetPoint = at;
    SetTeamAction(kActDeployBang, time);
}

void OfficerTeam::BeginDeployGas(const GridPoint& at, float time) {
    targetPoint = at;
    SetTeamAction(kActDeployGas, time);
}

void OfficerTeam::BeginDeployChem(const GridPoint& at, float time) {
    targetPoint = at;
    SetTeamAction(kActDeployChem, time);
}

namespace {
void AimAtDoor(AITeam& team, GameEntity* door) {
    team.targetEntity.Clear();
    if (!door) return;
    team.targetEntity.SetFromEntity(door);
    WorldToGrid(door->GetPos(), team.targetPoint);
}
} // namespace

void OfficerTeam::BeginDeployC2(GameEntity* door, float time) {
    AimAtDoor(*this, door);
    SetTeamAction(kActDeployC2, time);
}

void OfficerTeam::BeginDeploySlug(GameEntity* door, float time) {
    AimAtDoor(*this, door);
    SetTeamAction(kActDeploySlug, time);
}

void OfficerTeam::BeginRestrain(AICharacter* target, float time) {
    targetBrain = target;
    if (target) targetPoint = target->position;
    SetTeamAction(kActRestrain, time);
}

void OfficerTeam::BeginDisable(GameEntity* target, const GridPoint& at, float time) {
    targetEntity.Clear();
    if (target) targetEntity.SetFromEntity(target);
    targetPoint = at;
    SetTeamAction(kActDisable, time);
}

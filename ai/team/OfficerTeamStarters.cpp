// The deploy, restrain and disable actions with their least behaviour until
// their workers exist: each keeps what it was given and its action number.
#include "ai/core/AICharacter.h"
#include "ai/team/OfficerTeam.h"
#include "game/entity/GameEntity.h"

// The target is stored before the action changes, so the action never starts with the point of an
// earlier order. No member is given an order here.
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
// A null door clears the entity but leaves targetPoint as it was. Otherwise the door's world
// position is converted to the grid.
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

// The position is read once, at the time of the order, and does not follow the target. With a null
// target the earlier point remains.
void OfficerTeam::BeginRestrain(AICharacter* target, float time) {
    targetBrain = target;
    if (target) targetPoint = target->position;
    SetTeamAction(kActRestrain, time);
}

// The given point is used as it is, not derived from the entity, which may be null.
void OfficerTeam::BeginDisable(GameEntity* target, const GridPoint& at, float time) {
    targetEntity.Clear();
    if (target) targetEntity.SetFromEntity(target);
    targetPoint = at;
    SetTeamAction(kActDisable, time);
}

// The officer's own mind: what urgent thing takes it over this turn before
// its team's orders do.
#include <algorithm>
#include <cstdio>

#include "ai/core/AICharacter.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"

namespace {

void CopyCoords(GridPoint& to, const GridPoint& from) {
    to.x = from.x, to.y = from.y, to.z = from.z;
}

const char* RoleNameOf(uint32_t role) {
    switch (role) {
    case 0:
    case 1:
    case 5:
    case 6: return "RED_1";
    case 2:
    case 7: return "RED_2";
    case 3:
    case 8: return "BLUE_1";
    case 4:
    case 9: return "BLUE_2";
    default: return nullptr;
    }
}

} // namespace

void AIOfficer::Think(float now) {
    ChooseBehaviour(now);
}

void AIOfficer::BindToChar(int8_t i, Char* c) {
    Init(c, kBrainOfficer, i);
    CopyCoords(holdPoint, position);
    CopyCoords(clearTrailPoint, position);
    huntTarget = nullptr;
    leaderReferenceCell = cell;
    if (!c) return;
    experience.Set(static_cast<int16_t>(std::clamp(c->mAIExperience.value * 2 + 60, 0, 100)));
    if (const char* name = RoleNameOf(c->mCharRole.value)) std::snprintf(roleName, sizeof roleName, "%s", name);
}

void AIOfficer::ChooseBehaviour(float now) {
    actedThisTurn = 0;
    if (ResumeSearch()) return;
    UpdateMovement(now, 0);
    if (!IsAIDriven() || !IsTeamGameType()) return;
    UpdateCommandState(now);
}

void AIOfficer::OnShotBy(AICharacter* shooterBrain, float now) {
    shooterKnown = 1;
    shooter = shooterBrain;
    shooterTime = now;
}

// Handling suspects and civilians, the free-for-all and the element leader
// are not built yet: they never take the officer over.
uint8_t AIOfficer::HandleSuspect(float) {
    return 0;
}
uint8_t AIOfficer::HandleCivilian(float) {
    return 0;
}
void AIOfficer::RunFreeForAll(float) {}
void AIOfficer::RunElementLeader(float) {}
void AIOfficer::HuntRogue(AIOfficer&, float) {}
void AIOfficer::UpdateWeaponLight(float) {}

// The orders that give one member an item or a tool to use at a place while
// the others hold and cover it: flashbang, CS gas, chemical light, C2 charge,
// breaching round, handcuffs and toolkit. Each chooses the member who carries
// what is needed, hands him the task and sends the rest to cover.
#include "ai/core/AI_Entity.h"
#include "ai/team/OfficerTeam.h"
#include "ai/team/TeamSupport.h"
#include "game/entity/GameEntity.h"

using namespace teamai;

namespace {

constexpr uint32_t kKindAny = 0;
constexpr uint32_t kKindToolkit = 1;
constexpr uint32_t kKindChemlight = 2;
constexpr uint32_t kKindC2 = 4;
constexpr uint32_t kKindGas = 5;
constexpr uint32_t kKindFlashbang = 6;
constexpr uint32_t kKindBreachingRound = 7;
constexpr uint32_t kKindHandcuffs = 8;

// How the item user starts his task; it returns nothing and may move him.
enum class Task { kFlashbang, kGas, kChemlight, kC2, kBreach, kHandcuff, kDisable };

struct Deploy {
    int32_t action;
    uint32_t itemKind;
    const char* refusal; // null: refused silently
    const char* acknowledgement;
    Task task;
    bool stopsMembers;
    bool workPlaceIsEntry; // the others cover the user's working place instead of the order's
};

constexpr Deploy kBang{kActDeployBang, kKindFlashbang, "DEPLOY_NO_BANG", "I_DEPLOY_BANG", Task::kFlashbang, true, false};
constexpr Deploy kGas{kActDeployGas, kKindGas, "DEPLOY_NO_GAS", "I_DEPLOY_GAS", Task::kGas, true, false};
constexpr Deploy kChem{kActDeployChem, kKindChemlight, "DEPLOY_NO_CHEM", "I_DEPLOY_CHEM", Task::kChemlight, true,
                       false};
constexpr Deploy kC2{kActDeployC2, kKindC2, "DEPLOY_NO_C2", "I_DEPLOY_C2", Task::kC2, true, true};
constexpr Deploy kSlug{kActDeploySlug, kKindBreachingRound, "DEPLOY_NO_1OZ", "I_DEPLOY_SGUN", Task::kBreach, true,
                       true};
constexpr Deploy kRestrain{kActRestrain, kKindHandcuffs, nullptr, "I_RESTRAIN", Task::kHandcuff, false, false};
constexpr Deploy kDisable{kActDisable, kKindToolkit, nullptr, "I_DISABLE", Task::kDisable, true, true};

// The shared shape. `place` is where the item is used; the door, trigger and
// target are those of the order (the kinds that need none pass null).
void RunDeploy(OfficerTeam& team, const Deploy& d, const GridPoint& place, GameEntity* entity, AICharacter* target,
               float time) {
    team.SetTeamAction(d.action, time);
    if (d.stopsMembers)
        for (int32_t s = 0; s < kTeamSeats; ++s)
            if (AIOfficer* m = team.Member(s); IsAvailable(m)) StopMember(*m, time);
    const bool atDoor = d.task == Task::kC2 || d.task == Task::kBreach;
    if (atDoor) team.entryPoint = place;
    if (!team.ChooseItemUsers(place, place, 0, d.itemKind)) {
        if (d.refusal && team.ChooseItemUsers(place, place, 0, kKindAny))
            if (AIOfficer* m = team.Member(team.itemUser)) m->Say(time, d.refusal, 0, nullptr, nullptr, 2);
        return;
    }
    AIOfficer* user = team.Member(team.itemUser);
    const uint8_t n = static_cast<uint8_t>(team.Number());
    if (user && user->IsAIDriven()) {
        switch (d.task) {
        case Task::kFlashbang: user->RunFlashbang(place, time, n); break;
        case Task::kGas:
            user->RunGas(place, time, n);
            user->gasTarget = nullptr;
            break;
        case Task::kChemlight: user->RunChemlight(place, time, n); break;
        case Task::kC2: user->RunC2(entity, time, n); break;
        case Task::kBreach: user->RunBreach(entity, time, n); break;
        case Task::kHandcuff: user->RunHandcuff(target, time, n); break;
        case Task::kDisable: user->RunDisable(entity, place, time, n); break;
        }
        if (d.workPlaceIsEntry && user->mover.orderTo.IsSet()) team.entryPoint = user->mover.orderTo;
        team.Acknowledge(team.itemUser, d.acknowledgement, time);
    }
    // The door tasks are covered where the user works; the rest at the place itself.
    const GridPoint cover = atDoor ? team.entryPoint : place;
    bool sent[kTeamSeats] = {};
    const auto holdAndCover = [&](int32_t s) {
        if (s < 0 || s >= kTeamSeats || sent[s] || s == team.itemUser) return;
        sent[s] = true;
        if (AIOfficer* m = team.Member(s); IsAvailable(m)) m->HoldAndCover(cover, time, n);
    };
    for (const TeamClearEntry& e : team.clearOrder)
        holdAndCover(e.slot);
    // Members the clearing order does not rank yet follow in seat order.
    for (int32_t s = 0; s < kTeamSeats; ++s)
        holdAndCover(s);
}

void BeginDeployDoor(OfficerTeam& team, const Deploy& d, GameEntity* door, float time) {
    team.targetEntity.Clear();
    if (!door) {
        // The door is gone (a restart after it was destroyed): the action stays without a task.
        team.SetTeamAction(d.action, time);
        return;
    }
    team.targetEntity.SetFromEntity(door);
    GridPoint p;
    WorldToGrid(door->GetPos(), p);
    RunDeploy(team, d, p, door, nullptr, time);
}

} // namespace

void OfficerTeam::BeginDeployBang(const GridPoint& at, float time) {
    targetPoint = at;
    RunDeploy(*this, kBang, at, nullptr, nullptr, time);
}

void OfficerTeam::BeginDeployGas(const GridPoint& at, float time) {
    targetPoint = at;
    RunDeploy(*this, kGas, at, nullptr, nullptr, time);
}

void OfficerTeam::BeginDeployChem(const GridPoint& at, float time) {
    targetPoint = at;
    RunDeploy(*this, kChem, at, nullptr, nullptr, time);
}

void OfficerTeam::BeginDeployC2(GameEntity* door, float time) {
    BeginDeployDoor(*this, kC2, door, time);
}

void OfficerTeam::BeginDeploySlug(GameEntity* door, float time) {
    BeginDeployDoor(*this, kSlug, door, time);
}

void OfficerTeam::BeginRestrain(AICharacter* target, float time) {
    targetBrain = target;
    if (!target || !target->position.IsSet()) {
        SetTeamAction(kActRestrain, time);
        return;
    }
    const GridPoint at = target->position;
    RunDeploy(*this, kRestrain, at, nullptr, target, time);
}

void OfficerTeam::BeginDisable(GameEntity* target, const GridPoint& at, float time) {
    targetEntity.Clear();
    if (target) targetEntity.SetFromEntity(target);
    targetPoint = at;
    RunDeploy(*this, kDisable, at, target, nullptr, time);
}

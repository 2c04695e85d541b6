#include "ai/core/AI_Entity.h"

namespace {
AI_Entity* gManager = nullptr;
TeamStartOrders* gStartOrders = nullptr;
AISliceState gSlices;
} // namespace

void SetTeamStartOrders(TeamStartOrders* orders) {
    gStartOrders = orders;
}
TeamStartOrders* TheTeamStartOrders() {
    return gStartOrders;
}
AI_Entity* TheAIManager() {
    return gManager;
}
AISliceState& TheAISlices() {
    return gSlices;
}

AI_Entity::AI_Entity() {
    sClass.SetUp(*this);
    for (int32_t t = 0; t < kTeamCount; ++t)
        teams[t] = MakeAITeam(t);
    gManager = this;
}

AI_Entity::~AI_Entity() {
    if (gManager == this) gManager = nullptr;
}

int AI_Entity::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    return GameEntity::HandleCommand(words, count, reply);
}

void AI_Entity::UpdateAI(float) {}
bool AI_Entity::OnDelayedMessage(const EntityMessage&) {
    return false;
}
AICharacter* AI_Entity::FindAICharacter(const GameEntity*) const {
    return nullptr;
}
void AI_Entity::UpdateSides() {}
void AI_Entity::ThinkTeamsAndOfficers() {}
void AI_Entity::ThinkSuspectsAndCivilians() {}
void AI_Entity::UpdateLeaderAmmo(int32_t) {}
bool AI_Entity::CanLeaderContinue(AIOfficer&) const {
    return false;
}
bool AI_Entity::ChooseNewLeader(int32_t, bool) {
    return false;
}
void AI_Entity::BindOfficers() {}
void AI_Entity::PlaceTeamsAtStart() {}
void AI_Entity::BindSuspects() {}
void AI_Entity::BindCivilians() {}
void AI_Entity::ChooseSideLeaders() {}

void AI_Entity::OnShotFired(GameEntity*, const void*, int32_t, int32_t, int32_t) {}
void AI_Entity::OnExplosion(GameEntity* const*, int32_t, const GVector&) {}
void AI_Entity::OnDeathmatchScore(GameEntity&) {}
void AI_Entity::OnCharacterWounded(GameEntity&, const GVector&, int32_t, int32_t) {}
void AI_Entity::OnDoorBreached(GameEntity&) {}
void AI_Entity::OnDoorBreachedBy(GameEntity&, GameEntity*) {}
void AI_Entity::OnDoorClosed(const GVector&) {}
void AI_Entity::OnGasCloud(const GVector&) {}
void AI_Entity::RestrainCharacter(GameEntity&) {}
bool AI_Entity::HasBrain(GameEntity& character) {
    return FindAICharacter(&character) != nullptr;
}
bool AI_Entity::TeamFlag(int32_t) {
    return false;
}
void AI_Entity::ApplyTimeBudgets() {}

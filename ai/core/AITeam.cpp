/*
 * Seats up to four officers in a team and answers questions about them by scanning the seats,
 * where null marks an empty one. The seat index also selects the entry in memberPlaces, so SeatOf
 * is what links an officer to its place. The free functions take a team number, find that team in
 * the running manager and forward to it, with a fallback or no effect when there is none.
 */
#include "ai/core/AITeam.h"

#include "ai/core/AICharacter.h"
#include "ai/core/AI_Entity.h"
#include "game/characters/Char.h"
#include "game/entity/GameEntity.h"

namespace {
AITeamFactory gFactory = nullptr;

bool IsFree(const AIOfficer* m) {
    if (!m || !m->IsPresent()) return false;
    const int32_t c = m->Condition();
    return c == kCharStanding || c == kCharComplying;
}

GameEntity* TargetOfKind(const EntityHandle& handle, const char* kind) {
    GameEntity* e = handle.GetServerEntity();
    return e && e->IsKindOf(kind) ? e : nullptr;
}
} // namespace

void AITeam::AddMember(AIOfficer* officer, int32_t) {
    for (AIOfficer*& m : members_) {
        // The first empty seat is taken; with all four filled the loop runs out and the officer is
        // not seated.
        if (m) continue;
        m = officer;
        if (!point.IsSet() && officer) point.x = officer->position.x, point.y = officer->position.y,
                                       point.z = officer->position.z;
        return;
    }
}

void AITeam::ReplaceMember(AIOfficer* oldOfficer, AIOfficer* newOfficer, float now) {
    if (!oldOfficer || !newOfficer) return;
    bool replaced = false;
    for (AIOfficer*& m : members_) {
        if (m != oldOfficer) continue;
        m = newOfficer;
        replaced = true;
    }
    // When the old officer had no seat here, the new one's command state stays untouched.
    if (!replaced) return;
    newOfficer->SetCommandState(1, static_cast<uint8_t>(number_));
    // The new officer already sits in the old seat, so it is stopped along with the rest.
    for (AIOfficer* m : members_) {
        if (!m || !m->IsPlaced() || !m->IsActive()) continue;
        m->StopMove(now, false);
        m->CancelItemAction();
    }
}

int32_t AITeam::MemberCount() const {
    int32_t n = 0;
    for (AIOfficer* m : members_)
        n += m != nullptr;
    return n;
}

int32_t AITeam::SeatOf(const AICharacter* officer) const {
    // Empty seats are null, so without this test a null officer would match the first of them.
    if (!officer) return -1;
    for (int32_t s = 0; s < kTeamSeats; ++s)
        if (members_[s] == officer) return s;
    return -1;
}

GameEntity* AITeam::GetTargetDoor() const {
    return TargetOfKind(targetEntity, "door");
}

GameEntity* AITeam::GetTargetTrigger() const {
    return TargetOfKind(targetEntity, "trigger");
}

GridPoint& AITeam::MemberPlaceOf(const AICharacter* officer) {
    const int32_t s = SeatOf(officer);
    // The result is a live reference: writing through it for a non-member moves the team point,
    // whereas SetMemberPlaceOf ignores non-members.
    return s < 0 ? point : memberPlaces[s].place;
}

void AITeam::SetMemberPlaceOf(const GridPoint& place, const AICharacter* officer) {
    const int32_t s = SeatOf(officer);
    if (s >= 0) memberPlaces[s].place = place;
}

bool AITeam::AnotherMemberClearing(const AICharacter* officer) const {
    for (AIOfficer* m : members_) {
        if (!m || m == officer || !IsFree(m) || !m->IsAIDriven()) continue;
        if (m->commandState == 4) return true;
    }
    return false;
}

bool AITeam::AnyMemberHasItem(uint32_t itemKind) {
    for (AIOfficer* m : members_)
        if (m && IsFree(m) && m->HasItemKind(itemKind)) return true;
    return false;
}

void SetAITeamFactory(AITeamFactory factory) {
    gFactory = factory;
}

std::unique_ptr<AITeam> MakeAITeam(int32_t number) {
    // Asked on each call, so a change of factory leaves teams already built as they are.
    if (gFactory) return gFactory(number);
    return std::make_unique<AITeam>(number);
}

AITeam* FindAITeam(int32_t number) {
    AI_Entity* manager = TheAIManager();
    if (!manager || number < 0 || number >= kTeamCount) return nullptr;
    return manager->teams[number].get();
}

GridPoint& TeamMemberPlace(int32_t number, const AICharacter* officer) {
    if (AITeam* team = FindAITeam(number)) return team->MemberPlaceOf(officer);
    return AI_Entity::GetLeaderPosition(number > kTeamElement ? 1 : 0);
}

void TeamShooterEngaged(int32_t number, AICharacter* shooter, AICharacter* officer) {
    AITeam* team = FindAITeam(number);
    // Also reached when the number is in range but its slot holds no team.
    if (!team && officer && officer->character)
        team = FindAITeam(officer->character->mCurCharRole.value < 5 ? kTeamRed : kTeamBlue);
    if (team) team->OnShooterEngaged(shooter, 1, 0);
}

void TeamCancelOpening(int32_t number) {
    AITeam* team = FindAITeam(number);
    // Actions 10 and 11, the openings that lead into a clear, are left running.
    if (team && (team->action == kActOpen || team->action == kActOpening)) team->FallBackToCoverExits();
}

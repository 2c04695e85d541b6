#include "ai/core/AITeam.h"

#include "ai/core/AICharacter.h"
#include "game/characters/Char.h"

namespace {
AITeamFactory gFactory = nullptr;
} // namespace

void AITeam::AddMember(AIOfficer* officer, int32_t) {
    for (AIOfficer*& m : members_) {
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
    if (!replaced) return;
    newOfficer->SetCommandState(1, static_cast<uint8_t>(number_));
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

void AITeam::RefreshPoint() {
    point.Clear();
    for (AIOfficer* m : members_) {
        if (!m || !m->IsPresent()) continue;
        const int32_t c = m->Condition();
        if (c != kCharStanding && c != kCharComplying) continue;
        point.x = m->position.x, point.y = m->position.y, point.z = m->position.z;
        return;
    }
}


void SetAITeamFactory(AITeamFactory factory) {
    gFactory = factory;
}

std::unique_ptr<AITeam> MakeAITeam(int32_t number) {
    if (gFactory) return gFactory(number);
    return std::make_unique<AITeam>(number);
}

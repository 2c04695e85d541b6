#include "ai/core/AITeam.h"

#include "ai/core/AICharacter.h"
#include "game/characters/Char.h"

namespace {
AITeamFactory gFactory = nullptr;
} // namespace

void AITeam::AddMember(AIOfficer* officer, int32_t seat) {
    if (seat < 0 || seat >= kTeamSeats) return;
    members_[seat] = officer;
}

void AITeam::ReplaceLeader(AIOfficer* oldLeader, AIOfficer* newLeader) {
    if (!oldLeader) return;
    for (AIOfficer*& m : members_)
        if (m == oldLeader) m = newLeader;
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

const GridPoint& AITeam::GetPosition() {
    RefreshPoint();
    return point;
}

void SetAITeamFactory(AITeamFactory factory) {
    gFactory = factory;
}

std::unique_ptr<AITeam> MakeAITeam(int32_t number) {
    if (gFactory) return gFactory(number);
    return std::make_unique<AITeam>(number);
}

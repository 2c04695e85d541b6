#include "ai/core/AITeam.h"

#include "ai/core/AICharacter.h"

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

const GridPoint& AITeam::GetPosition() const {
    for (AIOfficer* m : members_)
        if (m) return m->position;
    return none_;
}

void SetAITeamFactory(AITeamFactory factory) {
    gFactory = factory;
}

std::unique_ptr<AITeam> MakeAITeam(int32_t number) {
    if (gFactory) return gFactory(number);
    return std::make_unique<AITeam>(number);
}

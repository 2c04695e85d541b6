#include "ai/team/OfficerTeam.h"

#include <cstdio>

namespace {

std::unique_ptr<AITeam> MakeOfficerTeam(int32_t number) {
    return std::make_unique<OfficerTeam>(number);
}

// Every program that links the teams gets them.
const bool gInstalled = (InstallOfficerTeams(), true);

} // namespace

void InstallOfficerTeams() {
    SetAITeamFactory(&MakeOfficerTeam);
}

void OfficerTeam::FormatActionName(int32_t a, char* out, size_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "Unknown %d", static_cast<int>(a));
}

void OfficerTeam::Update(float now) {
    if (nextUpdateTime > now || MemberCount() < 1) return;
    lastUpdateTime = now;
    AfterUpdate();
}

void OfficerTeam::SetTeamAction(int32_t newAction, float time) {
    nextUpdateTime = time;
    if (newAction == action) return;
    action = newAction;
    LogActionChange();
}

void OfficerTeam::AfterUpdate() {
    RefreshPoint();
}

void OfficerTeam::LogActionChange() {}
void OfficerTeam::ResetForNewOrder() {}
void OfficerTeam::FallBackToCoverExits() {}
void OfficerTeam::FinishItemAction() {}
bool OfficerTeam::AnyMemberKnows(int32_t, uint8_t) { return false; }
AICharacter* OfficerTeam::FindNearestKnown(int32_t) { return nullptr; }
bool OfficerTeam::IsEntryOutdoors() { return false; }

// The officer's command-state machine: what it does for its team each turn,
// and the small steps that several tasks share.
#include <cstdio>

#include "ai/core/AICharacter.h"
#include "game/characters/Char.h"

namespace {

const char* const kStateNames[] = {
    "None",
    "Wait",
    "Move To",
    "Covering %d,%d,%d",
    "Clear",
    "In Position",
    "Prepare/Cover %d,%d,%d",
    "Opening Door",
    "Moving To Open",
    "Moving To Position",
    "Moving To Cover",
    "Use Flashbang at %d,%d,%d",
    "Pie Room Stage 1",
    "Move To Cover",
    "Following",
    "Pie Room Stage 2",
    "Pie Room Stage 3",
    "Bang Room at %d,%d,%d",
    "Gas at %d,%d,%d",
    "C2 at %d,%d,%d",
    "Chemlite at %d,%d,%d",
    "Ready To Blow",
    "Handcuffing at %d,%d,%d",
    "Picking at %d,%d,%d",
    "Breach at %d,%d,%d",
    "Optiwand at %d,%d,%d",
    nullptr,
    "Secure at %d,%d,%d",
    "Wait and Cover",
    nullptr,
};
constexpr int32_t kStateCount = static_cast<int32_t>(sizeof kStateNames / sizeof kStateNames[0]);

// Which names carry the target point.
bool NameHasPoint(int32_t state) {
    switch (state) {
    case 3: case 6: case 11: case 17: case 18: case 19: case 20: case 22: case 23: case 24: case 25: case 27:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsIdleCommandState(int32_t state) {
    return state == CmdState::None || state == CmdState::Wait || state == CmdState::InPosition ||
           state == CmdState::WaitAndCover;
}

void AIOfficer::SetCommandState(int32_t state, uint8_t newTeam) {
    if (commandState == state && team == newTeam) return;
    commandState = state;
    team = newTeam;
    LogCommandState();
    if (IsIdleCommandState(state)) holdPoint.x = position.x, holdPoint.y = position.y, holdPoint.z = position.z;
}

void AIOfficer::EnterCommandState(int32_t state) {
    SetCommandState(state, team);
}

void AIOfficer::GetCommandStateName(char* out, size_t size) {
    if (!out || size == 0) return;
    const char* name = commandState >= 0 && commandState < kStateCount ? kStateNames[commandState] : nullptr;
    if (!name) {
        std::snprintf(out, size, "Unknown %d", static_cast<int>(commandState));
        return;
    }
    if (!NameHasPoint(commandState)) {
        std::snprintf(out, size, "%s", name);
        return;
    }
    const GridPoint* t = GetTargetPoint();
    GridPoint unset;
    if (!t) t = &unset;
    std::snprintf(out, size, name, static_cast<int>(t->x), static_cast<int>(t->y), static_cast<int>(t->z));
}

// The debug print discards the line; the name is still formatted, bounded.
void AIOfficer::LogCommandState() {
    char name[kStateNameSize];
    GetCommandStateName(name, sizeof name);
    char line[2 * kStateNameSize + 48];
    std::snprintf(line, sizeof line, "Officer %d changed to command state %s", static_cast<int>(index), name);
    (void)line;
}

void AIOfficer::ChooseBehaviour(float now) {
    KeepMoving(now);
}

void AIOfficer::UpdateCommandState(float now) {
    (void)now;
}

void AIOfficer::HoldAndCover(const GridPoint&, float, uint8_t) {}
void AIOfficer::ReturnToPosition(float) {}
void AIOfficer::TrySwapPositions(float) {}
bool AIOfficer::ReissueMove(const GridPoint&, float) {
    return false;
}
bool AIOfficer::IsMoveIdle() const {
    return true;
}
int32_t AIOfficer::Side() const {
    return character && character->mCurCharRole.value >= 5 ? 1 : 0;
}

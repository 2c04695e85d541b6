#include "ai/core/AICharacter.h"

#include <cstdio>

#include "game/characters/Char.h"

namespace {

void CopyBounded(char (&to)[kStateNameSize], const char* text) {
    std::snprintf(to, sizeof to, "%s", text ? text : "");
}

} // namespace

AICharacter::AICharacter() {
    AICharacter::Reset();
}

void AICharacter::Reset() {
    CopyBounded(stateName, "Invalid");
    CopyBounded(moveStatus, stateName);
}

void AICharacter::Init(Char* c, int8_t k, int8_t i) {
    character = c;
    kind = k;
    index = i;
    initDone = 0;
    CopyBounded(stateName, "Initializing");
}

bool AICharacter::Aim() {
    return false;
}

bool AICharacter::Say(const char* key, float now, int32_t, int32_t, int32_t, int32_t) {
    (void)key, (void)now;
    return false;
}

void AICharacter::BindToChar(int8_t i, Char* c) {
    Init(c, kind, i);
}

// A Char is present until it leaves the mission: evacuation and removal hide it.
bool AICharacter::IsPresent() const {
    return character != nullptr && character->IsCharVisible();
}

int32_t AICharacter::Condition() const {
    return character ? static_cast<int32_t>(character->mState.value) : static_cast<int32_t>(kCharDead);
}

bool AICharacter::IsComplying() const {
    return IsPresent() && Condition() == kCharComplying;
}

bool AICharacter::IsActive() const {
    const int32_t c = Condition();
    return IsPresent() && (c == kCharStanding || c == kCharComplying || c == kCharHiding);
}

void AICharacter::NoteDisturbance(float, uint8_t) {}
void AICharacter::UpdateDisturbance(float) {}
bool AICharacter::OrderEvacuation(float) {
    return false;
}
void AICharacter::UpdateEvacuation(float) {}

bool AICharacter::OpenDoor(const EntityHandle&, float) {
    return false;
}

void AICharacter::PropagateNoise(int16_t, float) {}

void AICharacter::SetStateName(const char* text) {
    CopyBounded(stateName, text);
}

void AICharacter::SetMoveStatus(const char* text) {
    CopyBounded(moveStatus, text);
}

AICombatant::AICombatant() {
    AICombatant::Reset();
}

void AICombatant::Reset() {
    AICharacter::Reset();
    itemUse.Reset();
}

void AICombatant::Init(Char* c, int8_t k, int8_t i) {
    AICharacter::Init(c, k, i);
}

int32_t AICombatant::GetMarksmanship() {
    return 0;
}

bool AICombatant::CancelItemAction() {
    ResetItemAction();
    SetTargetPoint(GridPoint{});
    return false;
}

void AICombatant::ResetItemAction() {
    itemUse.Reset();
    itemActionState = 0;
}

void AICombatant::SetTargetPoint(const GridPoint& p) {
    itemUse.targetPoint.x = p.x;
    itemUse.targetPoint.y = p.y;
    itemUse.targetPoint.z = p.z;
}

bool AICombatant::IsMovingState() {
    return false;
}

bool AICombatant::OnTimerMessage(const EntityMessage&, float) {
    return false;
}

AIOfficer::AIOfficer() {
    AIOfficer::Reset();
}

void AIOfficer::Reset() {
    AICombatant::Reset();
    team = kNoTeam;
    commandState = 0;
}

void AIOfficer::Think(float now) {
    ChooseBehaviour(now);
}

void AIOfficer::BindToChar(int8_t i, Char* c) {
    Init(c, kBrainOfficer, i);
}

void AIOfficer::ChooseBehaviour(float) {}

void AIOfficer::SetCommandState(int32_t state, uint8_t newTeam) {
    commandState = state;
    team = newTeam;
}

AISuspect::AISuspect() {
    AISuspect::Reset();
}

void AISuspect::Reset() {
    AICombatant::Reset();
    behaviourState = -1;
}

void AISuspect::Think(float) {}

void AISuspect::BindToChar(int8_t i, Char* c) {
    Init(c, kBrainSuspect, i);
}

AICivilian::AICivilian() {
    AICivilian::Reset();
}

void AICivilian::Reset() {
    AICharacter::Reset();
    behaviourState = 3;
}

void AICivilian::SetLink(AICharacter* other) {
    behaviourState = 7;
    captor = other;
}

void AICivilian::SetTargetPoint(const GridPoint& p) {
    targetPoint.x = p.x;
    targetPoint.y = p.y;
    targetPoint.z = p.z;
}

bool AICivilian::IsMovingState() {
    return false;
}

void AICivilian::BindToChar(int8_t i, Char* c) {
    Init(c, kBrainCivilian, i);
}

void AICivilian::Behave(float) {}

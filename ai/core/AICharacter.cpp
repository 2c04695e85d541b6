// The brain classes' own slot bodies and record resets. Each constructor runs
// its class's Reset after its base's, so a fresh brain is an unbound one.
#include "ai/core/AICharacter.h"

#include "game/characters/Char.h"

namespace {

// As snprintf "%s" would, without its formatting machinery: the brains set these every turn.
void CopyBounded(char (&to)[kStateNameSize], const char* text) {
    // sizeof sees the whole array because it is passed by reference. At most 49 characters are
    // copied, leaving room for the terminator; a null text gives an empty string.
    size_t n = 0;
    if (text)
        while (n + 1 < sizeof to && text[n]) {
            to[n] = text[n];
            ++n;
        }
    to[n] = '\0';
}

void CopyPoint(GridPoint& to, const GridPoint& from) {
    to.x = from.x, to.y = from.y, to.z = from.z;
}

} // namespace

AICharacter::AICharacter() {
    // The class is named because a virtual call made during construction does not reach a derived
    // override. Each level therefore runs its own Reset, and building an officer runs this one
    // three times, so it must bear repeating.
    AICharacter::Reset();
}

bool AICharacter::Aim() {
    // True comes back for a client-controlled Char alone. An AI-driven one is sent the aim event
    // and still answers false, the same as no Char at all.
    if (!character) return false;
    if (character->mIsClientControlled.value) return true;
    character->PostAimEvent(0, 1.0f);
    return false;
}

bool AICharacter::Say(const char* key, float now, int32_t, int32_t, int32_t, int32_t) {
    return SaySpeech(*this, now, key, 0);
}

void AICharacter::BindToChar(int8_t i, Char* c) {
    // Hands the brain's own kind back to Init. Reset sets kind to -1, so it must be assigned
    // between a Reset and this call or the brain stays without one.
    Init(c, kind, i);
}

// A Char is present until it leaves the mission: evacuation and removal hide it.
bool AICharacter::IsPresent() const {
    return character != nullptr && character->IsCharVisible();
}

int32_t AICharacter::Condition() const {
    // Counting an unbound brain as dead lets callers compare conditions without testing character
    // first.
    return character ? static_cast<int32_t>(character->mState.value) : static_cast<int32_t>(kCharDead);
}

bool AICharacter::IsComplying() const {
    return IsPresent() && Condition() == kCharComplying;
}

bool AICharacter::IsActive() const {
    const int32_t c = Condition();
    return IsPresent() && (c == kCharStanding || c == kCharComplying || c == kCharHiding);
}

bool AICharacter::ResumeSearch() {
    if (!character || character->mIsClientControlled.value || !mover.IsSearching() || !IsPlaced()) return false;
    const int32_t c = Condition();
    // The search goes on only in these three conditions, yet the answer is true in the others as
    // well: a downed character keeps its search pending and its turn is still used up.
    if (c == kCharStanding || c == kCharComplying || c == kCharHiding) mover.path.Continue();
    return true;
}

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
    // The base goes first; it also empties the mover that IsMovingState asks.
    AICharacter::Reset();
    itemUse.Clear();
    itemActionState = 0;
    actionTarget = nullptr;
    actionPoint.Clear();
    enemyPoint.Clear();
    hasWeapon = 0;
    itemActionTally = 0;
    useNow = unusedWeaponFlag = closeIn = engaged = engagedThisTurn = readying = blocked = 0;
}

// The start values the weapon handling begins from.
void AICombatant::Init(Char* c, int8_t k, int8_t i) {
    AICharacter::Init(c, k, i);
    // Without a Char the weapon fields and the skill keep their former values.
    if (!c) return;
    // Scales the Char's setting by ten, so 7 becomes a skill of 70.
    marksmanship.Set(static_cast<int16_t>(c->mAIMarksmanship.value * 10));
    hasWeapon = c->mPrimaryItem.value != 0 || c->mSecondaryItem.value != 0 ? 1 : 0;
    // Reset leaves both flags at 0; a bound combatant starts with both raised.
    readying = 1;
    blocked = 1;
}

int32_t AICombatant::GetMarksmanship() {
    return marksmanship.Get();
}

bool AICombatant::CancelItemAction() {
    // Ends the item action and overwrites its point, but leaves actionTarget as it was; Reset is
    // what clears that. Aim returns this function's constant false.
    ResetItemAction();
    SetTargetPoint(GridPoint{});
    return false;
}

void AICombatant::ResetItemAction() {
    itemUse.Reset();
    itemActionState = 0;
}

void AICombatant::SetTargetPoint(const GridPoint& p) {
    CopyPoint(itemUse.point, p);
}

bool AICombatant::IsMovingState() {
    return itemActionState == 3 && mover.HasReadyPath();
}

AIOfficer::AIOfficer() {
    AIOfficer::Reset();
}

void AIOfficer::Reset() {
    AICombatant::Reset();
    // GetTeam turns this marker into -1 for callers.
    team = kNoTeam;
    commandState = 0;
    lightOn = 0;
    lightUntil = 0.0f;
    holdPoint.Clear();
    huntTarget = nullptr;
    roleName[0] = '\0';
    clearPoint = PathPoint{};
    commandPoint.Clear();
    holdDistance = 0;
    commandDoorPoint.Clear();
    roomPoint.Clear();
    pieSide = 0;
    taskStarted = 0;
    taskEntity.Clear();
    bangUsesGas = 0;
    wandNear = 0;
    gasTarget = nullptr;
    // 31 has the five lowest bits set, so the mask starts full.
    clearSideMask = 31;
    clearTrailPoint.Clear();
    followPoint.Clear();
    followFacePoint.Clear();
    actedThisTurn = 1;
    huntRequested = 0;
    downAnnounced = 0;
    itemRoleRefused = 0;
    behaviourActive = 0;
    leaderTargetCell = leaderFallInCell = leaderReferenceCell = kNoCell;
    leaderCivilian = leaderSuspect = nullptr;
    leaderDecisionTime = 5.0f;
    leaderDisableTarget.Clear();
    leaderDoor.Clear();
    leaderMode = 0;
}

AISuspect::AISuspect() {
    AISuspect::Reset();
}

void AISuspect::Reset() {
    AICombatant::Reset();
    // Lies outside the states 0 to 9, so the IsInState queries answer false until a state has been
    // chosen.
    behaviourState = -1;
    stateChangeTime = 0.0f;
    stateHold = 4.0f;
    lastChoiceTime = 0.0f;
    bombTarget.Clear();
    runPoint.Clear();
    movePoint.Clear();
    focusPoint.Clear();
    lastThreatPoint.Clear();
    hostage = nullptr;
    lastMoveTime = 0.0f;
}


AICivilian::AICivilian() {
    AICivilian::Reset();
}

void AICivilian::Reset() {
    AICharacter::Reset();
    // Unlike a suspect, a civilian starts in a real state, 3, which is waiting.
    behaviourState = 3;
    runPoint.Clear();
    targetPoint.Clear();
    stateChangeTime = 0.0f;
    stateHold = 4.0f;
    lastChoiceTime = 0.0f;
    encounterSaid = 0;
    captor = nullptr;
    lastMoveTime = 0.0f;
}

void AICivilian::SetLink(AICharacter* other) {
    // Linking also forces the held-hostage state. A null link clears the captor, so HasLink turns
    // false, but the state still becomes 7.
    behaviourState = 7;
    captor = other;
}

void AICivilian::SetTargetPoint(const GridPoint& p) {
    CopyPoint(targetPoint, p);
}

bool AICivilian::IsMovingState() {
    // State 5 is taking cover, the counterpart of itemActionState 3 in AICombatant. Both also need
    // a ready path, so a search still under way does not count as moving.
    return behaviourState == 5 && mover.HasReadyPath();
}


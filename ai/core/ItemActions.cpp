// The item action machine of the armed brains and the item starters.
#include "ai/core/AICharacter.h"
#include "ai/core/ItemAction.h"
#include "game/entity/EntityMessage.h"

void ItemAction::Reset() {
    kind = ItemKind::None;
    fireTimer = 0;
    useStrength = 0;
    roundsLeft = 0;
    used = 0;
    itemTimer = 0;
}

void ItemAction::Clear() {
    Reset();
    point.Clear();
    target.Clear();
    strengthBonus = 0;
}

void ItemAction::Cancel() {
    kind = ItemKind::None;
    fireTimer = 0;
    roundsLeft = 0;
    target.Clear();
    used = 0;
}

void ItemAction::Step(AICombatant&, uint8_t) {}
void ItemAction::UseItem(AICombatant&, const GridPoint&, const EntityHandle&, const char*, uint8_t, uint32_t,
                         uint8_t) {}
void ItemAction::SetUseStrength(const GridPoint&, uint8_t) {}

void AICombatant::SetActionState(int32_t state, AICharacter* target, const GridPoint& point, uint8_t useFlag) {
    itemActionState = state;
    actionTarget = target;
    actionPoint.x = point.x, actionPoint.y = point.y, actionPoint.z = point.z;
    useNow = useFlag;
}
bool AICombatant::UseChemlight(const GridPoint&, uint8_t) { return true; }
bool AICombatant::UseFlashbang(const GridPoint&, uint8_t, int32_t) { return false; }
bool AICombatant::UseCSGas(const GridPoint&, uint8_t, int32_t) { return false; }
bool AICombatant::UseSemtex(GameEntity*, uint8_t) { return false; }
bool AICombatant::ResumeSemtex() { return false; }
bool AICombatant::UseOptiwand(const GridPoint&, uint8_t) { return true; }
bool AICombatant::UseToolkit(const EntityHandle&, const GridPoint&, uint8_t) { return true; }
bool AICombatant::RestrainTarget(AICharacter*, float) { return true; }
void AICombatant::ActionStep(float, uint8_t) {}
bool AICombatant::OnTimerMessage(const EntityMessage&, float) { return false; }

bool AICharacter::IsFreeOrComplying() const {
    const int32_t c = Condition();
    return IsPresent() && (c == 0 || c == 1);
}
bool AICharacter::IsHiding() const { return IsPresent() && Condition() == 5; }
bool AICharacter::PassesRoomCheck(const GVector&) const { return true; }

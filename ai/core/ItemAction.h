#pragma once
// The small machine through which an armed brain uses the item in its hands:
// it brings the item out, aims, posts the use at the right moment and waits
// for the use to end. The callers poll the brain, nothing is reported back.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/GridPoint.h"

class AICombatant;
class Char;

// What the machine is doing.
namespace ItemKind {
enum : uint32_t {
    None = 0,
    Chemlight = 1,
    Flashbang = 2,
    C2 = 3,
    CSGas = 5,
    Handcuffs = 6,
    Toolkit = 7,
    Optiwand = 8,
    BreachingRound = 9,
    HoldTargetPoint = 11,
    FireBurst = 12,
    Approaching = 13,
};
} // namespace ItemKind

class ItemAction {
public:
    ItemAction() = default;
    virtual ~ItemAction() = default;
    ItemAction(const ItemAction&) = delete;
    ItemAction& operator=(const ItemAction&) = delete;

    // Clears the kind, the timers, the strength, the burst and the used flag; keeps point and target.
    virtual void Reset();
    // Back to the state of construction: also no point, no target and no bonus.
    void Clear();
    // Ends the action: kind, fire timer and burst cleared, no target, not used; point,
    // strength and item timer stay.
    void Cancel();
    // One step of the current kind.
    void Step(AICombatant& brain, uint8_t useFlag);
    // Brings the named item to hand and, with the use flag, uses it on the point or the target.
    void UseItem(AICombatant& brain, const GridPoint& usePoint, const EntityHandle& useTarget, const char* itemName,
                 uint8_t useFlag, uint32_t useKind, uint8_t bonus);
    // The throw strength for the distance from the position (grid units) to the point.
    void SetUseStrength(const GridPoint& from, uint8_t bonus);
    // Starts a burst, or fires the next round of the running one.
    void Fire(AICombatant& brain);
    // Kind 9: the primary in hand, breaching ammunition loaded, then with fire set the shot at the door.
    void FireBreachingRound(AICombatant& brain, const GridPoint& atPoint, const EntityHandle& door, uint8_t fire);

private:
    void Adopt(AICombatant& brain, const GridPoint& usePoint, const EntityHandle& useTarget, uint32_t useKind);
    void UpdateStrength(AICombatant& brain);

public:
    uint32_t kind = ItemKind::None;
    uint32_t fireTimer = 0;
    int16_t useStrength = 0;
    // The brain's target point.
    GridPoint point;
    EntityHandle target;
    int16_t roundsLeft = 0;
    uint8_t used = 0;
    uint32_t itemTimer = 0;
    uint8_t strengthBonus = 0;
};

// The item action machine of the armed brains, the item starters the command
// states call and the brain's action step that drives the machine.
#include <cmath>

#include "ai/core/AICharacter.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/CombatSupport.h"
#include "ai/core/ItemAction.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityMessage.h"

using combat::CopyPoint;

namespace {

// Delay handed to PostTimer for itemTimer. The serial that comes back is what OnTimerMessage
// compares with, so each such timer leads to one extra ActionStep.
constexpr float kItemTimerDelay = 1.0f;
// Used in place of a distance-based strength whenever the action has a target handle, and also for
// the generic use at the end of an approach.
constexpr int16_t kEntityUseStrength = 5;

// The item each using kind looks up; null for the kinds that use none.
const char* KindItemName(uint32_t kind) {
    switch (kind) {
    case ItemKind::Chemlight:
        return "chemlite";
    case ItemKind::Flashbang:
        return "flashbang";
    case ItemKind::C2:
        return "semtex";
    case ItemKind::CSGas:
        return "csgas";
    case ItemKind::Handcuffs:
        return "handcuffs";
    case ItemKind::Toolkit:
        return "toolkit";
    case ItemKind::Optiwand:
        return "optiwand";
    default:
        return nullptr;
    }
}

// The height-weighted distance, kept in the brain's scratch word; an unset point keeps the old value.
int64_t CachedPathDistance(AICharacter& brain, const GridPoint& to) {
    // The result is also left in brain.position.distSq, clamped to 32 bits because the weighted
    // square can be larger. With either point unset the caller gets whatever an earlier distance
    // query stored there.
    if (to.IsSet() && brain.position.IsSet()) {
        const int64_t d = PathDistanceSq64(brain.position, to);
        brain.position.distSq = static_cast<uint32_t>(d > 0xFFFFFFFFll ? 0xFFFFFFFFll : d);
    }
    return brain.position.distSq;
}

int32_t ItemCount(const Char& c, const char* name) {
    // Both a negative index and index 0 give a count of zero, so the grenade and semtex starters
    // refuse in those cases.
    const int32_t index = c.Inventory().IndexOfItem(name);
    return index > 0 ? c.Inventory().GetItemCount(index) : 0;
}

} // namespace

// ---- the machine ----

void ItemAction::Reset() {
    kind = ItemKind::None;
    fireTimer = 0;
    useStrength = 0;
    roundsLeft = 0;
    used = 0;
    itemTimer = 0;
}

void ItemAction::Clear() {
    // Reset leaves the point, the target and the strength bonus alone, so these three are cleared
    // here on top of it.
    Reset();
    point.Clear();
    target.Clear();
    strengthBonus = 0;
}

// Setting the kind to None is what lets ActionStep go past the machine to its own state switch.
// The item timer is left running, so its message can still arrive and cause one more step after
// the action has ended.
void ItemAction::Cancel() {
    kind = ItemKind::None;
    fireTimer = 0;
    roundsLeft = 0;
    target.Clear();
    used = 0;
}

void ItemAction::Step(AICombatant& brain, uint8_t useFlag) {
    // Step hands the machine's own kind, point and target back to UseItem. As the kind matches,
    // nothing is adopted again and the used flag survives from poll to poll.
    switch (kind) {
    case ItemKind::Chemlight:
    case ItemKind::CSGas:
    case ItemKind::Handcuffs:
    case ItemKind::Toolkit:
    case ItemKind::Optiwand:
        UseItem(brain, point, target, KindItemName(kind), useFlag, kind, 0);
        break;
    case ItemKind::Flashbang:
    case ItemKind::C2:
        // UseItem overwrites strengthBonus on each call, so the stored bonus has to be passed back
        // in. A 0 here would drop the extra strength at the next poll.
        UseItem(brain, point, target, KindItemName(kind), useFlag, kind, strengthBonus);
        break;
    case ItemKind::BreachingRound:
        FireBreachingRound(brain, point, target, useFlag);
        break;
    case ItemKind::FireBurst:
        Fire(brain);
        break;
    case ItemKind::HoldTargetPoint:
        brain.SetTargetPoint(point);
        // Someone cleared the target point: the hold is over.
        if (!point.IsSet()) Cancel();
        break;
    default:
        break;
    }
}

void ItemAction::UseItem(AICombatant& brain, const GridPoint& usePoint, const EntityHandle& useTarget,
                         const char* itemName, uint8_t useFlag, uint32_t useKind, uint8_t bonus) {
    // UseItem is polled until the kind falls back to None. Typical run: the first call adopts the
    // action and asks for the item, later calls wait until it is held and ready, one call posts
    // the use and sets used, and the first poll that finds the inventory out of its using state
    // cancels.
    Char* c = brain.character;
    if (!c) return;
    CharInventory& inventory = c->Inventory();
    const uint8_t state = inventory.mState.value;
    const int32_t held = c->GetHeldItemIndex();
    const int32_t wanted = itemName ? inventory.IndexOfItem(itemName) : -1;
    // Must be stored before Adopt, which works out the strength from it.
    strengthBonus = bonus;
    // A new kind takes its point and target before anything is used, also when
    // the item is in hand already: a use must never go to the last action's point.
    if (useKind != kind) Adopt(brain, usePoint, useTarget, useKind);

    if (wanted >= 0 && held == wanted && useKind != ItemKind::None) {
        if (state == kInvReady) {
            // Without the use flag the item is just held ready: no aim, no use, and the kind stays
            // set until a later call brings the flag.
            if (useFlag != 0) {
                // Ready again after a posted use means the use is over. Without this test the next
                // poll would use the item a second time.
                if (used) {
                    Cancel();
                    return;
                }
                GVector aim;
                // The aim is written and its change announced before the use event is posted, so
                // the character already has the right aim point when the event is handled.
                GridToWorld(point, aim);
                c->mAimPoint.value = aim;
                c->mAimPoint.NoticeChange();
                itemTimer = combat::PostTimer(kItemTimerDelay);
                // The handle is passed on only while it still resolves to an entity; otherwise the
                // use goes to the aim point alone.
                const bool onEntity = target.GetServerEntity() != nullptr;
                c->PostItemUseEvent(static_cast<uint8_t>(useStrength), onEntity ? &target : nullptr, nullptr, 0, 0);
                used = 1;
                return;
            }
        } else if (state != kInvUsing && useFlag != 0 && used) {
            // The use was posted and the inventory is now neither ready nor using, so the item is
            // leaving the hand and the action is done.
            Cancel();
            return;
        }
        // Keep a timer running while the use lasts so that the end is noticed.
        if (itemTimer == 0 && state == kInvUsing) itemTimer = combat::PostTimer(kItemTimerDelay);
        return;
    }

    // The held item is no longer the wanted one. If the use was already posted, an item change
    // under way means it has ended, and asking for the item again would start a second round.
    if (used && (state == kInvTakingOut || state == kInvPuttingAway)) {
        Cancel();
        return;
    }
    // A missing item is refused by the character; the machine keeps asking until it is cancelled.
    if (held != wanted && itemName) c->PostItemTransEvent(itemName, nullptr);
    if (useKind != kind) Adopt(brain, usePoint, useTarget, useKind);
    // The brain may walk while the item is being brought out, so the strength is worked out anew
    // on each poll until then. Once the item is in hand the last value stands, as that branch
    // returns earlier.
    UpdateStrength(brain);
}

void ItemAction::Adopt(AICombatant& brain, const GridPoint& usePoint, const EntityHandle& useTarget, uint32_t useKind) {
    kind = useKind;
    CopyPoint(point, usePoint);
    // Callers may pass the machine's own target, which must not be copied onto itself.
    if (&useTarget != &target) target.CopyFrom(useTarget);
    // A flag left over from the last action would make UseItem cancel the new one as soon as the
    // item is ready.
    used = 0;
    UpdateStrength(brain);
}

void ItemAction::UpdateStrength(AICombatant& brain) {
    // Tests whether a handle was given, not whether it still resolves: a target that has since
    // vanished still gets the fixed strength.
    if (target.slot == 0 && target.magic == 0)
        SetUseStrength(brain.position, strengthBonus);
    else
        useStrength = kEntityUseStrength;
}

void ItemAction::SetUseStrength(const GridPoint& from, uint8_t bonus) {
    // Half the distance, plus 20 with a bonus, then bent into a range. A distance of 40 gives 20,
    // raised by (50 - 20) / 4 = 7 to 27; 160 gives 80 and stays; 200 gives 100 and is cut to 90.
    // An unset point counts as distance 0 and gives 12.
    int32_t d = 0;
    if (point.IsSet() && from.IsSet()) d = static_cast<int32_t>(TruncatedRoot64(PlainDistanceSq64(from, point)));
    int32_t s = d / 2;
    if (bonus) s += 20;
    if (s < 50)
        s += (50 - s) / 4;
    else if (s > 90)
        s = 90;
    if (point.IsSet() && from.IsSet()) {
        // Applied after the cap, so 90 is not the final limit. A point 40 higher adds 10, one 40
        // lower takes off 20.
        const int32_t h = point.y - from.y;
        s += h > 0 ? h / 4 : h / 2;
    }
    useStrength = static_cast<int16_t>(s);
}

// ---- the starters ----

void AICombatant::SetActionState(int32_t state, AICharacter* target, const GridPoint& point, uint8_t useFlag) {
    // These fields outlive the starter call: ActionStep passes useNow to the machine on each later
    // turn and picks its follow-up by itemActionState.
    itemActionState = state;
    actionTarget = target;
    CopyPoint(actionPoint, point);
    useNow = useFlag;
}

bool AICharacter::IsFreeOrComplying() const {
    if (!IsPresent()) return false;
    const int32_t c = Condition();
    return c == kCharStanding || c == kCharComplying;
}

bool AICharacter::IsHiding() const { return IsPresent() && Condition() == kCharHiding; }

bool AICharacter::PassesRoomCheck(const GVector& worldPoint) const {
    const GameEntity* room = FindCellEntityAt(worldPoint);
    if (!room || room->GetAtmosphere() != 1) return true;
    // Only the reckless and green act in such a room.
    const int32_t a = aggression.Get(), e = experience.Get(), s = stress.Get();
    // Half the stress counts toward the 120, but aggression must reach 70 by itself. Aggression 80
    // with stress 80 gives 120 and passes at experience 10; aggression 100 with stress 30 gives
    // 115 and fails.
    return a + s / 2 >= 120 && a >= 70 && e <= 10;
}

namespace {

bool RoomCheckAt(const AICharacter& brain, const GridPoint& p, uint8_t check) {
    // A zero check flag or an unset point skips the room test and passes.
    if (!check || !p.IsSet()) return true;
    GVector w;
    GridToWorld(p, w);
    return brain.PassesRoomCheck(w);
}

} // namespace

bool AICombatant::UseChemlight(const GridPoint& point, uint8_t useFlag) {
    // Makes ActionStep return early for the rest of this turn, so the machine is not polled a
    // second time right after the starter's own poll.
    engagedThisTurn = 1;
    // Cancelling sets the kind to None, which forces UseItem to adopt the new point even if a
    // chemlight was already under way.
    itemUse.Cancel();
    SetActionState(kActionChemlight, nullptr, point, useFlag);
    const EntityHandle none;
    itemUse.UseItem(*this, point, none, KindItemName(ItemKind::Chemlight), useNow, ItemKind::Chemlight, 0);
    return true;
}

bool AICombatant::UseOptiwand(const GridPoint& point, uint8_t useFlag) {
    engagedThisTurn = 1;
    itemUse.Cancel();
    SetActionState(kActionOptiwand, nullptr, point, useFlag);
    const EntityHandle none;
    itemUse.UseItem(*this, point, none, KindItemName(ItemKind::Optiwand), useNow, ItemKind::Optiwand, 0);
    return true;
}

bool AICombatant::UseToolkit(const EntityHandle& target, const GridPoint& point, uint8_t useFlag) {
    engagedThisTurn = 1;
    // The target passed in must not be itemUse.target itself, because Cancel clears that before
    // UseItem reads it.
    itemUse.Cancel();
    SetActionState(kActionToolkit, nullptr, point, useFlag);
    itemUse.UseItem(*this, point, target, KindItemName(ItemKind::Toolkit), useNow, ItemKind::Toolkit, 0);
    return true;
}

bool AICombatant::UseFlashbang(const GridPoint& point, uint8_t check, int32_t strengthBonus) {
    // The check flag has two jobs: it turns on the room test and then becomes the use flag. With 0
    // the grenade is brought out but not thrown. A refusal here leaves the turn free, while a
    // missing grenade below has already claimed it.
    if (!RoomCheckAt(*this, point, check)) return false;
    engagedThisTurn = 1;
    if (!character || ItemCount(*character, "Flashbang") < 1) return false;
    // A running flashbang keeps its point: the action is not finished first.
    SetActionState(kActionFlashbang, nullptr, point, check);
    const EntityHandle none;
    // With a flashbang already running the kinds match, so UseItem keeps the old point although
    // actionPoint has changed. Any nonzero bonus is reduced to 1, worth a flat 20 in strength.
    itemUse.UseItem(*this, point, none, KindItemName(ItemKind::Flashbang), useNow, ItemKind::Flashbang,
                    static_cast<uint8_t>(strengthBonus != 0 ? 1 : 0));
    return true;
}

bool AICombatant::UseCSGas(const GridPoint& point, uint8_t check, int32_t strengthBonus) {
    if (!RoomCheckAt(*this, point, check)) return false;
    engagedThisTurn = 1;
    if (!character || ItemCount(*character, "CSGas") < 1) return false;
    itemUse.Cancel();
    SetActionState(kActionGas, nullptr, point, check);
    const EntityHandle none;
    itemUse.UseItem(*this, point, none, KindItemName(ItemKind::CSGas), useNow, ItemKind::CSGas,
                    static_cast<uint8_t>(strengthBonus != 0 ? 1 : 0));
    return true;
}

bool AICombatant::UseSemtex(GameEntity* door, uint8_t check) {
    if (!door) return false;
    GridPoint at;
    WorldToGrid(door->GetPos(), at);
    if (!RoomCheckAt(*this, at, check)) return false;
    engagedThisTurn = 1;
    if (!character || ItemCount(*character, "Semtex") < 1) return false;
    itemUse.Cancel();
    CopyPoint(actionPoint, at);
    itemActionState = kActionC2;
    useNow = check;
    EntityHandle handle;
    handle.SetFromEntity(door);
    itemUse.UseItem(*this, actionPoint, handle, KindItemName(ItemKind::C2), useNow, ItemKind::C2, 0);
    return true;
}

bool AICombatant::ResumeSemtex() {
    itemActionState = kActionC2;
    useNow = 1;
    EntityHandle handle;
    // There is no Cancel first, unlike in UseSemtex: it would clear itemUse.target, the very door
    // this goes on with.
    handle.CopyFrom(itemUse.target);
    itemUse.UseItem(*this, actionPoint, handle, KindItemName(ItemKind::C2), useNow, ItemKind::C2, 0);
    return true;
}

bool AICombatant::RestrainTarget(AICharacter* target, float now) {
    if (!target) return true;
    const int64_t d = CachedPathDistance(*this, target->position);
    const int64_t proximity = Squared64(gAITuning.CharacterProximity);
    // Cuffing starts only in the ring beyond 12 units and up to the proximity limit. Anyone nearer
    // or farther is handled by the walking part below, which picks a proper stand point.
    if (d > Squared64(12) && d <= proximity) {
        int8_t toward = kDirNone, facing = kDirNone;
        DirStep::FromPoints(toward, position, target->position);
        if (character) DirFromAngle(facing, character->mCharHeading.value);
        const bool faces = toward != kDirNone && DirsWithinOne(toward, facing);
        // The cuffs need the officer at rest and facing within one compass step of the target.
        // Otherwise he only stops and takes the target as his target point, and a later call tries
        // again.
        if (faces && !mover.HasPath() && target->character) {
            engagedThisTurn = 1;
            itemUse.Cancel();
            SetActionState(kActionHandcuff, target, target->position, 1);
            EntityHandle handle;
            handle.SetFromEntity(target->character);
            itemUse.UseItem(*this, target->position, handle, KindItemName(ItemKind::Handcuffs), useNow,
                            ItemKind::Handcuffs, 0);
        }
        StopMove(now, false);
        SetTargetPoint(target->position);
        return true;
    }
    if (mover.HasPath()) return true;
    const int32_t clearance = gAITuning.CharacterClearance;
    GridPoint stand;
    // The target's own position is the fallback. A stand point replaces it only when closer than
    // twice the clearance, so with a clearance of 30 it must lie under 60 units away.
    GridPoint goal = target->position;
    if (gCubeCellMap &&
        gCubeCellMap->FindStandPoint(position, target->position, stand, clearance, false, false, false, GridPoint{}) &&
        stand.IsSet() && PlainDistanceSq64(stand, target->position) < Squared64(2 * clearance))
        goal = stand;
    const int side = kind == kBrainOfficer ? static_cast<AIOfficer*>(this)->Side() : 0;
    const uint8_t hurry = !IsTeamGameType() || combat::SideDynamic(side) ? 1 : 0;
    PathPointArray avoid(20);
    MoveTo(goal, now, target->position, GridPoint{}, GridPoint{}, 0, hurry, avoid);
    return true;
}

// ---- the action step ----

void AICombatant::ActionStep(float now, uint8_t timerFlag) {
    (void)now;
    if (IsAIDriven() && mover.IsSearching()) return;
    if (engagedThisTurn) return;
    if (!character || !IsPresent() || Condition() != kCharStanding) {
        // Anything but standing ends a pending item action, so it does not resume by itself once
        // the character is up again.
        if (itemActionState != kActionNone) CancelItemAction();
        return;
    }
    itemUse.Step(*this, useNow);
    const uint32_t k = itemUse.kind;
    // A running item kind owns the turn. Holding a target point and approaching do not, so the
    // action state below is still looked at.
    if (k != ItemKind::None && k != ItemKind::HoldTargetPoint && k != ItemKind::Approaching) return;

    switch (itemActionState) {
    case kActionNone:
        if (CountThreats(false) == 0 && !IsOpeningDoor()) CheckWeapon(1);
        useNow = 0;
        break;
    case kActionApproach: {
        const int64_t d = CachedPathDistance(*this, actionPoint);
        if (d < Squared64(2 * gAITuning.MaxReachDistance)) {
            GameEntity* thing = itemUse.target.GetServerEntity();
            if (thing && thing->IsKindOf("actor") && thing->IsCharVisible() && (!IsWeaponReady() || kind == kBrainOfficer)) {
                // Posting the use leaves the approach state as it is; only the other branch ends
                // it.
                character->PostGenericUseEvent(kEntityUseStrength, &itemUse.target, nullptr);
            } else {
                itemUse.Cancel();
                itemActionState = kActionNone;
                hasWeapon = 1;
            }
        }
        break;
    }
    default:
        // These states are closed only on a step that comes from a timer message; the ordinary
        // turn passes 0 and leaves them standing.
        if (itemActionState >= kActionC2 && itemActionState <= kActionHandcuff && timerFlag) itemActionState = 0;
        break;
    }
}

bool AICombatant::OnTimerMessage(const EntityMessage& message, float now) {
    if (!position.IsSet()) return false;
    if (!IsFreeOrComplying() && !IsHiding()) return false;
    if (message.serial != 0 && message.serial == itemUse.fireTimer) {
        // The message is taken but the timer serial stays, since the brain is not due to think
        // yet.
        if (nextThinkTime > now) return true;
        if (itemUse.kind == ItemKind::HoldTargetPoint || itemUse.kind == ItemKind::FireBurst) {
            itemUse.fireTimer = 0;
            ActionStep(now, 1);
        }
        return true;
    }
    if (message.serial != 0 && message.serial == itemUse.itemTimer) {
        // Cleared before the step because UseItem starts a new timer only when this is 0. That is
        // how the polling keeps going while a use lasts.
        itemUse.itemTimer = 0;
        ActionStep(now, 1);
        // Kept as it is: the item timer is not counted as taken.
        return false;
    }
    return OnMessageDone(message.argument, message.code, now);
}

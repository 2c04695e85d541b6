// The item base and the empty hand.
#include "game/characters/CharItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/characters/WorldItemView.h"
#include "game/data/GunDataTable.h"
#include "game/data/ItemDataTable.h"
#include "game/entity/GameError.h"
#include "game/entity/Trace.h"

namespace {

// What the use key may work: a door the characters do not pass over, evidence
// that still lies there, a trigger set up for the use and ready. An exit
// trigger sets the flag (when given) whether or not it takes the use.
bool TakesGenericUse(GameEntity& entity, int* triggerFlag) {
    // Each kind test returns at once, so a door or evidence never reaches the trigger test below.
    // A door without a view is refused.
    if (entity.IsKindOf("door")) {
        const DoorView* view = AsDoorView(&entity);
        return view && !(view->GetDoorFlags() & kDoorPassedOver);
    }
    if (entity.IsKindOf("evidence")) return entity.IsCharVisible();
    if (const TriggerView* trigger = AsTriggerView(&entity)) {
        // The flag is only raised here, never cleared, so its starting value is up to the caller.
        if (triggerFlag && (trigger->GetTriggerFlags() & kTriggerUseTargetFlag)) *triggerFlag = 1;
        return trigger->CanUseGeneric();
    }
    return false;
}

} // namespace

CharItem::CharItem()
    : mCount(kModeServerToClient, 0), mLinked(kModeServerToClient, 1), mTarget(kModeServerToClient, 0),
      mDropped(kModeServerToClient, 1) {
    // A new item counts as dropped until a non-zero count, a pick-up or the empty hand's Init
    // clears the flag.
    mDropped.value = 1;
}

CharItem::~CharItem() = default;

const char* CharItem::AnimName(int32_t which) const {
    // Callers look only at the first character, so a missing entry or an index out of range must
    // give "" and never null.
    if (!entry_ || which < 0 || which >= kItemAnimCount) return "";
    return entry_->animNames[which].Text();
}

const char* CharItem::GetAimAnimation(int32_t aimType) const {
    // Any aim type but 0 shares the second row: 0 gives row 2, while 1 and 5 both give row 3.
    return AnimName(kItemAim0 + (aimType ? 1 : 0));
}

void CharItem::SetLinked(uint8_t v) {
    mLinked.value = v;
    mLinked.NoticeChange();
}

void CharItem::SetDropped(uint8_t v) {
    mDropped.value = v;
    mDropped.NoticeChange();
}

void CharItem::SetCount(int32_t n) {
    // The count is kept in 16 bits: -1 is stored as 65535 and larger values wrap.
    mCount.value = static_cast<uint16_t>(n);
    mCount.NoticeChange();
    // A negative count clears the dropped flag too. Zero leaves it as it was, so running empty
    // does not by itself mark the item dropped.
    if (n != 0) SetDropped(0);
}

void CharItem::TakeOut() {
    // Without a row no animation event will come, so the owner's handlers are called directly,
    // link before done.
    const char* anim = AnimName(kItemTakeOut);
    if (!anim[0]) {
        owner_->HItemLink("");
        owner_->HItemTakeOutDone("");
        return;
    }
    // An animation that was refused sends no events either, so the owner has to be told of the
    // cancel here.
    if (!owner_->PlayItemAnim(anim, false, 0.0f)) owner_->HItemTakeOutCanceled("");
}

void CharItem::PutAway() {
    const char* anim = AnimName(kItemPutAway);
    // An item that is not linked skips its animation even when it has one, and goes through unlink
    // and done at once.
    if (IsLinked() && anim[0]) {
        if (!owner_->PlayItemAnim(anim, false, 0.0f)) owner_->HItemPutAwayCanceled("");
        return;
    }
    owner_->HItemUnlink("");
    owner_->HItemPutAwayDone("");
}

int CharItem::Reload() {
    // A count of 1 takes row 10, a count of 0 or less takes row 11.
    const char* anim = AnimName(GetCount() >= 1 ? kItemReload : kItemReloadEmpty);
    if (anim[0]) return owner_->PlayItemAnim(anim, false, 0.0f) ? 1 : 0;
    // With no row the reload is finished on the spot. The result is still 0, as nothing started,
    // so 0 alone does not mean that the reload failed.
    owner_->HItemReloadDone("");
    return 0;
}

void CharItem::SetOwnerClient(int32_t client) {
    // Client 3 gives mask 8. The clamp keeps the shift in range, and clients 16 to 24 shift their
    // bit out of the 16-bit mask, which leaves 0.
    const uint16_t mask = static_cast<uint16_t>(1u << std::min<int32_t>(std::max<int32_t>(client, 0), 24));
    mCount.SetClientMask(mask);
    mTarget.SetClientMask(mask);
}

int32_t CharItem::HeightBand(const EntityHandle& target) const {
    // The result is added to a row number, so it must stay within 0 to 2: uses take rows 4 to 6,
    // generic uses rows 7 to 9. No target, a target that is no actor and an item without an owner
    // count as level.
    GameEntity* entity = target.GetServerEntity();
    if (!entity || !AsActor(entity) || !owner_) return 1;
    const float y = entity->GetPos().y;
    const float v = owner_->GetViewPoint().y;
    // With the view at height 100, a target at 75 is low, 76 to 124 is level and 125 is high.
    if (v - 24.0f > y) return 0;
    if (v + 24.0f < y) return 2;
    return 1;
}

int CharItem::GenericUse(uint8_t, const EntityHandle& target) {
    if (target.magic == 0) return 0;
    // A player's machine names the target: the server takes only what the use key may work.
    if (owner_ && owner_->IsServerSide() && owner_->IsClientControlled()) {
        GameEntity* entity = target.GetServerEntity();
        if (!entity || !TakesGenericUse(*entity, nullptr)) return 0;
    }
    const char* anim = AnimName(kItemGeneric0 + HeightBand(target));
    // The target is stored before the animation starts, because GenericTrigger takes it from
    // mTarget and not from an argument.
    mTarget.CopyFrom(target);
    // Without a row for the height the use is done at once, as a take-out without one links at once.
    if (!anim[0]) {
        GenericTrigger();
        return kGenericUseDone;
    }
    if (!owner_->PlayItemAnim(anim, false, 0.0f)) {
        // Forgotten again, so that a later trigger cannot act on a use that never began.
        mTarget.Clear();
        return 0;
    }
    return kGenericUseStarted;
}

void CharItem::GenericTrigger() {
    // The handle is resolved when the trigger comes, not when the use began, so a null here is an
    // ordinary case.
    GameEntity* entity = mTarget.GetServerEntity();
    const bool officer = owner_ && owner_->mCharType.value == 1;
    if (!entity) {
        EntityDebugPrint("Generic trigger: (no entity set)");
    } else if (entity->IsKindOf("door")) {
        // An officer of a team on the dynamic side throws the door fast.
        DoorView* view = AsDoorView(entity);
        // Roles 5 and up ask for the flag of team 1, lower roles for team 0. A door without a view
        // takes the plain trigger.
        if (view && officer && AITeamFlag(owner_->mCurCharRole.value >= 5 ? 1 : 0))
            view->ToggleDynamic();
        else
            entity->Triggered();
    } else if (entity->IsKindOf("trigger_device") && officer) {
        entity->RunCommandText("UseToolkit", nullptr);
    } else {
        EntityDebugPrint("Generic trigger: sending %s to %s", GetGenericCommand(), entity->GetName());
        if (entity->IsKindOf("gun") && entity->IsCharVisible() && officer) SendGameEvent(16, *owner_, nullptr);
        entity->RunCommandText(GetGenericCommand(), nullptr);
    }
    // Cleared on every path through this method, so one use triggers its target once.
    mTarget.Clear();
}

void CharItem::GetDebugStatus(char* buffer, size_t size) const {
    if (buffer && size) std::snprintf(buffer, size, "count=%d", static_cast<int>(GetCount()));
}

void CharItem::GetStatusText(char* buffer, size_t size) const {
    if (buffer && size) buffer[0] = '\0';
}

int CharItem::CheckUseTarget(float, float, int* genericFlag, int*) {
    // The base item offers no generic use. It ignores the direction and leaves the owner's use
    // target alone; only the count decides.
    if (genericFlag) *genericFlag = 0;
    return GetCount() > 0 ? 1 : 0;
}

GameEntity* CharItem::FindUseTarget(float h, float p, uint32_t traceFlags) {
    if (!owner_) return nullptr;
    const GVector eye = owner_->GetEyePoint();
    // The angles are in radians. Heading 0 looks along +z and a positive pitch looks down: with
    // both at 0 the reach ends 72 units along z from the eye.
    const GVector end{eye.x + 72 * std::cos(p) * std::sin(h), eye.y - 72 * std::sin(p),
                      eye.z + 72 * std::cos(p) * std::cos(h)};
    TraceResult hit;
    TraceSurface(hit, eye, end, owner_, traceFlags | 0x210088, 2);
    return hit.IsHit() ? hit.hitEntity : nullptr;
}

int CharItem::AcceptGenericTarget(GameEntity* entity, int* triggerFlag) {
    // Null is accepted, so a trace's result can be passed straight in. The owner's use target is
    // written only on success; a refusal leaves the old one standing.
    if (!entity || !owner_ || !TakesGenericUse(*entity, triggerFlag)) return 0;
    owner_->mUseTarget.SetFromEntity(entity);
    return 1;
}

// ---- the empty hand ----

int NoneItem::Use(uint8_t, const EntityHandle& target) {
    SetCount(0);
    // A use without a target must not keep the one from the use before.
    if (target.magic)
        mTarget.CopyFrom(target);
    else
        mTarget.Clear();
    SetLinked(1);
    const char* anim = AnimName(kItemUse0 + HeightBand(target));
    return Owner()->PlayItemAnim(anim, false, 0.0f) ? 1 : 0;
}

void NoneItem::GenericTrigger() {
    GameEntity* entity = mTarget.GetServerEntity();
    if (entity && entity->IsKindOf("gun")) {
        if (!entity->IsCharVisible()) return;
        const WorldGunView* world = AsWorldGunView(entity);
        // The inventory is searched by name: the gun table's name for the type when the entity has
        // a gun view, else the entity's own name. A negative index means that the inventory has no
        // entry for it, and the gun stays where it is.
        const char* gunName = world ? GetGunName(world->GetGunType()) : entity->GetName();
        const int32_t index = Owner()->Inventory().IndexOfItem(gunName);
        if (index < 0) {
            EntityDebugPrint("Cannot pick up %s -- not in inventory list", gunName);
            return;
        }
        Owner()->Inventory().PickUpItem(index, mTarget);
        return;
    }
    CharItem::GenericTrigger();
}

int NoneItem::CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) {
    // Cleared first, since AcceptGenericTarget writes only on success; otherwise looking away
    // would leave the last target in place.
    Owner()->mUseTarget.Clear();
    const int accepted = AcceptGenericTarget(FindUseTarget(heading, pitch, 0), triggerFlag);
    if (genericFlag) *genericFlag = accepted;
    // The empty hand has no ordinary use, so its answer travels through the generic flag alone.
    return 0;
}

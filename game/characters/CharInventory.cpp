// The character's inventory: its items, the hand, transitions and uses.
#include "game/characters/CharInventory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/GunItem.h"
#include "game/data/AnimDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/ItemDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/GameError.h"
#include "game/entity/Trace.h"

namespace {

// Registered during static initialisation, before any inventory is built, so that the constructor
// can create this class through CreatePlugin like other items without gun data.
PluginRegistration<CharItem, NoneItem> gNoneItem(kPluginCharItem, NoneItem::kClassName, NoneItem::kClassId);

// A null or empty name counts as "none". The comparison in IndexOfItem ignores case, so such a
// name finds the "None" entry.
const char* LookupName(const char* name) {
    return name && name[0] ? name : "none";
}

} // namespace

// Builds one item per row of the character's item table, in table order, so a row number is also
// the item's index in mCurrentItem, mNextItem and the owner's primary and secondary slots.
// Reordering the table therefore changes what those bytes mean. Without a name or a table the
// inventory stays empty, and GetCurrentItem then gives null.
CharInventory::CharInventory(Char& owner, const char* dataName)
    : mCurrentItem(kModeServerToClient, 1), mNextItem(kModeServerToClient, 1), mFlashlight(kModeServerToClient, 1),
      mCorona(kModeListed, 1), mMuzzleLight(kModeListed, 1), mState(kModeServerToClient, 1), owner_(owner) {
    mBeamLights.Register(kModeListed, 0);
    mBeamSpots.Register(kModeListed, 0);
    // 255 stands for no pending item, so an index of 255 could not be told apart from it.
    mNextItem.value = kNoNextItem;
    // The flashlight has four values: 1 is lit, 2 is switched off but not yet handled by the beam
    // update, 0 is off with the beam lights disabled, and 3 is put out for an item change and due
    // to come back. Starting at 2 makes the first UpdateFlashlightBeam disable both lights and
    // settle at 0.
    mFlashlight.value = 2;
    mState.value = kInvReady;
    if (!dataName || !dataName[0]) return;
    char fileName[128];
    // A data name "guard" gives "guard_data.dat". A name too long for the buffer is cut off but
    // stays terminated.
    std::snprintf(fileName, sizeof fileName, "%s_data.dat", dataName);
    const ItemDataTable* table = GetItemDataTable(fileName);
    if (!table) return;
    for (int32_t i = 0; i < table->Count(); ++i) {
        const ItemData* entry = table->GetEntry(i);
        // Index 0 is treated as the empty hand and the empty slot: GenericUse, DropCurrentItem and
        // PickUpItem all compare with or store a plain 0. Any other item in the first row would be
        // taken for nothing.
        if (i == 0 && !StrEqualNoCase(entry->name.Text(), "None")) {
            owner_.Error("'None' inventory item must be first");
            return;
        }
        GunDataTable* guns = GetGunTable();
        // The gun table is asked first. Only a name it makes no item for goes on to the plugin
        // registry.
        std::unique_ptr<CharItem> item(guns ? guns->CreateGunItem(entry->name.Text()) : nullptr);
        if (!item) item.reset(static_cast<CharItem*>(CreatePlugin(kPluginCharItem, entry->name.Text(), 0)));
        if (!item) {
            owner_.Error("Character item class '%s' not found", entry->name.Text());
            return;
        }
        // The entry and owner are set before the item joins the list, so items reached through
        // GetItem have both.
        item->SetEntry(entry);
        item->SetOwner(&owner_);
        items_.push_back(std::move(item));
    }
}

CharInventory::~CharInventory() = default;

// The names follow the order of InventoryState and must change with it. The state is a networked
// byte, so values past the table get a name of their own.
const char* CharInventory::StateName(uint8_t state) {
    static const char* const kNames[] = {"READY", "TAKING OUT", "PUTTING AWAY", "RELOADING", "USING", "CANCELLING"};
    return state < 6 ? kNames[state] : "INVALID";
}

// Once the constructor is done, state changes go through here, so that the new value is stored
// before its change is noticed.
void CharInventory::SetState(uint8_t state) {
    mState.value = state;
    mState.NoticeChange();
    EntityDebugPrint("inventory state set to %s", StateName(state));
}

const char* CharInventory::ItemName(int32_t index) const {
    const CharItem* item = GetItem(index);
    return item ? item->GetName() : "(none)";
}

void CharInventory::ResetItems() {
    for (auto& item : items_) {
        item->Init();
        item->SetCount(0);
    }
}

// The negative test comes before the cast to size_t, which would turn -1 into a huge index.
// Callers pass networked bytes straight in and rely on the null result instead of checking the
// range themselves.
CharItem* CharInventory::GetItem(int32_t index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

int32_t CharInventory::IndexOfItem(const char* name) const {
    const char* wanted = LookupName(name);
    for (int32_t i = 0; i < Count(); ++i)
        if (StrEqualNoCase(items_[static_cast<size_t>(i)]->GetName(), wanted)) return i;
    return -1;
}

int32_t CharInventory::FindItemIndex(const char* name) const {
    const int32_t index = IndexOfItem(name);
    if (index >= 0) return index;
    owner_.Error("Item '%s' not found", name ? name : "");
    return 0;
}

CharItem* CharInventory::FindItem(const char* name) const {
    return GetItem(FindItemIndex(name));
}

CharItem* CharInventory::GetGunAt(int32_t index) const {
    CharItem* item = GetItem(index);
    return item && item->IsGun() ? item : nullptr;
}

CharItem* CharInventory::GetCurrentGun() const {
    return GetGunAt(mCurrentItem.value);
}

void CharInventory::GetGunAmmoInfo(int32_t index, GunLoadInfo& primary, GunLoadInfo& secondary) const {
    primary = secondary = GunLoadInfo{};
    const GunItem* gun = AsGunItem(GetGunAt(index));
    if (!gun) return;
    gun->GetLoadInfo(0, primary);
    gun->GetLoadInfo(1, secondary);
}

int CharInventory::CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) {
    CharItem* item = GetCurrentItem();
    return item ? item->CheckUseTarget(heading, pitch, genericFlag, triggerFlag) : 0;
}

int32_t CharInventory::GetItemCount(int32_t index) const {
    const CharItem* item = GetItem(index);
    return item ? item->GetCount() : 0;
}

int32_t CharInventory::GetUseProgress() const {
    const CharItem* item = GetCurrentItem();
    return item ? item->GetUseProgress() : 0;
}

// With no current item the text becomes empty, so the caller still gets a terminated string. A
// null or zero-sized buffer is left alone in that case.
void CharInventory::GetStatusText(char* buffer, size_t size) const {
    if (const CharItem* item = GetCurrentItem())
        item->GetStatusText(buffer, size);
    else if (buffer && size)
        buffer[0] = '\0';
}

// Starts a change of the item in hand, which then runs over several events: the current item is
// put away, PutAwayDone swaps in mNextItem and starts the take-out, and TakeOutDone returns the
// state to ready. Requests that can't be met are dropped with a debug line and are not queued.
void CharInventory::TransitionTo(int32_t index) {
    const char* state = CurrentStateName();
    CharItem* item = GetItem(index);
    if (!item) {
        EntityDebugPrint("ignoring transition (item index %d is invalid) (state=%s)", static_cast<int>(index), state);
        return;
    }
    if (item->IsDropped()) {
        EntityDebugPrint("%s: ignoring transition (dropped)", item->GetName());
        return;
    }
    if (mState.value == kInvReloading || mState.value == kInvUsing) {
        EntityDebugPrint("%s: ignoring transition (reloading or using)", item->GetName());
        return;
    }
    // The put-away under way is kept and only its goal changes. With item 2 going away for item 5,
    // a request for 7 makes PutAwayDone take out 7. This test precedes the one for the current
    // item, so asking for 2 again also works: it is put away and then taken out.
    if (mState.value == kInvPuttingAway) {
        EntityDebugPrint("%s: ignoring transition (already selected)", item->GetName());
        EntityDebugPrint("%s is now next item after %s is put away", item->GetName(), ItemName(mCurrentItem.value));
        mNextItem.value = static_cast<uint8_t>(index);
        mNextItem.NoticeChange();
        return;
    }
    // This also covers an item still being taken out, whose animation goes on undisturbed because
    // the test comes before CancelTransition.
    if (index == mCurrentItem.value) {
        EntityDebugPrint("%s: ignoring transition (already selected)", item->GetName());
        return;
    }
    // Reloading, using and putting away have returned above, so what CancelTransition can stop
    // here is a take-out of another item.
    if (mState.value != kInvReady) CancelTransition();
    EntityDebugPrint("%s: transitioning to %s", ItemName(mCurrentItem.value), item->GetName());
    // A lit flashlight goes out for the change, and 3 remembers that TakeOutDone should light it
    // again. One that was off stays as it is.
    if (mFlashlight.value == 1) {
        mFlashlight.value = 3;
        mFlashlight.NoticeChange();
    }
    mNextItem.value = static_cast<uint8_t>(index);
    mNextItem.NoticeChange();
    EntityDebugPrint("putting away %s", ItemName(mCurrentItem.value));
    // The state is set before PutAway because PutAwayDone ignores its event in any other state.
    SetState(kInvPuttingAway);
    if (CharItem* current = GetCurrentItem()) current->PutAway();
}

// Stops the animation of an item change. The cancelling state is set first, so that the canceled
// handlers can tell this from an outside interruption and don't link the item again.
void CharInventory::CancelTransition() {
    if (mState.value != kInvTakingOut && mState.value != kInvPuttingAway) return;
    SetState(kInvCancelling);
    const CharItem* current = GetCurrentItem();
    // The take-out animation decides which body region to cancel, for a put-away as well. With no
    // item, no such animation or any region but the upper one, the lower branch is taken.
    const int32_t row = current ? owner_.Body().FindAnim(current->AnimName(kItemTakeOut)) : -1;
    const AnimData* anim = owner_.Body().GetAnim(row);
    if (anim && anim->region == kAnimUpper) {
        EntityDebugPrint("Cancelling old transition (region=upper) (state=%s)", CurrentStateName());
        owner_.Body().CancelUpper(1);
    } else {
        EntityDebugPrint("Cancelling old transition (region=lower/full) (state=%s)", CurrentStateName());
        owner_.Body().CancelLower(1);
    }
}

// Changes only the index. Linking, animations and the state are left to the caller, and an index
// outside the items changes nothing.
void CharInventory::SetCurrentItem(int32_t index) {
    if (!GetItem(index)) return;
    mCurrentItem.value = static_cast<uint8_t>(index);
    mCurrentItem.NoticeChange();
    EntityDebugPrint("set current item to %s (state=%s)", ItemName(index), CurrentStateName());
}

// The middle of an item change. The old item is unlinked while mCurrentItem still points at it,
// then the next item takes its place and starts its take-out. An event that arrives in another
// state, such as after a cancel, is ignored.
void CharInventory::PutAwayDone() {
    if (mState.value != kInvPuttingAway) return;
    if (CharItem* current = GetCurrentItem()) current->Unlink();
    EntityDebugPrint("%s: put away done (ItemPutAwayDone) (state=%s)", ItemName(mCurrentItem.value),
                     CurrentStateName());
    // A next item outside the items (a client's byte) leaves the hand as it is.
    if (GetItem(mNextItem.value)) {
        mCurrentItem.value = mNextItem.value;
        mCurrentItem.NoticeChange();
    }
    // Cleared only after its value has been copied into mCurrentItem.
    mNextItem.value = kNoNextItem;
    mNextItem.NoticeChange();
    SetState(kInvTakingOut);
    if (CharItem* current = GetCurrentItem()) current->TakeOut();
}

// Ends an item change. The debug line comes before the state test, so ignored events are logged
// too.
void CharInventory::TakeOutDone() {
    EntityDebugPrint("%s: take out done (state=%s)", ItemName(mCurrentItem.value), CurrentStateName());
    if (mState.value != kInvTakingOut) return;
    CharItem* current = GetCurrentItem();
    // Lights the flashlight again only if the new item has one. For other items this leaves the
    // value at 3.
    if (mFlashlight.value == 3 && current && current->HasFlashlight()) {
        mFlashlight.value = 1;
        mFlashlight.NoticeChange();
    }
    // The take-out animation may already have linked the item through ItemLink, so it is linked
    // here only if that has not happened.
    if (current && !current->IsLinked()) current->Link();
    SetState(kInvReady);
}

void CharInventory::PutAwayCanceled() {
    EntityDebugPrint("%s: put away canceled (state=%s)", ItemName(mCurrentItem.value), CurrentStateName());
    CharItem* current = GetCurrentItem();
    // An outside interruption leaves the item in hand, so it must be linked again if the animation
    // had already unlinked it. After CancelTransition the state is cancelling and the link is left
    // to whoever cancelled: TransitionTo is about to put the item away, and DropCurrentItem links
    // it itself.
    if (mState.value != kInvCancelling && current && !current->IsLinked()) {
        EntityDebugPrint("%s: relinking", current->GetName());
        current->Link();
    }
    SetState(kInvReady);
}

void CharInventory::TakeOutCanceled() {
    EntityDebugPrint("%s: take out canceled (state=%s)", ItemName(mCurrentItem.value), CurrentStateName());
    CharItem* current = GetCurrentItem();
    if (mState.value != kInvCancelling && current && !current->IsLinked()) {
        EntityDebugPrint("%s: linking", current->GetName());
        current->Link();
    }
    SetState(kInvReady);
}

// Needs a ready inventory and a linked item, so a use can't begin during a change, a reload or
// another use. If the item's Use refuses, the state stays ready and nothing waits for an ItemDone.
void CharInventory::UseItem(uint8_t strength, const EntityHandle& target) {
    CharItem* current = GetCurrentItem();
    if (mState.value == kInvReady && current && current->IsLinked()) {
        EntityDebugPrint("%s: using item (state=%s)", current->GetName(), CurrentStateName());
        if (current->Use(strength, target)) SetState(kInvUsing);
        return;
    }
    EntityDebugPrint("%s: item use ignored (state=%s)", ItemName(mCurrentItem.value), CurrentStateName());
}

void CharInventory::ItemDone() {
    EntityDebugPrint("%s: item done (state=%s)", ItemName(mCurrentItem.value), CurrentStateName());
    // Ready is set before the item hears of it, so if Done begins a new use or reload, the state
    // that sets is not overwritten here. ItemCanceled, ReloadDone and the generic handlers keep
    // the same order.
    SetState(kInvReady);
    if (CharItem* current = GetCurrentItem()) current->Done();
}

void CharInventory::ItemCanceled() {
    EntityDebugPrint("%s: item canceled (state=%s)", ItemName(mCurrentItem.value), CurrentStateName());
    SetState(kInvReady);
    if (CharItem* current = GetCurrentItem()) current->Canceled();
}

void CharInventory::StartReload() {
    CharItem* current = GetCurrentItem();
    if (!current) return;
    // Reload is asked only of a ready, linked item that says it can reload, and the state changes
    // only if the reload really started.
    if (mState.value == kInvReady && current->CanReload() && current->IsLinked()) {
        EntityDebugPrint("%s: start reload", current->GetName());
        if (current->Reload()) SetState(kInvReloading);
        return;
    }
    EntityDebugPrint("%s: reload denied -- %s (state=%s)", current->GetName(),
                     current->CanReload() ? "busy or not ready" : "can't reload", CurrentStateName());
}

void CharInventory::ReloadDone() {
    EntityDebugPrint("%s: reload done (state=%s)", ItemName(mCurrentItem.value), CurrentStateName());
    SetState(kInvReady);
    if (CharItem* current = GetCurrentItem()) current->ReloadDone();
}

// An interrupted reload may stop between the unlink and link events of its animation, so
// ReloadLink is called here to finish that step.
void CharInventory::ReloadCanceled() {
    EntityDebugPrint("%s: reload canceled (state=%s)", ItemName(mCurrentItem.value), CurrentStateName());
    CharItem* current = GetCurrentItem();
    if (mState.value != kInvCancelling && current) {
        EntityDebugPrint("%s: reloadlink", current->GetName());
        current->ReloadLink();
    }
    SetState(kInvReady);
}

int CharInventory::GenericUse(uint8_t strength, const EntityHandle& target) {
    CharItem* current = GetCurrentItem();
    // The empty hand has nothing to link: it is ready whenever the inventory is.
    if (mState.value == kInvReady && current && (current->IsLinked() || mCurrentItem.value == 0)) {
        EntityDebugPrint("%s: generic use", current->GetName());
        const int result = current->GenericUse(strength, target);
        // Only a started use occupies the inventory until GenericDone or GenericCanceled. Other
        // results go back to the caller with the state still ready.
        if (result == CharItem::kGenericUseStarted) SetState(kInvUsing);
        return result;
    }
    EntityDebugPrint("%s: generic use denied -- busy or not ready (state=%s)", ItemName(mCurrentItem.value),
                     CurrentStateName());
    return 0;
}

void CharInventory::GenericDone() {
    SetState(kInvReady);
    if (CharItem* current = GetCurrentItem()) current->GenericDone();
}

void CharInventory::GenericCanceled() {
    SetState(kInvReady);
    if (CharItem* current = GetCurrentItem()) current->GenericCanceled();
}

// Defines handlers that pass an animation event to the item in hand. They neither test nor change
// the state, and with no current item the event is lost.
#define VESK_FORWARD(NAME, CALL)                                                                                       \
    void CharInventory::NAME() {                                                                                       \
        if (CharItem* current = GetCurrentItem()) current->CALL();                                                     \
    }
VESK_FORWARD(ItemOnTime, OnTime)
VESK_FORWARD(ItemTrigger, Trigger)
VESK_FORWARD(ItemLink, Link)
VESK_FORWARD(ItemUnlink, Unlink)
VESK_FORWARD(ItemReloadLink, ReloadLink)
VESK_FORWARD(ItemReloadUnlink, ReloadUnlink)
VESK_FORWARD(ItemDropMag, DropMag)
VESK_FORWARD(GenericOnTime, GenericOnTime)
VESK_FORWARD(GenericTrigger, GenericTrigger)
#undef VESK_FORWARD

void CharInventory::DropCurrentItem() {
    CharItem* current = GetCurrentItem();
    if (!current) return;
    // An item in the middle of a change may be unlinked, and the test below would then refuse to
    // drop it. The change is stopped and the item linked first.
    if (mState.value == kInvTakingOut || mState.value == kInvPuttingAway) {
        CancelTransition();
        current = GetCurrentItem();
        if (current) current->Link();
    }
    if (!current || !current->IsLinked()) return;
    EntityDebugPrint("dropping %s (state=%s)", current->GetName(), CurrentStateName());
    current->Drop();
    // The dropped item's index is kept so that each owner slot holding it can be emptied to 0. The
    // hand then goes to index 0 as well.
    const uint8_t index = mCurrentItem.value;
    if (owner_.mPrimaryItem.value == index) {
        owner_.mPrimaryItem.value = 0;
        owner_.mPrimaryItem.NoticeChange();
    }
    if (owner_.mSecondaryItem.value == index) {
        owner_.mSecondaryItem.value = 0;
        owner_.mSecondaryItem.NoticeChange();
    }
    SetCurrentItem(0);
}

// Only items in the primary or secondary slot leave evidence, and those already dropped are
// skipped. An empty slot holds 0, so the item at index 0 is then included. An item in both slots
// is still handled once.
void CharInventory::SpawnInventoryEvidence() {
    for (int32_t i = 0; i < Count(); ++i) {
        CharItem* item = items_[static_cast<size_t>(i)].get();
        if (item->IsDropped()) continue;
        if (i == owner_.mPrimaryItem.value || i == owner_.mSecondaryItem.value) item->SpawnEvidence();
    }
}

// Takes the item straight into the hand, without a put-away or take-out animation and without
// touching the state. It goes into the primary slot if that is 0, otherwise into an empty
// secondary slot. With both taken, neither slot changes.
void CharInventory::PickUpItem(int32_t index, const EntityHandle& worldItem) {
    CharItem* item = GetItem(index);
    if (!item) return;
    EntityDebugPrint("picking up %s (state=%s)", item->GetName(), CurrentStateName());
    if (owner_.mPrimaryItem.value == 0) {
        owner_.mPrimaryItem.value = static_cast<uint8_t>(index);
        owner_.mPrimaryItem.NoticeChange();
    } else if (owner_.mSecondaryItem.value == 0) {
        owner_.mSecondaryItem.value = static_cast<uint8_t>(index);
        owner_.mSecondaryItem.NoticeChange();
    }
    // The old item must be unlinked before SetCurrentItem, since GetCurrentItem gives the new one
    // afterwards.
    if (CharItem* current = GetCurrentItem()) current->Unlink();
    SetCurrentItem(index);
    item->Link();
    item->PickUp(worldItem);
    if (GameEntity* world = worldItem.GetServerEntity()) world->Triggered();
}

void CharInventory::ToggleFlashlight() {
    const CharItem* held = GetCurrentItem();
    if (!held || !held->HasFlashlight()) return;
    const uint8_t s = mFlashlight.value;
    // Both off values, 0 and 2, turn to 1. Lit and waiting, 1 and 3, turn to 2, so a toggle during
    // an item change also cancels the relighting.
    mFlashlight.value = s == 0 || s == 2 ? 1 : 2;
    mFlashlight.NoticeChange();
}

void CharInventory::UpdateHeldItem(float elapsed) {
    if (CharItem* current = GetCurrentItem()) current->Update(elapsed);
}

void CharInventory::ClientInit() {
    owner_.mSkins[0].SetPartFlag("handgun", false);
    for (auto& item : items_)
        item->ClientInit();
    // Preset to -1 so that a corona sprite that isn't found leaves mCorona as it was.
    int32_t corona = -1;
    GetSpriteData("flight_corona", &corona);
    if (corona >= 0) mCorona.SetSprite(corona);
}

void CharInventory::ClientUpdate(float elapsed) {
    if (CharItem* current = GetCurrentItem()) current->ClientUpdate(elapsed);
    // The beam follows the networked aim here for other characters, and for the local player only
    // at 15 health or less.
    if (!owner_.localPlayer || owner_.mHealth.value <= 15)
        UpdateFlashlightBeam(owner_.mAimHeading.value, owner_.mAimPitch.value);
}

// Places the flashlight's two lights, two spots and corona for the given angles in radians. A
// value of 0 means the lights are already off, so there is nothing to do.
void CharInventory::UpdateFlashlightBeam(float h, float p) {
    if (mFlashlight.value == 0) return;
    CharItem* held = GetCurrentItem();
    // Any value but 1, or an item that is missing, unlinked or without a flashlight, puts the beam
    // out. The value drops to 0 without a change notice, so this work is done once and not on
    // every update.
    if (mFlashlight.value != 1 || !held || !held->HasFlashlight() || !held->IsLinked()) {
        for (int32_t b = 0; b < 2; ++b)
            mBeamLights[b].SetEnabled(0);
        mFlashlight.value = 0;
        beamPlaced_ = false;
        return;
    }
    // White and sizes 20 to 40 serve for items that are not guns or have no gun data.
    GVector colour{1, 1, 1};
    float nearSize = 20.0f, farSize = 40.0f;
    const GunItem* gun = AsGunItem(held);
    if (const GunData* data = gun ? gun->Data() : nullptr) {
        colour = {data->flashlightColour[0], data->flashlightColour[1], data->flashlightColour[2]};
        nearSize = data->flashlightSize1;
        farSize = data->flashlightSize2;
        mCorona.SetSprite(data->flashlightCorona);
        // The spot sprites are set on every update because a trace without a hit sets them to -1
        // below.
        for (int32_t b = 0; b < 2; ++b)
            mBeamSpots[b].SetSprite(data->flashlightSprite);
    }
    const GVector eye = owner_.GetEyePoint();
    // A unit vector: heading 0 and pitch 0 look along +z, a heading of a quarter turn looks along
    // +x, and a positive pitch looks down.
    const GVector d{std::cos(p) * std::sin(h), -std::sin(p), std::cos(p) * std::cos(h)};
    const GVector end{eye.x + 1400 * d.x, eye.y + 1400 * d.y, eye.z + 1400 * d.z};
    static const uint32_t kBeamFlags[2] = {0x210080, 0x131009C};
    // Starts far beyond the 1400 reach, so that if the first trace hits nothing, the second is not
    // taken for a duplicate of it.
    float firstDistance = 1e8f;
    for (int32_t b = 0; b < 2; ++b) {
        TraceResult hit;
        TraceSurface(hit, eye, end, &owner_, kBeamFlags[b], 4);
        if (!hit.IsHit()) {
            // Nothing within reach: no light, and no spot left where the beam last ended.
            mBeamLights[b].SetEnabled(0);
            mBeamSpots[b].SetSprite(-1);
            continue;
        }
        const float q = hit.distance;
        // The trace distance is handled as a square, so s is the length along the beam.
        const float s = std::sqrt(q);
        const float t = (std::min(std::max(q, 2700.0f), 1555200.0f) - 2700.0f) / 1557900.0f;
        // The light grows with distance. A hit 100 units away has q = 10000, so t = 7300 /
        // 1557900, about 0.005, and the default sizes give a radius of about 20.1. Hits nearer
        // than about 52 units get nearSize.
        const float r = nearSize + t * (farSize - nearSize);
        if (b == 0) firstDistance = s;
        // If the second trace ends within one light radius of the first, it would light the same
        // place twice. With hits at 100 and 110 and a radius of 20, the second light and spot are
        // turned off.
        if (b == 1 && std::fabs(s - firstDistance) < r) {
            mBeamLights[b].SetEnabled(0);
            mBeamSpots[b].SetSprite(-1);
            continue;
        }
        // Pulled back 6 units toward the eye, so that the light and spot sit in front of the
        // surface: a hit at 100 places them at 94.
        const GVector point{eye.x + (s - 6) * d.x, eye.y + (s - 6) * d.y, eye.z + (s - 6) * d.z};
        // The light is used only with hardware rendering, while the spot is placed either way.
        if (TheMissionQueries().IsHardwareRendering()) {
            mBeamLights[b].Set(point, colour, r, eye);
            mBeamLights[b].SetEnabled(1);
        }
        mBeamSpots[b].SetPosition(point);
    }
    GVector at, facing;
    held->GetFlashlightPose(at, facing);
    mCorona.SetPosition(at);
    mCorona.SetFacing(facing, 0.5f, 0.1745f);
    mCorona.SetRenderFlags(owner_.mSkins[0].GetPartMask());
    // Lets GetRenderObjects draw the sprites, which until now could still hold the place of an
    // earlier beam.
    beamPlaced_ = true;
}

// Fills out with at most room entries and returns how many were written. Each call gets the space
// still left, and the flashlight's sprites come before the item in hand, so the item loses out
// first when room is short.
int32_t CharInventory::GetRenderObjects(GRenderable** out, int32_t room) {
    int32_t n = 0;
    // Only a beam placed since the light came on is drawn; the sprites stay where they were otherwise.
    if (mFlashlight.value == 1 && beamPlaced_) {
        if (n < room && mCorona.Object()) n += mCorona.GetRenderObject(out + n, room - n);
        for (int32_t b = 0; b < 2; ++b)
            if (n < room && mBeamSpots[b].Object()) n += mBeamSpots[b].GetRenderObject(out + n, room - n);
    }
    CharItem* current = GetCurrentItem();
    if (current && n < room) n += current->GetRenderObjects(out + n, room - n);
    return n;
}

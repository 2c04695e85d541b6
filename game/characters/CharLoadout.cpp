// Which guns a character carries, their ammunition, the one in hand, and an
// officer's tactical items.
#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/GunItem.h"
#include "game/data/GunDataTable.h"
#include "game/entity/GameError.h"

namespace {

// The officer's items that its own client alone is told about, besides its guns.
constexpr const char* kCountedItems[] = {"Flashbang", "CSGas", "Semtex"};
// The order here is free, unlike that of kCountedItems, whose entries are paired by position with
// the counts in TakeRosterLoadout.
constexpr const char* kUnlimitedItems[] = {"Handcuffs", "Chemlite", "Toolkit", "Optiwand"};

bool IsTacticalItemName(const char* name) {
    for (const char* n : kCountedItems)
        if (StrEqualNoCase(n, name)) return true;
    for (const char* n : kUnlimitedItems)
        if (StrEqualNoCase(n, name)) return true;
    return false;
}

} // namespace

// Does nothing for an item that is not a GunItem; a null item fails the cast too.
void SetGunLoads(CharItem* item, int32_t first, int32_t second) {
    if (auto* gun = dynamic_cast<GunItem*>(item)) gun->SetMagazines(first, second);
}

void Char::SetupLoadout() {
    if (StrEqualNoCase(GetClassName(), "VSK")) {
        TakeRosterLoadout();
        return;
    }
    // Zero is the "no gun" case of SelectWeapon, so a value the query leaves alone puts nothing in
    // a slot.
    int32_t p = 0, pp = 0, s = 0, sp = 0;
    TheMissionQueries().GetScenarioCharacterLoadout(GetName(), p, pp, s, sp);
    SelectWeapon(p, pp, s, sp, 0);
}

// Puts the gun where it is carried (holstered or slung) without an animation.
void Char::StowItem(int32_t index) {
    // The item is current only while it is linked and unlinked. Whatever was current before, item
    // 0 is current on return, so the item in hand has to be chosen after stowing.
    inventory_->SetCurrentItem(index);
    if (CharItem* item = inventory_->GetItem(index)) {
        item->Link();
        item->Unlink();
    }
    inventory_->SetCurrentItem(0);
}

// Takes the primary out through the state machine; a refused "itemtrans" leaves no next item.
void Char::TakeOutPrimary() {
    CharItem* primary = inventory_->GetItem(mPrimaryItem.value);
    // Set before the event so that the index is in place while "itemtrans" is handled; the change
    // is noticed once, after a refusal has had its chance to reset it.
    mNextItem.value = static_cast<uint8_t>(inventory_->FindItemIndex(primary ? primary->GetName() : ""));
    mCmdNotify.Assign(nullptr);
    if (!DispatchCharEvent("itemtrans")) mNextItem.value = kNoNextItem;
    mNextItem.NoticeChange();
}

void Char::SelectWeapon(int32_t p, int32_t pp, int32_t s, int32_t sp, int holstered) {
    auto carry = [this](int32_t gun, int32_t percent, NetVarU8& slot) {
        // A gun without ammunition counts as no gun, and the slot keeps its earlier value.
        if (gun == 0 || percent <= 0) return;
        const char* name = GetGunName(gun);
        const int32_t index = inventory_->IndexOfItem(name);
        // Must come before the cast to uint8_t: -1 would turn into 255 and pass for a real index.
        if (index < 0) {
            EntityDebugPrint("Character %s cannot use selected weapon %s", GetName(), name);
            return;
        }
        slot.value = static_cast<uint8_t>(index);
        if (auto* item = dynamic_cast<GunItem*>(inventory_->GetItem(index))) item->SetAmmoPercent(percent);
    };
    carry(p, pp, mPrimaryItem);
    carry(s, sp, mSecondaryItem);
    // A lone secondary moves up to primary. With empty slots, p=4, pp=0, s=7, sp=50 and gun 7 at
    // index 3, the slots end as 3 and 0.
    if (mPrimaryItem.value == 0) {
        mPrimaryItem.value = mSecondaryItem.value;
        mSecondaryItem.value = 0;
    }
    mPrimaryItem.NoticeChange();
    mSecondaryItem.NoticeChange();
    // The secondary goes first because StowItem leaves item 0 current; stowing it later would
    // switch the current item after the primary's take-out had begun.
    if (mSecondaryItem.value != 0) StowItem(mSecondaryItem.value);
    if (mPrimaryItem.value != 0) {
        if (holstered)
            StowItem(mPrimaryItem.value);
        else
            TakeOutPrimary();
    }
    SetOwnerClient(mCharID.value);
}

void Char::EquipGun(int primary, int32_t gunIndex, int32_t a, int32_t b) {
    // An unknown gun index leaves the slot and its gun untouched.
    const GunData* data = GetGunDataByIndex(gunIndex);
    if (!data) return;
    // A roster gun may come from another machine: one the body lacks is the empty hand, never the end of the game.
    const char* name = data->name.Text() ? data->name.Text() : "";
    int32_t index = inventory_->IndexOfItem(name);
    if (index < 0) {
        EntityDebugPrint("Item '%s' not found", name);
        index = 0;
    }
    auto* gun = dynamic_cast<GunItem*>(inventory_->GetItem(index));
    if (gun) {
        // The latch is cleared for a gun of any kind, but a and b are used only for kinds 0 to 2.
        gun->mDryLatch.value = 0;
        if (data->kind >= 0 && data->kind <= 2) gun->SetMagazines(a, b);
    }
    NetVarU8& slot = primary ? mPrimaryItem : mSecondaryItem;
    slot.value = static_cast<uint8_t>(index);
    slot.NoticeChange();
}

void Char::TakeRosterLoadout() {
    RosterLoadout r;
    TheMissionQueries().GetRosterLoadout(mCharID.value, r);
    // Loads 0 and 1 belong to the primary, 2 and 3 to the secondary. Loads {0, 0, 15, 15} put the
    // secondary gun in the primary slot, and four zeros do the same with loads of 1 and 1; in both
    // cases mSecondaryItem is not written.
    if (r.loads[0] != 0 || r.loads[1] != 0) {
        EquipGun(1, r.primaryGun, r.loads[0], r.loads[1]);
        EquipGun(0, r.secondaryGun, r.loads[2], r.loads[3]);
    } else if (r.loads[2] != 0 || r.loads[3] != 0) {
        EquipGun(1, r.secondaryGun, r.loads[2], r.loads[3]);
    } else {
        EquipGun(1, r.secondaryGun, 1, 1);
    }
    // Must keep the order of kCountedItems: flashbangs, gas, charges. An item the character lacks
    // gives null from the lookup and is skipped.
    const int32_t counts[] = {r.flashbangs, r.gasGrenades, r.charges};
    for (int i = 0; i < 3; ++i)
        if (CharItem* item = inventory_->GetItem(inventory_->IndexOfItem(kCountedItems[i]))) item->SetCount(counts[i]);
    for (const char* name : kUnlimitedItems)
        if (CharItem* item = inventory_->GetItem(inventory_->IndexOfItem(name))) item->SetCount(kUnlimitedItemCount);
    // A transition under way is cancelled before the current item is switched beneath it;
    // TakeOutPrimary then starts a new one from the secondary.
    if (inventory_->mState.value == kInvTakingOut || inventory_->mState.value == kInvPuttingAway)
        inventory_->CancelTransition();
    inventory_->SetCurrentItem(mSecondaryItem.value);
    TakeOutPrimary();
    SetOwnerClient(mCharID.value);
    // Runs after the character's own owner call, so that kNoClientSlot is the last value set on
    // items that are neither an equipped gun nor tactical.
    for (int32_t i = 0; i < inventory_->Count(); ++i) {
        CharItem* item = inventory_->GetItem(i);
        if (i == mPrimaryItem.value || i == mSecondaryItem.value || IsTacticalItemName(item->GetName())) continue;
        item->SetOwnerClient(kNoClientSlot);
    }
}

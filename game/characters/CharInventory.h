#pragma once
// The ordered items a character carries, the one in its hands, the one that
// comes next and the state of item handling. It plays nothing itself: the
// item in hand starts its animation through the owner, whose state table
// turns the animation events back into the handlers below.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/characters/NetVarArray.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarLight.h"
#include "game/entity/NetVarSprite.h"

struct GunLoadInfo;

class Char;
class CharItem;
class GRenderable;
class GunItem;
class ItemDataTable;

enum InventoryState : uint8_t {
    kInvReady = 0,
    kInvTakingOut = 1,
    kInvPuttingAway = 2,
    kInvReloading = 3,
    kInvUsing = 4,
    kInvCancelling = 5,
};

inline constexpr uint8_t kNoNextItem = 255;

class CharInventory {
public:
    CharInventory(Char& owner, const char* dataName);
    virtual ~CharInventory();
    CharInventory(const CharInventory&) = delete;
    CharInventory& operator=(const CharInventory&) = delete;

    // Every item's Init, then its count 0.
    void ResetItems();

    // Null outside the items.
    CharItem* GetItem(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Fatal for an unknown name ("Item '%s' not found"); 0 should that return.
    int32_t FindItemIndex(const char* name) const;
    // -1 without a report.
    int32_t IndexOfItem(const char* name) const;
    CharItem* FindItem(const char* name) const;
    CharItem* GetGunAt(int32_t index) const;
    CharItem* GetCurrentGun() const;
    // Both loads of the gun at the index; anything but a gun gives types -1 and counts 0.
    void GetGunAmmoInfo(int32_t index, GunLoadInfo& primary, GunLoadInfo& secondary) const;
    CharItem* GetCurrentItem() const { return GetItem(mCurrentItem.value); }

    virtual void ClientInit();
    virtual void ClientUpdate(float elapsed);
    virtual int CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag);
    virtual int32_t GetNextItemIndex() const { return mNextItem.value; }
    virtual int32_t GetItemCount(int32_t index) const;
    virtual int32_t GetUseProgress() const;
    virtual void GetStatusText(char* buffer, size_t size) const;

    void TransitionTo(int32_t index);
    void SetCurrentItem(int32_t index);
    void UseItem(uint8_t strength, const EntityHandle& target);
    // What the current item's use gave (see CharItem::GenericUse).
    int GenericUse(uint8_t strength, const EntityHandle& target);
    void StartReload();
    void PutAwayDone();
    void PutAwayCanceled();
    void TakeOutDone();
    void TakeOutCanceled();
    void ItemDone();
    void ItemCanceled();
    void ReloadDone();
    void ReloadCanceled();
    void GenericDone();
    void GenericCanceled();
    void ItemOnTime();
    void ItemTrigger();
    void ItemLink();
    void ItemUnlink();
    void ItemReloadLink();
    void ItemReloadUnlink();
    void ItemDropMag();
    void GenericOnTime();
    void GenericTrigger();
    void DropCurrentItem();
    void SpawnInventoryEvidence();
    void PickUpItem(int32_t index, const EntityHandle& worldItem);
    void ToggleFlashlight();
    void UpdateHeldItem(float elapsed);
    void CancelTransition();
    // The beams from the eye along heading and pitch (client).
    void UpdateFlashlightBeam(float heading, float pitch);
    int32_t GetRenderObjects(GRenderable** out, int32_t room);

    static const char* StateName(uint8_t state);
    const char* CurrentStateName() const { return StateName(mState.value); }

    NetVarU8 mCurrentItem;
    NetVarU8 mNextItem;
    NetVarU8 mLastWeapon;
    NetVarU8 mFlashlight;
    NetVarSprite mCorona;
    NetVarArray<NetVarLight, 2> mBeamLights;
    NetVarArray<NetVarSprite, 2> mBeamSpots;
    NetVarLight mMuzzleLight;
    NetVarU8 mState;

private:
    void SetState(uint8_t state);
    const char* ItemName(int32_t index) const;

    Char& owner_;
    std::vector<std::unique_ptr<CharItem>> items_;
    // The beam's sprites have been placed since the light last went out.
    bool beamPlaced_ = false;
};

#pragma once
// Everything a character can hold in its hands. An item keeps no timers: it
// starts animations through its owner, and the owner's state table turns the
// animation events back into the item operations below.
#include <cstddef>
#include <cstdint>

#include "game/entity/EntityHandle.h"
#include "game/entity/NetVarInts.h"

class Char;
class GRenderable;
class GameEntity;
struct ItemData;
struct GVector;

// Item data words 2 to 13, by their place in the entry's animation names.
enum ItemAnim : int32_t {
    kItemTakeOut = 0,
    kItemPutAway = 1,
    kItemAim0 = 2,
    kItemAim1 = 3,
    kItemUse0 = 4,
    kItemGeneric0 = 7,
    kItemReload = 10,
    kItemReloadEmpty = 11,
};

class CharItem {
public:
    CharItem();
    virtual ~CharItem();
    CharItem(const CharItem&) = delete;
    CharItem& operator=(const CharItem&) = delete;

    virtual void Init() {}
    virtual void Update(float) {}
    virtual const char* GetName() const = 0;
    virtual const char* GetAimAnimation(int32_t aimType) const;
    virtual const char* GetUseCommand() const { return "trigger"; }
    virtual const char* GetGenericCommand() const { return "trigger"; }
    virtual int32_t GetCount() const { return mCount.Signed(); }
    virtual void SetCount(int32_t n);
    virtual int CanReload() const { return 1; }
    virtual int CanUseOn(GameEntity*) const { return 0; }
    virtual int HasFlashlight() const { return 0; }
    virtual int IsLinked() const { return mLinked.value; }
    virtual int HasLoadedRounds(int32_t) const { return 0; }
    virtual int IsGun() const { return 0; }
    virtual int IsDropped() const { return mDropped.value; }
    // 1 when the use started.
    virtual int Use(uint8_t strength, const EntityHandle& target) = 0;
    virtual void OnTime() {}
    virtual void Done() {}
    virtual void Canceled() {}
    virtual void Trigger() {}
    virtual void TakeOut();
    virtual void PutAway();
    virtual void Link() { SetLinked(1); }
    virtual void Unlink() { SetLinked(0); }
    // 1 when a reload animation started.
    virtual int Reload();
    virtual void ReloadDone() {}
    virtual void ReloadLink() {}
    virtual void ReloadUnlink() {}
    virtual void Drop() { SetDropped(1); }
    virtual void SpawnEvidence() {}
    virtual void DropMag() {}
    virtual void PickUp(const EntityHandle&) { SetDropped(0); }
    virtual void SetOwnerClient(int32_t client);
    virtual void SetControlMode(uint8_t) {}
    // 0 when refused, kGenericUseStarted while its row plays, kGenericUseDone when done at once.
    static constexpr int kGenericUseStarted = 1;
    static constexpr int kGenericUseDone = 2;
    virtual int GenericUse(uint8_t strength, const EntityHandle& target);
    virtual void GenericOnTime() {}
    virtual void GenericDone() {}
    virtual void GenericCanceled() {}
    virtual void GenericTrigger();
    virtual void ClientInit() {}
    virtual void ClientUpdate(float) {}
    virtual int32_t GetRenderObjects(GRenderable**, int32_t) { return 0; }
    virtual int32_t GetUseProgress() const { return 0; }
    virtual void GetDebugStatus(char* buffer, size_t size) const;
    virtual void GetStatusText(char* buffer, size_t size) const;
    virtual int CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag);
    virtual GameEntity* FindUseTarget(float heading, float pitch, uint32_t traceFlags);
    virtual int AcceptGenericTarget(GameEntity* entity, int* triggerFlag);
    virtual int CanUseOnTarget(GameEntity* entity) const { return CanUseOn(entity); }
    virtual int HasFlashlightLight() const { return HasFlashlight(); }
    virtual void GetFlashlightPose(GVector&, GVector&) const {}
    virtual int32_t GetCountValue() const { return mCount.Signed(); }
    virtual int IsLinkedFlag() const { return mLinked.value; }

    void SetEntry(const ItemData* entry) { entry_ = entry; }
    const ItemData* Entry() const { return entry_; }
    void SetOwner(Char* owner) { owner_ = owner; }
    Char* Owner() const { return owner_; }
    // The entry's animation name for the word, "" for none.
    const char* AnimName(int32_t which) const;
    // 0 low, 1 level, 2 high: the target's height against the owner's view.
    int32_t HeightBand(const EntityHandle& target) const;

    NetVarU16 mCount;
    NetVarU8 mLinked;
    EntityHandle mTarget;
    NetVarU8 mDropped;

protected:
    void SetLinked(uint8_t v);
    void SetDropped(uint8_t v);

private:
    Char* owner_ = nullptr;
    const ItemData* entry_ = nullptr;
};

// The empty hand, always entry 0 of an inventory.
class NoneItem : public CharItem {
public:
    static constexpr const char* kClassName = "None";
    static constexpr uint32_t kClassId = 1040;

    void Init() override { SetDropped(0); }
    const char* GetName() const override { return kClassName; }
    int Use(uint8_t strength, const EntityHandle& target) override;
    void GenericTrigger() override;
    int CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) override;
};

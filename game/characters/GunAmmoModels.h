#pragma once
// The three ways a gun keeps its rounds. A magazine gun carries up to 20
// magazines per ammunition load and reloads by taking the fullest one; a
// shell-loaded gun keeps, per load, the rounds in the gun and those in the
// pocket and reloads up to its capacity; a sidearm is a magazine gun that
// also shows in its holster while it is not in the hand. The item's count
// always holds the rounds in the gun.
#include <cstddef>
#include <cstdint>

#include "game/characters/GunItem.h"
#include "game/characters/NetVarArray.h"

inline constexpr int32_t kMaxMagazines = 20;
// What SetCount gives a magazine gun at most.
inline constexpr int32_t kSpawnMagazines = 10;

// Holster states of the sidearm.
inline constexpr uint8_t kHolsterInHand = 0;
inline constexpr uint8_t kHolsterShown = 1;
inline constexpr uint8_t kHolsterApplied = 2;

class MagazineGun : public GunItem {
public:
    MagazineGun(const char* name, GunData* data);

    void SetCount(int32_t percent) override;
    int CanReload() const override;
    int HasLoadedRounds(int32_t load) const override;
    void ReloadDone() override;
    void Drop() override;
    void DropMag() override;
    void PickUp(const EntityHandle& worldGun) override;
    void SetOwnerClient(int32_t client) override;
    void GetDebugStatus(char* buffer, size_t size) const override;

    void ConsumeRound() override;
    int32_t GetRoundsPerLoad(int32_t load) const override;
    void SetAmmoPercent(int32_t percent) override;
    void LoadPrimary() override;
    int32_t GetRoundsLoaded() const override;
    int32_t GetReloadAmount(int32_t load) const override;
    void RefillFromReserve() override;
    int32_t GetTotalPrimary() const override;
    int32_t GetTotalSecondary() const override;
    void SetMagazines(int32_t primary, int32_t secondary) override;

    // Distributes the rounds over the carried magazines, front to back.
    void FillMagazines(int32_t primaryRounds, int32_t secondaryRounds);
    // The first carried magazine of the reload load with the most rounds; -1 when all are empty.
    int32_t FullestMagazine() const;
    int32_t MagazineRounds(int32_t load, int32_t magazine) const;
    int32_t MagazineCount(int32_t load) const;

    NetVarArray<NetVarU8, kMaxMagazines> mPrimaryMagazines;
    NetVarArray<NetVarU8, kMaxMagazines> mSecondaryMagazines;
    NetVarU8 mPrimaryMagazineCount;
    NetVarU8 mSecondaryMagazineCount;
    NetVarU8 mCurrentMagazine;

protected:
    NetVarArray<NetVarU8, kMaxMagazines>& Magazines(int32_t load) {
        return load == 0 ? mPrimaryMagazines : mSecondaryMagazines;
    }
    const NetVarArray<NetVarU8, kMaxMagazines>& Magazines(int32_t load) const {
        return load == 0 ? mPrimaryMagazines : mSecondaryMagazines;
    }
    // 0 primary, 1 secondary.
    int32_t LoadIndexInUse() const { return mUsingPrimary.value ? 0 : 1; }
    int32_t ReloadLoadIndex() const { return mReloadPrimary.value ? 0 : 1; }
    void SetMagazineCount(int32_t load, int32_t count);
    void SetCurrentMagazine(int32_t index);
};

class Sidearm : public MagazineGun {
public:
    Sidearm(const char* name, GunData* data);

    void Link() override;
    void Unlink() override;
    void ClientInit() override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;
    void SetAmmoPercent(int32_t percent) override;
    int IsHolsterHidden() const override;

    NetVarU8 mHolsterState;

private:
    void SetHolsterState(uint8_t state);
    void ApplyHolster(bool allowShown);
};

class ShellGun : public GunItem {
public:
    ShellGun(const char* name, GunData* data);

    void SetCount(int32_t percent) override;
    int CanReload() const override;
    int HasLoadedRounds(int32_t load) const override;
    void ReloadDone() override;
    void Drop() override;
    void PickUp(const EntityHandle& worldGun) override;
    void SetOwnerClient(int32_t client) override;
    void GetDebugStatus(char* buffer, size_t size) const override;

    void ConsumeRound() override;
    int32_t GetRoundsPerLoad(int32_t load) const override;
    void SetAmmoPercent(int32_t percent) override;
    void LoadPrimary() override;
    int32_t GetRoundsLoaded() const override;
    int32_t GetReloadAmount(int32_t load) const override;
    void RefillFromReserve() override;
    int32_t GetTotalPrimary() const override;
    int32_t GetTotalSecondary() const override;
    void SetMagazines(int32_t primary, int32_t secondary) override;

    int32_t InGun(int32_t load) const;
    int32_t InPocket(int32_t load) const;

    // Rounds in the gun, rounds in the pocket.
    NetVarArray<NetVarInt, 2> mPrimaryLoad;
    NetVarArray<NetVarInt, 2> mSecondaryLoad;

private:
    NetVarArray<NetVarInt, 2>& Load(int32_t load) { return load == 0 ? mPrimaryLoad : mSecondaryLoad; }
    const NetVarArray<NetVarInt, 2>& Load(int32_t load) const { return load == 0 ? mPrimaryLoad : mSecondaryLoad; }
    void SetLoad(int32_t load, int32_t inGun, int32_t inPocket);
    int32_t LoadIndexInUse() const { return mUsingPrimary.value ? 0 : 1; }
    int32_t ReloadLoadIndex() const { return mReloadPrimary.value ? 0 : 1; }
};

// Installs the gun table's item factory for the three kinds.
void InstallGunItemFactory();

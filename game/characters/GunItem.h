#pragma once
// The character item of every gun. A use becomes a shot: the fire interval
// is checked, the shot is counted for the clients and announced as a game
// event, a round is consumed and the gun fires one shot path per projectile
// (or launches thrown objects for launcher rounds). The rounds themselves are
// kept by one of the three ammunition models (GunAmmoModels.h), which the gun
// table picks by the gun's kind.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/GVector.h"
#include "game/characters/CharItem.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarSound.h"
#include "game/entity/NetVarSprite.h"

struct AmmoData;
struct AmmoSlot;
struct GunData;

// Game event codes the gun raises.
inline constexpr int32_t kEventFiredShot = 10;
inline constexpr int32_t kEventDroppedWeapon = 15;

// One projectile as the gun hands it to the shot path.
struct GunShot {
    GVector start{0, 0, 0};
    GVector direction{0, 0, 1};
    float energy = 1000.0f;
    int32_t ammo = -1;
    int32_t gun = -1;
    GameEntity* const* ignore = nullptr;
    uint16_t ignoreCount = 0;
    Char* shooter = nullptr;
    uint32_t effects = 0;
};

// One ammunition load of a gun as the HUD and the AI read it: the load's ammunition type (-1 for
// none, with all counts 0), the rounds of it in the gun, its total rounds, the rounds a magazine
// (or the gun) holds and what a reload would bring.
struct GunLoadInfo {
    int32_t type = -1;
    int32_t loaded = 0;
    int32_t total = 0;
    int32_t perLoad = 0;
    int32_t reloadAmount = 0;
};

class GunItem : public CharItem {
public:
    explicit GunItem(const char* name, GunData* data);
    ~GunItem() override;

    // CharItem operations.
    void Init() override;
    const char* GetName() const override;
    const char* GetAimAnimation(int32_t aimType) const override;
    int HasFlashlight() const override;
    int IsGun() const override { return 1; }
    int Use(uint8_t strength, const EntityHandle& target) override;
    void Link() override;
    void Unlink() override;
    void ReloadDone() override;
    void ReloadLink() override;
    void ReloadUnlink() override;
    void SpawnEvidence() override;
    void SetOwnerClient(int32_t client) override;
    int CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) override;
    // The client's presentation of the gun: shot sounds, recoil, muzzle flash and light, smoke and shells.
    void ClientInit() override;
    void ClientUpdate(float elapsed) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;
    void GetFlashlightPose(GVector& position, GVector& direction) const override;
    // One shot (or, with dry set, a dry click) as this client shows it; remote shots come
    // from the counter, the local player's from the player's input.
    void PlayGunshot(int dry);
    // On: the flash window opens and, where the gun can show one, the flash; the muzzle
    // position (the owner's position without one). Off: the muzzle light goes out.
    GVector MuzzleFlash(int on);

    // The gun's own operations; the models give the round bookkeeping.
    virtual void ConsumeRound() = 0;
    virtual void Fire(Char* target);
    virtual float GetFlashSize() const;
    // Load flag 0 primary, anything else secondary.
    virtual int32_t GetRoundsPerLoad(int32_t load) const = 0;
    virtual void SetAmmoPercent(int32_t percent) = 0;
    virtual void LoadPrimary() = 0;
    virtual int32_t GetRoundsLoaded() const = 0;
    virtual int32_t GetTotalRounds(int32_t load) const;
    // Load 0 the primary, any other the secondary.
    void GetLoadInfo(int32_t load, GunLoadInfo& out) const;
    virtual int32_t GetAIRoundThreshold() const;
    virtual float GetFireDelay() const;
    virtual float GetLastShotTime() const { return mLastShot.value; }
    virtual int32_t GetReloadAmount(int32_t load) const = 0;
    virtual void RefillFromReserve() = 0;
    virtual int32_t GetTotalPrimary() const = 0;
    virtual int32_t GetTotalSecondary() const = 0;
    virtual int IsHolsterHidden() const { return 0; }
    virtual int32_t GetTotalPrimaryRounds() const { return GetTotalPrimary(); }
    virtual int32_t GetTotalSecondaryRounds() const { return GetTotalSecondary(); }
    // Counts of magazines for the magazine models, round totals for the shell model.
    virtual void SetMagazines(int32_t primary, int32_t secondary) = 0;

    // Kind 1 takes the primary load at the next reload, anything else the secondary.
    void SetReloadAmmoKind(int32_t kind);
    // The entities this gun's shots pass through (copied).
    void SetShotIgnoreList(GameEntity* const* entities, int32_t count);
    // The muzzle points within about 25 degrees of the owner's aim point.
    int IsMuzzleOnTarget() const;
    // Leaves the gun in the world as a "Gun_<name>" holding the two round totals.
    void DropAsWorldGun(int32_t rounds1, int32_t rounds2);
    // An explicit start and aim point for the next use (the AI's); never set from a client.
    void SetExplicitShot(const GVector& start, const GVector& aimPoint);
    void ClearExplicitShot() { explicitShot_ = false; }

    GunData* Data() const { return data_; }
    int32_t GunIndex() const;
    // The load in use and its ammunition entry (null without one).
    const AmmoSlot& LoadInUse() const;
    const AmmoData* AmmoInUse() const;
    bool HasSecondaryLoad() const;
    const std::vector<GameEntity*>& ShotIgnoreList() const { return shotIgnore_; }

    // The suspects' fire delay factor, set from the difficulty by every Init.
    static float SuspectFireDelayMultiplier() { return sFireDelayMultiplier; }
    static void SetSuspectFireDelayMultiplier(float m) { sFireDelayMultiplier = m; }
    // Where the projectiles go; by default a shot path is run. Tests watch here.
    using ShotRunner = std::function<void(const GunShot&)>;
    static void SetShotRunner(ShotRunner runner);
    static void RunShot(const GunShot& shot);

    NetVarU8 mUsingPrimary;
    NetVarU8 mReloadPrimary;
    NetVarFloat mLastShot;
    // Written by the aim choice, which asks without changing the gun otherwise.
    mutable NetVarFloat mLastLowered;
    NetVarU8 mShotCounter;
    NetVarU8 mDryLatch;
    NetVarInt mPrimarySound;
    NetVarInt mSecondarySound;
    NetVarInt mDrySound;
    NetVarInt mMuzzleGrip;
    NetVarInt mFlashlightGrip;
    NetVarSprite mFlashCone;
    NetVarSprite mFlashSideA;
    NetVarSprite mFlashSideB;
    NetVarFloat mFlashEnd;
    NetVarSound mShotSound;
    float lastEffects = 0.0f;
    // Client: the shot counter last played, and the predicted dry click.
    uint8_t lastSeenShot = 0;
    uint8_t localDry = 0;
    // Client: the flash sprites were placed for the shot of the open flash window.
    bool flashPlaced = false;

protected:
    void RaiseShotCounter();
    // Sets the count to the rounds in the gun.
    void SetRoundsInGun(int32_t rounds) { CharItem::SetCount(rounds); }
    void SetUsingPrimary(uint8_t v);
    void SetReloadPrimary(uint8_t v);

private:
    void FireProjectiles(const GVector& origin, float heading, float pitch, const GVector& v0, uint32_t effects);
    void Launch(const GVector& origin, const GVector& velocity, bool placeAtOrigin);

    GunData* data_;
    std::vector<GameEntity*> shotIgnore_;
    bool explicitShot_ = false;
    GVector explicitStart_{0, 0, 0};
    GVector explicitAim_{0, 0, 0};
    char name_[32];

    static inline float sFireDelayMultiplier = 1.0f;
};

// The gun item of an inventory item, null for other items.
GunItem* AsGunItem(CharItem* item);

// Runs one shot path for the projectile on the server.
void RunShotPath(const GunShot& shot);

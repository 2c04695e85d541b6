#pragma once
// Grenades: thrown objects with a fuse, an optional contact trigger, an
// explosion phase and an optional cluster of fragments thrown when they go
// off. The stun grenade, the gas canister and the fragmentation grenade spin
// in flight and settle on their base axis when they come to rest.
#include <cstdint>

#include "game/level/Throwable.h"

// States (mState).
inline constexpr uint8_t kGrenadeNew = 0;
inline constexpr uint8_t kGrenadeArmed = 1;
inline constexpr uint8_t kGrenadeBurning = 2;
inline constexpr uint8_t kGrenadeExploding = 3;
inline constexpr uint8_t kGrenadeSpent = 4;

inline constexpr int32_t kGrenadeClassId = 3100;
inline constexpr int32_t kFlashbangClassId = 3110;
inline constexpr int32_t kCSGrenadeClassId = 3112;
inline constexpr int32_t kFragGrenadeClassId = 3114;
// Characters one blast affects at most.
inline constexpr int kMaxBlastVictims = 64;

class grenade : public throwable {
public:
    grenade();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    void Throw(const GVector& velocity, const EntityHandle& owner) override;
    void Bounce(const GVector& normal, float speed) override;
    virtual void Explode();

    NetVarFloat mTimer;
    NetVarFloat mFuse;
    NetVarFloat mExplDuration;
    NetVarU8 mContact;
    NetVarU8 mState;
    NetVarString mSpawn;
    NetVarFloat mSpawnSpeed;
    NetVarFloat mSpawnSpread;
    NetVarU8 mSpawnCount;

    static inline EntityClass<9> sClass{"grenade", kGrenadeClassId, "throwable"};

protected:
    // The fuse and the end of the blast phase, and the flight unless spent.
    void GrenadeStep(float dt);
    // Invisible, still, the fragments thrown.
    void ExplodeBase();
    void ThrowFragments();
};

// The spin of the grenades that tumble in flight: each keeps its own base axis.
struct GrenadeSpin {
    // Hanging still while it goes off; at rest on the base axis without spin.
    static void Settle(grenade& g, const GVector& baseAxis);
    // After the throw: the base axis is the throw's axis, a spin of up to 12 radians a second.
    static void Start(grenade& g, GVector& baseAxis);
    // After a bounce sound: back on the base axis, tipped by the impact or stopped.
    static void AfterBounce(grenade& g, const GVector& baseAxis);
};

class flashbang : public grenade {
public:
    flashbang();
    ENTITY_CLASS_OPERATIONS(sClass)

    void Update(float dt) override;
    void Throw(const GVector& velocity, const EntityHandle& owner) override;
    void PlayBounceSound() override;
    void ClientStart() override;
    void Explode() override;

    NetVarVector mBaseRotAxis;

    static inline EntityClass<1> sClass{"flashbang", kFlashbangClassId, "grenade"};
};

class csgrenade : public grenade {
public:
    csgrenade();
    ENTITY_CLASS_OPERATIONS(sClass)

    void Update(float dt) override;
    void Throw(const GVector& velocity, const EntityHandle& owner) override;
    void PlayBounceSound() override;
    void ClientStart() override;
    void Explode() override;

    NetVarVector mBaseRotAxis;
    NetVarFloat mNextGasTime;

    static inline EntityClass<2> sClass{"csgrenade", kCSGrenadeClassId, "grenade"};

private:
    void Gas();
};

class fraggrenade : public grenade {
public:
    fraggrenade();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    void Throw(const GVector& velocity, const EntityHandle& owner) override;
    void Bounce(const GVector& normal, float speed) override;
    void PlayBounceSound() override;
    void ClientStart() override;
    void OnHitEntity(GameEntity& entity) override;
    void Explode() override;

    NetVarVector mBaseRotAxis;
    NetVarString mEffect;
    NetVarFloat mRadius;
    NetVarFloat mDamage;
    NetVarFloat mSkillLoss;
    NetVarU8 mFalloff;

    static inline EntityClass<6> sClass{"fraggrenade", kFragGrenadeClassId, "grenade"};

private:
    // Health and skill taken from a character, with the events, the killer and the AI's notice.
    void Damage(GameEntity& character, float health, float skill, bool impact);
};

// Null for an entity that is no grenade.
grenade* AsGrenade(GameEntity* entity);

#pragma once
// Everything that flies through a room after a throw or a drop: grenades,
// chemical lights and the items lying in the world. The server flies it
// ballistically (gravity, a trace along the path, reflection with an
// elasticity, bounce sounds, rest); clients get a sparse stream of positions,
// move their copy smoothly towards them and draw the trail and flight sound.
#include <cstdint>

#include "game/characters/Actor.h"
#include "game/characters/WorldItemView.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/NetVarSound.h"
#include "game/entity/NetVarString.h"

// -384 units per second squared times the gravity factor.
inline constexpr float kThrowGravity = -384.0f;
inline constexpr int32_t kMaxBounces = 10;
// Trace flags after construction: the world (content mask 0x88) and the actors' skins.
inline constexpr uint32_t kThrowTraceFlags = 0x210088;

class throwable : public actor, public ThrowableView {
public:
    throwable();
    ~throwable() override;
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;
    // A thrown object is never the target of a ray test.
    void RayTest(const GVector&, const GVector&, uint32_t, TraceResult&, uintptr_t) override {}

    // ThrowableView.
    void Throw(const GVector& velocity, const EntityHandle& owner) override;
    bool IsFlying() const override { return mFalling.value != 0; }

    virtual void Bounce(const GVector& normal, float speed);
    virtual void PlayBounceSound();
    virtual void OnStopped();
    virtual void OnHitEntity(GameEntity&) {}

    NetVarFloat mElasticity;
    EntityHandle mOwner;
    NetVarU8 mIgnoreOwner;
    NetVarVectorInt mLastBouncePos;
    NetVarU8 mNumBounces;
    NetVarString mBounceSound;
    NetVarU8 mNumRandomBounces;
    NetVarVector mServerPos;
    NetVarFloat mGravity;
    NetVarString mFlyEffect;
    NetVarFloat mInterEffectDist;
    NetVarString mFlySoundName;
    NetVarSound mFlySound;
    NetVarVectorInt mInitialVel;

    // Not fields.
    uint32_t traceFlags = kThrowTraceFlags;
    // While 0 the flight trace ignores the thrower.
    uint8_t ownerCollides = 0;
    GameEntity* lastHit = nullptr;
    // Client: where the trail has got to.
    GVector trailPoint{0, 0, 0};

    static inline EntityClass<15> sClass{"throwable", kThrowableClassId, "actor"};

protected:
    // Rest or the end of the flight: no motion, then OnStopped.
    void StopFlight();
};

// |a - b|^2.
float DistanceSquared(const GVector& a, const GVector& b);

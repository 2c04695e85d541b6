// The grenade base, its cluster of fragments, the spin the tumbling grenades
// share, and the stun grenade's flash.
#include "game/level/Grenade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/GameServices.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/data/ConfigLookup.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/Trace.h"

namespace {

PluginRegistration<GameEntity, grenade> gGrenadePlugin(kPluginEntity, "grenade", kGrenadeClassId);
PluginRegistration<GameEntity, flashbang> gFlashbangPlugin(kPluginEntity, "flashbang", kFlashbangClassId);

constexpr int32_t kEventUsedFlashbang = 11;
constexpr uint32_t kCoverTraceFlags = 0x210080;
// 144 squared: the distance within which a character behind cover can still be dazzled.
constexpr float kCoveredReachSquared = 20736.0f;
constexpr float kEyeRaise = 12.0f;
constexpr float kMaxLevel = 10.0f;
constexpr float kMaxSpin = 12.0f;
constexpr float kSpinStopSquared = 4.0f;

float GameTime() {
    return TheEntityApp().GameTime();
}

// (x, y cos a - z sin a, y sin a + z cos a).
GVector TurnedAboutX(const GVector& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

// (x cos a + z sin a, y, z cos a - x sin a).
GVector TurnedAboutY(const GVector& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

} // namespace

grenade* AsGrenade(GameEntity* entity) {
    return dynamic_cast<grenade*>(entity);
}

// ---- grenade ----

grenade::grenade() {
    // mTimer and mState are the two fields sent to clients, which is why their changes are
    // followed by NoticeChange.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&grenade::mTimer>(*this, "mTimer", kModeServerToClient, 0);
        f.Add<&grenade::mFuse>(*this, "mFuse", kModeListed, 0);
        f.Add<&grenade::mExplDuration>(*this, "mExplDuration", kModeListed, 0);
        f.Add<&grenade::mContact>(*this, "mContact", kModeListed, 0);
        f.Add<&grenade::mState>(*this, "mState", kModeServerToClient, 0);
        f.Add<&grenade::mSpawn>(*this, "mSpawn", kModeListed, 0);
        f.Add<&grenade::mSpawnSpeed>(*this, "mSpawnSpeed", kModeListed, 0);
        f.Add<&grenade::mSpawnSpread>(*this, "mSpawnSpread", kModeListed, 0);
        f.Add<&grenade::mSpawnCount>(*this, "mSpawnCount", kModeListed, 0);
    });
    mFuse.value = 1.5f;
    mExplDuration.value = 0.5f;
}

void grenade::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    throwable::ParseSpawnKeys(solidHandle, sceneArgument, params);
    int found = 0;
    const float fuse = params.GetFloat("fuse", &found);
    if (found) {
        mFuse.value = fuse;
        // The random part is read only when a fuse is given: fuse 3 with fuserand 1 burns between
        // 3 and 4 seconds.
        const float spread = params.GetFloat("fuserand", &found);
        if (found) mFuse.value += RandomFloat(0.0f, spread);
    }
    mContact.value = static_cast<uint8_t>(params.GetInt("contact"));
    if (mContact.value) traceFlags |= kTraceActorPreciseBounds | kTraceActorBounds;
    const char* spawn = params.GetString("spawn", &found);
    if (found) {
        mSpawn.value.Assign(spawn);
        const float speed = params.GetFloat("spawnspeed", &found);
        // Speed, spread and count each fall back to 1 when their key is missing; the spread is in
        // radians, as the turning functions use it. The count is clamped because the field is a
        // single byte.
        mSpawnSpeed.value = found ? speed : 1.0f;
        const float spread = params.GetAngle("spawnspread", &found);
        mSpawnSpread.value = found ? spread : 1.0f;
        const int32_t count = params.GetInt("spawncount", &found);
        mSpawnCount.value = static_cast<uint8_t>(found ? std::clamp(count, 0, 255) : 1);
    }
}

// The one timer serves two phases, first the fuse and then the blast. The else keeps a grenade
// that goes off in this step from being marked spent in the same step.
void grenade::GrenadeStep(float dt) {
    if (mState.value != kGrenadeSpent) throwable::Update(dt);
    if (mState.value == kGrenadeBurning && mTimer.value < GameTime()) {
        // Virtual, so the derived grenade's own blast runs here.
        Explode();
    } else if (mState.value == kGrenadeExploding && mTimer.value < GameTime()) {
        mState.value = kGrenadeSpent;
        mState.NoticeChange();
    }
}

void grenade::Update(float dt) {
    GrenadeStep(dt);
}

void grenade::Throw(const GVector& velocity, const EntityHandle& owner) {
    // A new grenade passes through armed to burning within this one call. One that is already
    // burning keeps its timer, so throwing it again does not lengthen the fuse.
    if (mState.value == kGrenadeNew) mState.value = kGrenadeArmed;
    if (mState.value == kGrenadeArmed) {
        mState.value = kGrenadeBurning;
        mTimer.value = GameTime() + mFuse.value;
        mTimer.NoticeChange();
    }
    mState.NoticeChange();
    throwable::Throw(velocity, owner);
}

void grenade::Bounce(const GVector& normal, float speed) {
    if (mContact.value)
        Explode();
    else
        throwable::Bounce(normal, speed);
}

void grenade::Explode() {
    if (mState.value == kGrenadeSpent) return;
    ExplodeBase();
}

// The part of a blast shared by the grenade types. It reuses mTimer for the end of the phase:
// going off at time 50 with the default 0.5 makes the grenade spent after 50.5.
void grenade::ExplodeBase() {
    mState.value = kGrenadeExploding;
    mState.NoticeChange();
    mTimer.value = GameTime() + mExplDuration.value;
    mTimer.NoticeChange();
    SetCharVisible(false);
    mFalling.value = 0;
    mFlySound.Stop();
    // The velocity is still that of the flight here, since Settle clears it in a later Update; the
    // fragments take their direction from it.
    ThrowFragments();
}

void grenade::ThrowFragments() {
    const char* spawn = mSpawn.value.Text();
    if (!spawn || !spawn[0]) return;
    GVector d = mPosVel.value;
    d.Normalize();
    // A normalized direction has a squared length of 1, so less than 0.9 means the grenade was
    // hardly moving. The fragments then go straight up.
    if (d.LengthSquared() < 0.9f) d = {0, 1, 0};
    char origin[96];
    std::snprintf(origin, sizeof origin, "origin=%f %f %f", static_cast<double>(mPos.value.x),
                  static_cast<double>(mPos.value.y), static_cast<double>(mPos.value.z));
    for (int i = 0; i < mSpawnCount.value; ++i) {
        GameEntity* entity = CreateTemplateEntity(spawn, kEntityTemplateFile, {origin});
        // A template that yields nothing, or something that cannot be thrown, costs one fragment
        // and the loop goes on.
        if (!entity || !entity->IsKindOfId(1000) || !entity->IsKindOfId(kThrowableClassId)) continue;
        auto* fragment = dynamic_cast<throwable*>(entity);
        if (!fragment) continue;
        const float a1 = RandomFloat(-mSpawnSpread.value, mSpawnSpread.value);
        const float a2 = RandomFloat(-mSpawnSpread.value, mSpawnSpread.value);
        // Two independent angles, each within the spread on either side, scatter the fragments
        // around the grenade's own direction.
        GVector v = TurnedAboutY(TurnedAboutX(d, a1), a2);
        v.Scale(mSpawnSpeed.value, v);
        fragment->ownerCollides = 1;
        // The fragments get the grenade's owner, so what they do is credited to the same thrower.
        fragment->Throw(v, mOwner);
    }
}

// ---- the spin ----

void GrenadeSpin::Settle(grenade& g, const GVector& baseAxis) {
    // Run before GrenadeStep in each Update, so an exploding grenade has neither speed nor
    // collisions by the time the flight code moves it.
    if (g.mState.value == kGrenadeExploding) {
        g.mPosAccel.value = {0, 0, 0};
        g.mPosTargetVel.value = {0, 0, 0};
        g.mPosVel.value = {0, 0, 0};
        g.mCollideWorld.value = 0;
        g.mCollideActors.value = 0;
    } else if (!g.mFalling.value && g.mPosVel.value.LengthSquared() <= kSpinStopSquared) {
        g.mRotationAxis.value = baseAxis;
        g.mAngleVel.value = 0.0f;
    }
}

void GrenadeSpin::Start(grenade& g, GVector& baseAxis) {
    // Writes through the reference into the grenade's own mBaseRotAxis, which Settle and
    // AfterBounce later return to.
    baseAxis = g.mRotationAxis.value;
    g.mAngleVel.value = RandomFloat(-kMaxSpin, kMaxSpin);
}

void GrenadeSpin::AfterBounce(grenade& g, const GVector& baseAxis) {
    g.mRotationAxis.value = baseAxis;
    const float s2 = g.mPosVel.value.LengthSquared();
    // At a speed of 2 or less the spin ends and the axis stays untipped.
    if (s2 <= kSpinStopSquared) {
        g.mAngleVel.value = 0.0f;
        return;
    }
    // The tip grows with the squared speed: a speed of 20 gives 0.001 * 400 = 0.4 radians, and
    // from about 32 upwards it stays at 1.
    g.mRotationAxis.value = TurnedAboutX(baseAxis, std::min(0.001f * s2, 1.0f));
}

// ---- flashbang ----

flashbang::flashbang() {
    sClass.SetUp(*this,
                 [this](FieldFiller& f) { f.Add<&flashbang::mBaseRotAxis>(*this, "mBaseRotAxis", kModeListed, 0); });
    mFuse.value = 1.5f;
    mElasticity.value = 0.5f;
    mRotationAxis.value = {0, 0, 1};
    mBaseRotAxis.value = {0, 0, 1};
}

void flashbang::Update(float dt) {
    // A spent grenade is removed before Settle and GrenadeStep can touch it again.
    if (mState.value == kGrenadeSpent) {
        Remove();
        return;
    }
    GrenadeSpin::Settle(*this, mBaseRotAxis.value);
    GrenadeStep(dt);
}

void flashbang::Throw(const GVector& velocity, const EntityHandle& owner) {
    grenade::Throw(velocity, owner);
    GrenadeSpin::Start(*this, mBaseRotAxis.value);
}

void flashbang::PlayBounceSound() {
    throwable::PlayBounceSound();
    GrenadeSpin::AfterBounce(*this, mBaseRotAxis.value);
}

void flashbang::ClientStart() {
    throwable::ClientStart();
    mRender.value = kLookSkins;
    mRenderOffset.value = {0, 3, 0};
}

// Adds a flash level to each character in range by distance, facing and cover, then tells the AI
// who was affected and reports the event.
void flashbang::Explode() {
    if (mState.value == kGrenadeSpent) return;
    const float range = GetConfigFloat("FlashbangAffectRange", 512.0f);
    ExplodeBase();
    TheEffectsView().SpawnServerEffect("flashbang_exp", &mPos.value, nullptr, nullptr);

    GameEntity* affected[kMaxBlastVictims];
    int32_t count = 0;
    // A range of 0 or less reaches no one; the effect, notices and event still run.
    ActorRadiusIterator around(mPos.value, range > 0.0f ? range : 0.0f);
    // The count is tested before Next, so the search stops once the array is full. Characters
    // passed over below use up no place.
    while (GameEntity* entity = range > 0.0f && count < kMaxBlastVictims ? around.Next() : nullptr) {
        if (!entity->IsKindOfId(kCharClassId)) continue;
        Char* k = AsChar(entity);
        if (!k) continue;
        const GVector eye = k->GetViewPoint();
        // The ray starts 12 above the grenade, while the distances are measured from the grenade
        // itself.
        const GVector from{mPos.value.x, mPos.value.y + kEyeRaise, mPos.value.z};
        TraceResult hit;
        Trace(hit, from, eye, this, kCoverTraceFlags, 0);
        // The character's own body is no cover from the flash.
        const bool covered = hit.IsHit() && hit.hitEntity != k;
        if (covered && DistanceSquared(k->mPos.value, mPos.value) > kCoveredReachSquared) continue;

        GVector facing{0, 0, 1};
        // Pitch has to come before heading: it tilts the forward axis while that still lies along
        // z, and the heading then swings the result round.
        RotateVectorX(facing, k->mAimPitch.value);
        RotateVectorY(facing, k->mAimHeading.value);
        GVector toBlast;
        mPos.value.Subtract(eye, toBlast);
        const float dist = toBlast.Length();
        toBlast.Normalize();
        const float dot = toBlast.Dot(facing);
        // With a range of 512, a distance of 128 gives 7.5. Looking away (dot 0 or less) halves it
        // to 3.75, a dot of 0.5 scales it by 0.8 to 6, and from 0.7 upwards it stays whole.
        float level = dist == 0.0f ? kMaxLevel : kMaxLevel * (1.0f - dist / range);
        if (dot <= 0.0f)
            level *= 0.5f;
        else if (dot < 0.7f)
            level *= dot + 0.3f;
        if (covered) {
            // A covered character this near gets half the level, and that only if the eye is in
            // the same cell as the start of the ray.
            level *= 0.5f;
            if (FindCellEntityAt(from) != FindCellEntityAt(eye)) continue;
        }
        if (level <= 0.0f) continue;
        // Flashes add up to a ceiling of 10, so a second grenade deepens the effect of the first.
        k->mFlashbangLevel.value = std::min(k->mFlashbangLevel.value + level, kMaxLevel);
        k->mFlashbangLevel.NoticeChange();
        affected[count++] = k;
    }
    NotifyAIExplosion(affected, count, mPos.value);
    if (Char* thrower = AsChar(mOwner.GetServerEntity()))
        TheEffectsView().SendGameEvent(kEventUsedFlashbang, *thrower, nullptr);
    DownCharactersInCell(mPos.value);
}

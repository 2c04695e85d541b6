// The thrown object's flight on the server and its smoothed copy on clients.
#include "game/level/Throwable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/EngineUtils.h"
#include "engine/math/GTransform.h"
#include "game/characters/ActorMath.h"
#include "game/characters/EffectsView.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/Trace.h"

namespace {

PluginRegistration<GameEntity, throwable> gThrowablePlugin(kPluginEntity, "throwable", kThrowableClassId);

constexpr float kNear = 0.001f;
constexpr float kRestUp = 0.95f;
constexpr float kRestNormal = 0.8660254f;
constexpr float kRestSpeedSquared = 100.0f;
constexpr float kBounceSoundSpeed = 12.0f;
// Squared distances between the client's copy and the server's position: up to 2 units or beyond
// 144 units the copy jumps, in between it glides.
constexpr float kSnapSquared = 4.0f;
constexpr float kFarSquared = 20736.0f;
// Share of the remaining gap closed per second: a frame of 0.03 seconds closes about a fifth of
// it.
constexpr float kFollowRate = 6.6666665f;
constexpr int kTrailPerFrame = 4;

bool WithinNear(const GVector& a, const GVector& b) {
    return std::fabs(a.x - b.x) <= kNear && std::fabs(a.y - b.y) <= kNear && std::fabs(a.z - b.z) <= kNear;
}

// The world, then the server's actors except those of the list.
void TraceIgnoring(TraceResult& out, const GVector& start, const GVector& end, GameEntity* const* ignored, int count,
                   uint32_t flags) {
    // The world trace gets no ignore list, so the actor bit is cleared here and actors are tested
    // separately, with the list, into the same result.
    Trace(out, start, end, nullptr, flags & ~kTraceActors, 0);
    EntityServerGame* server = TheServerGame();
    if (server && (flags & kTraceActors)) TraceEntities(server->ActorList(), start, end, ignored, count, flags, out, 0);
}

} // namespace

float DistanceSquared(const GVector& a, const GVector& b) {
    GVector d;
    a.Subtract(b, d);
    return d.LengthSquared();
}

throwable::throwable() {
    // The fifteen fields added here match the count in EntityClass<15>; the two have to stay in
    // step.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&throwable::mElasticity>(*this, "mElasticity", kModeListed, 0);
        f.Add<&throwable::mOwner>(*this, "mOwner", kModeListed, 0);
        f.Add<&throwable::mIgnoreOwner>(*this, "mIgnoreOwner", kModeListed, 0);
        f.Add<&throwable::mLastBouncePos>(*this, "mLastBouncePos", kModeListed, 0);
        f.Add<&throwable::mNumBounces>(*this, "mNumBounces", kModeListed, 0);
        f.Add<&throwable::mBounceSound>(*this, "mBounceSound", kModeListed, 0);
        f.Add<&throwable::mNumRandomBounces>(*this, "mNumRandomBounces", kModeListed, 0);
        // mPos is listed but not sent. Clients receive mServerPos and move their own mPos towards
        // it, so an arriving position does not overwrite the smoothed one.
        f.Add<&actor::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&throwable::mServerPos>(*this, "mServerPos", kModeServerToClient, 0);
        f.Add<&throwable::mGravity>(*this, "mGravity", kModeServerToClient, 0);
        f.Add<&throwable::mFlyEffect>(*this, "mFlyEffect", kModeServerToClient, 0);
        f.Add<&throwable::mInterEffectDist>(*this, "mInterEffectDist", kModeServerToClient, 0);
        f.Add<&throwable::mFlySoundName>(*this, "mFlySoundName", kModeListed, 0);
        f.Add<&throwable::mFlySound>(*this, "mFlySound", kModeServerToClient, 0);
        f.Add<&throwable::mInitialVel>(*this, "mInitialVel", kModeServerToClient, 0);
    });
}

throwable::~throwable() {
    mFlySound.Stop();
    mFlySound.StopPlaying();
}

void throwable::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    // Relies on the base call above having set mPos. Starting equal also means Update reports no
    // new position until the object has moved.
    mServerPos.value = mPos.value;
    int found = 0;
    const char* gravity = params.GetString("gravity", &found);
    // An empty gravity text counts as missing and gives 1, while "0" is kept and makes the object
    // fly straight without spin.
    mGravity.value = found && gravity[0] ? params.GetFloat("gravity") : 1.0f;
    const float elasticity = params.GetFloat("elasticity", &found);
    mElasticity.value = found ? elasticity : 0.5f;
    mBounceSound.value.Assign(params.GetString("bouncesound"));
    mFlyEffect.value.Assign(params.GetString("flyeffect"));
    const float distance = params.GetFloat("effectdist", &found);
    mInterEffectDist.value = found ? distance : 12.0f;
    mFlySoundName.value.Assign(params.GetString("flysound"));

    // "name*": the variants name1 .. name9 that the sound table holds, in a row.
    mNumRandomBounces.value = 0;
    char prefix[80];
    std::snprintf(prefix, sizeof prefix, "%s", mBounceSound.value.Text());
    if (char* star = std::strchr(prefix, '*')) {
        *star = '\0';
        mBounceSound.value.Assign(prefix);
        // Counting ends at the first gap: with clink1, clink2 and clink4 in the table, "clink*"
        // yields 2. When even name1 is missing the count stays 0 and PlayBounceSound plays the
        // bare prefix.
        for (int n = 1; n <= 9; ++n) {
            char name[96];
            std::snprintf(name, sizeof name, "%s%d", prefix, n);
            int32_t index = 0;
            GetSoundData(name, &index);
            if (index == 0) break;
            mNumRandomBounces.value = static_cast<uint8_t>(n);
        }
    }

    mMass.value = 0.0f;
    mCollideWorld.value = 1;
    mCollideActors.value = 1;
    // Flight is on from the spawn, so an object that is placed and not thrown still drops at its
    // first Update.
    mFalling.value = 1;
    mHeightOffGround.value = 0.0f;
    mBoundRadius.value = 1.0f;
    mRenderOffset.value = {0, -0.9f, 0};
}

void throwable::Throw(const GVector& velocity, const EntityHandle& owner) {
    if (mFlySoundName.value.Text()[0]) mFlySound.Play(NetVarSound::LookupIndex(mFlySoundName.value.Text()));
    mPosTargetVel.value = velocity;
    mPosVel.value = velocity;
    mInitialVel.value = velocity;
    // Clients need the throw's velocity to point an object without gravity along its path, see
    // UpdateRenderObject.
    mInitialVel.NoticeChange();
    mPosAccel.value = {0, 0, 0};
    mOwner.CopyFrom(owner);
    mIgnoreOwner.value = 1;
    mFalling.value = 1;
}

void throwable::StopFlight() {
    // Update skips the whole motion block from here on, until Throw sets the flag again.
    mFalling.value = 0;
    mPosAccel.value = {0, 0, 0};
    mPosVel.value = {0, 0, 0};
    mAngleVel.value = 0.0f;
    OnStopped();
}

void throwable::OnStopped() {
    mFlySound.Stop();
}

void throwable::Update(float dt) {
    const float g = kThrowGravity * mGravity.value;
    if (mFalling.value) {
        if (std::fabs(mGravity.value) > kNear)
            SetAngle(mAngle.value + mAngleVel.value * dt + 0.5f * mAngleAccel.value * dt * dt);
        // Velocity changes before the step is taken, so the step already contains this frame's
        // gravity. At factor 1 and 0.05 seconds, y speed drops by 19.2.
        mPosVel.value.y += g * dt;
        GVector step, target;
        mPosVel.value.Scale(dt, step);
        mPos.value.Add(step, target);
        GVector u = step;
        u.Normalize();
        // The trace reaches one bound radius past the target, so the object's edge meets a surface
        // and not its centre. A step of 6 units with radius 1 tests 7 units.
        const GVector end{target.x + u.x * mBoundRadius.value, target.y + u.y * mBoundRadius.value,
                          target.z + u.z * mBoundRadius.value};
        // Three places are exactly enough: the object itself, its thrower and the entity hit last.
        // Another exception needs a larger array.
        GameEntity* ignored[3];
        int count = 0;
        ignored[count++] = this;
        GameEntity* thrower = mOwner.GetServerEntity();
        if (thrower && AsActor(thrower) && !ownerCollides) ignored[count++] = thrower;
        // The entity just hit is left out of the next traces, so the object can't bounce off it
        // again while still close. Hitting the world ends that exemption.
        if (lastHit) ignored[count++] = lastHit;
        TraceResult hit;
        TraceIgnoring(hit, mPos.value, end, ignored, count, traceFlags);
        // A hit with surface0 set does not bounce; it falls through to the branch below and the
        // object flies on.
        if (hit.IsHit() && !hit.surface0) {
            if (hit.hitEntity) {
                // Runs before lastHit is replaced and before the bounce, so an override still sees
                // the incoming velocity and the previous lastHit.
                OnHitEntity(*hit.hitEntity);
                lastHit = hit.hitEntity;
            } else {
                lastHit = nullptr;
            }
            // After a hit the position stays where it was for this frame; only the velocity
            // changes, and the next Update moves on from the same point.
            Bounce(hit.normal, mPosVel.value.Length());
        } else if (FindCellEntityAt(target)) {
            // MoveBy is handed the new position, not the step. The move is made only if a cell
            // entity holds that point; otherwise the flight ends at the last good position.
            MoveBy(target);
        } else {
            StopFlight();
            Log("Throwable landed in an invalid region");
        }
    }
    // Stands outside the flight block, so a move made while at rest is sent too. Changes within
    // 0.001 on each axis are held back to save traffic.
    if (!WithinNear(mServerPos.value, mPos.value)) {
        mServerPos.value = mPos.value;
        mServerPos.NoticeChange();
    }
}

void throwable::Bounce(const GVector& normal, float speed) {
    GVector& v = mPosVel.value;
    const float d = v.Dot(normal);
    // Mirrors the velocity at the surface, v - 2(v.n)n, which needs a normal of length 1. The
    // direction is then scaled to elasticity times the incoming speed: 100 at elasticity 0.5
    // leaves at 50.
    GVector u{v.x - 2 * d * normal.x, v.y - 2 * d * normal.y, v.z - 2 * d * normal.z};
    u.Normalize();
    u.Scale(mElasticity.value * speed, v);
    // Rest needs a nearly vertical rebound, a floor within 30 degrees of level and less than 10
    // units per second left. A straight drop at 16 with elasticity 0.5 leaves at 8 and comes to
    // rest.
    if (u.y > kRestUp && normal.y > kRestNormal && v.LengthSquared() < kRestSpeedSquared) {
        StopFlight();
    } else {
        const float reach = 2.0f * mBoundRadius.value;
        // A loud enough impact sounds only when it lies more than two radii from the previous
        // bounce, which keeps an object rattling in place quiet.
        if (speed > kBounceSoundSpeed && DistanceSquared(mPos.value, mLastBouncePos.value) > reach * reach)
            PlayBounceSound();
        mLastBouncePos.value = mPos.value;
    }
    // Capped at 255 so that the byte can't wrap to 0. The eleventh bounce is the first above
    // kMaxBounces and ends the flight whatever the speed.
    mNumBounces.value = static_cast<uint8_t>(std::min<int32_t>(mNumBounces.value + 1, 255));
    if (mNumBounces.value > kMaxBounces) StopFlight();
}

void throwable::PlayBounceSound() {
    const char* base = mBounceSound.value.Text();
    if (!base[0]) return;
    char name[96];
    if (mNumRandomBounces.value == 0)
        std::snprintf(name, sizeof name, "%s", base);
    else
        std::snprintf(name, sizeof name, "%s%d", base, static_cast<int>(RandomInt(1, mNumRandomBounces.value)));
    TheEffectsView().PlayServerSound(name, &mPos.value);
}

void throwable::ClientStart() {
    actor::ClientStart();
    // A copy made at run time has only the server's position to start from.
    mPos.value = mServerPos.value;
}

void throwable::UpdateRenderObject(float dt) {
    if (!WithinNear(mPos.value, mServerPos.value)) {
        const float d2 = DistanceSquared(mPos.value, mServerPos.value);
        // Tiny gaps are closed at once, and huge ones too, since gliding across a room would look
        // wrong. A gap of 10 units at 0.03 seconds moves the copy 2 units.
        if (d2 <= kSnapSquared || d2 > kFarSquared) {
            mPos.value = mServerPos.value;
        } else {
            GVector rest;
            mServerPos.value.Subtract(mPos.value, rest);
            rest.Scale(kFollowRate * dt, rest);
            mPos.value.AddInPlace(rest);
        }
    }
    bool placed = false;
    GTransform placement = kIdentityTransform;
    if (std::fabs(mGravity.value) <= kNear) {
        GVector dir = mInitialVel.value;
        dir.Normalize();
        float yaw = 0, pitch = 0;
        DirectionToAngles(dir, yaw, pitch);
        // Pitch, then yaw, then the translation: turning after the move would swing the object
        // around the world's origin.
        placement.RotateX(pitch);
        placement.RotateY(yaw);
        placement.Translate(mPos.value.x, mPos.value.y, mPos.value.z);
        placed = true;
    }
    actor::UpdateRenderObject(dt);
    // Set after the base class has updated the render object, so that this placement is the last
    // one given to the skin.
    if (placed && mRender.value == kLookSkins) mSkins[0].SetTransform(placement);
    mFlySound.SetPosition(mPos.value);
    const char* effect = mFlyEffect.value.Text();
    if (!effect[0]) return;
    // Each pass advances trailPoint by one spacing: 30 units behind at spacing 12 gives two
    // effects and leaves 6 units for later frames. The cap also ends the loop when the spacing is
    // 0.
    for (int i = 0; i < kTrailPerFrame; ++i) {
        GVector toPos;
        mPos.value.Subtract(trailPoint, toPos);
        if (toPos.Length() < mInterEffectDist.value) break;
        toPos.Normalize();
        trailPoint.x += toPos.x * mInterEffectDist.value;
        trailPoint.y += toPos.y * mInterEffectDist.value;
        trailPoint.z += toPos.z * mInterEffectDist.value;
        SpawnEffect(effect, mPos.value, {-toPos.x, -toPos.y, -toPos.z});
    }
}

// The swinging door's spawn, its free swing, its limits and the way it gives
// way to whoever walks into it.
#include "game/level/SwingDoor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/EngineUtils.h"
#include "engine/math/ClosestPoint.h"
#include "game/characters/ActorMath.h"
#include "game/characters/EffectsView.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, swingdoor> gSwingDoorPlugin(kPluginEntity, "swingdoor", kSwingDoorClassId);

// Angles, angular speeds and touch times within this distance of zero count as zero.
constexpr float kNear = 0.001f;
constexpr float kHoldTime = 0.5f;
// At the default speed of 6.28, a leaf crossing shut at 0.628 or slower stops there, and a faster
// one swings through.
constexpr float kSettleShare = 0.1f;
constexpr float kLeafReach = 1000.0f;

float GameTime() {
    return TheEntityApp().GameTime();
}

int SideOf(float angle) {
    if (angle < -kNear) return -1;
    if (angle > kNear) return 1;
    return 0;
}

float DistanceSq(const GVector& a, const GVector& b) {
    GVector d;
    a.Subtract(b, d);
    return d.LengthSquared();
}

// The leaf's own frame has the hinge at the origin and z along the shut leaf, so angle 0 gives {0,
// 0, 1000} and a positive angle leans toward x.
GVector LeafAt(float angle) {
    return {std::sin(angle) * kLeafReach, 0.0f, std::cos(angle) * kLeafReach};
}

} // namespace

swingdoor::swingdoor() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&swingdoor::mMaxAngle>(*this, "mMaxAngle", kModeListed, 0);
        f.Add<&swingdoor::mMinAngle>(*this, "mMinAngle", kModeListed, 0);
        f.Add<&swingdoor::mSpeed>(*this, "mSpeed", kModeListed, 0);
        f.Add<&swingdoor::mAccel>(*this, "mAccel", kModeListed, 0);
        f.Add<&swingdoor::mDampening>(*this, "mDampening", kModeListed, 0);
        f.Add<&swingdoor::mLastTouched>(*this, "mLastTouched", kModeListed, 0);
        f.Add<&swingdoor::mLength>(*this, "mLength", kModeListed, 0);
        f.Add<&swingdoor::mThickness>(*this, "mThickness", kModeListed, 0);
        f.Add<&swingdoor::mPivotOffset>(*this, "mPivotOffset", kModeListed, 0);
        f.Add<&swingdoor::mDir>(*this, "mDir", kModeListed, 0);
        f.Add<&swingdoor::mMidSound>(*this, "mMidSound", kModeListed, 0);
    });
}

void swingdoor::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mMinAngle.value = params.GetAngle("MinAngle");
    mMaxAngle.value = params.GetAngle("MaxAngle");
    int found = 0;
    const float speed = params.GetAngle("Speed", &found);
    mSpeed.value = found ? speed : 6.28f;
    RecalcAccel();
    mDampening.value = params.GetFloat("Dampening");
    mMidSound.value.Assign(params.GetString("MidSound"));

    mCollideWorld.value = 0;
    mCollideActors.value = 1;
    mMoveAxes.value = {0, 0, 0};
    mBoundRadius.value = mBoundHeightA.value = mBoundHeightB.value = mBoundBoxHeight.value = 0;

    mMinAngle.value = std::clamp(mMinAngle.value, -kHalfTurn, 0.0f);
    mMaxAngle.value = std::clamp(mMaxAngle.value, -kHalfTurn, kHalfTurn);
    // The negated test also catches a NaN, which a plain "less than 0.1" would let through.
    if (!(mDampening.value >= 0.1f)) mDampening.value = 0.1f;

    const GVector hinge = mOrigin.value;
    GVector origin2;
    params.GetVector(origin2, "Origin2", &found);
    if (found) {
        origin2.Subtract(hinge, mDir.value);
    } else {
        Log("Origin2 not found -- door will not work properly");
        mDir.value = {1, 0, 0};
    }
    // Taken before Normalize, which would lose the length; height is left out, so a sloping
    // Origin2 counts by its horizontal reach.
    mLength.value = std::sqrt(mDir.value.x * mDir.value.x + mDir.value.z * mDir.value.z);
    mDir.value.Normalize();

    GVector origin3;
    params.GetVector(origin3, "Origin3", &found);
    GVector w;
    if (found) {
        origin3.Subtract(hinge, w);
        w.Normalize();
    } else {
        w = {mDir.value.z, 0, -mDir.value.x};
        origin3 = hinge;
    }
    GVector::Cross(mRotationAxis.value, mDir.value, w);

    // The field holds half the key's value, so "Thickness" 4 gives 2. A missing key, a NaN or a
    // half below 0.5 becomes 0.5.
    mThickness.value = params.GetFloat("Thickness", &found) * 0.5f;
    if (!found || !(mThickness.value >= 0.5f)) {
        Log("Thickness not found -- swingdoor will not work properly");
        mThickness.value = 0.5f;
    }
    // This takes out of mDir whatever part of it runs along w, so leaf and axis stay square even
    // when Origin3 is not. With mDir {1, 0, 0} and no Origin3, w is {0, 0, -1}, the axis is {0, 1,
    // 0} and mDir comes out unchanged.
    GVector::Cross(mDir.value, w, mRotationAxis.value);
    mPivotOffset.value = hinge.Distance(origin3) - mThickness.value;
    mMass.value = 0.1f;
}

void swingdoor::RecalcAccel() {
    // The speed is kept as a size without sign; SetAngle and Update add the direction. A NaN or
    // infinite value, which atof can return for "setspeed", becomes 0.
    mSpeed.value = std::fabs(mSpeed.value);
    if (!std::isfinite(mSpeed.value)) mSpeed.value = 0.0f;
    const float m = std::max(mMaxAngle.value, -mMinAngle.value);
    // A door with no room to swing cannot turn: any finite acceleration serves.
    mAccel.value = m > 0.0f ? mSpeed.value * mSpeed.value / (2.0f * m) : 0.0f;
}

int swingdoor::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1 && words[0] && StrEqualNoCase(words[0], "setspeed")) {
        if (count >= 2) {
            mSpeed.value = static_cast<float>(std::atof(words[1]));
            RecalcAccel();
        }
        return 1;
    }
    return GameEntity::HandleCommand(words, count, reply);
}

void swingdoor::ClientStart() {
    actor::ClientStart();
    mSolid.SetCellMode(0);
}

void swingdoor::SetAngle(float angle) {
    float t = WrapAngle(angle);
    // At a limit the leaf stops dead, and its acceleration and target speed are turned back toward
    // the other side.
    if (t > mMaxAngle.value) {
        t = mMaxAngle.value;
        mAngleVel.value = 0.0f;
        mAngleAccel.value = -mAccel.value;
        mAngleTargetVel.value = -mSpeed.value;
    } else if (t < mMinAngle.value) {
        t = mMinAngle.value;
        mAngleVel.value = 0.0f;
        mAngleAccel.value = mAccel.value;
        mAngleTargetVel.value = mSpeed.value;
    } else if (SideOf(t) != SideOf(mAngle.value)) {
        // Reached when the leaf changes side or enters or leaves the band around shut. A slow
        // swing settles at exactly 0. The lower bound on v matters for a resting leaf that is
        // pushed open: its speed is about 0, and without the bound it would be snapped shut again
        // under the person pushing.
        const float v = std::fabs(mAngleVel.value);
        if (v > kNear && v <= kSettleShare * mSpeed.value) {
            t = 0.0f;
            mAngleTargetVel.value = 0.0f;
            mAngleVel.value = 0.0f;
            mAngleAccel.value = 0.0f;
        } else {
            const float side = static_cast<float>(SideOf(t));
            mAngleAccel.value = -side * mAccel.value;
            mAngleTargetVel.value = -side * mSpeed.value;
        }
        const char* sound = mMidSound.value.Text();
        if (sound && sound[0]) TheEffectsView().PlayServerSound(sound, &mPos.value);
    }
    // Comes last because the side test above needs the old mAngle.
    actor::SetAngle(t);
}

void swingdoor::Update(float dt) {
    actor::Update(dt);
    if (std::fabs(mAngleVel.value) > kNear) {
        ActorTouchIterator touching(*this);
        if (touching.Next()) {
            // Back to where the leaf was a step ago; the solid follows at the next SetAngle.
            mAngle.value = mLastAngle.value;
            mAngle.NoticeChange();
            mAngleAccel.value = mAngleTargetVel.value = mAngleVel.value = 0.0f;
            return;
        }
        mAngleVel.value -= mDampening.value * static_cast<float>(SideOf(mAngleVel.value)) * dt;
    }
    // A touch time near 0 means no touch is pending. Otherwise the leaf is left alone until more
    // than kHoldTime has passed, so it does not press back at once on someone still in the
    // doorway.
    const bool left = std::fabs(mLastTouched.value) <= kNear || GameTime() - mLastTouched.value > kHoldTime;
    if (std::fabs(mSpeed.value) > 1e-7f && std::fabs(mAngle.value) > kNear && left) {
        mLastTouched.value = 0.0f;
        const float toward = mAngle.value > 0.0f ? -1.0f : 1.0f;
        mAngleAccel.value = toward * mAccel.value;
        mAngleTargetVel.value = toward * mSpeed.value;
    }
}

float swingdoor::PushAngle(const GVector& point, float radius) const {
    GVector n, rel;
    GVector::Cross(n, mRotationAxis.value, mDir.value);
    point.Subtract(mOrigin.value, rel);
    const GVector p{n.Dot(rel), 0.0f, mDir.value.Dot(rel)};
    const float d = std::sqrt(p.x * p.x + p.z * p.z);
    // So close to the hinge no turn would clear the circle, so the leaf stays as it is.
    if (d < radius / 2.0f) return mAngle.value;
    GVector u = p;
    if (d > 0.0f) u = {p.x / d, 0.0f, p.z / d};
    // A leaf turned this far from the point's bearing just grazes the circle: radius 20 at
    // distance 40 gives asin(0.5), about 0.52. The clamp covers a distance between half the radius
    // and the radius, giving a quarter turn.
    float a = std::asin(std::clamp(radius / d, -1.0f, 1.0f));
    const GVector origin{0, 0, 0};
    GVector q1;
    ClosestPointOnSegment(q1, p, origin, LeafAt(mAngle.value));
    const GVector v{std::sin(mAngle.value), 0.0f, std::cos(mAngle.value)};
    // The sign tells on which side of the point the leaf now stands, and the turn goes to that
    // side, so the leaf is pushed ahead of the person and not through them.
    if (u.z * v.x - u.x * v.z < 0.0f) a = -a;
    float b = u.YawAngle();
    if (b >= kHalfTurn) b -= kFullTurn;
    const float t = WrapAngle(b + a);
    GVector q2;
    ClosestPointOnSegment(q2, p, origin, LeafAt(t));
    // If the leaf now stands farther from the point than the grazing one would, it is already
    // clear and must not be pulled in toward the person.
    if (DistanceSq(q2, p) < DistanceSq(q1, p)) return mAngle.value;
    return t;
}

void swingdoor::GiveWay(GameEntity& other) {
    // The radius adds half the leaf's thickness, so its face and not its middle line clears the
    // other. SetAngle may still stop the leaf short at a limit.
    SetAngle(PushAngle(other.GetPos(), mThickness.value + other.GetBoundRadius()));
    mLastTouched.value = GameTime();
}

void swingdoor::SeparateFrom(GameEntity& other, float, const GVector&) {
    GiveWay(other);
}

void swingdoor::PushAwayFrom(GameEntity& other) {
    float d2 = 0.0f;
    GVector contact;
    if (TouchActor(other, d2, contact)) GiveWay(other);
}

// Stops the swing and restarts the hold time but leaves the angle alone; GiveWay is what turns the
// leaf.
void swingdoor::Touched(GameEntity&) {
    mLastTouched.value = GameTime();
    mAngleVel.value = 0.0f;
}

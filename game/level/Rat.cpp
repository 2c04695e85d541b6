/*
 * Runs a rat that looks around, wanders, flees from characters and, once mad, attacks them
 * instead. Each Update lowers its alertness, senses its surroundings about once a second, lets a
 * timer or the alertness choose the state, and then runs that state. The states share mNavPoint,
 * the place being run to, and mFleePos, the place the threat was last known to be. The leave state
 * is final: nothing here leads out of it, and it hides and then removes the rat. Attacks lift only
 * the drawn body, through mRenderOffset, with mMadDir as its vertical speed. Shots reach the rat
 * through a collision flag switched on just for them.
 */
#include "game/level/Rat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/MissionQueries.h"
#include "game/characters/EffectsView.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"
#include "game/entity/Trace.h"
#include "game/level/DeviceMath.h"
#include "game/level/Throwable.h"

namespace {

PluginRegistration<GameEntity, rat> gRatPlugin(kPluginEntity, "rat", 1025);

constexpr float kTurnRate = 12.566371f; // 4 pi a second
constexpr float kSenseRadius = 600.0f;
constexpr float kNearSquared = 360.0f * 360.0f;
// 12 units, squared, measured in plan.
constexpr float kArrivedSquared = 144.0f;
constexpr float kWanderSpeed = 24.0f;
constexpr float kFleeSpeed = 72.0f;
constexpr float kMaxAlertness = 12.0f;
// Alertness falls by 1 a second, so from the cap of 12 a rat left alone stays at or above this for
// 4 seconds.
constexpr float kFleeAlertness = 8.0f;
constexpr int kDownedHealth = 15;
constexpr float kGround = -6.5f;
constexpr float kLeapTop = 60.0f;
constexpr float kLeapSpeed = 200.0f;
constexpr uint32_t kSeeFlags = 0x1310088;
constexpr uint32_t kAttackSeeFlags = 0x1310080;
constexpr uint32_t kFloorFlags = 0x1009C;
constexpr uint32_t kBloodFlags = 0x210088;
constexpr uint32_t kCheatLotsOfBlood = 8;
constexpr uint32_t kCheatMadRats = 128;
constexpr uintptr_t kShotTrace = 1;
constexpr int32_t kEventShotNonThreat = 2;

bool NearZeroValue(float v) {
    return std::fabs(v) < 0.001f;
}

TraceResult WorldTrace(const GVector& from, const GVector& to, GameEntity* self) {
    TraceResult hit;
    Trace(hit, from, to, self, kFloorFlags, 0);
    return hit;
}

bool StartsInside(const TraceResult& hit) {
    // The rat's own traces are discarded when this is true, so that no destination is taken from
    // inside a solid.
    return hit.IsHit() && hit.surface0 != 0;
}

GVector Unit(const GVector& v) {
    GVector u = v;
    u.Normalize();
    return u;
}

rat* AsRat(GameEntity* e) {
    return e && e->IsKindOf("Rat") ? dynamic_cast<rat*>(e) : nullptr;
}

void PlaySound(const char* name, const GVector& at) {
    TheEffectsView().PlayServerSound(name, &at);
}

} // namespace

rat::rat() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&rat::mState>(*this, "mState", kModeListed, 0);
        f.Add<&rat::mNavPoint>(*this, "mNavPoint", kModeListed, 0);
        f.Add<&rat::mAlertness>(*this, "mAlertness", kModeListed, 0);
        f.Add<&rat::mUpdateTime>(*this, "mUpdateTime", kModeListed, 0);
        f.Add<&rat::mSenseTime>(*this, "mSenseTime", kModeListed, 0);
        f.Add<&rat::mFleeChar>(*this, "mFleeChar", kModeListed, 0);
        f.Add<&rat::mFleePos>(*this, "mFleePos", kModeListed, 0);
        f.Add<&rat::mScanDir>(*this, "mScanDir", kModeListed, 0);
        f.Add<&rat::mSoundTime>(*this, "mSoundTime", kModeListed, 0);
        f.Add<&rat::mMad>(*this, "mMad", kModeListed, 0);
        f.Add<&rat::mMadDir>(*this, "mMadDir", kModeListed, 0);
        f.Add<&rat::mMPTimeout>(*this, "mMPTimeout", kModeListed, 0);
    });
    mState.value = kRatLookAround;
}

void rat::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mRender.value = kLookSkins;
    SetSkin(0, "rat");
    mState.value = kRatLookAround;
    // Random first delays keep rats spawned together from choosing and sensing in the same step.
    mUpdateTime.value = RandomFloat(0.0f, 1.0f);
    mSenseTime.value = RandomFloat(0.0f, 1.0f);
    mFleeChar.Clear();
    // Starting on its own navigation point counts as having arrived, so the first wander picks a
    // real one.
    mNavPoint.value = mPos.value;
    mScanDir.value = RandomFloat(-0.25f, 0.25f);
    // Off, so actors do not collide with the rat; ShotTest depends on this and switches it on for
    // shots.
    mCollideActors.value = 0;
    mCollideWorld.value = 1;
    mBoundRadius.value = 4.0f;
    mBoundHeightA.value = -3.0f;
    mBoundHeightB.value = 5.0f;
    mHeightOffGround.value = 7.0f;
    mRenderOffset.value = {0, -6, 0};
    mSoundTime.value = RandomFloat(0.0f, 60.0f);
    mMad.value = static_cast<uint8_t>(params.GetInt("mad"));
    mMadDir.value = 0.0f;
    // A lifetime in seconds, counted down in Update in the modes tested there.
    mMPTimeout.value = params.GetFloat("mptime");
    mAngle.value = RandomFloat(0.0f, 360.0f) * kDegToRad;
}

void rat::PostSpawn() {
    if (TheMissionQueries().IsMultiplayer() && mMPTimeout.value <= 0.0f) {
        Remove();
        return;
    }
    const GVector& p = mPos.value;
    const TraceResult floor = WorldTrace({p.x, p.y + 2.0f, p.z}, {p.x, p.y - 2000.0f, p.z}, this);
    // A start inside a solid and no floor within 2000 units both remove the rat. The trace starts
    // 2 units above its place.
    if (StartsInside(floor) || !floor.IsHit()) {
        char where[96];
        mPos.ToText(where, sizeof where);
        EntityDebugPrint(floor.IsHit() ? "Rat at %s is in a solid region" : "Rat at %s fell out of map.", where);
        Remove();
        return;
    }
    // A rat with a lifetime keeps the place the map gives it.
    if (mMPTimeout.value <= 0.0f) SetPosValue({floor.point.x, floor.point.y + 7.0f, floor.point.z});
}

bool rat::CanSee(GameEntity& other, uint32_t flags) {
    TraceResult hit;
    Trace(hit, mPos.value, other.GetPos(), this, flags, 0);
    // The line is clear if nothing was hit or if the first thing hit is the other entity itself.
    return !hit.IsHit() || hit.hitEntity == &other;
}

void rat::Update(float dt) {
    MissionQueries& queries = TheMissionQueries();
    if (queries.IsMultiplayer() || queries.IsSinglePlayerMode()) {
        if (mMPTimeout.value > 0.0f) mMPTimeout.value -= dt;
        // In either of these modes a rat whose time is up, or that was never given any, starts
        // leaving on this step.
        if (mMPTimeout.value <= 0.0f) mState.value = kRatLeave;
    }
    actor::Update(dt);

    // The drawn body's leap.
    const float y = std::clamp(mRenderOffset.value.y + mMadDir.value * dt, kGround, kLeapTop);
    if (y != mRenderOffset.value.y) {
        mRenderOffset.value.y = y;
        mRenderOffset.NoticeChange();
    }
    // Zero speed is what Attack reads as standing on the ground and ready to leap.
    if (y <= kGround) mMadDir.value = 0.0f;
    // At the top the speed is held to at most 0.1 but left above zero, so Attack still sees the
    // body as rising and can catch the moment it turns downward.
    if (y >= kLeapTop) mMadDir.value = std::min(mMadDir.value, 0.1f);

    mAlertness.value = std::max(mAlertness.value - dt, 0.0f);
    if (mSenseTime.value > dt) {
        mSenseTime.value -= dt;
    } else {
        Sense();
        mSenseTime.value = 1.0f;
    }

    if (mState.value != kRatLeave) {
        // Capped after sensing, since several characters in view can add far more than 12 at once.
        mAlertness.value = std::min(mAlertness.value, kMaxAlertness);
        if (mSoundTime.value <= dt) {
            if (mMad.value == 0) {
                mSoundTime.value = RandomFloat(30.0f, 60.0f);
                PlaySound("Rat", mPos.value);
            } else {
                mSoundTime.value = RandomFloat(5.0f, 10.0f);
                PlaySound("mr_srch", mPos.value);
            }
        } else {
            mSoundTime.value -= dt;
        }
        if (mUpdateTime.value <= dt) {
            // The rat's own place counts as arrived, so wandering and fleeing each choose a fresh
            // destination on their first step.
            mNavPoint.value = mPos.value;
            // High alertness wins over the usual alternation of looking and wandering. It is
            // checked only when the timer runs out, so a calm rat may finish its present state
            // first.
            if (mAlertness.value >= kFleeAlertness) {
                mState.value = kRatFlee;
                mUpdateTime.value = RandomFloat(3.5f, 7.0f);
            } else if (mState.value == kRatLookAround) {
                mState.value = kRatWander;
                mUpdateTime.value = RandomFloat(1.25f, 5.0f);
            } else {
                if (mState.value == kRatFlee) mFleeChar.Clear();
                mScanDir.value = RandomFloat(-0.25f, 0.25f);
                mState.value = kRatLookAround;
                mUpdateTime.value = RandomFloat(0.5f, 1.0f);
            }
        } else {
            mUpdateTime.value -= dt;
        }
        // After the timer, so it overrides the choice just made: a mad rat with any alertness left
        // goes after its target at once.
        if (mMad.value != 0 && mAlertness.value > 0.0f) mState.value = kRatFlee;
    }

    switch (mState.value) {
    case kRatWander:
        Wander(dt);
        break;
    case kRatLookAround:
        LookAround(dt);
        break;
    case kRatFlee:
        FleeOrAttack(dt);
        break;
    default:
        // Leaving: hidden at once, removed at the next step.
        if (mVisible.value == 1)
            SetCharVisible(false);
        else
            Remove();
        break;
    }
}

void rat::Sense() {
    ActorRadiusIterator around(mPos.value, kSenseRadius);
    while (GameEntity* a = around.Next()) {
        if (a == this) continue;
        const bool isChar = a->IsKindOf("Char");
        rat* other = isChar ? nullptr : AsRat(a);
        if (!isChar && !other) continue;
        if (!CanSee(*a, kSeeFlags)) continue;
        const GVector at = a->GetPos();
        if (isChar && a->GetHealth() > kDownedHealth) {
            const float d2 = DistanceSquared(at, mPos.value);
            // One standing character within 360 units adds 4 a second against a loss of 1, giving
            // 4, 7 and then 10, so the third sensing passes the flee level of 8. Farther away it
            // adds 2 and takes about seven.
            mAlertness.value += d2 <= kNearSquared ? 4.0f : 2.0f;
            GameEntity* current = mFleeChar.GetServerEntity();
            // The nearest character in view becomes the threat: a character already held is
            // replaced only by a closer one.
            if (!current || (current->IsKindOf("Char") && DistanceSquared(current->GetPos(), mPos.value) > d2))
                mFleeChar.SetFromEntity(a);
        } else if (mMad.value == 0 && other && mState.value != kRatLeave && other->mState.value != kRatLeave) {
            mAlertness.value += 0.5f;
            if (DistanceSquared(mFleePos.value, mPos.value) > DistanceSquared(at, mPos.value)) mFleePos.value = at;
        }
    }
}

void rat::TurnToward(float dt, float heading) {
    // The difference is wrapped so the rat turns the short way round. The step never exceeds what
    // is left, so it cannot swing past the heading; at dt 0.05 the most is about 0.63 radians, 36
    // degrees.
    const float diff = WrapHalfTurn(heading - mAngle.value);
    const float step = std::min(std::fabs(diff), kTurnRate * dt);
    if (diff > 0.0f)
        mAngle.value += step;
    else if (diff < 0.0f)
        mAngle.value -= step;
    mAngle.NoticeChange();
}

void rat::RunToNavPoint(float dt, float speed) {
    GVector d;
    mNavPoint.value.Subtract(mPos.value, d);
    // Normalized with its height, so a point above or below slows the run along the ground:
    // direction (0.6, 0.8, 0) at speed 24 gives 14.4 in x. The vertical velocity is left alone.
    d.Normalize();
    TurnToward(dt, d.YawAngle());
    mPosVel.value.x = speed * d.x;
    mPosVel.value.z = speed * d.z;
}

void rat::Wander(float dt) {
    const GVector& p = mPos.value;
    if (DistanceSquared(p, {mNavPoint.value.x, p.y, mNavPoint.value.z}) <= kArrivedSquared) {
        // A random heading and a slope of up to 60 degrees either way. The three parts always make
        // a vector 360 units long.
        const float a = RandomFloat(0.0f, kFullTurn);
        const float e = RandomFloat(-kHalfTurn / 3.0f, kHalfTurn / 3.0f);
        const GVector offset{360.0f * std::sin(a), -360.0f * std::cos(a) * std::sin(e),
                             360.0f * std::cos(a) * std::cos(e)};
        GVector to;
        p.Add(offset, to);
        const TraceResult hit = WorldTrace(p, to, this);
        // If the trace starts inside a solid the old point stays, and since it still counts as
        // arrived, the next step tries again.
        if (!StartsInside(hit)) mNavPoint.value = hit.IsHit() ? hit.point : to;
    }
    RunToNavPoint(dt, kWanderSpeed);
}

void rat::LookAround(float dt) {
    // The scan share is at most a quarter of the turn rate, so the head sweeps no faster than half
    // a turn a second.
    const float h = mAngle.value + mScanDir.value * kTurnRate * dt;
    const GVector& p = mPos.value;
    const GVector look{p.x + 600.0f * std::sin(h), p.y, p.z + 600.0f * std::cos(h)};
    // hit.distance is compared with squared lengths here and in ChooseEscape, so it has to be read
    // as a squared distance.
    const TraceResult hit = WorldTrace(p, look, this);
    // The farthest open place the rat has faced.
    if (DistanceSquared(p, mNavPoint.value) < hit.distance && !StartsInside(hit))
        mNavPoint.value = hit.IsHit() ? hit.point : look;
    TurnToward(dt, h);
}

// Looks for an open run away from mFleePos in up to three traced legs, each tried only if the one
// before was too short. Each leg overwrites mNavPoint with its own end, so an early return keeps
// the last good point.
void rat::ChooseEscape() {
    const GVector& p = mPos.value;
    GVector away{p.x - mFleePos.value.x, 0.0f, p.z - mFleePos.value.z};
    away.Normalize();
    GVector D;
    away.Scale(600.0f, D);
    const GVector u = Unit(D);
    GVector to;
    p.Add(D, to);
    const TraceResult first = WorldTrace(p, to, this);
    if (StartsInside(first)) return;
    GVector back;
    u.Scale(2.0f, back);
    (first.IsHit() ? first.point : to).Subtract(back, mNavPoint.value);
    // 300 units squared: a first leg at least that long is good enough.
    if (first.distance >= 90000.0f) return;

    // Reflected off the wall.
    GVector n = first.normal, R;
    // Mirrors D in the wall: D minus twice its part along the normal. With D (480, 0, 360) and
    // normal (-1, 0, 0) the dot product is -480 and the result is (-480, 0, 360); the second leg
    // takes that direction at length 300.
    n.Scale(2.0f * n.Dot(D), R);
    D.Subtract(R, R);
    GVector R1;
    Unit(R).Scale(300.0f, R1);
    const GVector start2 = mNavPoint.value;
    start2.Add(R1, to);
    const TraceResult second = WorldTrace(start2, to, this);
    if (StartsInside(second)) return;
    Unit(R1).Scale(2.0f, back);
    (second.IsHit() ? second.point : to).Subtract(back, mNavPoint.value);
    // With the bound radius of 4 the limit is 20, a squared distance, so only a second leg blocked
    // within about 4.5 units leads to a third.
    if (second.distance >= (mBoundRadius.value + 1.0f) * mBoundRadius.value) return;

    // A third leg back between the two.
    GVector sum, Q1;
    D.Add(R1, sum);
    sum.Scale(-1.0f, sum);
    Unit(sum).Scale(300.0f, Q1);
    const GVector start3 = mNavPoint.value;
    start3.Add(Q1, to);
    const TraceResult third = WorldTrace(start3, to, this);
    if (StartsInside(third)) return;
    Unit(Q1).Scale(2.0f, back);
    (third.IsHit() ? third.point : to).Subtract(back, mNavPoint.value);
}

void rat::Calm() {
    mFleeChar.Clear();
    mScanDir.value = RandomFloat(-0.25f, 0.25f);
    // Just under the flee level of 8, so the timer alone does not send the rat fleeing again
    // unless something new is sensed.
    mAlertness.value = 7.0f;
    mState.value = kRatLookAround;
    mUpdateTime.value = RandomFloat(0.5f, 1.0f);
    // A body caught in the air is sent back down rather than left hanging.
    if (mRenderOffset.value.y > kGround) mMadDir.value = -kLeapSpeed;
}

// Returns false only when the victim is already down, and by then Calm has changed the state.
// Otherwise it starts a leap or carries on the one under way.
bool rat::Attack(float dt, GameEntity& victim) {
    if (victim.GetHealth() <= kDownedHealth) {
        Calm();
        return false;
    }
    const bool seen = CanSee(victim, kAttackSeeFlags);
    const GVector at = victim.GetPos();
    if (NearZeroValue(mMadDir.value)) {
        // A leap needs a clear view, a victim within 96 units and a rat that is not falling. None
        // of these is asked again once it is in the air.
        if (seen && DistanceSquared(at, mPos.value) <= 9216.0f && mFalling.value == 0) {
            mSoundTime.value = 5.0f;
            PlaySound(RandomInt(0, 1) == 0 ? "mr_atk1" : "mr_atk2", mPos.value);
            mMadDir.value = kLeapSpeed;
        }
        return true;
    }
    const bool rising = mMadDir.value > 0.0f;
    mMadDir.value -= 300.0f * dt;
    // Keeps a speed that lands on zero from being taken for standing on the ground in the next
    // step, and lets this step count as the turn downward.
    if (NearZeroValue(mMadDir.value)) mMadDir.value = -0.1f;
    const GVector& p = mPos.value;
    // The bite falls at the top of the leap, in the single step where the speed changes sign, so
    // each leap bites at most once. The victim must then be within 30 units in plan.
    if (rising && mMadDir.value < 0.0f && DistanceSquared(p, {at.x, p.y, at.z}) <= 900.0f) {
        victim.SetHealth(static_cast<int16_t>(victim.GetHealth() - 10));
        TheEffectsView().SendGameEvent(kEventShotNonThreat, victim, nullptr);
        // A victim with 25 health drops to 15, which counts as down.
        if (victim.GetHealth() <= kDownedHealth) {
            const char* const words[] = {"downed"};
            victim.HandleCommand(words, 1, nullptr);
        }
    }
    return true;
}

void rat::FleeOrAttack(float dt) {
    GameEntity* f = mFleeChar.GetServerEntity();
    const GVector& p = mPos.value;
    if (DistanceSquared(p, {mNavPoint.value.x, p.y, mNavPoint.value.z}) <= kArrivedSquared) {
        // An unseen threat leaves mFleePos at its last known place. A seen one is placed 8 units
        // off in a random direction.
        if (f && CanSee(*f, kSeeFlags)) {
            const float a = RandomFloat(0.0f, kFullTurn);
            const GVector at = f->GetPos();
            mFleePos.value = {at.x + 8.0f * std::sin(a), at.y, at.z + 8.0f * std::cos(a)};
        }
        if (mMad.value != 0)
            mNavPoint.value = mFleePos.value;
        else
            ChooseEscape();
    }
    // False means Calm has just run, so the rat must not set off at flee speed. With no target
    // held, a mad rat still runs to the last known place.
    if (mMad.value != 0 && f && !Attack(dt, *f)) return;
    RunToNavPoint(dt, kFleeSpeed);
}

void rat::Shot(const TraceResult& hit, ShotPath& shot) {
    actor::Shot(hit, shot);
    if (mState.value == kRatLeave) return;
    MissionQueries& queries = TheMissionQueries();
    EffectsView& effects = TheEffectsView();
    const GVector up{0, 1, 0};
    if (queries.GetBloodSetting() != 0) {
        const bool lots = queries.IsCheatOn(kCheatLotsOfBlood);
        const int drops = lots ? 30 : 8;
        for (int i = 0; i < drops; ++i) {
            char name[32];
            const char* size = RandomInt(0, 1) == 1 ? "lg" : "sm";
            std::snprintf(name, sizeof name, "blood_drop_%s%d", size, static_cast<int>(RandomInt(0, 2)));
            const float r = lots ? RandomFloat(1.0f, 16.0f) : RandomFloat(1.0f, 4.0f);
            const float a = RandomFloat(0.0f, 360.0f) * kDegToRad;
            const GVector from{mPos.value.x + r * std::sin(a), mPos.value.y, mPos.value.z + r * std::cos(a)};
            TraceResult floor;
            Trace(floor, from, {from.x, from.y - 120.0f, from.z}, this, kBloodFlags, 0);
            // A drop with no floor within 120 units is left out.
            if (!floor.IsHit()) continue;
            const GVector at{floor.point.x, floor.point.y + 1.0f, floor.point.z};
            effects.SpawnServerEffect(name, &at, nullptr, nullptr);
        }
        effects.SpawnServerEffect(lots ? "blood_spray_lots" : "blood_spray_little", &mPos.value, &up, nullptr);
    } else {
        effects.SpawnServerEffect("bullet_plaster", &mPos.value, &up, nullptr);
    }
    if (!queries.IsCheatOn(kCheatMadRats)) {
        // Without this cheat a single shot is enough to make the rat leave.
        mState.value = kRatLeave;
        return;
    }
    // The level key may start this anywhere up to 255, and wrapping to 0 would turn a mad rat
    // calm. A rat that starts calm goes mad at the first shot and leaves at the sixth.
    if (mMad.value < 255) ++mMad.value;
    if (mMad.value > 5) {
        mState.value = kRatLeave;
        if (mMadDir.value > 0.0f) mMadDir.value = -kLeapSpeed;
        PlaySound("mr_pain2", mPos.value);
    } else if (mMad.value == 1) {
        PlaySound("mr_sight", mPos.value);
        mSoundTime.value = 5.0f;
    } else if (mSoundTime.value < 3.0f) {
        mSoundTime.value = 5.0f;
        PlaySound("mr_pain1", mPos.value);
    }
}

// Runs the base class's test with mCollideActors switched on, but only for a trace marked as a
// shot and a rat that is not leaving. Other traces get an empty result, 0 for an int, and pass
// through.
template <class Test> auto rat::ShotTest(uintptr_t argument, Test test) -> decltype(test()) {
    if (mCollideActors.value) return test();
    if (argument != kShotTrace || mState.value == kRatLeave) return {};
    mCollideActors.value = 1;
    auto result = test();
    // The flag was off on reaching this path, so putting back 0 restores it.
    mCollideActors.value = 0;
    return result;
}

void rat::RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result, uintptr_t argument) {
    if (!mVisible.value) return;
    ShotTest(argument, [&] {
        actor::RayTest(start, end, flags, result, argument);
        // The base test returns nothing; this value only gives ShotTest a result to hold.
        return 0;
    });
}

int rat::SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t argument,
                                float& entry, float& exit) {
    // Returning 0 here leaves entry and exit unwritten, as does a trace that ShotTest turns away.
    if (!mVisible.value) return 0;
    return ShotTest(argument, [&] { return actor::SegmentTestBoundSphere(start, end, flags, argument, entry, exit); });
}

// The gas canister, which starts its fuse once it lies still and gasses the
// characters around it once a second, and the fragmentation grenade, whose
// blast damages characters by distance, sets off triggers and chases rats,
// or which with no radius damages only what it hits.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/data/ConfigLookup.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/Trace.h"
#include "game/level/Grenade.h"
#include "game/level/Trigger.h"

namespace {

PluginRegistration<GameEntity, csgrenade> gCSGrenadePlugin(kPluginEntity, "csgrenade", kCSGrenadeClassId);
PluginRegistration<GameEntity, fraggrenade> gFragGrenadePlugin(kPluginEntity, "fraggrenade", kFragGrenadeClassId);

// Marks a fuse that has not started. Floats of this size lie 0.0625 apart, so the 0.001 tolerance
// in Update matches this value alone.
constexpr float kFuseInFlight = 999999.0f;
constexpr float kMaxLevel = 10.0f;
// Compared with a squared speed, so the canister counts as still at a speed of 2 or less.
constexpr float kRestSquared = 4.0f;
constexpr uint32_t kBlastTraceFlags = 0x21008A;
constexpr int32_t kEventShotThreat = 1;
constexpr int32_t kEventShotNonThreat = 2;
constexpr int32_t kEventDownedThreat = 3;
constexpr int32_t kEventDownedNonThreat = 4;
constexpr int32_t kEventKilledThreat = 5;
constexpr int32_t kEventKilledNonThreat = 6;
constexpr int32_t kEventUsedCSGas = 12;
constexpr int32_t kDownedHealth = 15;
constexpr uint32_t kCheatGodMode = 1;
constexpr uint32_t kCheatTeamGodMode = 2048;
constexpr uint8_t kRatLeaves = 3;

float GameTime() {
    return TheEntityApp().GameTime();
}

// 10 at the centre, falling to 0 at the range.
float LevelAt(float distance, float range) {
    // With a range of 256, a distance of 64 gives 10 * (1 - 0.25) = 7.5. Beyond the range the
    // result is negative, so the caller has to sort out such distances.
    return distance == 0.0f ? kMaxLevel : kMaxLevel * (1.0f - distance / range);
}

// A trigger set off by shots that is still ready.
void SetOffTrigger(GameEntity& entity) {
    auto* t = dynamic_cast<trigger*>(&entity);
    if (t && (t->mFlags.value & kTriggerByShot) && t->mState.value == kTriggerReady) t->Triggered();
}

void SendRatAway(GameEntity& rat) {
    char state[4];
    // Four characters hold any uint8_t value, three digits and the terminator.
    std::snprintf(state, sizeof state, "%d", kRatLeaves);
    const char* words[] = {"set", "State", state};
    // The qualified call runs GameEntity's own handler and passes by any override in the rat's
    // class.
    rat.GameEntity::HandleCommand(words, 3, nullptr);
}

} // namespace

// ---- csgrenade ----

csgrenade::csgrenade() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&csgrenade::mBaseRotAxis>(*this, "mBaseRotAxis", kModeListed, 0);
        f.Add<&csgrenade::mNextGasTime>(*this, "mNextGasTime", kModeListed, 0);
    });
    // The fuse counts from the moment the canister lies still, not from the throw.
    mFuse.value = 1.5f;
    mElasticity.value = 0.5f;
    mExplDuration.value = 25.0f;
    mRotationAxis.value = {0, 0, 1};
    mBaseRotAxis.value = {0, 0, 1};
}

void csgrenade::Throw(const GVector& velocity, const EntityHandle& owner) {
    // This starts the fuse as for any grenade. The timer is overwritten below, otherwise
    // GrenadeStep would set the canister off 1.5 seconds after the throw, even in mid-air.
    grenade::Throw(velocity, owner);
    GrenadeSpin::Start(*this, mBaseRotAxis.value);
    // The fuse waits until the canister lies still.
    mTimer.value = kFuseInFlight;
    mTimer.NoticeChange();
}

// A burning canister waits for rest, then for its fuse; an exploding one sends out gas until
// GrenadeStep marks it spent. A spent one stays in the world, as nothing here removes it.
void csgrenade::Update(float dt) {
    if (mState.value == kGrenadeSpent) return;
    if (mState.value == kGrenadeExploding) {
        GrenadeSpin::Settle(*this, mBaseRotAxis.value);
        if (mNextGasTime.value < GameTime()) {
            // The next pulse is counted from the current time, so a late frame delays the later
            // pulses instead of bunching them. The default phase of 25 seconds gives about 25
            // pulses.
            mNextGasTime.value = GameTime() + 1.0f;
            Gas();
        }
    } else if (!mFalling.value && mPosVel.value.LengthSquared() <= kRestSquared &&
               std::fabs(mTimer.value - kFuseInFlight) <= 0.001f) {
        mRotationAxis.value = mBaseRotAxis.value;
        mAngleVel.value = 0.0f;
        // Coming to rest at time 100 with a fuse of 1.5 sets the timer to 101.5. It no longer
        // matches kFuseInFlight then, so this branch does not run again and push the explosion
        // back.
        mTimer.value = GameTime() + mFuse.value;
        mTimer.NoticeChange();
    }
    GrenadeStep(dt);
}

// One pulse of gas: each character in reach who is not immune gains a level that falls with
// distance.
void csgrenade::Gas() {
    const float range = GetConfigFloat("GasAffectRange", 256.0f);
    // Written as a negated comparison so that a NaN is turned away as well as 0; the division in
    // LevelAt needs a positive range.
    if (!(range > 0.0f)) return;
    GameEntity* here = FindCellEntityAt(mPos.value);
    ActorRadiusIterator around(mPos.value, range);
    while (GameEntity* entity = around.Next()) {
        if (!entity->IsKindOf("Char")) continue;
        Char* c = AsChar(entity);
        if (!c || c->mImmuneToCSGas.value) continue;
        // Within the canister's own cell the gas reaches characters without a trace. In another
        // cell something in the way shields them, but a hit on the character itself counts as a
        // clear path.
        if (FindCellEntityAt(c->mPos.value) != here) {
            TraceResult hit;
            Trace(hit, mPos.value, c->mPos.value, this, kBlastTraceFlags, 0);
            if (hit.IsHit() && hit.hitEntity != c) continue;
        }
        const float d = std::sqrt(DistanceSquared(mPos.value, c->mPos.value));
        if (!(d < range)) continue;
        const float level = LevelAt(d, range);
        if (level <= 0.0f) continue;
        // Pulses add up to a ceiling of 10: two at 7.5 give 7.5 and then 10, not 15.
        c->mCSGasLevel.value = std::min(c->mCSGasLevel.value + level, kMaxLevel);
        c->mCSGasLevel.NoticeChange();
    }
}

void csgrenade::PlayBounceSound() {
    throwable::PlayBounceSound();
    GrenadeSpin::AfterBounce(*this, mBaseRotAxis.value);
}

void csgrenade::ClientStart() {
    throwable::ClientStart();
    mRender.value = kLookSkins;
    mRenderOffset.value = {0, 3, 0};
}

// Reached from GrenadeStep when the fuse runs out, or from grenade::Bounce at the first bounce if
// mContact is set.
void csgrenade::Explode() {
    if (mState.value == kGrenadeSpent) return;
    // It hides the model, so SetCharVisible(true) has to come after it.
    ExplodeBase();
    // The canister stays in sight while it gasses and after.
    SetCharVisible(true);
    TheEffectsView().SpawnServerEffect("csg_exp", &mPos.value, nullptr, nullptr);
    NotifyAIGasAt(mPos.value);
    GameEntity* owner = mOwner.GetServerEntity();
    // The event needs a character as its source, so gas with no owner, or with an owner of another
    // kind, goes unreported.
    if (owner && owner->IsKindOf("Char")) TheEffectsView().SendGameEvent(kEventUsedCSGas, *owner, nullptr);
    DownCharactersInCell(mPos.value);
}

// ---- fraggrenade ----

fraggrenade::fraggrenade() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&fraggrenade::mBaseRotAxis>(*this, "mBaseRotAxis", kModeListed, 0);
        f.Add<&fraggrenade::mEffect>(*this, "mEffect", kModeListed, 0);
        f.Add<&fraggrenade::mRadius>(*this, "mRadius", kModeListed, 0);
        f.Add<&fraggrenade::mDamage>(*this, "mDamage", kModeListed, 0);
        f.Add<&fraggrenade::mSkillLoss>(*this, "mSkillLoss", kModeListed, 0);
        f.Add<&fraggrenade::mFalloff>(*this, "mFalloff", kModeListed, 0);
    });
    mFuse.value = 3.0f;
    mElasticity.value = 0.5f;
    mRotationAxis.value = {0, 0, 1};
    mBaseRotAxis.value = {0, 0, 1};
    mRadius.value = 360.0f;
    mDamage.value = 100.0f;
    mSkillLoss.value = 100.0f;
    mFalloff.value = 1;
}

void fraggrenade::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    grenade::ParseSpawnKeys(solidHandle, sceneArgument, params);
    int found = 0;
    // The found flag tells a missing key from one set to 0. A radius of 0 is therefore kept and
    // turns the blast off instead of falling back to 360.
    float v = params.GetFloat("radius", &found);
    mRadius.value = found ? v : 360.0f;
    // Without a blast it is a projectile: the flight meets actors by their boxes.
    if (!(mRadius.value > 0.0f)) traceFlags |= kTraceActorPreciseBounds | kTraceActorBounds;
    v = params.GetFloat("damage", &found);
    mDamage.value = found ? v : 100.0f;
    v = params.GetFloat("skill", &found);
    mSkillLoss.value = found ? v : 100.0f;
    const int32_t falloff = params.GetInt("falloff", &found);
    mFalloff.value = static_cast<uint8_t>(found ? falloff : 1);
    const char* effect = params.GetString("effect", &found);
    mEffect.value.Assign(found ? effect : "frag_exp");
}

void fraggrenade::Update(float dt) {
    if (mState.value == kGrenadeSpent) {
        // GrenadeStep marks the grenade spent at the end of one Update, and the removal follows in
        // the next.
        Remove();
        return;
    }
    GrenadeSpin::Settle(*this, mBaseRotAxis.value);
    GrenadeStep(dt);
}

void fraggrenade::Throw(const GVector& velocity, const EntityHandle& owner) {
    grenade::Throw(velocity, owner);
    GrenadeSpin::Start(*this, mBaseRotAxis.value);
}

void fraggrenade::Bounce(const GVector& normal, float speed) {
    // A contact grenade goes off at once and skips the bounce itself.
    if (mContact.value) {
        Explode();
        return;
    }
    throwable::Bounce(normal, speed);
    // It bounces on until its fuse runs out.
    mNumBounces.value = 0;
}

void fraggrenade::PlayBounceSound() {
    throwable::PlayBounceSound();
    GrenadeSpin::AfterBounce(*this, mBaseRotAxis.value);
}

void fraggrenade::ClientStart() {
    throwable::ClientStart();
    mRenderOffset.value = {0, 3, 0};
}

// Direct hits count only for a grenade without a radius. With one, Explode does the damage, and a
// character struck first would otherwise pay twice. If both health and skill loss are about 0,
// triggers are left alone too.
void fraggrenade::OnHitEntity(GameEntity& entity) {
    if (std::fabs(mSkillLoss.value) <= 0.001f && std::fabs(mDamage.value) <= 0.001f) return;
    if (mRadius.value > 0.0f) return;
    if (entity.IsKindOf("Trigger")) SetOffTrigger(entity);
    if (entity.IsKindOf("Char")) Damage(entity, mDamage.value, mSkillLoss.value, true);
}

void fraggrenade::Explode() {
    if (mState.value == kGrenadeSpent) return;
    ExplodeBase();
    TheEffectsView().SpawnServerEffect(mEffect.value.Text(), &mPos.value, nullptr, nullptr);
    if (!(mRadius.value > 0.0f)) return;
    // The traces, distances and the cell test below start from this raised point, while the effect
    // was placed at the point before it.
    mPos.value.y += 6.0f;
    mPos.NoticeChange();
    const float radius = mRadius.value;
    ActorRadiusIterator around(mPos.value, radius);
    while (GameEntity* entity = around.Next()) {
        if (entity == this) continue;
        GVector at{0, 0, 0};
        if (!GetActorPosition(*entity, at)) continue;
        const bool isTrigger = entity->IsKindOf("Trigger");
        TraceResult hit;
        Trace(hit, mPos.value, at, entity, kBlastTraceFlags, 0);
        // Anything standing between shields a character or a rat, but not a trigger, which is set
        // off through walls as well.
        if (hit.IsHit() && hit.hitEntity != entity && !isTrigger) continue;
        if (isTrigger) SetOffTrigger(*entity);
        if (entity->IsKindOf("Rat")) SendRatAway(*entity);
        if (!entity->IsKindOf("Char")) continue;
        float d = mDamage.value, s = mSkillLoss.value;
        const float dist = std::min(std::sqrt(DistanceSquared(at, mPos.value)), radius);
        // At the edge of the reach or beyond it the blast takes nothing.
        if (dist >= radius) continue;
        // The loss falls in a straight line: with radius 360 and damage 100, a character at
        // distance 90 loses 100 - 90 * 100 / 360 = 75. With mFalloff at 0 the full amount is taken
        // anywhere inside the radius.
        if (mFalloff.value && dist > 0.0f) {
            d -= dist * d / radius;
            s -= dist * s / radius;
        }
        Damage(*entity, d, s, false);
    }
    DownCharactersInCell(mPos.value);
}

// Skill goes first, then health, then the events and the killed or downed command. The cheats can
// end it early, after the skill or before anything is taken.
void fraggrenade::Damage(GameEntity& entity, float health, float skill, bool impact) {
    Char* c = AsChar(&entity);
    if (!c) return;
    GameEntity* throwerEntity = mOwner.GetServerEntity();
    Char* thrower = AsChar(throwerEntity);
    // Fractions are dropped, so a loss of 74.9 takes 74.
    const auto taken = [](float v) { return static_cast<int32_t>(v); };
    const bool officer = c->IsKindOf("VSK");
    // The team cheat covers officers with an mCharID of 10 or more and those a client controls;
    // others of class VSK still take damage.
    const bool teamProtected = TheMissionQueries().IsCheatOn(kCheatTeamGodMode) && officer &&
                               (c->mCharID.value >= 10 || c->mIsClientControlled.value);
    const bool allProtected = TheMissionQueries().IsCheatOn(kCheatGodMode) && officer;
    const auto takeSkill = [&] {
        const int32_t loss = taken(skill);
        const int32_t now = c->mSkill.value;
        // A skill of 30 with a loss of 40 ends at 0. A negative loss would raise it, and the clamp
        // then holds it to the 255 a byte can store.
        c->mSkill.value = static_cast<uint8_t>(std::clamp(now < loss ? 0 : now - loss, 0, 255));
        c->mSkill.NoticeChange();
    };
    // A team-protected officer keeps his skill on a direct hit but loses it to a blast; his health
    // is spared either way.
    if (impact) {
        if (teamProtected) return;
        takeSkill();
    } else {
        takeSkill();
        if (teamProtected) return;
    }
    // This cheat spares health alone, as the skill has already been taken.
    if (allProtected) return;

    const int32_t before = c->mHealth.value;
    const int32_t loss = taken(health);
    int32_t after = before < loss ? 0 : before - loss;
    // An officer is never killed by a blast, only left at 1.
    if (before > 0 && after <= 0) after = officer ? 1 : 0;
    c->mHealth.value = static_cast<uint16_t>(after);
    c->mHealth.NoticeChange();
    // A character already at 0 sends no events and keeps the killer recorded earlier.
    if (before <= 0) return;
    // Read before the killed or downed command runs, so both events of one hit agree on threat or
    // non-threat.
    const bool threat = c->IsActiveThreat() != 0;
    TheEffectsView().SendGameEvent(threat ? kEventShotThreat : kEventShotNonThreat, *c, thrower);
    if (after == 0) {
        // Set before the command so that the killer is in place when the handler runs.
        c->killer = thrower;
        const char* killed[] = {"killed"};
        c->HandleCommand(killed, 1, nullptr);
        TheEffectsView().SendGameEvent(threat ? kEventKilledThreat : kEventKilledNonThreat, *c, thrower);
    } else if (after <= kDownedHealth && before > kDownedHealth) {
        // Downing happens on crossing 15: from 40 to 10 it does, from 12 to 5 it does not happen
        // again. An officer whose health would reach 0 is left at 1 and comes through here too.
        c->killer = thrower;
        const char* downed[] = {"downed"};
        c->HandleCommand(downed, 1, nullptr);
        TheEffectsView().SendGameEvent(threat ? kEventDownedThreat : kEventDownedNonThreat, *c, thrower);
    }
    // A thrower hurt by his own grenade raises no notice. The health from before the hit is
    // passed, not the reduced one.
    if (c != throwerEntity) NotifyAIShotFired(throwerEntity, c, 0, 0, before);
}

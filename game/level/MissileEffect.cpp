/*
 * Flies a model through a sequence timed by its age since Start. Each Update steers, moves, and
 * then places the model, flames, glow, light and smoke from the new position, so that order
 * matters. Steering works on yaw_ and pitch_ and rebuilds direction_ from them, and the other
 * steps read direction_. From travelTime_ on GetRenderObjects gives out nothing, while Update can
 * go on until the impact sound is due.
 */
#include "game/level/MissileEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/math/GTransform.h"
#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/EffectsView.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameEntity.h"
#include "game/level/EffectSupport.h"

namespace {

PluginRegistration<Effect, MissileEffect> gMissileEffect(kPluginEffect, "MissileEffect", 2000);

constexpr float kPiF = 3.14159265f;
constexpr float kTwoPiF = 6.2831853f;

// Each missile's model is an instance of its own.
uint32_t gMissileInstances = 0;

float FloatOr(const EntityParams* p, const char* key, float fallback) {
    int found = 0;
    const float v = p ? p->GetFloat(key, &found) : 0.0f;
    return found ? v : fallback;
}

const char* TextOf(const EntityParams* p, const char* key, int* found) {
    *found = 0;
    return p ? p->GetString(key, found) : "";
}

// A sprite of the table by name; false for an empty or unknown one.
bool SpriteIndex(const char* name, int32_t& index) {
    if (!name || !name[0]) return false;
    index = -1;
    return GetSpriteData(name, &index) && index >= 0;
}

// Into -2 pi .. 2 pi by whole turns.
float WrapTurns(float a) {
    if (!std::isfinite(a)) return 0.0f;
    return a > kTwoPiF || a < -kTwoPiF ? std::fmod(a, kTwoPiF) : a;
}

// Turns the angle towards the desired one by at most the rate per second.
float TurnTowards(float angle, float desired, float rate, float dt) {
    // The difference is brought within half a turn either way, so the missile takes the shorter
    // side: from 3.0 to -3.0, the difference of -6.0 becomes 0.28.
    float diff = WrapTurns(desired - angle);
    if (diff > kPiF) diff -= kTwoPiF;
    if (diff < -kPiF) diff += kTwoPiF;
    // The clamp works on the difference and dt is applied afterwards, so the turn slows as it
    // closes in: at a rate of 0.785 and a dt of 0.1, a difference of 1.5 turns 0.0785, but one of
    // 0.2 just 0.02.
    diff = std::clamp(diff, -rate, rate);
    return WrapTurns(angle + diff * dt);
}

GVector Cross(const GVector& a, const GVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

GTransform Rows(const GVector& a, const GVector& b, const GVector& c, const GVector& at) {
    GTransform t;
    const GVector rows[4] = {a, b, c, at};
    for (int i = 0; i < 4; ++i) {
        t.m[i][0] = rows[i].x;
        t.m[i][1] = rows[i].y;
        t.m[i][2] = rows[i].z;
    }
    return t;
}

float HalfWidthOf(const NetVarSprite& sprite) {
    const SpriteData* row = sprite.GetSpriteEntry();
    return row ? row->halfWidth : 0.0f;
}

} // namespace

MissileEffect::MissileEffect() = default;

void MissileEffect::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    if (position) position_ = *position;
    if (direction) direction_ = *direction;
    speed_ = 0.0f;
    turnRate_ = kTurnRate;
    startTime_ = fx::Now();
    lastSmokeTime_ = 0.0f;
    hitEffectStarted_ = false;

    // Launcher::Fire writes this key into its parameters. When it is missing or 0, Update ends at
    // travelTime_ without impact or sound.
    hitsTarget_ = parameters && parameters->GetInt("hit_target") > 0;
    int found = 0;
    hitEffect_.Assign(TextOf(parameters, "hit_effect", &found));
    travelTime_ = FloatOr(parameters, "travel_time", 6.0f);
    soundDelay_ = FloatOr(parameters, "sound_delay", 1.0f);
    hitSound_ = 0;
    if (const char* sound = TextOf(parameters, "hit_sound", &found); found && sound[0]) GetSoundData(sound, &hitSound_);
    target_ = {0, 5000, 0};
    if (parameters) {
        GVector t;
        parameters->GetVector(t, "target", &found);
        if (found) target_ = t;
    }

    if (const char* skin = TextOf(parameters, "Skin", &found); found && skin[0])
        skin_.SetSkinByName(skin, ++gMissileInstances);
    int32_t index = -1;
    if (SpriteIndex(TextOf(parameters, "flameA", &found), index)) {
        flameA_.SetSprite(index);
        flameA_.SetAngle(kPiF / 3.0f);
    }
    if (SpriteIndex(TextOf(parameters, "flameB", &found), index))
        for (NetVarSprite& flame : flameB_)
            flame.SetSprite(index);
    if (const char* sound = TextOf(parameters, "sound", &found); found) {
        int32_t soundIndex = 0;
        GetSoundData(sound, &soundIndex);
        PlayTableSound(soundIndex, &position_, false);
    }
    if (SpriteIndex(TextOf(parameters, "corona", &found), index)) corona_.SetSprite(index);
    // Steer carries on from these angles, so without them the missile would swing away from its
    // launch direction when steering begins.
    DirectionToAngles(direction_, yaw_, pitch_);
}

void MissileEffect::Steer(float dt) {
    GVector t = fx::Sub(target_, position_);
    t.Normalize();
    yaw_ = TurnTowards(yaw_, t.YawAngle(), turnRate_, dt);
    GVector h{t.x, 0.0f, t.z};
    h.Normalize();
    // The angle between the aim and its horizontal part is the climb, and the clamp keeps rounding
    // from taking acos out of its domain. Negative pitch points up: an aim of (0, 0.6, 0.8) gives
    // k = 0.8 and a desired pitch of -0.64, and minus the sine of that is 0.6 again.
    const float k = std::clamp(h.Dot(t), -1.0f, 1.0f);
    float desired = std::acos(k);
    if (t.y > 0.0f) desired = -desired;
    pitch_ = TurnTowards(pitch_, desired, turnRate_, dt);
    direction_ = {std::sin(yaw_) * std::cos(pitch_), -std::sin(pitch_), std::cos(yaw_) * std::cos(pitch_)};
}

void MissileEffect::PlaceModel() {
    const GVector& d = direction_;
    const GVector s = Cross(d, {1, 0, 0});
    const GVector u = Cross(d, s);
    skin_.SetTransform(Rows(s, u, d, position_));
}

void MissileEffect::PlaceFlames(float age) {
    const GVector back = fx::Mul(direction_, -1.0f);
    const GVector side = Cross(back, {1, 0, 0});
    const GVector w = Cross(back, side);
    // New random sizes on each update make the flames flicker. Up to kFullFlameAfter the width
    // factor is about 1, after that 4 to 6, while the length factor r2 keeps one range throughout.
    const float r1 = age > kFullFlameAfter ? RandomFloat(4.0f, 6.0f) : RandomFloat(0.75f, 1.25f);
    const float r2 = RandomFloat(6.75f, 10.5f);
    flameA_.SetTransform(Rows(fx::Mul(side, r1), fx::Mul(w, r1), fx::Mul(back, r2), position_));
    // The two crossed flames lie along the flight line, at right angles to each other.
    const GVector along = fx::Mul(back, r2);
    // The sprite is moved back by its half width times r2, the same factor that stretches it, so
    // its centre recedes as it lengthens: a half width of 8 and an r2 of 10 put it 80 behind the
    // missile.
    flameB_[0].SetTransform(Rows(along, fx::Mul(w, r1), fx::Mul(side, r1),
                                 fx::Add(position_, fx::Mul(back, r2 * HalfWidthOf(flameB_[0])))));
    flameB_[1].SetTransform(Rows(along, fx::Mul(side, -r1), fx::Mul(w, r1),
                                 fx::Add(position_, fx::Mul(back, r2 * HalfWidthOf(flameB_[1])))));
}

void MissileEffect::Impact() {
    hitEffectStarted_ = true;
    if (hitEffect_.Length() == 0) return;
    EntityClientGame* client = TheClientGame();
    GameEntity* player = client ? client->GetLocalPlayerChar() : nullptr;
    GVector at = position_, facing = fx::Mul(direction_, -1.0f);
    // Without a player to place it by, the impact is at the missile, facing back along its flight.
    if (player) {
        const GVector v = player->GetPos();
        GVector n = fx::Sub(position_, v);
        n.Normalize();
        // The impact lies at a fixed distance on the line from the player to the missile, however
        // far that has flown: with the player at the origin and the missile at (0, 0, 4000), it is
        // at (0, 0, 1600), facing (0, 0, -1).
        at = fx::Add(v, fx::Mul(n, kImpactDistance));
        facing = fx::Mul(n, -1.0f);
    }
    TheEffectsView().SpawnEffect(hitEffect_.Text(), at, facing, nullptr);
}

int32_t MissileEffect::Update(float dt) {
    const float now = fx::Now();
    const float age = now - startTime_;
    corona_.Update(dt, false);
    // The first second is flown straight. Steering comes before the move, so the step below
    // already uses the new direction.
    if (age > kSteerAfter) Steer(dt);
    // Held at the boost's end, whichever frame the boost ends in.
    if (age < kBoostTime) speed_ = std::min(speed_ + kAcceleration * dt, kAcceleration * kBoostTime);
    position_ = fx::Add(position_, fx::Mul(direction_, speed_ * dt));
    PlaceModel();
    PlaceFlames(age);
    if (corona_.Object()) corona_.SetPosition(position_);
    if (age < kLightFor && TheMissionQueries().IsHighDetail()) {
        light_.Set(position_, {1.0f, 1.0f, 0.65f}, 300.0f, {0, 0, 0});
        light_.SetEnabled(1);
    } else {
        light_.SetEnabled(0);
    }
    if (now - lastSmokeTime_ > kSmokeGap) {
        TheEffectsView().SpawnEffect("missile_smoke", fx::Sub(position_, fx::Mul(direction_, 40.0f)), {0, -1, 0},
                                     nullptr);
        lastSmokeTime_ = now;
    }
    if (age > travelTime_) {
        if (!hitsTarget_) return 0;
        if (!hitEffectStarted_) Impact();
        // The effect outlives its visible flight so that the sound can come late: with the default
        // times the impact starts after 6 seconds, and the sound, with which the effect ends,
        // after 7.
        if (age > travelTime_ + soundDelay_) {
            if (hitSound_ != 0) PlayTableSound(hitSound_, &position_, false);
            return 0;
        }
    }
    return 1;
}

int32_t MissileEffect::GetRenderObjects(GRenderable** out, int32_t room) {
    const float age = fx::Now() - startTime_;
    if (!out || age >= travelTime_) return 0;
    int32_t n = 0;
    // Each call writes behind the objects already placed and is given only the room that is left.
    n += flameA_.GetRenderObject(out + n, room - n);
    for (NetVarSprite& flame : flameB_)
        n += flame.GetRenderObject(out + n, room - n);
    n += skin_.GetSkinObject(out + n, room - n);
    if (age > kFullFlameAfter && corona_.Object()) n += corona_.GetRenderObject(out + n, room - n);
    return n;
}

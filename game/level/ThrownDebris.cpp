/*
 * Simulates small thrown models by stepping a point under gravity and tracing it against the
 * world. Start fills the flight state from the start values and optional parameters, Update then
 * advances it each frame, and Bounce decides between another hop and rest. The concrete effects
 * add their own skin, made after the shared Start and placed from the shared position, axis and
 * angle whenever render objects are requested. Resting ends the motion but not the effect: its
 * life is governed by the end time.
 */
#include "game/level/ThrownDebris.h"

#include <cmath>
#include <cstring>

#include "game/app/GameServices.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityParams.h"
#include "game/level/EffectSupport.h"

namespace {

PluginRegistration<Effect, ThrowSkinEffect> gThrowSkin(kPluginEffect, "ThrowSkinEffect", 1010);
PluginRegistration<Effect, ShellCasing> gShellCasing(kPluginEffect, "ShellCasing", 1011);
PluginRegistration<Effect, MagazineEffect> gMagazine(kPluginEffect, "MagazineEffect", 1015);

constexpr float kFloorCosine = 0.8660254f; // cos 30 degrees
constexpr size_t kSoundNameMax = 79;

int32_t SoundIndex(const char* name) {
    int32_t index = 0;
    GetSoundData(name, &index);
    return index;
}

} // namespace

void PlayEffectSound(int32_t soundIndex, const GVector& position) {
    if (soundIndex > 0) PlayTableSound(soundIndex, &position, false);
}

uint32_t ThrownDebrisEffect::NextInstance() {
    static uint32_t counter = 0;
    return counter++;
}

void ThrownDebrisEffect::Start(const GVector* position, const GVector* velocity, const EntityParams* parameters) {
    if (position) position_ = *position;
    // The start counts as the last bounce, so a first impact within two radii of it is silent.
    lastBounce_ = position_;
    if (velocity) velocity_ = *velocity;
    // Without parameters the defaults stay: no elasticity, no radius, no spin and no end time.
    if (!parameters) return;
    elasticity_ = parameters->GetFloat("Elasticity");
    boundRadius_ = parameters->GetFloat("BoundRadius");
    int found = 0;
    const float life = parameters->GetFloat("LifeTime", &found);
    // The life is turned into an absolute time. Without the key, kNever stays and LastingKind
    // reports lasting debris.
    endTime_ = found ? fx::Now() + life : kNever;

    bounceSoundCount_ = 0;
    const char* sound = parameters->GetString("BounceSound", &found);
    if (found && sound) {
        // Zero-filled and one longer than the copy limit, so the name is terminated even when
        // strncpy cuts it.
        char name[kSoundNameMax + 1] = {};
        std::strncpy(name, sound, kSoundNameMax);
        if (char* star = std::strchr(name, '*')) {
            // Digits are written over the star in place, and missing variants are skipped: if only
            // 1 and 3 exist, two sounds are stored. Text after the star stays part of the name.
            for (char digit = '1'; digit <= '9' && bounceSoundCount_ < kMaxBounceSounds; ++digit) {
                *star = digit;
                if (const int32_t index = SoundIndex(name)) bounceSounds_[bounceSoundCount_++] = index;
            }
        } else {
            // An unknown name stores index 0, which PlayEffectSound ignores.
            bounceSounds_[bounceSoundCount_++] = SoundIndex(name);
        }
    }

    GVector axes{0, 0, 0};
    parameters->GetVector(axes, "axes", &found);
    if (found) axes_ = axes;
    const float angle = parameters->GetFloat("angle", &found);
    angle_ = found ? angle : RandomFloat(0.0f, 6.0f);
    const float spin = parameters->GetFloat("anglevel", &found);
    // The key is a limit and not the spin itself: 3 gives a random value between -3 and 3, so
    // pieces turn either way.
    const float limit = found ? spin : kTwoPi;
    angularVelocity_ = RandomFloat(-limit, limit);

    const char* thrown = parameters->GetString("ThrowSound", &found);
    if (found && thrown) PlayEffectSound(SoundIndex(thrown), position_);
}

int32_t ThrownDebrisEffect::Update(float elapsed) {
    if (!resting_) {
        velocity_.y -= kGravity * elapsed;
        const GVector next = fx::Add(position_, fx::Mul(velocity_, elapsed));
        // A step of length 0 reaches no further than the point itself.
        GVector travel = fx::Sub(next, position_);
        travel.Normalize();
        // Tests one radius beyond the step, so the model's edge and not its centre meets the
        // surface. On a hit the position is kept and only the velocity changes.
        const GVector reach = fx::Add(next, fx::Mul(travel, boundRadius_));
        TraceResult hit;
        if (fx::HitsWorld(position_, reach, hit))
            Bounce(hit.normal, velocity_.Length());
        else
            position_ = next;
        angle_ = fx::Wrap(angle_ + angularVelocity_ * elapsed);
    }
    // Returns 0 once the end time is reached, whether the piece is still moving or long at rest.
    return fx::Now() < endTime_ ? 1 : 0;
}

void ThrownDebrisEffect::Bounce(const GVector& normal, float speed) {
    GVector away = fx::Reflect(velocity_, normal);
    // A bounce at speed 0 has no direction to leave in: it comes to rest.
    const bool still = away.Normalize() == 0.0f;
    velocity_ = fx::Mul(away, elasticity_ * speed);
    // Besides standing still, rest takes a steep rebound, a nearly level floor and under 10 units
    // per second: hitting at 30 with elasticity 0.3 leaves at 9 and stops.
    if (still || (away.y > 0.95f && normal.y > kFloorCosine && velocity_.LengthSquared() < 100.0f)) {
        resting_ = 1;
    } else {
        if (bounceSoundCount_ > 0 && speed > 12.0f && position_.Distance(lastBounce_) > 2.0f * boundRadius_)
            PlayEffectSound(bounceSounds_[RandomInt(0, bounceSoundCount_ - 1)], position_);
        lastBounce_ = position_;
    }
    // The eleventh bounce ends the motion even if the piece is still fast, so none can hop
    // forever.
    if (++bounceCount_ >= kMaxBounces) resting_ = 1;
}

void ThrownDebrisEffect::MakeSkin(NetVarSkin& skin, const EntityParams* parameters) {
    const char* name = parameters ? parameters->GetString("Skin") : "";
    skin.SetSkinByName(name ? name : "", NextInstance());
    int found = 0;
    const int32_t mask = parameters ? parameters->GetInt("render", &found) : 0;
    // A "render" key of 0 is kept as a mask of no parts; only a missing key selects all parts.
    skin.SetPartMask(found ? static_cast<uint32_t>(mask) : NetVarSkin::kAllParts);
}

int32_t ThrownDebrisEffect::PlaceSkin(NetVarSkin& skin, GRenderable** out, int32_t room) {
    skin.SetPlacement(position_, {0, 0, 0}, axes_, angle_);
    return skin.GetSkinObject(out, room);
}

void ThrowSkinEffect::Start(const GVector* position, const GVector* velocity, const EntityParams* parameters) {
    ThrownDebrisEffect::Start(position, velocity, parameters);
    MakeSkin(skin_, parameters);
}

void ShellCasing::Start(const GVector* position, const GVector* velocity, const EntityParams* parameters) {
    ThrownDebrisEffect::Start(position, velocity, parameters);
    MakeSkin(skin_, parameters);
}

void MagazineEffect::Start(const GVector* position, const GVector* velocity, const EntityParams* parameters) {
    ThrownDebrisEffect::Start(position, velocity, parameters);
    MakeSkin(skin_, parameters);
    // Set after the shared Start so that it replaces both the default axis and any "axes" key:
    // magazines spin about the vertical.
    axes_ = {0, 1, 0};
}

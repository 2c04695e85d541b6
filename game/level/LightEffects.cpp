/*
 * Runs timed lights by working out a colour and a range on each update and handing them to a
 * dynamic light. Each derived Start reads its own keys and then calls its base. LightFlash::Update
 * steps through the stages by stageTime_; LightFlicker::Update writes the sustain colours first
 * and calls it afterwards, because ShowLight near its end sends whatever colour_ and range_ hold.
 * Update returns 0 once a flash is finished and 1 until then.
 */
#include "game/level/LightEffects.h"

#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/level/EffectSupport.h"

namespace {

PluginRegistration<Effect, LightEffect> gLightEffect(kPluginEffect, "LightEffect", 1002);
PluginRegistration<Effect, LightFlash> gLightFlash(kPluginEffect, "LightFlash", 1003);
PluginRegistration<Effect, LightFlicker> gLightFlicker(kPluginEffect, "LightFlicker", 1004);

float FloatOr(const EntityParams& p, const char* key, float fallback) {
    // The found flag decides, not the value, so a written 0 counts: "decay" given as 0 stays 0 and
    // does not become 0.5.
    int found = 0;
    const float v = p.GetFloat(key, &found);
    return found ? v : fallback;
}

GVector VectorOr(const EntityParams& p, const char* key, const GVector& fallback) {
    int found = 0;
    GVector v{0, 0, 0};
    p.GetVector(v, key, &found);
    return found ? v : fallback;
}

// a + (b - a) f for the colour and the range together.
void Blend(const GVector& ca, float ra, const GVector& cb, float rb, float f, GVector& colour, float& range) {
    colour = fx::Lerp(ca, cb, f);
    range = ra + (rb - ra) * f;
}

} // namespace

void LightEffect::Start(const GVector* position, const GVector*, const EntityParams* parameters) {
    if (position) position_ = *position;
    if (!parameters) return;
    colour_ = VectorOr(*parameters, "color", {0, 0, 0});
    range_ = parameters->GetFloat("range");
}

void LightEffect::ShowLight() {
    light_.Set(position_, colour_, range_, {0, 0, 0});
    light_.SetEnabled(1);
}

int32_t LightEffect::Update(float) {
    ShowLight();
    return 1;
}

void LightFlash::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    if (parameters) {
        flashColour_ = VectorOr(*parameters, "flashcolor", {1, 1, 1});
        flashRange_ = FloatOr(*parameters, "flashrange", 240.0f);
        holdColour_ = VectorOr(*parameters, "holdcolor", {0, 0, 0});
        holdRange_ = FloatOr(*parameters, "holdrange", 0.0f);
        attack_ = FloatOr(*parameters, "attack", 0.05f);
        decay_ = FloatOr(*parameters, "decay", 0.5f);
        sustain_ = FloatOr(*parameters, "sustain", 1.0f);
        release_ = FloatOr(*parameters, "release", 2.0f);
    }
    LightEffect::Start(position, direction, parameters);
}

int32_t LightFlash::Update(float elapsed) {
    stageTime_ += elapsed;
    const float t = stageTime_;
    // A stage of length 0 is passed at once (t >= 0), so no division below meets a 0.
    switch (stage_) {
    case kAttack:
        if (t >= attack_) {
            stage_ = kDecay;
            // The time left over counts towards the next stage, so long frames do not stretch the
            // envelope. With an attack of 0.05, a decay of 0.5 and updates of 0.1, the first shows
            // the full flash and carries 0.05 over, and the second stands at 0.15 / 0.5, 30% of
            // the way to the hold values.
            stageTime_ -= attack_;
            colour_ = flashColour_;
            range_ = flashRange_;
        } else {
            Blend({0, 0, 0}, 0.0f, flashColour_, flashRange_, t / attack_, colour_, range_);
        }
        break;
    case kDecay:
        if (t >= decay_) {
            stage_ = kSustain;
            stageTime_ -= decay_;
            colour_ = holdColour_;
            range_ = holdRange_;
        } else {
            Blend(flashColour_, flashRange_, holdColour_, holdRange_, t / decay_, colour_, range_);
        }
        break;
    case kSustain:
        // Colour and range are left alone here: a plain flash keeps the hold values set when the
        // decay ended, and a flicker keeps what it has just blended.
        if (t >= sustain_) {
            stage_ = kRelease;
            stageTime_ -= sustain_;
        }
        break;
    case kRelease:
        if (t >= release_) {
            // This update still returns 1 and shows black at range 0; the next one lands in the
            // default case and returns 0.
            stage_ = kFinished;
            colour_ = {0, 0, 0};
            range_ = 0.0f;
        } else {
            Blend(holdColour_, holdRange_, {0, 0, 0}, 0.0f, t / release_, colour_, range_);
        }
        break;
    default:
        return 0;
    }
    ShowLight();
    return 1;
}

void LightFlicker::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    if (parameters) {
        holdColour2_ = VectorOr(*parameters, "holdcolor2", {0, 0, 0});
        holdRange2_ = FloatOr(*parameters, "holdrange2", 0.0f);
        flicker1_ = FloatOr(*parameters, "flicker1", 0.025f);
        flicker2_ = FloatOr(*parameters, "flicker2", 0.025f);
    }
    LightFlash::Start(position, direction, parameters);
}

int32_t LightFlicker::Update(float elapsed) {
    if (stage_ == kSustain) {
        flickerTime_ += elapsed;
        // Phase 0 goes from the first hold state to the second in flicker1_ seconds, phase 1 goes
        // back in flicker2_. With both at 0.025 and updates of 0.02, the first is 80% across; the
        // second reaches 0.04, shows the second state exactly and carries 0.015 into phase 1.
        if (phase_ == 1) {
            if (flickerTime_ >= flicker2_) {
                phase_ = 0;
                flickerTime_ -= flicker2_;
                colour_ = holdColour_;
                range_ = holdRange_;
            } else {
                Blend(holdColour2_, holdRange2_, holdColour_, holdRange_, flickerTime_ / flicker2_, colour_, range_);
            }
        } else if (flickerTime_ >= flicker1_) {
            phase_ = 1;
            flickerTime_ -= flicker1_;
            colour_ = holdColour2_;
            range_ = holdRange2_;
        } else {
            Blend(holdColour_, holdRange_, holdColour2_, holdRange2_, flickerTime_ / flicker1_, colour_, range_);
        }
    }
    return LightFlash::Update(elapsed);
}

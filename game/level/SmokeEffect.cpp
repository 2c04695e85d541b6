/*
 * Emits puffs of smoke from a fixed pool and ages them until the effect runs out. Start reads the
 * settings and resets the clocks; it must come before Update, which ages the live puffs, then
 * calls Release when the emit timer has run down. Both share used_, one past the highest live
 * slot, which bounds the loops of Update and GetRenderObjects. Update answers 0 once the total
 * time is spent.
 */
#include "game/level/SmokeEffect.h"

#include <algorithm>
#include <cmath>

#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityParams.h"
#include "game/level/EffectSupport.h"

namespace {

PluginRegistration<Effect, SmokeEffect> gSmokeEffect(kPluginEffect, "SmokeEffect", 1008);

constexpr float kDegrees = 3.14159265f / 180.0f;

// Goes by found, not by the value, so an explicit 0 is kept.
float FloatOr(const EntityParams* p, const char* key, float fallback) {
    int found = 0;
    const float v = p ? p->GetFloat(key, &found) : 0.0f;
    return found ? v : fallback;
}

} // namespace

SmokeEffect::SmokeEffect() : puffs_(new SmokePuff[kPuffs]) {}

void SmokeEffect::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    used_ = 0;
    if (position) position_ = *position;
    direction_ = direction ? *direction : GVector{0, 0, 0};
    // A missing or nearly zero direction becomes straight up. Other directions are not normalized,
    // so their length scales offset and rise.
    if (std::fabs(direction_.x) < 0.001f && std::fabs(direction_.y) < 0.001f && std::fabs(direction_.z) < 0.001f)
        direction_ = {0, 1, 0};
    int found = 0;
    const char* sprite = parameters ? parameters->GetString("sprite", &found) : "";
    int32_t index = 0;
    GetSpriteData(found ? sprite : "cs_smoke", &index);
    spriteIndex_ = static_cast<uint16_t>(index);
    oriented_ = fx::IsOriented(GetSpriteDataByIndex(index));
    range_ = FloatOr(parameters, "range", 100.0f);
    // Used as the life of a puff in seconds, not as a velocity; range is the scale it grows to.
    speed_ = FloatOr(parameters, "speed", 2.0f);
    factor_ = FloatOr(parameters, "factor", 1.0f);
    rate_ = FloatOr(parameters, "rate", 1.0f);
    duration_ = FloatOr(parameters, "duration", 10.0f);
    rise_ = FloatOr(parameters, "rise", 0.0f);
    offset_ = FloatOr(parameters, "offset", 0.0f);
    if (parameters) {
        parameters->GetVector(minSpin_, "minrot");
        parameters->GetVector(maxSpin_, "maxrot");
    }
    minSpin_ = fx::Mul(minSpin_, kDegrees);
    maxSpin_ = fx::Mul(maxSpin_, kDegrees);
    emitTimer_ = 0.0f;
    // Leaves the last puffs time to die: 10 s of emitting and a life of 2 s give 14 s.
    totalTime_ = duration_ + 2.0f * speed_;
}

void SmokeEffect::Release() {
    // A negative rate means a random gap: -2 waits between 0 and 2 s. Set before the slot search,
    // so a full pool also waits for the next turn.
    emitTimer_ = rate_ < 0.0f ? RandomFloat(0.0f, -rate_) : rate_;
    int32_t slot = 0;
    while (slot < kPuffs && puffs_[slot].active)
        ++slot;
    if (slot == kPuffs) return; // every slot busy: this puff is skipped
    SmokePuff& puff = puffs_[slot];
    puff.active = 1;
    puff.life = speed_;
    puff.sprite.SetSprite(spriteIndex_);
    puff.sprite.SetPosition(position_);
    puff.sprite.SetAlpha(1.0f);
    puff.sprite.SetScale(0.0f);
    if (oriented_) {
        puff.angles[0] = RandomFloat(0.0f, kPi / 2.0f);
        puff.angles[1] = RandomFloat(0.0f, kPi / 2.0f);
        puff.angles[2] = RandomFloat(0.0f, kTwoPi);
        const float lo[3] = {minSpin_.x, minSpin_.y, minSpin_.z};
        const float hi[3] = {maxSpin_.x, maxSpin_.y, maxSpin_.z};
        for (int axis = 0; axis < 3; ++axis)
            puff.spin[axis] = RandomFloat(lo[axis], hi[axis]);
        puff.transform.SetIdentity();
        puff.transform.Rotate({puff.angles[0], puff.angles[1], puff.angles[2]});
        puff.transform.Translate(position_.x, position_.y, position_.z);
        puff.sprite.SetTransform(puff.transform.value);
    }
    if (used_ < slot + 1) used_ = static_cast<uint8_t>(slot + 1);
}

int32_t SmokeEffect::Update(float elapsed) {
    int32_t last = -1;
    for (int32_t i = 0; i < used_; ++i) {
        SmokePuff& puff = puffs_[i];
        if (!puff.active) continue;
        puff.life = std::max(puff.life - elapsed, 0.0f);
        if (puff.life <= 0.0f) {
            puff.active = 0;
            continue;
        }
        last = i;
        const float lived = speed_ - puff.life;
        // Growth from 0 to 1 over the life. Halfway with factor 1, s is 0.5, the scale 50 for a
        // range of 100 and the grey 0.25; factor 2 gives 0.25, 25 and 0.375.
        const float s = std::clamp(speed_ > 0.0f ? std::pow(lived / speed_, factor_) : 1.0f, 0.0f, 1.0f);
        const float grey = (1.0f - s) * 0.5f;
        puff.sprite.SetScale(range_ * s);
        puff.sprite.SetColor(grey, grey, grey);
        // Computed afresh from the age, so no error builds up over frames.
        const GVector place = fx::Add(position_, fx::Mul(direction_, offset_ + lived * rise_));
        if (oriented_) {
            for (int axis = 0; axis < 3; ++axis)
                puff.angles[axis] = fx::Wrap(puff.angles[axis] + puff.spin[axis] * elapsed);
            puff.transform.SetIdentity();
            puff.transform.Rotate({puff.angles[0], puff.angles[1], puff.angles[2]});
            const float size = range_ * s;
            puff.transform.Scale(size, size, size);
            puff.transform.Translate(place.x, place.y, place.z);
            puff.sprite.SetTransform(puff.transform.value);
        } else {
            puff.sprite.SetPosition(place);
        }
    }
    // Trimmed to the last live puff before Release, which may raise it again.
    used_ = static_cast<uint8_t>(last + 1);
    if (duration_ > 0.0f) {
        duration_ -= elapsed;
        emitTimer_ -= elapsed;
        // At most one puff per call, however long the frame was.
        if (emitTimer_ <= 0.0f) Release();
    }
    totalTime_ -= elapsed;
    return totalTime_ > 0.0f ? 1 : 0;
}

int32_t SmokeEffect::GetRenderObjects(GRenderable** out, int32_t room) {
    int32_t n = 0;
    // Stops when the caller's room is full, leaving the remaining puffs out.
    for (int32_t i = 0; i < used_ && n < room; ++i)
        if (puffs_[i].active) n += puffs_[i].sprite.GetRenderObject(out + n, room - n);
    return n;
}

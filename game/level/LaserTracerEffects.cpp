/*
 * Draws the two short-lived traces of a shot: a fixed coloured line, and a sprite that flies along
 * the path. Start reads the parameters and sets an absolute end time, Update returns 1 until that
 * time has passed and then 0, and GetRenderObjects hands out the line or sprite. The tracer also
 * moves its sprite in Update, and its end time is brought forward when a wall lies within reach.
 */
#include "game/level/LaserTracerEffects.h"

#include <algorithm>
#include <cmath>

#include "game/data/PluginRegistry.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityParams.h"
#include "game/level/EffectSupport.h"

namespace {

PluginRegistration<Effect, LaserEffect> gLaserEffect(kPluginEffect, "LaserEffect", 3000);
PluginRegistration<Effect, TracerEffect> gTracerEffect(kPluginEffect, "TracerEffect", 3001);

// A key that is present wins even with the value 0; the fallback is for a missing key or missing
// parameters.
float FloatOr(const EntityParams* p, const char* key, float fallback) {
    int found = 0;
    const float v = p ? p->GetFloat(key, &found) : 0.0f;
    return found ? v : fallback;
}

uint32_t Channel(float value) {
    // NaN would pass through the clamp unchanged, so a value that is not finite becomes 0 first.
    // 0.5 gives 127.5, which rounds to 128.
    return static_cast<uint32_t>(std::lround(std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f) * 255.0f));
}

} // namespace

uint32_t LaserEffect::PackColour(const GVector& colour) {
    return 0xFF000000u | Channel(colour.x) << 16 | Channel(colour.y) << 8 | Channel(colour.z);
}

void LaserEffect::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    GVector colour{0, 0, 0};
    if (parameters) parameters->GetVector(colour, "color");
    endTime_ = fx::Now() + FloatOr(parameters, "duration", 0.1f);
    const GVector start = position ? *position : GVector{0, 0, 0};
    GVector end = direction ? *direction : GVector{0, 0, 0};
    int found = 0;
    const float length = parameters ? parameters->GetFloat("len", &found) : 0.0f;
    // Without "len" the direction argument is the line's end point. With it, the argument is only
    // a direction: from (10,0,0), a direction of (0,0,5) and a length of 20 end the line at
    // (10,0,20).
    if (found) {
        GVector d = end;
        d.Normalize();
        end = fx::Add(start, fx::Mul(d, length));
    }
    lines_.SetColor(PackColour(colour));
    const GVector points[2] = {start, end};
    lines_.SetLines({0, 0, 0}, points, 2);
}

int32_t LaserEffect::Update(float) {
    return fx::Now() < endTime_ ? 1 : 0;
}

int32_t LaserEffect::GetRenderObjects(GRenderable** out, int32_t room) {
    return lines_.GetRenderObject(out, room);
}

void TracerEffect::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    if (position) position_ = *position;
    if (direction) direction_ = *direction;
    direction_.Normalize();
    const float duration = FloatOr(parameters, "duration", 0.1f);
    endTime_ = fx::Now() + duration;
    speed_ = FloatOr(parameters, "speed", 100.0f);
    int found = 0;
    const char* name = parameters ? parameters->GetString("sprite", &found) : "";
    int32_t index = 0;
    GetSpriteData(found ? name : "tracer", &index);
    // Index 0 is taken as not found, so the standard tracer sprite is looked up instead.
    if (index == 0) GetSpriteData("tracer", &index);
    sprite_.SetSprite(index);
    const SpriteData* row = sprite_.GetSpriteEntry();
    if (row && row->frameTime > 0.0f) sprite_.SetAnimation(true, row->frameTime);
    sprite_.SetLooping(row && row->loop);
    oriented_ = fx::IsOriented(row);
    if (oriented_) {
        float yaw = 0.0f, pitch = 0.0f;
        DirectionToAngles(direction_, yaw, pitch);
        // Turned about the origin first and moved into place last, so that the rotation does not
        // swing the position. Update then only adds steps to this transform.
        transform_.SetIdentity();
        transform_.RotateZ(-pitch);
        transform_.RotateY(fx::Wrap(yaw - kPi / 2.0f));
        transform_.Translate(position_.x, position_.y, position_.z);
        sprite_.SetTransform(transform_.value);
    } else {
        sprite_.SetPosition(position_);
    }
    TraceResult hit;
    const GVector far = fx::Add(position_, fx::Mul(direction_, speed_ * duration));
    // The hit distance is squared, hence the root: 25 at speed 100 means 5 units, reached after
    // 0.05 seconds. The speed test also prevents a division by zero.
    if (speed_ > 0.0f && fx::HitsWorld(position_, far, hit)) endTime_ = fx::Now() + std::sqrt(hit.distance) / speed_;
}

int32_t TracerEffect::Update(float elapsed) {
    const GVector step = fx::Mul(direction_, speed_ * elapsed);
    position_ = fx::Add(position_, step);
    // The transform already holds the position, so it takes just this frame's step, while a sprite
    // without orientation is given the full new position.
    if (oriented_) {
        transform_.Translate(step.x, step.y, step.z);
        sprite_.SetTransform(transform_.value);
    } else {
        sprite_.SetPosition(position_);
    }
    if (sprite_.IsAnimating()) sprite_.Update(elapsed, false);
    return fx::Now() < endTime_ ? 1 : 0;
}

int32_t TracerEffect::GetRenderObjects(GRenderable** out, int32_t room) {
    return sprite_.GetRenderObject(out, room);
}

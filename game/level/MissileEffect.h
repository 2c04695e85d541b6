#pragma once
// A purely visual guided missile: a model with two kinds of flame, an
// optional glow and a light, that speeds up from rest, turns towards its
// target at a limited rate, trails smoke and, after its flight time, starts
// an impact effect and a little later an impact sound. It hits nothing and
// hurts nobody; what its flight means is up to whoever starts it.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/data/Str.h"
#include "game/entity/Effect.h"
#include "game/entity/NetVarLight.h"
#include "game/entity/NetVarSkin.h"
#include "game/entity/NetVarSprite.h"

class MissileEffect final : public Effect {
public:
    static constexpr float kTurnRate = 3.14159265f / 4.0f;
    static constexpr float kAcceleration = 384.0f;
    static constexpr float kBoostTime = 4.0f;
    static constexpr float kSteerAfter = 1.0f;
    static constexpr float kFullFlameAfter = 0.625f;
    static constexpr float kLightFor = 2.0f;
    static constexpr float kSmokeGap = 0.025f;
    static constexpr float kImpactDistance = 1600.0f;

    MissileEffect();
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    const GVector& Position() const { return position_; }
    const GVector& Direction() const { return direction_; }
    float Yaw() const { return yaw_; }
    float Pitch() const { return pitch_; }
    float Speed() const { return speed_; }
    const GVector& TargetPoint() const { return target_; }
    float TravelTime() const { return travelTime_; }
    float SoundDelay() const { return soundDelay_; }
    bool HitsTarget() const { return hitsTarget_; }
    bool HitEffectStarted() const { return hitEffectStarted_; }
    int32_t HitSound() const { return hitSound_; }
    const NetVarLight& Light() const { return light_; }
    NetVarSkin& Skin() { return skin_; }

private:
    void Steer(float dt);
    void PlaceModel();
    void PlaceFlames(float age);
    void Impact();

    GVector position_{0, 0, 0};
    GVector direction_{0, 0, 1};
    float yaw_ = 0.0f, pitch_ = 0.0f;
    float turnRate_ = kTurnRate;
    GVector target_{0, 5000, 0};
    float speed_ = 0.0f;
    float startTime_ = 0.0f;
    float lastSmokeTime_ = 0.0f;
    float travelTime_ = 6.0f;
    bool hitsTarget_ = false;
    Str hitEffect_;
    bool hitEffectStarted_ = false;
    int32_t hitSound_ = 0;
    float soundDelay_ = 1.0f;
    NetVarSkin skin_;
    NetVarSprite flameA_;
    NetVarSprite flameB_[2];
    NetVarLight light_;
    NetVarSprite corona_;
};

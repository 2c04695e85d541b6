#pragma once
// Small skinned models thrown by the client that fall, spin, bounce off the
// world with a sound and come to rest: ejected shell casings, dropped
// magazines and any other thrown model. They touch nothing and hurt nobody.
// The second argument of a start is the starting velocity, not a direction.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/Effect.h"
#include "game/entity/NetVarSkin.h"

class ThrownDebrisEffect : public Effect {
public:
    static constexpr int32_t kMaxBounceSounds = 10;
    static constexpr int32_t kMaxBounces = 11;
    static constexpr float kGravity = 384.0f;

    void Start(const GVector* position, const GVector* velocity, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t LastingKind() const override { return endTime_ >= kNever ? kLastingDebris : kNotLasting; }
    virtual void Bounce(const GVector& normal, float speed);

    const GVector& Position() const { return position_; }
    const GVector& Velocity() const { return velocity_; }
    bool IsResting() const { return resting_ != 0; }
    int32_t BounceCount() const { return bounceCount_; }
    int32_t BounceSoundCount() const { return bounceSoundCount_; }
    int32_t BounceSound(int32_t i) const { return bounceSounds_[i]; }
    const GVector& Axes() const { return axes_; }
    float EndTime() const { return endTime_; }

protected:
    static constexpr float kNever = 1e8f;
    // The model's shared instance counter.
    static uint32_t NextInstance();
    // Makes the model from "Skin" and "render".
    void MakeSkin(NetVarSkin& skin, const EntityParams* parameters);
    int32_t PlaceSkin(NetVarSkin& skin, GRenderable** out, int32_t room);

    GVector position_{0, 0, 0};
    GVector velocity_{0, 0, 0};
    float elasticity_ = 0.0f;
    float boundRadius_ = 0.0f;
    float endTime_ = kNever;
    int32_t bounceSounds_[kMaxBounceSounds] = {};
    uint8_t bounceSoundCount_ = 0;
    uint8_t resting_ = 0;
    float angle_ = 0.0f;
    float angularVelocity_ = 0.0f;
    GVector axes_{0.7071068f, 0.7071068f, 0.0f};
    int32_t bounceCount_ = 0;
    GVector lastBounce_{0, 0, 0};
};

class ThrowSkinEffect final : public ThrownDebrisEffect {
public:
    void Start(const GVector* position, const GVector* velocity, const EntityParams* parameters) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override { return PlaceSkin(skin_, out, room); }

private:
    NetVarSkin skin_;
};

class ShellCasing final : public ThrownDebrisEffect {
public:
    void Start(const GVector* position, const GVector* velocity, const EntityParams* parameters) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override { return PlaceSkin(skin_, out, room); }

private:
    NetVarSkin skin_;
};

class MagazineEffect final : public ThrownDebrisEffect {
public:
    void Start(const GVector* position, const GVector* velocity, const EntityParams* parameters) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override { return PlaceSkin(skin_, out, room); }

private:
    NetVarSkin skin_;
};

// A sound of the sound table at the point; index 0 (none) plays nothing.
void PlayEffectSound(int32_t soundIndex, const GVector& position);

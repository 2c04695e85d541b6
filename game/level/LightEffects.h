#pragma once
// Effects that put a dynamic light into the scene: a steady light that stays
// for the rest of the game, a flash whose colour and range follow an attack,
// decay, sustain and release envelope (muzzle flashes, explosions), and a
// flash whose sustained stage swings between two hold states.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/Effect.h"
#include "game/entity/NetVarLight.h"

class LightEffect : public Effect {
public:
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t LastingKind() const override { return kLastingLight; }

    const GVector& Colour() const { return colour_; }
    float Range() const { return range_; }
    const NetVarLight& Light() const { return light_; }

protected:
    void ShowLight();

    NetVarLight light_;
    GVector position_{0, 0, 0};
    GVector colour_{0, 0, 0};
    float range_ = 0.0f;
};

class LightFlash : public LightEffect {
public:
    enum Stage : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kFinished = 4 };

    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t LastingKind() const override { return 0; }

    uint8_t CurrentStage() const { return stage_; }

protected:
    GVector flashColour_{1, 1, 1};
    float flashRange_ = 240.0f;
    GVector holdColour_{0, 0, 0};
    float holdRange_ = 0.0f;
    float attack_ = 0.05f, decay_ = 0.5f, sustain_ = 1.0f, release_ = 2.0f;
    uint8_t stage_ = kAttack;
    float stageTime_ = 0.0f;
};

class LightFlicker final : public LightFlash {
public:
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;

private:
    GVector holdColour2_{0, 0, 0};
    float holdRange2_ = 0.0f;
    float flicker1_ = 0.025f, flicker2_ = 0.025f;
    uint8_t phase_ = 0;
    float flickerTime_ = 0.0f;
};

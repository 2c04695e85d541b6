#pragma once
// An emitter of smoke puffs, as for the cloud of a gas grenade: for a while
// it releases a puff at a steady or random rate; each puff grows from nothing
// while it darkens, drifts along the start direction and, for the oriented
// sprite kinds, tumbles. It ends once the last puff has had time to fade.
#include <cstdint>
#include <memory>

#include "engine/math/GVector.h"
#include "game/entity/Effect.h"
#include "game/entity/NetVarSprite.h"
#include "game/entity/NetVarTransform.h"

struct SmokePuff {
    NetVarSprite sprite;
    NetVarTransform transform;
    float angles[3] = {};
    float spin[3] = {};
    float life = 0.0f;
    uint8_t active = 0;
};

class SmokeEffect final : public Effect {
public:
    static constexpr int32_t kPuffs = 30;

    SmokeEffect();
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    uint8_t Used() const { return used_; }
    const SmokePuff& Puff(int32_t i) const { return puffs_[i]; }
    float EmitTimer() const { return emitTimer_; }
    const GVector& Direction() const { return direction_; }

private:
    void Release();

    std::unique_ptr<SmokePuff[]> puffs_;
    uint8_t used_ = 0;
    uint16_t spriteIndex_ = 0;
    bool oriented_ = false;
    GVector position_{0, 0, 0};
    float range_ = 100.0f, speed_ = 2.0f, factor_ = 1.0f, rate_ = 1.0f, duration_ = 10.0f;
    float totalTime_ = 0.0f, emitTimer_ = 0.0f, rise_ = 0.0f, offset_ = 0.0f;
    GVector direction_{0, 1, 0};
    GVector minSpin_{0, 0, 0}, maxSpin_{0, 0, 0};
};

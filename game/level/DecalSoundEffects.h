#pragma once
// Two small effects: a sprite projected as a decal onto the world or onto an
// entity's solid or skin (bullet holes, blood, scorch marks), optionally
// animated and optionally removed again; and a sound of the sound table
// played at a point for its length or for a fixed time.
#include <cstdint>

#include "game/entity/Effect.h"
#include "game/entity/NetVarDecal.h"
#include "game/entity/NetVarSound.h"

class DecalEffect final : public Effect {
public:
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;

    // Deleting the effect leaves the decal in the scene unless "auto_delete" removed it.
    const NetVarDecal& Decal() const { return decal_; }
    float EndTime() const { return endTime_; }

private:
    NetVarDecal decal_;
    int32_t autoDelete_ = 0;
    float endTime_ = 0.0f;
};

class SoundEffect final : public Effect {
public:
    ~SoundEffect() override;
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t LastingKind() const override { return lasting_ ? kLastingSound : kNotLasting; }

    const NetVarSound& Sound() const { return sound_; }

private:
    NetVarSound sound_{0, 0};
    float duration_ = 0.0f;
    bool lasting_ = false;
};

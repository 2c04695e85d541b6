#pragma once
// Bursts of animated sprites thrown out at once: SpriteExp moves each sprite
// from the start point to its own end point inside a cone (explosions, dust,
// blood spray); Sparks gives each spark a random velocity and lets it fall,
// slow down and bounce off walls. Both hold a fixed array of 100 particles,
// set up in Start; nothing is allocated while they update.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/GVector.h"
#include "game/entity/Effect.h"
#include "game/entity/NetVarSprite.h"

class EntityParams;

// "count" kept in a byte: 0 becomes 20, above 100 becomes 100.
uint8_t BurstCount(const EntityParams* parameters, int32_t fallback);

struct SpriteExpParticle {
    // Starts the particle at its start point.
    void SetUp(const char* spriteName, const GVector& start, const GVector& end, float life, float factor,
               const GVector& drift, uint32_t renderFlags, bool traced, bool fade, bool reverse);
    // 1 while alive.
    int32_t Update(float dt);

    NetVarSprite sprite;
    int16_t spriteIndex = -1;
    int16_t lastFrame = 0;
    GVector current{0, 0, 0}, start{0, 0, 0}, end{0, 0, 0};
    GVector drift{0, 0, 0};
    float life = 0.0f, age = 0.0f, factor = 1.0f;
    bool traced = false, fade = false, reverse = false;
};

class SpriteExp final : public Effect {
public:
    static constexpr int32_t kParticles = 100;

    SpriteExp();
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    uint8_t Count() const { return count_; }
    const SpriteExpParticle& Particle(int32_t i) const { return particles_[i]; }

private:
    std::string spriteName_;
    std::unique_ptr<SpriteExpParticle[]> particles_;
    uint8_t count_ = 0;
    GVector position_{0, 0, 0}, direction_{0, 0, 0};
    float spread_ = 3.14159f, minRange_ = 128.0f, maxRange_ = 512.0f, minLife_ = 0.25f, maxLife_ = 1.0f;
    float factor_ = 1.0f;
    GVector drift_{0, 0, 0};
    uint32_t renderFlags_ = 0xFFFFFF;
    uint8_t traceAttempts_ = 0;
};

struct SparkParticle {
    void SetUp(const GVector& position, int32_t size, uint32_t renderFlags);
    // 1 while alive.
    int32_t Update(float dt);

    NetVarSprite sprite;
    int16_t spriteIndex = -1;
    int16_t lastFrame = 0;
    GVector position{0, 0, 0}, velocity{0, 0, 0};
    float life = 0.0f, frameTime = 0.0f, frameTimer = 0.0f;
    uint8_t big = 0;
};

class Sparks final : public Effect {
public:
    static constexpr int32_t kParticles = 100;

    Sparks();
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    uint8_t Count() const { return count_; }
    const SparkParticle& Particle(int32_t i) const { return sparks_[i]; }

private:
    std::unique_ptr<SparkParticle[]> sparks_;
    uint8_t count_ = 0;
};

#pragma once
// Effects that draw a shot's path: a coloured line shown for a short time
// (laser sights, beams), and a sprite flown from the muzzle along the shot at
// a given speed, gone where the shot meets the first wall.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/Effect.h"
#include "game/entity/NetVarLines3D.h"
#include "game/entity/NetVarSprite.h"
#include "game/entity/NetVarTransform.h"

class LaserEffect final : public Effect {
public:
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    // Alpha 255 on top, then red, green and blue; each channel clamped to 0..1 first.
    static uint32_t PackColour(const GVector& colour);

    float EndTime() const { return endTime_; }
    NetVarLines3D& Lines() { return lines_; }

private:
    float endTime_ = 0.0f;
    NetVarLines3D lines_;
};

class TracerEffect final : public Effect {
public:
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float elapsed) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    float EndTime() const { return endTime_; }
    const GVector& Position() const { return position_; }
    const NetVarSprite& Sprite() const { return sprite_; }
    const NetVarTransform& Transform() const { return transform_; }

private:
    float endTime_ = 0.0f;
    float speed_ = 100.0f;
    GVector position_{0, 0, 0};
    GVector direction_{0, 0, 0};
    NetVarSprite sprite_;
    NetVarTransform transform_;
    bool oriented_ = false;
};

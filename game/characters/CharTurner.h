#pragma once
// Body component 0: turns the whole body toward the character's wanted
// heading, pitch and bank at fixed speeds. Server and clients run the same
// steps from the sent wanted values, so the turned ones are never sent.
#include <cmath>
#include <cstdint>

#include "game/characters/CharAnimMachine.h"

// The difference a - b brought into [-pi, pi]. Inline: every character's
// turn, twist and aim take several a frame.
inline float AngleDifference(float a, float b) {
    float d = a - b;
    if (!std::isfinite(d)) return 0.0f;
    // A remainder, not a loop: a huge angle costs one step.
    // Whole turn and half turn as ActorMath's and GVector's (spelled out: this header goes everywhere).
    constexpr float turn = 6.2831855f, half = 3.14159265358979f;
    if (d > turn || d < -turn) d = std::fmod(d, turn);
    if (d > half) d -= turn;
    if (d < -half) d += turn;
    return d;
}
// -1, 0 or +1 with a dead zone of 0.001.
inline int32_t AngleSign(float value) {
    if (value < -0.001f) return -1;
    if (value > 0.001f) return 1;
    return 0;
}
// Moves turned toward wanted by speed x dt, snapping within a degree and on
// an overshoot; 1 when it has arrived.
inline int FollowAngle(float& turned, float wanted, float speed, float dt) {
    const float d = AngleDifference(turned, wanted);
    if (std::fabs(d) <= 0.017453292f) {
        turned = wanted;
        return 1;
    }
    turned -= static_cast<float>(AngleSign(d)) * speed * dt;
    if (AngleSign(AngleDifference(turned, wanted)) != AngleSign(d)) {
        turned = wanted;
        return 1;
    }
    return 0;
}

class CharTurner : public CharComponent {
public:
    using CharComponent::CharComponent;
    void Update(float dt) override;
    void ClientUpdate(float dt) override;
    // 1 when the heading has reached the wanted heading.
    virtual int TurnStep(float dt);
};

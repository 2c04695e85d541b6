#pragma once
// Body component 0: turns the whole body toward the character's wanted
// heading, pitch and bank at fixed speeds. Server and clients run the same
// steps from the sent wanted values, so the turned ones are never sent.
#include <cstdint>

#include "game/characters/CharAnimMachine.h"

// The difference a - b brought into [-pi, pi].
float AngleDifference(float a, float b);
// -1, 0 or +1 with a dead zone of 0.001.
int32_t AngleSign(float value);
// Moves turned toward wanted by speed x dt, snapping within a degree and on
// an overshoot; 1 when it has arrived.
int FollowAngle(float& turned, float wanted, float speed, float dt);

class CharTurner : public CharComponent {
public:
    using CharComponent::CharComponent;
    void Update(float dt) override;
    void ClientUpdate(float dt) override;
    // 1 when the heading has reached the wanted heading.
    virtual int TurnStep(float dt);
};

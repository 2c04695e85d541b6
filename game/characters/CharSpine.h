#pragma once
// Body component 3: twists the upper body toward the aim within 50 degrees
// of the body, leans it sideways and tips it back by a decaying recoil kick.
#include <cstdint>

#include "game/characters/CharAnimMachine.h"

inline constexpr float kTwistLimit = 0.87266463f;
inline constexpr float kLeanAngle = 0.52359879f;

class CharSpine : public CharComponent {
public:
    explicit CharSpine(CharBody& body);
    void Init() override;
    void ClientInit() override;
    void Update(float dt) override;
    void ClientUpdate(float dt) override;
    // 1 when the twist has reached its target.
    virtual int AimStep(float dt);
    // 0 upright, 1 left, 2 right.
    void SetLeanMode(uint8_t mode);
    void SetKick(float angle);
    // 1 when the body is within the twist limit of the aim and the twist within tolerance of it.
    int IsOnTarget(float tolerance) const;

    NetVarFloat mTwist;
    NetVarInt mSpineBone;
    NetVarFloat mKick;
    NetVarU8 mLeanMode;
    NetVarFloat mLean;
};

#pragma once
// The player's hands on the local character until the full HUD takes over:
// every frame the held controls (forward, back, strafe, fast, crouch, lean,
// turn, use) become action bits and a heading, the stance and lean are
// predicted on the client copy, and the character sends them to the server.
// An entity that is no Char is left alone.
#include <cstdint>

#include "ui/hud/HudElement.h"

class Char;

inline constexpr int32_t kPlayerControlElement = 2;
// Turning by the turn keys, radians per second.
inline constexpr float kKeyTurnSpeed = 2.0f;

class PlayerControl : public HudElement {
public:
    PlayerControl(HudRoot& root, int32_t id);

    int32_t OnGameButton(int32_t button, int32_t state) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    void Update() override;

    // The bits of this frame's controls (the lean and stance bits only on their press).
    uint32_t ActionBits();
    float Heading() const { return heading_; }
    float Pitch() const { return pitch_; }
    void SetHeading(float heading) { heading_ = heading; }
    // One frame of control over the character with the frame's seconds.
    void Step(Char& character, float dt);

private:
    bool Held(int32_t button) const;
    bool Pressed(int32_t button);

    uint64_t held_ = 0;
    uint64_t pressed_ = 0;
    bool turnLeft_ = false;
    bool turnRight_ = false;
    bool idWritten_ = false;
    bool headingSet_ = false;
    float heading_ = 0.0f;
    float pitch_ = 0.0f;
    float lastTime_ = -1.0f;
};

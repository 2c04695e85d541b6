#pragma once
// The player's own eyes (element 1): holds the view heading and pitch that
// the root hands the character, and draws the main picture from the
// character's eye through the main view.
#include "ui/hud/HudElement.h"

class Char;

class UIViewControl : public HudElement {
public:
    UIViewControl(HudRoot& root, int32_t id, float heading);

    void GetViewAngles(float& heading, float& pitch) const {
        heading = heading_;
        pitch = pitch_;
    }
    // The pitch stays within a degree of straight up and down.
    void SetViewAngles(float heading, float pitch);
    // The target one unit ahead of the eye along heading and pitch.
    static GVector TargetFrom(const GVector& eye, float heading, float pitch);

    void Draw() override;

private:
    float heading_;
    float pitch_ = 0.0f;
};

#pragma once
// The player's own eyes (element 1): turns mouse movement into the view
// heading and pitch, the movement, crouch, lean, reload and flashlight game
// buttons into bits of the root's input word, and draws the main picture from
// the character's eye through the main view.
#include "ui/hud/HudElement.h"

class UIViewControl : public HudElement {
public:
    // Movement key bits, held while their game buttons are.
    static constexpr uint32_t kKeyUp = 1, kKeyDown = 2, kKeyLeft = 4, kKeyRight = 8;
    static constexpr float kPitchLimit = 1.5533431f;

    UIViewControl(HudRoot& root, int32_t id, float heading);

    void GetViewAngles(float& heading, float& pitch) const {
        heading = heading_;
        pitch = pitch_;
    }
    // The pitch stays within a degree of straight up and down.
    void SetViewAngles(float heading, float pitch);
    // The target one unit ahead of the eye along heading and pitch.
    static GVector TargetFrom(const GVector& eye, float heading, float pitch);

    void Update() override;
    void Refresh() override;
    void Draw() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    // Mouse look.
    int32_t AfterViewUpdate() override;

    uint32_t MovementKeys() const { return keys_; }
    float SensitivityX() const { return sensitivityX_; }
    float SensitivityY() const { return sensitivityY_; }

private:
    bool Crouched() const;
    void Act(uint32_t action);

    float sensitivityX_ = 0.0f;
    float sensitivityY_ = 0.0f;
    uint32_t keys_ = 0;
    // The view has had the mouse since its last look, with this many pointer breaks seen: the
    // first look after taking it (at the start, after the wand or a camera had it, while hidden,
    // after a break) only centres the cursor.
    bool looking_ = false;
    uint32_t pointerBreaks_ = 0;
    float heading_;
    float pitch_ = 0.0f;
};

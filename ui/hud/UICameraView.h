#pragma once
// Small framed pictures of the world at the top right of the screen: the
// officers' helmet cameras and the optical wand's head. A helmet camera also
// goes full screen while the player is down, so the mission can be followed
// through an officer's eyes. A reticle inside the frame aims remote orders.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/math/GVector.h"
#include "ui/hud/UIViewElement.h"

class Char;
class Font;
class GameEntity;

class UICameraView : public UIViewElement {
public:
    // viewerBits: the engine viewer bits while the picture renders (the eyes' own body is left out).
    UICameraView(HudRoot& root, int32_t id, uint32_t viewerBits);

    void Update() override;
    void Refresh() override;
    void Hide() override;
    void Draw() override;
    void UpdateLayout() override;
    void GetAimPoint(int32_t& x, int32_t& y) override {
        x = reticle_.x;
        y = reticle_.y;
    }
    void GetCentrePoint(int32_t& x, int32_t& y) override {
        x = centre_.x;
        y = centre_.y;
    }
    uint8_t IsAiming() override { return aiming_; }
    void SetAimHeading(float heading) override { aimHeading_ = heading; }
    void SetAimPitch(float pitch) override { aimPitch_ = pitch; }

    // Moves the reticle by the rounded offsets, kept one pixel inside the frame.
    void MoveReticle(float dx, float dy);

    plat::Point Reticle() const { return reticle_; }
    plat::Point Centre() const { return centre_; }
    float AimHeading() const { return aimHeading_; }
    float AimPitch() const { return aimPitch_; }
    bool IsFullScreen() const { return fullScreen_ != 0; }
    const GVector& CameraEye() const { return eye_; }
    const GVector& CameraTarget() const { return target_; }
    int32_t InnerWidth() const { return innerWidth_; }
    int32_t InnerHeight() const { return innerHeight_; }
    // Frames: 0 top, 1 left, 2 right, 3 bottom.
    plat::Point FramePosition(int32_t i) const { return framePos_[i]; }

protected:
    // The player's own viewer bit, set back after each picture.
    uint32_t PlayerBit() const;

    ResourceHandle frames_[4] = {};
    plat::Point framePos_[4] = {};
    int32_t innerWidth_ = 0;
    int32_t innerHeight_ = 0;
    GVector target_{0, 0, 1};
    GVector eye_{0, 0, 0};
    uint32_t viewerBits_;
    plat::Point reticle_{0, 0};
    plat::Point centre_{0, 0};
    ResourceHandle reticleSprite_ = 0;
    int32_t reticleWidth_ = 0;
    int32_t reticleHeight_ = 0;
    uint8_t aiming_ = 0;
    float aimHeading_ = 0.0f;
    float aimPitch_ = 0.0f;
    float sensitivityX_ = 0.0f;
    float sensitivityY_ = 0.0f;
    uint8_t fullScreen_ = 0;
};

// One squad member's helmet camera.
class UIOfficerCamera : public UICameraView {
public:
    // other: 1 when the officer belongs to the other element of the squad than the player.
    UIOfficerCamera(HudRoot& root, int32_t id, GameEntity& officer, int32_t gameButton, int32_t other);
    ~UIOfficerCamera() override;

    void Update() override;
    void Hide() override;
    void Show() override;
    void Draw() override;
    void UpdateLayout() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    int32_t AfterViewUpdate() override;

    void SetOfficer(GameEntity& officer);
    // The camera's button: opens it (full screen while the player is down) or closes it.
    void Select();
    void StopSnow();

    GameEntity& Officer() const { return *officer_; }
    int32_t GameButton() const { return gameButton_; }
    int32_t Other() const { return other_; }
    int32_t StaticFrame() const { return staticFrame_; }
    bool SnowPlaying() const { return snow_ != 0; }
    bool WillReopen() const { return reopen_ != 0; }
    float CameraHeading() const { return heading_; }
    float CameraPitch() const { return pitch_; }

private:
    GameEntity* officer_;
    int32_t gameButton_;
    uint8_t other_;
    ResourceHandle statics_[3] = {};
    int32_t staticFrame_ = 0;
    plat::Point staticPos_{0, 0};
    float nextStaticTime_ = 0.0f;
    ResourceHandle nameSprite_ = 0;
    plat::Point namePos_{0, 0};
    Font* nameFont_ = nullptr;
    uint32_t snow_ = 0;
    uint8_t reopen_ = 0;
    float heading_ = 0.0f;
    float pitch_ = 0.0f;
};

// Stops the snow of a helmet camera element, if it is one and it plays.
void StopSnow(HudElement* element);

// The optical wand's head, shown while the wand is in the player's hands.
class UIOptiWandView : public UICameraView {
public:
    UIOptiWandView(HudRoot& root, int32_t id);

    void Update() override;
    void Draw() override;
    void UpdateLayout() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    int32_t AfterViewUpdate() override;

    // The mouse steers the head (the player's mouse look then rests).
    bool IsSteering() const { return steering_ != 0; }
    float YawOffset() const { return yawOffset_; }
    float PitchOffset() const { return pitchOffset_; }
    const GVector& Tip() const { return tip_; }
    float WandHeading() const { return wandHeading_; }
    float WandPitch() const { return wandPitch_; }
    int32_t WandItem() const { return wandItem_; }

    static constexpr float kTurnLimit = 1.5533431f; // 89 degrees

private:
    ResourceHandle icon_ = 0;
    plat::Point iconPos_{0, 0};
    float yawOffset_ = 0.0f;
    float pitchOffset_ = 0.0f;
    GVector tip_{0, 0, 0};
    float wandHeading_ = 0.0f;
    float wandPitch_ = 0.0f;
    uint8_t steering_ = 0;
    int16_t wandItem_ = -1;
};

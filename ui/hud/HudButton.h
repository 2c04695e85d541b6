#pragma once
// The HUD buttons that show the player's weapons, ammunition and tools: a
// frame of a three-frame image strip (available, selected, unavailable) over
// a half-transparent background, with the name of the bound key and, for
// counted items, the count drawn into the button's private image. The
// weapon buttons also draw the crosshair of the item in hand.
#include <cstdint>
#include <string>

#include "engine/GResource.h"
#include "engine/render/GPolySprite.h"
#include "ui/hud/HudElement.h"

class Char;
class CharItem;
struct ItemHudEntry;

// Game buttons the kit answers.
inline constexpr int32_t kGameButtonFire = 0;
inline constexpr int32_t kGameButtonGun1 = 21;
inline constexpr int32_t kGameButtonGun2 = 22;
inline constexpr int32_t kGameButtonAmmo1 = 23;
inline constexpr int32_t kGameButtonAmmo2 = 24;
inline constexpr int32_t kGameButtonOptiwand = 31;
inline constexpr int32_t kGameButtonWeaponStatus = 32;
inline constexpr int32_t kGameButtonSwitchReticle = 44;
inline constexpr int32_t kGameButtonZoom = 51;

// Background colours by state, and the grey of a button without a game button.
inline constexpr uint32_t kButtonAvailableColour = 0x7f4673a0;
inline constexpr uint32_t kButtonSelectedColour = 0x7fda9e4c;
inline constexpr uint32_t kButtonUnavailableColour = 0x7f4a4a4a;

// Text drawn into a sprite that is redrawn only when it changes: the old text
// is first drawn again in the transparent colour where it stood.
class HudSpriteText {
public:
    // Draws text at the point in the colour unless the same text already stands there in it.
    // True when it drew.
    bool Draw(ResourceHandle sprite, const char* text, const plat::Point& at, uint32_t colour);
    void Forget() { drawn_ = false; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    plat::Point at_{};
    uint32_t colour_ = 0;
    bool drawn_ = false;
};

class HudButton : public HudElement {
public:
    enum State : int32_t { kAvailable = 0, kSelected = 1, kUnavailable = 2 };

    // Hidden until weaponstatus shows it.
    HudButton(HudRoot& root, int32_t id, int32_t x, int32_t y, int32_t gameButton, int16_t itemIndex,
              uint8_t showCount);
    ~HudButton() override;

    // The button's private image from a three-frame strip; x, y become the offsets.
    void SetImage(ResourceHandle strip, int32_t x, int32_t y);

    void Update() override;
    void Draw() override {}
    void UpdateLayout() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    int32_t GetRenderObjects(GPolySprite** out, int32_t room) override;

    // The number in the corner.
    virtual int32_t GetCount() { return 0; }
    // The second number of the private image's name.
    virtual int32_t GetImageVariant() { return 0; }

    int32_t GameButton() const { return gameButton_; }
    int16_t ItemIndex() const { return itemIndex_; }
    int32_t State() const { return state_; }
    int32_t FlashCount() const { return flashCount_; }
    ResourceHandle Image() const { return image_; }
    const GPolySprite& ImageQuad() const { return imageQuad_; }
    const GPolySprite& BackgroundQuad() const { return backgroundQuad_; }
    const std::string& Label() const { return label_.Text(); }
    const std::string& CountText() const { return count_.Text(); }
    int32_t LastCount() const { return lastCount_; }
    int32_t FrameWidth() const { return frameWidth_; }
    int32_t FrameHeight() const { return frameHeight_; }

protected:
    Char* Player() const;
    CharItem* Item() const;
    // Selects the button and flashes it four times, unless it is unavailable.
    void Select();

    int32_t gameButton_;
    int16_t itemIndex_;
    uint8_t showCount_;
    HudSpriteText label_;
    HudSpriteText count_;
    GPolySprite imageQuad_{""};
    GPolySprite backgroundQuad_{""};
    ResourceHandle image_ = 0;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    int32_t lastCount_ = 0;
    int32_t state_ = kUnavailable;
    int32_t lastState_ = kUnavailable;
    int32_t flashCount_ = 0;
    float lastFlashTime_ = 0.0f;
};

// The ammunition of a gun: shown while its gun is in hand.
class HudAmmoButton : public HudButton {
public:
    // kind -1: the strip of the button's own ammunition.
    HudAmmoButton(HudRoot& root, int32_t id, int32_t x, int32_t y, int32_t gameButton, int16_t itemIndex,
                  int32_t ammoKind);

    void Update() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    int32_t GetCount() override;
    int32_t GetImageVariant() override { return ammoKind_; }
    uint8_t Shown() const { return shown_; }

private:
    uint8_t shown_ = 0;
    int32_t ammoKind_;
};

// An item used with fire: readiness, charging through the progress gauge or
// throwing through the throw meter, and the crosshair.
class HudWeaponButton : public HudButton {
public:
    HudWeaponButton(HudRoot& root, int32_t id, int32_t x, int32_t y, int32_t gameButton, int16_t itemIndex);

    void UpdateView(GameEntity* room, const GVector& eye, float heading, float pitch, int32_t aim, int32_t use,
                    int32_t exit) override;
    void Update() override;
    void Draw() override;
    void UpdateLayout() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    int32_t GetCount() override;

    int32_t CrosshairState() const { return crosshairState_; }
    uint8_t Ready() const { return ready_; }
    uint8_t Charging() const { return charging_; }
    uint8_t AimTest() const { return aimTest_; }
    float Zoom() const { return zoom_; }
    // The crosshair Draw blits now.
    ResourceHandle CurrentCrosshair() const;
    plat::Point CrosshairPosition() const { return {crosshairX_, crosshairY_}; }

protected:
    bool IsHeld() const;
    void EndCharge();
    void ReleaseThrow();
    void CentreCrosshair();

    ResourceHandle crosshair_ = 0;
    ResourceHandle selectCrosshair_ = 0;
    ResourceHandle dimCrosshair_ = 0;
    int32_t crosshairX_ = 0;
    int32_t crosshairY_ = 0;
    int32_t crosshairState_ = 0;
    uint32_t pendingBits_ = 0;
    uint8_t chargedUse_ = 0;
    uint8_t thrownUse_ = 0;
    uint8_t keepCharge_ = 0;
    uint8_t useStarted_ = 0;
    uint8_t charging_ = 0;
    uint8_t chargeDone_ = 0;
    uint8_t heldBefore_ = 0;
    uint8_t aimTest_ = 0;
    uint8_t ready_ = 0;
    float zoom_ = 1.0f;
};

// gun1 and gun2: the weapon button with four reticle modes (0 the item's,
// 1 zoomed, 2 dots, 3 triangles).
class HudGunButton : public HudWeaponButton {
public:
    HudGunButton(HudRoot& root, int32_t id, int32_t x, int32_t y, int32_t gameButton, int16_t itemIndex);

    void Draw() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    int32_t ReticleMode() const { return reticleMode_; }

private:
    void TakeReticle(int32_t mode);

    int32_t reticleMode_ = 0;
    int32_t savedReticleMode_ = 0;
    ResourceHandle reticles_[3][4] = {}; // crosshair, select, dim by mode
};

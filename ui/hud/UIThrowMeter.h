#pragma once
// The held tools' meters, both on the "Progress" indicator line: the throw
// meter (element 35) fills from 10 to 100 percent while a throwable is held
// ready and hands the strength to the player's character at the release;
// the progress gauge (element 36) shows how far a lengthy tool action got.
#include <cstdint>

#include "ui/hud/UIIndicator.h"

class UIThrowMeter : public UIIndicator {
public:
    UIThrowMeter(HudRoot& root, int32_t id, const char* layoutFile);

    void Update() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    // Nothing within 2 s of the last release.
    void Open(int32_t itemIndex);
    // The character gets the strength reached; the meter hides.
    void Release();

    int32_t Item() const { return item_; }
    // (frame + 1) x 10.
    int32_t Strength() const { return (currentFrame_ + 1) * 10; }

private:
    int16_t item_ = 0;
    uint8_t halfThrow_ = 0;
    uint8_t fullThrow_ = 0;
    float lastReset_ = 0.0f;
};

class UIProgressGauge : public UIIndicator {
public:
    UIProgressGauge(HudRoot& root, int32_t id, const char* layoutFile);
    void Update() override;
    // Within 0..frame count - 1 only.
    void SetFrame(int32_t frame);
    bool IsAtLastFrame() const;
    // Shows the gauge from frame 0, unless keep holds a gauge at its last frame.
    void BeginCharge(int32_t itemIndex, int32_t keep);
    // Resets the frame the same way and hides the gauge.
    void EndCharge(int32_t keep);
    int32_t ChargeItem() const { return chargeItem_; }

private:
    void ResetFrame(int32_t keep);

    int32_t chargeItem_ = 0;
};

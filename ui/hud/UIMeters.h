#pragma once
// The player's physical state: the health meter (element 3) shows once the
// player is hurt, picks its picture by the health in tens, beats faster as
// the health drops, and flashes the screen and makes the player cry out at
// every loss; the death meter (element 4) shows while the player is down,
// fades a flatline tone out over ten seconds and runs a line to the left edge.
#include <cstdint>

#include "ui/hud/UIIndicator.h"

class UIHealthMeter : public UIIndicator {
public:
    UIHealthMeter(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    void Update() override;
    int32_t LastHealth() const { return lastHealth_; }

private:
    int16_t lastHealth_ = 100;
};

class UIDeathMeter : public UIIndicator {
public:
    UIDeathMeter(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    ~UIDeathMeter() override;
    void Update() override;
    void Draw() override;
    // The line starts again at the meter's new place.
    void UpdateLayout() override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;

    int32_t Volume() const { return volume_; }
    uint32_t Flatline() const { return flatline_; }
    int32_t LineLeft() const { return lineLeft_; }
    int32_t LineRight() const { return lineRight_; }
    int32_t LineY() const { return lineY_; }

private:
    void StopFlatline();

    float lastBeep_ = 0.0f;
    int32_t volume_ = 100;
    uint32_t flatline_ = 0;
    bool flatlineStopped_ = false;
    int32_t lineRight_ = 0;
    int32_t lineY_ = 0;
    int32_t lineLeft_ = 0;
    float lastSweep_ = 0.0f;
};

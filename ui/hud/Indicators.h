#pragma once
// The small indicators: generic use, exit, interact tick, noxious gas,
// flammable gas and the stealth/dynamic mode. Each is one indicator line of
// the layout file and decides only when it shows.
#include "ui/hud/UIIndicator.h"

// Element 10: the use flag of the view; usegeneric asks for the generic use.
class UIGenericUseIndicator : public UIIndicator {
public:
    UIGenericUseIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    void UpdateView(GameEntity* room, const GVector& eye, float heading, float pitch, int32_t aim, int32_t use,
                    int32_t exit) override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
};

// Element 11: the exit flag of the view; usegeneric opens the quit prompt.
class UIExitIndicator : public UIIndicator {
public:
    UIExitIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    void UpdateView(GameEntity* room, const GVector& eye, float heading, float pitch, int32_t aim, int32_t use,
                    int32_t exit) override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
};

// Element 22: a character within reach in the view line.
class UIInteractTick : public UIIndicator {
public:
    static constexpr float kReach = 120.0f;
    UIInteractTick(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    void Update() override;
};

// Element 5: the player is in gas.
class UINoxiousGasIndicator : public UIIndicator {
public:
    UINoxiousGasIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    void Update() override;
};

// Element 6: the room of the view holds flammable gas.
class UIFlammableGasIndicator : public UIIndicator {
public:
    UIFlammableGasIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    void UpdateView(GameEntity* room, const GVector& eye, float heading, float pitch, int32_t aim, int32_t use,
                    int32_t exit) override;
};

// Element 7: 0 stealth, 1 stealth moving fast, 2 dynamic, 3 dynamic moving
// fast. In team games it follows the AI status of the player's side, and only
// the leaders change it (by radio).
class UIModeIndicator : public UIIndicator {
public:
    UIModeIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    int32_t OnGameButton(int32_t button, int32_t state) override;
    void Update() override;
    // After a rebuild: the side's dynamic mode is asserted again.
    void RestoreDynamic();

    int32_t Mode() const { return mode_; }
    // 0 for slots 0-4, 1 for 5-9.
    int32_t Side() const;

private:
    bool IsLeader() const;
    void MarkCommandMenu();
    void RadioMode(bool dynamic);

    int32_t mode_ = 0;
};

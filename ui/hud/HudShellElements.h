#pragma once
// Elements the root creates whose own behaviour comes later: each stands
// under its id, reads its indicator line where it has one (so layout errors
// show) and keeps the base behaviour. The throw meter records what it is
// given; the progress gauge's frame and charge operations are real, since
// the weapon buttons rely on them.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/hud/UIChatEntry.h"
#include "ui/hud/UIDialogText.h"
#include "ui/hud/UIIndicator.h"
#include "ui/hud/UIMeters.h"

class Char;
class GameEntity;

class UIDeathView : public HudElement {
public:
    UIDeathView(HudRoot& root, int32_t id) : HudElement(root, id) {}
};

class UIRoomMusic : public HudElement {
public:
    UIRoomMusic(HudRoot& root, int32_t id) : HudElement(root, id) {}
};

class UITutorialText : public HudElement {
public:
    UITutorialText(HudRoot& root, int32_t id, const char* fontName, const plat::Rect& box);
    const std::string& FontName() const { return fontName_; }
    const plat::Rect& Box() const { return box_; }

private:
    std::string fontName_;
    plat::Rect box_;
};

class UICompass : public UIIndicator {
public:
    UICompass(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, int32_t team);
    int32_t Team() const { return team_; }

private:
    int32_t team_;
};

// Elements 20 and 21.
class UITargetIndicator : public UIIndicator {
public:
    UITargetIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, int32_t team);
    int32_t Team() const { return team_; }

private:
    int32_t team_;
};
class UITargetObjectIndicator : public UITargetIndicator {
public:
    using UITargetIndicator::UITargetIndicator;
};
class UITargetCharacterIndicator : public UITargetIndicator {
public:
    using UITargetIndicator::UITargetIndicator;
};

class UIOptiWandView : public HudElement {
public:
    UIOptiWandView(HudRoot& root, int32_t id) : HudElement(root, id) { Hide(); }
    // Whether the wand steers the view (the player's mouse look then rests).
    bool IsSteering() const { return false; }
};

// A squad member's helmet camera; other: 1 when it answers the other side's selection.
class UIOfficerCamera : public HudElement {
public:
    UIOfficerCamera(HudRoot& root, int32_t id, GameEntity& officer, int32_t gameButton, int32_t other);
    GameEntity& Officer() const { return officer_; }
    int32_t GameButton() const { return gameButton_; }
    int32_t Other() const { return other_; }

private:
    GameEntity& officer_;
    int32_t gameButton_;
    int32_t other_;
};

class UIThrowMeter : public UIIndicator {
public:
    UIThrowMeter(HudRoot& root, int32_t id, const char* layoutFile);
    void Open(int32_t itemIndex);
    void Release();
    // "open N" and "release" in call order.
    const std::vector<std::string>& Calls() const { return calls_; }

private:
    std::vector<std::string> calls_;
};

class UIProgressGauge : public UIIndicator {
public:
    UIProgressGauge(HudRoot& root, int32_t id, const char* layoutFile);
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

class UINetGraph : public UIIndicator {
public:
    UINetGraph(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
};

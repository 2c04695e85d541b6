#pragma once
// Elements the root creates whose own behaviour comes later: each stands
// under its id, reads its indicator line where it has one (so layout errors
// show) and keeps the base behaviour.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/hud/UIChatEntry.h"
#include "ui/hud/UICompass.h"
#include "ui/hud/UIDeathView.h"
#include "ui/hud/UIDialogText.h"
#include "ui/hud/UIIndicator.h"
#include "ui/hud/UIMeters.h"
#include "ui/hud/UIRoomMusic.h"
#include "ui/hud/UITargetIndicators.h"
#include "ui/hud/UIThrowMeter.h"
#include "ui/hud/UITimedText.h"

class Char;
class GameEntity;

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

class UINetGraph : public UIIndicator {
public:
    UINetGraph(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
};

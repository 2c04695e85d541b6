#pragma once
// Elements the root creates whose own behaviour comes later: each stands
// under its id, reads its indicator line where it has one (so layout errors
// show) and keeps the base behaviour.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/hud/UICameraView.h"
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

class UINetGraph : public UIIndicator {
public:
    UINetGraph(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
};

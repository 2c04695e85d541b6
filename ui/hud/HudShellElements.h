#pragma once
// The elements the root creates from the indicator lines, in one include.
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
#include "ui/hud/UINetGraph.h"
#include "ui/hud/UIRoomMusic.h"
#include "ui/hud/UITargetIndicators.h"
#include "ui/hud/UIThrowMeter.h"
#include "ui/hud/UITimedText.h"

class Char;
class GameEntity;


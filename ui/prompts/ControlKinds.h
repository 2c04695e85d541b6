#pragma once
// The control kinds of "promptctrl", in the order they are tested.
#include "platform/types.h"

class SpriteControl;

// A new control of the kind (compared without regard to case) at the
// position, not loaded yet; null for an unknown kind.
SpriteControl* MakeControlOfKind(const char* kind, const plat::Point& at);

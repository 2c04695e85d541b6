#pragma once
// The HUD root of a game while no HUD is installed: it draws nothing and hands
// the keys that no layer before it took to the console's key bindings, as the
// real HUD does with the keys it does not use.
#include "game/data/UIElement.h"

class HudStandIn : public UIElement {
public:
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
};

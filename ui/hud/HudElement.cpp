/*
 * Places HUD elements by turning an anchor number and the screen size into a point and adding the
 * element's offset. SetAnchor and SetOffset only store their values, so UpdateLayout must run
 * afterwards for the element to move.
 */
#include "ui/hud/HudElement.h"

#include "ui/hud/HudGame.h"

plat::Point HudAnchorPoint(int32_t anchor, int32_t screenWidth, int32_t screenHeight) {
    // Halves of the screen are unsigned divisions.
    const int32_t w = screenWidth, h = screenHeight;
    const int32_t halfW = static_cast<int32_t>(static_cast<uint32_t>(w) / 2u);
    const int32_t halfH = static_cast<int32_t>(static_cast<uint32_t>(h) / 2u);
    switch (anchor) {
    case 0: return {halfW, 10};
    case 1: return {w - 10, 10};
    case 2: return {w - 10, halfH};
    case 3: return {w - 10, h - 10};
    case 4: return {halfW, h - 10};
    case 5: return {10, h - 10};
    case 6: return {10, halfH};
    case 7: return {10, 10};
    case 9: return {0, 0};
    default: return {halfW, halfH};
    }
}

HudElement::HudElement(HudRoot& root, int32_t id, int32_t offsetX, int32_t offsetY)
    : offsetX_(offsetX), offsetY_(offsetY), root_(root), id_(id) {
    // The qualified name makes plain that no derived override runs here, as the derived part is
    // not built yet.
    HudElement::UpdateLayout();
    visible_ = 1;
}

int32_t HudElement::ScreenWidth() {
    return TheHudGame().ScreenWidth();
}

int32_t HudElement::ScreenHeight() {
    return TheHudGame().ScreenHeight();
}

void HudElement::UpdateLayout() {
    const plat::Point anchor = HudAnchorPoint(anchor_, ScreenWidth(), ScreenHeight());
    // At 640 by 480, anchor 3 with offset (-20, -5) gives (610, 465).
    const plat::Point at{anchor.x + offsetX_, anchor.y + offsetY_};
    SetPosition(&at);
}

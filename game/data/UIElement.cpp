/*
 * Supplies the defaults behind a screen element's slots, so that a derived element overrides just
 * those it needs. The input slots return 0, which lets the search for a taker go on. Visibility
 * and position are the state kept here: an element starts hidden, and Show, Hide and SetPosition
 * change it later.
 */
#include "game/data/UIElement.h"

void MessageTarget::HandleMessage(uint32_t, uintptr_t, uintptr_t) {}
void MessageTarget::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, uintptr_t,
                                 uint32_t) {}

int32_t UIElement::OnLButtonDown(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnMButtonDown(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnRButtonDown(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnXButton1Down(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnXButton2Down(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnMouseMove(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnWheelUp(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnWheelDown(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnLButtonUp(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnMButtonUp(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnRButtonUp(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnXButton1Up(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnXButton2Up(const plat::Point*) {
    return 0;
}
int32_t UIElement::OnKeyDown(uint32_t, uint32_t) {
    return 0;
}
int32_t UIElement::OnKeyUp(uint32_t, uint32_t) {
    return 0;
}
int32_t UIElement::OnChar(uint32_t, uint32_t) {
    return 0;
}
void UIElement::Update() {}
void UIElement::OnPreferencesChanged() {}
// Changes the flag alone; the position is kept, so Show brings the element back where it was.
void UIElement::Hide() {
    visible_ = 0;
}
void UIElement::Show() {
    visible_ = 1;
}

// A null point leaves the element where it is.
void UIElement::SetPosition(const plat::Point* point) {
    if (!point) return;
    x_ = point->x;
    y_ = point->y;
}

void UIElement::Draw() {}
int32_t UIElement::Reserved(uintptr_t, uintptr_t) {
    return 0;
}

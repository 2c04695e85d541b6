/*
 * Runs a two-sprite push button through mouse capture. A press that hits the button takes the
 * capture from the UIElementHost, moves then update the pressed state, and the release posts the
 * message if the pointer is still over the button. Later events are ignored unless this button
 * holds the capture, so a release without its own press does nothing. The engine and host are
 * looked up at each use and may be absent.
 */
#include "game/data/SpriteButton.h"

#include <algorithm>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/UIControlsPost.h"
#include "game/data/UIElementHost.h"

namespace {
GEngine* Engine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}
} // namespace

SpriteButton::SpriteButton(const plat::Point& position, ResourceHandle normal, ResourceHandle pressed,
                           GameMessage* message)
    : UIElement(position), normal_(normal), pressed_sprite_(pressed), message_(message) {
    if (GEngine* engine = Engine()) {
        GameSize a, b;
        engine->GetSpriteSize(normal, &a);
        engine->GetSpriteSize(pressed, &b);
        // The larger of both sprites in each direction, so the size covers either state; without
        // an engine it stays 0.
        width_ = std::max(a.width, b.width);
        height_ = std::max(a.height, b.height);
    }
}

SpriteButton::~SpriteButton() {
    // A button deleted while pressed must not leave the application capturing for it.
    if (HoldsCapture()) GetUIElementHost()->ReleaseMouseCapture();
}

bool SpriteButton::HoldsCapture() const {
    UIElementHost* host = GetUIElementHost();
    return host && host->GetMouseCapture() == this;
}

bool SpriteButton::Hits(const plat::Point* point) const {
    GEngine* engine = Engine();
    if (!engine || !point) return false;
    // The normal sprite decides the hit even while the pressed one is drawn, so the clickable
    // shape doesn't change during a press. The point is made relative to the button: 110 with x_
    // 100 tests column 10.
    return engine->SpriteHitTest(normal_, plat::Point{point->x - x_, point->y - y_});
}

int32_t SpriteButton::OnLButtonDown(const plat::Point* point) {
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !host || !Hits(point)) return 0;
    host->SetMouseCapture(this);
    pressed_ = 1;
    return 1;
}

int32_t SpriteButton::OnMouseMove(const plat::Point* point) {
    if (!HoldsCapture()) return 0;
    // Dragging off shows the button released and dragging back presses it again, since the capture
    // is kept meanwhile.
    pressed_ = Hits(point) ? 1 : 0;
    return 1;
}

int32_t SpriteButton::OnLButtonUp(const plat::Point*) {
    if (!HoldsCapture()) return 0;
    if (pressed_) PostControlMessage(message_.get());
    pressed_ = 0;
    // No null test is needed, as HoldsCapture was true only with a host.
    GetUIElementHost()->ReleaseMouseCapture();
    return 1;
}

void SpriteButton::SetPosition(const plat::Point* point) {
    UIElement::SetPosition(point);
}

void SpriteButton::Draw() {
    GEngine* engine = Engine();
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !engine || !host) return;
    const plat::Point at{x_, y_};
    engine->BlitSprite(host->GetScreenSprite(), pressed_ ? pressed_sprite_ : normal_, &at, nullptr);
}

void SpriteButton::UnloadSprites() {
    if (GEngine* engine = Engine()) {
        engine->UnloadSprite(normal_);
        engine->UnloadSprite(pressed_sprite_);
    }
}

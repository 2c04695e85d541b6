/*
 * Draws a three-cell sprite with a label beside it and flips between clear and checked on a click.
 * The state number doubles as the cell index, so the order of the enum must match the sprite. A
 * click changes the state first, then plays the sound and posts the message.
 */
#include "game/data/Checkbox.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/GameFont.h"
#include "game/data/UIControlsPost.h"
#include "game/data/UIElementHost.h"

Checkbox::Checkbox(const char* spriteName, const plat::Point& position, const char* label, GameMessage* message)
    : UIElement(position), message_(message), label_(label) {
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    if (!engine) return;
    sprite_ = engine->FindOrCreateSprite(spriteName ? spriteName : "", true);
    GameSize size;
    engine->GetSpriteSize(sprite_, &size);
    // A sprite 78 wide gives cells of 26; a width that three does not divide is rounded down and
    // warned about.
    cellWidth_ = size.width / 3;
    cellHeight_ = size.height;
    if (size.width % 3 != 0) GEngine::Warning(engine, "Checkbox sprite '%s' width is incorrect", spriteName);
    engine->SetSpriteColorKey(sprite_, true);
}

int32_t Checkbox::OnLButtonDown(const plat::Point* point) {
    if (!IsVisible() || state_ == kDisabled || !point) return 0;
    const plat::Rect label = LabelRect();
    // The clickable area spans the box and its label. At position (100, 50) with cells 26 wide it
    // covers x 100 to 599 and y 57 to 84.
    const int32_t left = x_ + label.left - cellWidth_, top = y_ + label.top;
    const int32_t right = x_ + label.right, bottom = y_ + label.bottom - 5;
    if (point->x < left || point->x >= right || point->y < top || point->y >= bottom) return 0;
    // Changed before the message goes out, so a receiver that reads the state then sees the new
    // one.
    state_ = state_ == kClear ? kChecked : kClear;
    if (UIElementHost* host = GetUIElementHost()) host->PlayUISound("click");
    PostControlMessage(message_.get());
    return 1;
}

void Checkbox::Draw() {
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !engine || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    const plat::Rect cell{static_cast<int32_t>(state_) * cellWidth_, 0, static_cast<int32_t>(state_ + 1) * cellWidth_,
                          cellHeight_};
    const plat::Point at{x_, y_};
    engine->BlitSprite(screen, sprite_, &at, &cell);
    // Without the font the box is still drawn, just unlabelled.
    if (Font* font = host->GetFont(kLabelFont)) {
        const plat::Rect r = LabelRect();
        const plat::Rect box{x_ + r.left, y_ + r.top, x_ + r.right, y_ + r.bottom};
        const plat::Point origin{0, 0};
        font->DrawTextBox(label_.Text(), screen, &origin, &box, Font::kLeft, 0, Font::kWordWrap, nullptr);
    }
}

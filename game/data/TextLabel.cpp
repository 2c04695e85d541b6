/*
 * Draws a pointer picture that follows the mouse, with a short text at its lower right. The
 * constructor gets two sprites from the engine: the picture, whose size becomes the text margins,
 * and a scratch sprite on which Draw renders the text before copying it to the screen. Position,
 * margins and text size together give textArea_, so a change to one of them must be followed by
 * PlaceTextArea.
 */
#include "game/data/TextLabel.h"

#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "game/data/UIElementHost.h"
#include "platform/font.h"

namespace {
GEngine* Engine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}
} // namespace

TextLabel::TextLabel() {
    GEngine* engine = Engine();
    if (!engine) return;
    textSprite_ = engine->CreateSprite("(tcursor)", kTextSpriteWidth, kTextSpriteHeight);
    background_ = engine->FindOrCreateSprite("cursor", true);
    engine->SetSpriteColorKey(background_, true);
    GameSize size;
    engine->GetSpriteSize(background_, &size);
    margins_ = {size.width, size.height};
    PlaceTextArea();
}

void TextLabel::SetText(const char* text) {
    SafeStrCopy(text_, text ? text : "", sizeof text_);
    // Measures the stored text, which may have been cut to fit text_.
    textSize_ = plat::GetTextExtent(text_, static_cast<int>(std::strlen(text_)));
    PlaceTextArea();
}

void TextLabel::PlaceTextArea() {
    // At (100, 50) with a 32 by 32 picture and a text of 40 by 12, the area runs from (132, 82) to
    // (172, 94).
    textArea_ = {x_ + margins_.x, y_ + margins_.y, x_ + margins_.x + textSize_.x, y_ + margins_.y + textSize_.y};
}

int32_t TextLabel::OnMouseMove(const plat::Point* point) {
    if (IsVisible() && point) SetPosition(point);
    return 0;
}

void TextLabel::Hide() {
    // A Hide without a matching Show is ignored, so the count stays at zero or above.
    if (showCount_ == 0) return;
    if (--showCount_ == 0) UIElement::Hide();
}

void TextLabel::Show() {
    if (++showCount_ == 1) UIElement::Show();
}

void TextLabel::SetPosition(const plat::Point* point) {
    UIElement::SetPosition(point);
    PlaceTextArea();
}

void TextLabel::Draw() {
    GEngine* engine = Engine();
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !engine || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    const plat::Point at{x_, y_};
    engine->BlitSprite(screen, background_, &at, nullptr);
    if (!text_[0]) return;
    // The scratch sprite is reused, so the previous text must be wiped first.
    engine->FillSprite(textSprite_, 0, nullptr, 1.0f);
    const plat::Point origin{0, 0};
    engine->DrawSpriteText(textSprite_, text_, &origin, 0xFFFFFF, 0);
    const plat::Point textAt{textArea_.left, textArea_.top};
    // Copies just the measured part of the scratch sprite.
    const plat::Rect source{0, 0, textSize_.x, textSize_.y};
    engine->BlitSprite(screen, textSprite_, &textAt, &source);
}

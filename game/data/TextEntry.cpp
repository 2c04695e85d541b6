/*
 * Handles the input, cursor timing and drawing of a one-line text entry. Mouse events set the
 * active and hover flags, OnChar edits the text while the entry is active, and Draw picks the
 * frame colour from the same flags. Update must be called regularly for the cursor to blink, as it
 * alone flips cursorVisible_.
 */
#include "game/data/TextEntry.h"

#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/UIControlsChars.h"
#include "game/data/UIElementHost.h"
#include "platform/clock.h"

TextEntry::TextEntry(const char* fontName, const plat::Rect& frame, int32_t maxLength, uint32_t activeColour,
                     uint32_t hoverColour)
    : UIElement(plat::Point{frame.left, frame.top}), font_(std::make_unique<Font>(fontName)), frame_(frame),
      activeColour_(activeColour), hoverColour_(hoverColour), maxLength_(maxLength),
      cursorStamp_(plat::GetTickCount()) {}

void TextEntry::SetText(const char* text) {
    text_.Assign(text ? text : "");
}

void TextEntry::Update() {
    const uint32_t now = plat::GetTickCount();
    const uint32_t period = cursorVisible_ ? kCursorOnMs : kCursorOffMs;
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps past zero.
    if (now - cursorStamp_ >= period) {
        cursorVisible_ = !cursorVisible_;
        cursorStamp_ = now;
    }
}

bool TextEntry::InsideFrame(const plat::Point* point) const {
    // Points exactly on an edge count as outside.
    return point && point->x > frame_.left && point->x < frame_.right && point->y > frame_.top &&
           point->y < frame_.bottom;
}

int32_t TextEntry::OnLButtonDown(const plat::Point* point) {
    // A click outside leaves the entry active; SetActive(false) is the way to turn it off.
    if (InsideFrame(point)) active_ = 1;
    return 0;
}

int32_t TextEntry::OnMouseMove(const plat::Point* point) {
    hover_ = InsideFrame(point) ? 1 : 0;
    return 0;
}

int32_t TextEntry::OnChar(uint32_t character, uint32_t) {
    if (!active_) return 0;
    const auto c = static_cast<uint8_t>(character);
    // Clearing comes before the character is handled, so a first backspace empties the whole text,
    // while Enter keeps it.
    if (replaceOnType_ && c != '\r') text_.Assign("");
    replaceOnType_ = 0;
    std::string text = GetText();
    if (c == '\b') {
        if (!text.empty()) text.pop_back();
    } else if (c == '\r' || character > 0xFF) {
        // Enter counts as handled but leaves the text for the owner to take.
        return 1;
    } else if (static_cast<int32_t>(text.size()) < maxLength_ && (IsWindowsAlphaNumeric(c) || c == ' ')) {
        text.push_back(static_cast<char>(c));
    }
    text_.Assign(text.c_str());
    return 1;
}

void TextEntry::Draw() {
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !engine || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    if (active_)
        engine->FrameSpriteRect(screen, activeColour_, &frame_);
    else if (hover_)
        engine->FrameSpriteRect(screen, hoverColour_, &frame_);
    std::string shown = GetText();
    // The cursor is added to a copy, so GetText does not return it and it does not count towards
    // maxLength_.
    if (active_ && cursorVisible_) shown += "_";
    const plat::Point origin{0, 0};
    // A text wider than the frame shows its newest characters.
    font_->DrawTextBox(shown.c_str(), screen, &origin, &frame_, Font::kLeft, 0, Font::kShowEnd, nullptr);
}

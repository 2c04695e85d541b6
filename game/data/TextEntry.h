/*
 * Holds the state of a text entry that its owner drives through events, Update and Draw. The
 * active flag decides whether typing is taken and whether the cursor is drawn, and takes
 * precedence over hover for the frame colour.
 */
#pragma once
// A one-line text entry in a frame, with a blinking cursor while active.
#include <cstdint>
#include <memory>

#include "game/data/GameFont.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"

class TextEntry : public UIElement {
public:
    // On and off times add up to a blink cycle of one second.
    static constexpr uint32_t kCursorOnMs = 650;
    static constexpr uint32_t kCursorOffMs = 350;

    TextEntry(const char* fontName, const plat::Rect& frame, int32_t maxLength, uint32_t activeColour,
              uint32_t hoverColour);
    ~TextEntry() override = default;

    // Null counts as an empty text.
    void SetText(const char* text);
    const char* GetText() const { return text_.Text() ? text_.Text() : ""; }
    // The next typed character replaces the whole text.
    void SetReplaceOnType(bool replace) { replaceOnType_ = replace ? 1 : 0; }
    // The blink phase is left as it is, so the cursor may be in its dark part just after
    // activation.
    void SetActive(bool active) { active_ = active ? 1 : 0; }
    bool IsActive() const { return active_ != 0; }
    bool IsHovered() const { return hover_ != 0; }
    bool IsCursorOn() const { return cursorVisible_ != 0; }

    void Update() override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Draw() override;

private:
    bool InsideFrame(const plat::Point* point) const;

    std::unique_ptr<Font> font_;
    plat::Rect frame_;
    Str text_;
    // A new entry takes typing at once, without a click.
    uint8_t active_ = 1;
    uint8_t hover_ = 0;
    // Works once: OnChar clears it at the first character it gets while active.
    uint8_t replaceOnType_ = 0;
    uint32_t activeColour_;
    uint32_t hoverColour_;
    // Limits typing in OnChar; SetText stores a longer text uncut.
    int32_t maxLength_;
    uint32_t cursorVisible_ = 1;
    // Tick count of the last cursor flip, or of construction.
    uint32_t cursorStamp_ = 0;
};

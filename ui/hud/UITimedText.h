#pragma once
// A text shown for a while in a font inside a screen rectangle, on a
// half-transparent grey panel that grows upwards from the rectangle's bottom
// with the number of lines. The tutorial text (element 17) takes its texts
// from the player's character: each new message key shows that key's text.
#include <cstdint>
#include <string>

#include "ui/hud/HudElement.h"

class UITimedText : public HudElement {
public:
    static constexpr uint32_t kPanelColour = 0x4A4A4A;

    UITimedText(HudRoot& root, int32_t id, const char* text, const char* fontName, const plat::Rect& panel);

    // Lays the panel out for the current text and shows it for the duration.
    void Show() override;
    void Update() override;
    void Draw() override;

    void SetText(const char* text) { text_ = text ? text : ""; }
    const std::string& Text() const { return text_; }
    const std::string& FontName() const { return fontName_; }
    const plat::Rect& Panel() const { return panel_; }
    const plat::Rect& TextBox() const { return textBox_; }
    float Expiry() const { return expiry_; }
    float Duration() const { return duration_; }
    // The panel for that many lines of that height: its bottom, left and right stay.
    static plat::Rect PanelFor(const plat::Rect& panel, int32_t lines, int32_t lineHeight);

protected:
    std::string text_;
    std::string fontName_;
    plat::Rect panel_;
    plat::Rect textBox_{};
    float expiry_ = 0.0f;
    float duration_ = 8.0f;
};

class UITutorialText : public UITimedText {
public:
    UITutorialText(HudRoot& root, int32_t id, const char* fontName, const plat::Rect& panel)
        : UITimedText(root, id, "", fontName, panel) {}
    void Update() override;
    // Kept for the root's callers: the panel as first given.
    const plat::Rect& Box() const { return panel_; }
};

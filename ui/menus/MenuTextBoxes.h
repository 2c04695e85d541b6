#pragma once
// Text in boxes on a menu screen, drawn with bitmap fonts: a fixed menu
// string, a menu variable's text, and both again with scroll arrows for texts
// longer than their box.
#include <cstdint>
#include <memory>

#include "game/app/LayerList.h"
#include "game/data/GameFont.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"
#include "ui/menus/MenuEntries.h"

// A text box's text drawn once into a keyed sprite and blitted from there
// while its text, font, box, origin, alignment and first line stay the same:
// the line breaks are worked out once, not in every frame. The pixels are
// those of drawing the text straight onto the screen.
class CachedTextBox {
public:
    CachedTextBox() = default;
    ~CachedTextBox();
    CachedTextBox(const CachedTextBox&) = delete;
    CachedTextBox& operator=(const CachedTextBox&) = delete;

    void Draw(Font& font, const char* text, const plat::Point& origin, const plat::Rect& box, int32_t alignment,
              int32_t firstLine);
    // Drawing straight onto the screen, as the cache does once.
    static void DrawDirect(Font& font, const char* text, const plat::Point& origin, const plat::Rect& box,
                           int32_t alignment, int32_t firstLine);

private:
    Str text_;
    plat::Point origin_{};
    plat::Rect box_{}, area_{};
    // The part of the sprite that holds glyphs; empty when the text drew nothing.
    plat::Rect inked_{};
    int32_t alignment_ = -1, firstLine_ = -1;
    ResourceHandle sprite_ = 0;
    int32_t spriteWidth_ = 0, spriteHeight_ = 0;
    const Font* font_ = nullptr;
};

// "C" 2, "R" 1, "B" 3, anything else 0.
int32_t MenuAlignment(uint8_t character);
plat::Rect ToRect(const MenuBox& box);

class MenuTextBox : public UIElement {
public:
    MenuTextBox(const char* font, const plat::Point& position, const MenuBox& box, uint8_t alignment,
                const char* textKey);
    void Hide() override { visible_ = 0; }
    void Show() override { visible_ = 1; }
    void Draw() override;
    const char* Text() const { return text_.Text(); }

private:
    std::unique_ptr<Font> font_;
    plat::Rect box_;
    int32_t alignment_;
    Str text_;
    CachedTextBox cache_;
};

class MenuVariableTextBox : public UIElement {
public:
    MenuVariableTextBox(const char* font, const plat::Point& position, const MenuBox& box, uint8_t alignment,
                        const char* subject, const char* attribute);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void Hide() override { visible_ = 0; }
    void Show() override;
    void Draw() override;
    const char* Text() const { return text_.Text(); }

private:
    std::unique_ptr<Font> font_;
    plat::Rect box_;
    int32_t alignment_;
    Str text_;
    Str subject_, attribute_;
    CachedTextBox cache_;
};

// Both scroll kinds: the fixed one builds its arrows only when the text does
// not fit; the variable one always builds them and shows them by its text.
class MenuScrollTextBox : public UIElement {
public:
    MenuScrollTextBox(const char* font, const plat::Point& position, const MenuBox& box, uint8_t alignment,
                      const char* textKey);
    // The variable kind.
    MenuScrollTextBox(const char* font, const plat::Point& position, const MenuBox& box, uint8_t alignment,
                      const char* subject, const char* attribute);
    ~MenuScrollTextBox() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    void Update() override;
    void Hide() override;
    void Show() override;
    void Draw() override;

    void SetText(const char* text);
    int32_t FirstLine() const { return firstLine_; }
    int32_t ScrollLimit() const { return scrollLimit_; }
    bool HasArrows() const { return arrows_.Count() > 0 && (!variable_ || arrowsShown_); }
    UIElement* Arrow(int32_t i) { return arrows_.At(i); }
    const char* Text() const { return text_.Text(); }

private:
    void BuildArrows(plat::Rect& box);

    bool variable_;
    std::unique_ptr<Font> font_;
    plat::Rect fullBox_, narrowBox_;
    int32_t alignment_;
    Str text_;
    Str subject_, attribute_;
    int32_t firstLine_ = 0, scrollLimit_ = 0;
    int32_t arrowsShown_ = 0;
    LayerList arrows_;
    CachedTextBox cache_;
};

#pragma once
// The game's drawn mouse pointer with a short text beside it, right of and below the pointer.
#include <cstdint>

#include "engine/GResource.h"
#include "game/data/UIElement.h"

class TextLabel : public UIElement {
public:
    static constexpr size_t kTextSize = 32; // 31 characters and the terminator
    static constexpr int32_t kTextSpriteWidth = 256;
    static constexpr int32_t kTextSpriteHeight = 20;

    TextLabel();
    ~TextLabel() override = default;

    // Null counts as an empty text.
    void SetText(const char* text);
    const char* GetText() const { return text_; }
    const plat::Rect& TextArea() const { return textArea_; }
    int32_t ShowCount() const { return showCount_; }

    int32_t OnMouseMove(const plat::Point* point) override;
    // Counted: the label shows at the first show and hides when the last one is undone.
    void Hide() override;
    void Show() override;
    void SetPosition(const plat::Point* point) override;
    void Draw() override;

private:
    void PlaceTextArea();

    ResourceHandle background_ = 0;
    ResourceHandle textSprite_ = 0;
    plat::Rect textArea_;
    plat::Point textSize_;
    plat::Point margins_;
    char text_[kTextSize] = "";
    int32_t showCount_ = 0;
};

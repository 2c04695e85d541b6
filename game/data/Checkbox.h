#pragma once
// A check box: a sprite of three cells side by side (disabled, clear, checked)
// and a label; a click toggles it, clicks "click" and posts its message.
#include <memory>

#include "engine/GResource.h"
#include "engine/GameMessage.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"

class Checkbox : public UIElement {
public:
    enum State : uint32_t { kDisabled = 0, kClear = 1, kChecked = 2 };
    static constexpr const char* kLabelFont = "Baz_15pt_Lt_BLUE_Prompt";

    // Takes the message (may be null).
    Checkbox(const char* spriteName, const plat::Point& position, const char* label, GameMessage* message);
    ~Checkbox() override = default;

    int32_t OnLButtonDown(const plat::Point* point) override;
    void Draw() override;

    uint32_t GetState() const { return state_; }
    void SetState(uint32_t state) { state_ = state <= kChecked ? state : kClear; }
    int32_t CellWidth() const { return cellWidth_; }
    // The label rectangle relative to the position.
    static plat::Rect LabelRect() { return {26, 7, 500, 40}; }

private:
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    ResourceHandle sprite_ = 0;
    uint32_t state_ = kClear;
    std::unique_ptr<GameMessage> message_;
    Str label_;
};

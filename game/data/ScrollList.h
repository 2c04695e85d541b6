#pragma once
// A scrolling list of text rows drawn in one font, with a selected and a
// hovered row. Variants supply the rows.
#include <cstdint>

#include "game/data/UIElement.h"

class Font;

class ScrollList : public UIElement {
public:
    static constexpr uint32_t kCommandMessage = 100004;

    // definition: "font r g b r g b rows rowHeight margin width" (colours low, middle, high byte);
    // with an owner area, the width and the rows come from it.
    explicit ScrollList(const char* definition, const plat::Rect* ownerArea = nullptr);
    ~ScrollList() override = default;

    virtual int32_t GetItemCount() = 0;
    virtual const char* GetItemText(int32_t index) = 0;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Draw() override;

    void ScrollBy(int32_t delta);

    int32_t FirstRow() const { return firstRow_; }
    int32_t SelectedRow() const { return selectedRow_; }
    int32_t HoverRow() const { return hoverRow_; }
    int32_t VisibleRows() const { return visibleRows_; }
    int32_t RowHeight() const { return rowHeight_; }
    int32_t Width() const { return width_; }
    uint32_t SelectionColour() const { return selectionColour_; }
    uint32_t HoverColour() const { return hoverColour_; }
    uint32_t FrameColour() const { return frameColour_; }

protected:
    int32_t firstRow_ = 0;
    int32_t selectedRow_ = -1;
    int32_t hoverRow_ = -1;
    int32_t visibleRows_ = 0;
    Font* font_ = nullptr;
    int32_t width_ = 0;
    int32_t textMargin_ = 0;
    int32_t rowHeight_ = 0;
    uint32_t selectionColour_ = 0;
    uint32_t hoverColour_ = 0;
    uint32_t frameColour_ = 0;
};

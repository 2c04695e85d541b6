#pragma once
// Up to 50 rows of text, each in one of two fonts; the oldest row goes first.
#include <cstdint>
#include <deque>

#include "game/data/Str.h"
#include "game/data/UIElement.h"

class Font;

class TwoPartList : public UIElement {
public:
    static constexpr int32_t kMaxRows = 50;
    static constexpr uint32_t kScrollUpMessage = 17001;
    static constexpr uint32_t kScrollDownMessage = 17002;

    // definition: "font rows r g b secondFont" (colour low, middle, high byte; the second font optional).
    explicit TwoPartList(const char* definition, const plat::Rect* ownerArea = nullptr);
    ~TwoPartList() override = default;

    void AddRow(const char* text, int32_t flag);
    void ScrollBy(int32_t delta);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void Draw() override;

    int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
    const char* RowText(int32_t index) const { return rows_[static_cast<size_t>(index)].text.Text(); }
    int32_t RowFlag(int32_t index) const { return rows_[static_cast<size_t>(index)].flag; }
    int32_t FirstRow() const { return firstRow_; }
    int32_t VisibleRows() const { return visibleRows_; }

private:
    struct Row {
        Str text;
        int32_t flag = 0;
    };

    std::deque<Row> rows_;
    int32_t firstRow_ = 0;
    Font* font_ = nullptr;
    Font* secondFont_ = nullptr;
    int32_t width_ = 0;
    int32_t rowHeight_ = 0;
    int32_t visibleRows_ = 0;
    uint32_t colour_ = 0;
};

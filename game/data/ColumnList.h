/*
 * Declares a table control that reads its rows from a source it refers to but does not own, so the
 * source must outlive it. The columns and sizes are settled in the constructor, while the first
 * shown row, the selection and the hover change with input. The handlers only update these
 * indices, and Draw turns them into pixels.
 */
#pragma once
// The lobby's list as a table: one row per entry, up to 10 columns of the
// kinds "status", "name" and "desc".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GResource.h"
#include "game/data/ColumnListSource.h"
#include "game/data/UIElement.h"

class Font;

class ColumnList : public UIElement {
public:
    // Further columns in the definition are dropped.
    static constexpr int32_t kMaxColumns = 10;
    static constexpr int32_t kMaxIcons = 10;
    static constexpr uint32_t kRowUpMessage = 16103;
    static constexpr uint32_t kRowDownMessage = 16104;
    static constexpr uint32_t kSortMessage = 16105;

    struct Column {
        std::string kind;      // at most 31 characters
        int32_t width = 0;     // 0 hides the column
        std::string parameter; // at most 255 characters
    };

    // definition: "font flaggedFont:r g b:r g b:rows:rowHeight:margin:gap:kind,width[,parameter];..."
    ColumnList(const char* definition, ColumnListSource& source, const plat::Rect* ownerArea = nullptr);
    ~ColumnList() override = default;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Draw() override;

    int32_t FirstRow() const { return firstRow_; }
    int32_t SelectedRow() const { return selectedRow_; }
    int32_t HoverRow() const { return hoverRow_; }
    int32_t VisibleRows() const { return visibleRows_; }
    int32_t TotalWidth() const { return totalWidth_; }
    int32_t RowHeight() const { return rowHeight_; }
    const std::vector<Column>& Columns() const { return columns_; }

private:
    void MoveFirstRow(int32_t delta);
    void DrawCell(const Column& column, const ColumnListEntry& entry, const plat::Rect& cell, Font* font);
    void LoadIcons(const Column& column);

    ColumnListSource& source_;
    int32_t firstRow_ = 0;
    // -1 until a row is clicked; a sort replaces it with the index the source returns.
    int32_t selectedRow_ = -1;
    // Worked out anew by each mouse move; -1 when no row is under the point.
    int32_t hoverRow_ = -1;
    int32_t visibleRows_ = 0;
    Font* font_ = nullptr;
    Font* flaggedFont_ = nullptr;
    // The shown columns with the gaps between them, or the owner's width if that is larger. It
    // also bounds the hit test.
    int32_t totalWidth_ = 0;
    int32_t textMargin_ = 0;
    int32_t columnGap_ = 0;
    int32_t rowHeight_ = 0;
    uint32_t selectionColour_ = 0;
    uint32_t frameColour_ = 0;
    uint32_t hoverColour_ = 0;
    std::vector<ResourceHandle> icons_;
    // Means that loading was tried, not that icons_ holds anything.
    bool iconsLoaded_ = false;
    std::vector<Column> columns_;
};

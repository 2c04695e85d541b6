/*
 * Keeps a scrolling list of text rows, each drawn in one of two fonts. The constructor reads
 * fonts, row count and colour from a definition string and the sizes from the owner's area.
 * AddRow, ScrollBy and HandleMessage move firstRow_, the index of the top row shown, and Draw
 * paints visibleRows_ rows from there.
 */
#include "game/data/TwoPartList.h"

#include <algorithm>
#include <cstdio>

#include "game/data/GameFont.h"
#include "game/data/UIElementHost.h"

TwoPartList::TwoPartList(const char* definition, const plat::Rect* ownerArea) {
    char fontName[64] = "", secondName[64] = "";
    int rows = 0, low = 0, middle = 0, high = 0;
    // The widths of 63 leave room for the terminator in the 64-byte names. The result counts the
    // values read, so 6 means that a second font was named.
    const int read = std::sscanf(definition ? definition : "", "%63s %d %d %d %d %63s", fontName, &rows, &low, &middle,
                                 &high, secondName);
    visibleRows_ = std::max(rows, 0);
    // The first colour number goes into the lowest byte: 255 128 0 gives 0x0080FF.
    colour_ = (static_cast<uint32_t>(high & 0xFF) << 16) | (static_cast<uint32_t>(middle & 0xFF) << 8) |
              static_cast<uint32_t>(low & 0xFF);
    if (UIElementHost* host = GetUIElementHost()) {
        if (read >= 1) font_ = host->GetFont(fontName);
        if (read >= 6) secondFont_ = host->GetFont(secondName);
    }
    if (ownerArea) {
        width_ = ownerArea->right - ownerArea->left;
        // Whole pixels: an area 100 high with 3 rows gives 33 per row and leaves one pixel over.
        // Without rows there is no division by zero.
        rowHeight_ = visibleRows_ > 0 ? (ownerArea->bottom - ownerArea->top) / visibleRows_ : 0;
    }
}

void TwoPartList::AddRow(const char* text, int32_t flag) {
    if (!secondFont_) flag = 0;
    bool removed = false;
    if (RowCount() >= kMaxRows) {
        rows_.pop_front();
        removed = true;
    }
    rows_.push_back(Row{Str(text), flag});
    // Once the view is full it moves down a row: with 5 visible rows the sixth sets firstRow_ to
    // 1. When the oldest row was removed the remaining ones have already moved up an index, so
    // firstRow_ must stay.
    if (!removed && RowCount() > visibleRows_ && RowCount() > firstRow_ + visibleRows_) ++firstRow_;
}

void TwoPartList::ScrollBy(int32_t delta) {
    // std::clamp needs an upper bound not below the lower one, hence the max for a list shorter
    // than the view.
    firstRow_ = std::clamp(firstRow_ + delta, 0, std::max(RowCount() - visibleRows_, 0));
}

void TwoPartList::HandleMessage(uint32_t code, uintptr_t, uintptr_t) {
    const bool allFit = RowCount() <= visibleRows_;
    if (code == kScrollUpMessage && !allFit && firstRow_ > 0)
        ScrollBy(-1);
    else if (code == kScrollDownMessage && !allFit && firstRow_ + visibleRows_ < RowCount())
        ScrollBy(1);
}

void TwoPartList::Draw() {
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !host || !font_) return;
    const ResourceHandle screen = host->GetScreenSprite();
    for (int32_t i = 0; i < visibleRows_ && firstRow_ + i < RowCount(); ++i) {
        const Row& row = rows_[static_cast<size_t>(firstRow_ + i)];
        // Flagged rows use the second font, if there is one.
        Font* font = row.flag && secondFont_ ? secondFont_ : font_;
        const plat::Rect box{x_, y_ + i * rowHeight_, x_ + width_, y_ + (i + 1) * rowHeight_};
        const plat::Point origin{0, 0};
        font->DrawTextBox(row.text.Text(), screen, &origin, &box, Font::kLeft, 0, Font::kWordWrap, nullptr);
    }
}

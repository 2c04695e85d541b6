/*
 * Shows a window of visibleRows_ rows onto a list whose rows come from the derived class. The
 * constructor sets geometry and colours, the mouse handlers turn a point into a row, and Draw
 * paints from firstRow_ down. The hovered and selected rows are stored as list indices, not screen
 * positions, so scrolling the window does not change them.
 */
#include "game/data/ScrollList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/GameFont.h"
#include "game/data/UIElementHost.h"

namespace {
// The first argument lands in the lowest byte: 255, 128, 0 gives 0x0080FF.
uint32_t ColourWord(int low, int middle, int high) {
    return (static_cast<uint32_t>(high & 0xFF) << 16) | (static_cast<uint32_t>(middle & 0xFF) << 8) |
           static_cast<uint32_t>(low & 0xFF);
}
// Each channel halved.
uint32_t Halved(uint32_t colour) {
    // One shift halves all three channels; the mask drops the bit that each passes down to its
    // neighbour, so 0x0001FF gives 0x00007F and not 0x0000FF.
    return (colour >> 1) & 0x7F7F7F;
}
} // namespace

ScrollList::ScrollList(const char* definition, const plat::Rect* ownerArea) {
    char fontName[64] = "";
    int c[6] = {}, rows = 0, height = 0, margin = 0, width = 0;
    // Fields that the text lacks keep the zeros set above, and the width 63 leaves room for the
    // terminator.
    std::sscanf(definition ? definition : "", "%63s %d %d %d %d %d %d %d %d %d %d", fontName, &c[0], &c[1], &c[2],
                &c[3], &c[4], &c[5], &rows, &height, &margin, &width);
    selectionColour_ = ColourWord(c[0], c[1], c[2]);
    hoverColour_ = ColourWord(c[3], c[4], c[5]);
    frameColour_ = Halved(hoverColour_);
    visibleRows_ = std::max(rows, 0);
    rowHeight_ = height;
    textMargin_ = margin;
    width_ = width;
    if (UIElementHost* host = GetUIElementHost()) font_ = host->GetFont(fontName);
    // The font's height overrides the one in the definition and must be known before the row count
    // is derived: an area 100 high with a 16 high font shows 6 rows.
    if (font_) rowHeight_ = font_->GetSpriteHeight();
    if (ownerArea) {
        width_ = ownerArea->right - ownerArea->left;
        // A font without rows would divide by zero; such a list shows nothing.
        visibleRows_ = rowHeight_ > 0 ? (ownerArea->bottom - ownerArea->top) / rowHeight_ : 0;
    }
}

void ScrollList::ScrollBy(int32_t delta) {
    // With 10 items and 4 visible rows the view can start at row 6 at most. A list shorter than
    // the window gives 0, since clamp needs an upper bound not below the lower one.
    const int32_t last = std::max(GetItemCount() - visibleRows_, 0);
    firstRow_ = std::clamp(firstRow_ + delta, 0, last);
}

void ScrollList::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code != kCommandMessage || !argument1 || argument2 == 0) return;
    // The command is data of a known size, not necessarily terminated.
    char command[64] = "";
    const size_t size = std::min<size_t>(argument2, sizeof command - 1);
    std::memcpy(command, reinterpret_cast<const char*>(argument1), size);
    command[size] = 0;
    char* text = command;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = 0;
    if (std::strcmp(text, "scrollup") == 0)
        ScrollBy(-1);
    else if (std::strcmp(text, "scrolldown") == 0)
        ScrollBy(1);
}

int32_t ScrollList::OnLButtonDown(const plat::Point* point) {
    if (!IsVisible() || !point) return 0;
    if (point->x < x_ || point->x >= x_ + width_ || point->y < y_ || point->y >= y_ + visibleRows_ * rowHeight_)
        return 0;
    // Refreshes hoverRow_ for this point first. A click on an empty row below the last item leaves
    // it at -1, which clears the selection, and the click still counts as handled.
    OnMouseMove(point);
    selectedRow_ = hoverRow_;
    return 1;
}

int32_t ScrollList::OnMouseMove(const plat::Point* point) {
    hoverRow_ = -1;
    // Points above the list must be turned away here, because the division below truncates toward
    // zero and would take a point just above for the first row.
    if (!point || rowHeight_ <= 0 || point->x < x_ || point->x >= x_ + width_ || point->y < y_) return 0;
    const int32_t shown = (point->y - y_) / rowHeight_;
    const int32_t row = firstRow_ + shown;
    if (shown < visibleRows_ && row < GetItemCount()) hoverRow_ = row;
    return 0;
}

int32_t ScrollList::OnKeyDown(uint32_t, uint32_t) {
    return 0;
}

void ScrollList::Draw() {
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !engine || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    const int32_t count = GetItemCount();
    for (int32_t row = firstRow_; row < firstRow_ + visibleRows_; ++row) {
        const int32_t top = y_ + (row - firstRow_) * rowHeight_;
        // One pixel taller than the row, so neighbouring boxes overlap by a line.
        const plat::Rect r{x_, top, x_ + width_, top + rowHeight_ + 1};
        if (row == selectedRow_) engine->FillSprite(screen, selectionColour_, &r, 1.0f);
        engine->FrameSpriteRect(screen, row == hoverRow_ ? hoverColour_ : frameColour_, &r);
        // Rows past the last item get their frame but no text.
        if (row < count && font_) {
            const plat::Rect textBox{r.left + textMargin_, r.top, r.right - textMargin_, r.bottom};
            const plat::Point origin{0, 0};
            font_->DrawTextBox(GetItemText(row), screen, &origin, &textBox, Font::kLeft, 0, Font::kWordWrap, nullptr);
        }
    }
}

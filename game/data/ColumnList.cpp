/*
 * Parses a text definition into fonts, colours and columns, then shows a source's entries as a
 * scrolling grid. Scrolling, selection and hover are kept as row indices of the source, not as
 * screen positions. Scroll messages and keys go through one clamped step, and a click repeats the
 * mouse move's hit test before it selects. Drawing changes none of these indices and asks the
 * source for its entries anew each time.
 */
#include "game/data/ColumnList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/GameFont.h"
#include "game/data/UIElementHost.h"

namespace {

constexpr uint32_t kPageUp = 33, kPageDown = 34, kUp = 38, kDown = 40;

// Empty parts are kept, so "a::b" gives "a", "" and "b" and the field positions hold. Even empty
// text gives one part, which lets the constructor read fields[0] unchecked.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The first number lands in the lowest byte: "255 128 0" gives 0x0080FF. Missing numbers stay 0,
// and only the low 8 bits of each count, so 256 becomes 0.
uint32_t ColourWord(const std::string& text) {
    int low = 0, middle = 0, high = 0;
    std::sscanf(text.c_str(), "%d %d %d", &low, &middle, &high);
    return (static_cast<uint32_t>(high & 0xFF) << 16) | (static_cast<uint32_t>(middle & 0xFF) << 8) |
           static_cast<uint32_t>(low & 0xFF);
}

int ReadInt(const std::vector<std::string>& fields, size_t index) {
    int value = 0;
    if (index < fields.size()) std::sscanf(fields[index].c_str(), "%d", &value);
    return value;
}

} // namespace

ColumnList::ColumnList(const char* definition, ColumnListSource& source, const plat::Rect* ownerArea)
    : source_(source) {
    const std::vector<std::string> fields = Split(definition ? definition : "", ':');
    char fontName[64] = "", flaggedName[64] = "";
    std::sscanf(fields[0].c_str(), "%63s %63s", fontName, flaggedName);
    if (UIElementHost* host = GetUIElementHost()) {
        if (fontName[0]) font_ = host->GetFont(fontName);
        if (flaggedName[0]) flaggedFont_ = host->GetFont(flaggedName);
    }
    selectionColour_ = fields.size() > 1 ? ColourWord(fields[1]) : 0;
    hoverColour_ = fields.size() > 2 ? ColourWord(fields[2]) : 0;
    // Halves the three colour bytes at once. The shift pushes each byte's lowest bit into the byte
    // below, and the mask removes it: 0xFF8040 becomes 0x7FC020, then 0x7F4020.
    frameColour_ = (hoverColour_ >> 1) & 0x7F7F7F;
    visibleRows_ = std::max(ReadInt(fields, 3), 0);
    rowHeight_ = ReadInt(fields, 4);
    textMargin_ = ReadInt(fields, 5);
    columnGap_ = ReadInt(fields, 6);
    if (fields.size() > 7) {
        for (const std::string& text : Split(fields[7], ';')) {
            if (static_cast<int32_t>(columns_.size()) >= kMaxColumns) break;
            const size_t comma = text.find(',');
            if (comma == std::string::npos) continue;
            Column column;
            column.kind = text.substr(0, std::min<size_t>(comma, 31));
            const size_t second = text.find(',', comma + 1);
            std::sscanf(text.substr(comma + 1).c_str(), "%d", &column.width);
            // The parameter is the text after the second comma, further commas included:
            // "status,20,a,b" gives "a,b", which LoadIcons splits again.
            if (second != std::string::npos) column.parameter = text.substr(second + 1, 255);
            columns_.push_back(column);
        }
    }
    int32_t shown = 0;
    for (const Column& column : columns_) {
        if (column.width == 0) continue;
        // The gap goes before each shown column but the first: widths 20, 0 and 100 with a gap of
        // 4 give 124.
        totalWidth_ += (shown++ ? columnGap_ : 0) + column.width;
    }
    if (ownerArea) {
        visibleRows_ = rowHeight_ > 0 ? (ownerArea->bottom - ownerArea->top) / rowHeight_ : 0;
        totalWidth_ = std::max(totalWidth_, ownerArea->right - ownerArea->left);
    }
}

void ColumnList::MoveFirstRow(int32_t delta) {
    // With 25 entries and 10 visible rows the view can start at row 15 at most, so 12 plus a page
    // of 10 stops there. A list shorter than the view stays at 0.
    firstRow_ = std::clamp(firstRow_ + delta, 0, std::max(source_.GetEntryCount() - visibleRows_, 0));
}

void ColumnList::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kRowUpMessage) {
        MoveFirstRow(-1);
    } else if (code == kRowDownMessage) {
        MoveFirstRow(1);
    } else if (code == kSortMessage && argument1 && argument2 == sizeof(const char*)) {
        // The datum is the address of the key's text.
        const char* key = nullptr;
        std::memcpy(&key, reinterpret_cast<const void*>(argument1), sizeof key);
        // The source returns where the selected entry went, so the selection follows the entry and
        // not the row.
        if (key) selectedRow_ = source_.SortBy(key, selectedRow_);
    }
}

int32_t ColumnList::OnMouseMove(const plat::Point* point) {
    hoverRow_ = -1;
    if (!point) return 0;
    for (int32_t i = 0; i < visibleRows_ && firstRow_ + i < source_.GetEntryCount(); ++i) {
        const int32_t top = y_ + i * rowHeight_;
        // The extra pixel makes neighbouring rows overlap. With y_ at 0 and a row height of 20,
        // pixel 20 fits rows 0 and 1, and the break gives it to row 0.
        if (point->x >= x_ && point->x < x_ + totalWidth_ && point->y >= top && point->y < top + rowHeight_ + 1) {
            hoverRow_ = firstRow_ + i;
            break;
        }
    }
    return 0;
}

int32_t ColumnList::OnLButtonDown(const plat::Point* point) {
    if (!IsVisible() || !point) return 0;
    // Finds the row under this very point, so a click needs no earlier move. A click outside the
    // rows keeps the selection.
    OnMouseMove(point);
    if (hoverRow_ < 0) return 0;
    selectedRow_ = hoverRow_;
    return 1;
}

int32_t ColumnList::OnKeyDown(uint32_t key, uint32_t) {
    if (!IsVisible()) return 0;
    switch (key) {
    case kPageUp:
        MoveFirstRow(-visibleRows_);
        return 1;
    case kPageDown:
        MoveFirstRow(visibleRows_);
        return 1;
    case kUp:
        MoveFirstRow(-1);
        return 1;
    case kDown:
        MoveFirstRow(1);
        return 1;
    default:
        return 0;
    }
}

void ColumnList::LoadIcons(const Column& column) {
    // Set before the work, so the names are gone through once and not at each draw, even if no
    // icon results.
    iconsLoaded_ = true;
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    if (!engine) return;
    for (const std::string& name : Split(column.parameter, ',')) {
        if (static_cast<int32_t>(icons_.size()) >= kMaxIcons) break;
        if (name.empty()) continue;
        icons_.push_back(engine->FindOrCreateSprite(name.c_str(), true));
        engine->SetSpriteColorKey(icons_.back(), true);
    }
}

// Draw must have checked the engine globals and the host, as they are used here without a test.
void ColumnList::DrawCell(const Column& column, const ColumnListEntry& entry, const plat::Rect& cell, Font* font) {
    GEngine* engine = gEngineGlobals->game;
    const ResourceHandle screen = GetUIElementHost()->GetScreenSprite();
    const plat::Point origin{0, 2};
    if (column.kind == "status") {
        if (!iconsLoaded_) LoadIcons(column);
        if (!entry.flag || icons_.empty()) return;
        GameSize size;
        engine->GetSpriteSize(icons_[0], &size);
        // Centres the icon: a cell from 100 to 140 and an icon 16 wide give a left edge of 112.
        const plat::Point at{(cell.left + cell.right - size.width) / 2, cell.top + (rowHeight_ - size.height) / 2 + 2};
        engine->BlitSprite(screen, icons_[0], &at, nullptr);
    } else if (column.kind == "name" && font) {
        char text[300];
        std::snprintf(text, sizeof text, "%s [%d]", entry.name ? entry.name : "", entry.number);
        font->DrawTextBox(text, screen, &origin, &cell, 0, 0, 1, nullptr);
    } else if (column.kind == "desc" && font) {
        font->DrawTextBox(entry.description, screen, &origin, &cell, 0, 0, 1, nullptr);
    }
}

void ColumnList::Draw() {
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !engine || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    // Two passes over the whole grid are needed because each cell is one pixel taller than the row
    // step, so the next row's frame reaches into the cell above. The first pass also covers rows
    // past the last entry, which leaves them as empty frames.
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t count = source_.GetEntryCount();
        for (int32_t i = 0; i < visibleRows_; ++i) {
            const int32_t row = firstRow_ + i;
            if (pass == 1 && row >= count) break;
            const ColumnListEntry entry = pass == 1 ? source_.GetEntry(row) : ColumnListEntry{};
            int32_t left = x_;
            for (const Column& column : columns_) {
                if (column.width == 0) continue;
                const int32_t top = y_ + i * rowHeight_;
                const plat::Rect cell{left, top, left + column.width, top + rowHeight_ + 1};
                left += column.width + columnGap_;
                if (pass == 0) {
                    // Frames and fills first, then every cell's content over them.
                    if (row == selectedRow_) engine->FillSprite(screen, selectionColour_, &cell, 1.0f);
                    engine->FrameSpriteRect(screen, row == hoverRow_ ? hoverColour_ : frameColour_, &cell);
                } else {
                    const plat::Rect inner{cell.left + textMargin_, cell.top, cell.right, cell.bottom};
                    DrawCell(column, entry, inner, entry.flag && flaggedFont_ ? flaggedFont_ : font_);
                }
            }
        }
    }
}

// Text drawing on a surface's device context with the built-in font.
#include <algorithm>

#include "platform/detail/DisplayState.h"
#include "platform/font.h"

namespace plat {

// Only the height is kept, and zero or a negative value becomes the built-in cell height. The
// caller owns the result and frees it with DeleteObject.
HFONT CreateFont(int height, int, int, uint32_t, uint32_t, const char*) {
    auto* font = new FontObject;
    font->height = height > 0 ? height : kFontCellHeight;
    return font;
}

bool DeleteObject(HFONT font) {
    delete font;
    return font != nullptr;
}

// Returns the font selected before, so the caller can put it back. The context does not take
// ownership.
HFONT SelectObject(HDC dc, HFONT font) {
    if (!dc) return nullptr;
    HFONT previous = const_cast<HFONT>(dc->font);
    dc->font = font;
    return previous;
}

uint32_t SetTextColor(HDC dc, uint32_t color) {
    if (!dc) return 0xFFFFFFFFu;
    uint32_t previous = dc->textColor;
    // Only the low 24 bits are stored, so a colour set here can never equal the 0xFFFFFFFF
    // returned for a null context.
    dc->textColor = color & 0xFFFFFF;
    return previous;
}

uint32_t SetBkColor(HDC dc, uint32_t color) {
    if (!dc) return 0xFFFFFFFFu;
    uint32_t previous = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return previous;
}

int SetBkMode(HDC dc, int mode) {
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

bool TextOut(HDC dc, int x, int y, const char* text, int length) {
    if (!dc || !dc->surface || length < 0 || (length > 0 && !text)) return false;
    const int width = dc->Width(), height = dc->Height();
    const uint16_t ink = dc->Pixel(dc->textColor), paper = dc->Pixel(dc->bkColor);
    const bool opaque = dc->bkMode == OPAQUE;
    // Clips the rows once for all characters: y = -3 starts at row 3, and y = 95 on a surface 100
    // high draws at most 5 rows.
    const int rowFirst = std::max(0, -y), rowEnd = std::min(kFontCellHeight, height - y);
    for (int i = 0; i < length; ++i) {
        const int cellX = x + i * kFontCellWidth;
        // Cells only move right, so the first one past the edge ends the loop, while one wholly
        // left of the surface is skipped.
        if (cellX >= width) break;
        if (cellX + kFontCellWidth <= 0) continue;
        uint8_t rows[kFontCellHeight];
        FontGlyph(static_cast<unsigned char>(text[i]), rows);
        for (int r = rowFirst; r < rowEnd; ++r) {
            uint16_t* out = dc->Row(y + r);
            for (int c = 0; c < kFontCellWidth; ++c) {
                const int px = cellX + c;
                if (px < 0 || px >= width) continue;
                // Each row holds five pixels with 0x10 as the leftmost. Columns from 5 on are
                // never ink; they form the gap between characters, painted only in opaque mode.
                const bool set = c < 5 && (rows[r] & (0x10 >> c));
                if (set)
                    out[px] = ink;
                else if (opaque)
                    out[px] = paper;
            }
        }
    }
    return true;
}

// Every character has the same width, so the text itself is not needed; a negative length measures
// as zero.
Point GetTextExtent(const char*, int length) {
    return Point{std::max(length, 0) * kFontCellWidth, kFontCellHeight};
}

} // namespace plat

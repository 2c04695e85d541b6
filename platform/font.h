#pragma once
// Text on surfaces, GDI-shaped: a device context from DDSurface::GetDC, one
// built-in fixed-pitch font for code page 1252 (cells of 6 x 10 pixels: accents
// of capitals in rows 0-1, capitals and digits in rows 2-8 on the baseline,
// descenders in row 9), text and background colours and the background mode.
#include <cstdint>

#include "platform/surface.h"

namespace plat {

constexpr int FW_NORMAL = 400;
constexpr uint32_t ANSI_CHARSET = 0;
constexpr uint32_t FIXED_PITCH = 1;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int kFontCellWidth = 6;
constexpr int kFontCellHeight = 10;

struct FontObject {
    int height = kFontCellHeight;
};
using HFONT = FontObject*;

// Every request gets the built-in font, whatever the face, size or weight.
HFONT CreateFont(int height, int width, int weight, uint32_t charSet, uint32_t pitchAndFamily, const char* face);
bool DeleteObject(HFONT font);
// Returns the font selected before (null: the default, which is the built-in one too).
HFONT SelectObject(HDC dc, HFONT font);
// Colours are 0x00BBGGRR; each returns the previous value.
uint32_t SetTextColor(HDC dc, uint32_t color);
uint32_t SetBkColor(HDC dc, uint32_t color);
int SetBkMode(HDC dc, int mode);
// One line of length bytes, top-left corner at (x, y), clipped to the surface.
// OPAQUE fills each character cell with the background colour first.
bool TextOut(HDC dc, int x, int y, const char* text, int length);
// Width and height of the text in the built-in font.
Point GetTextExtent(const char* text, int length);

// The glyph of a code page 1252 character: bit 4 of each of the 10 rows is
// the leftmost of its 5 columns (the sixth column is spacing).
void FontGlyph(unsigned char c, uint8_t rows[kFontCellHeight]);

} // namespace plat

#pragma once
// Where the command menu draws: one-pixel frames on the screen, and text
// rendered into reusable line sprites that are then blitted onto the screen.
// The engine's sprites are the default; tests record the calls.
#include <cstdint>

#include "platform/types.h"

class Font;

class CommandMenuPainter {
public:
    static constexpr int32_t kLineSprites = 20;
    static constexpr int32_t kLineWidth = 200;
    static constexpr int32_t kLineHeight = 19;

    virtual ~CommandMenuPainter() = default;
    virtual void FrameRect(const plat::Rect& rect, uint32_t colour) = 0;
    // All line sprites back to the transparent colour.
    virtual void ClearLines() = 0;
    // Text at x within line sprite slot, in the named font.
    virtual void DrawLineText(int32_t slot, const char* fontName, const char* text, int32_t x) = 0;
    virtual void BlitLine(int32_t slot, int32_t x, int32_t y) = 0;
    // The header text's width (glyph widths plus 1 each) and height (the tallest glyph).
    virtual void MeasureText(Font* font, const char* text, int32_t& width, int32_t& height) = 0;
};

// Null puts the engine's painter back; never null.
void SetCommandMenuPainter(CommandMenuPainter* painter);
CommandMenuPainter& TheCommandMenuPainter();

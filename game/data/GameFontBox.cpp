// Font: wrapped, aligned text boxes and line counts.
#include <algorithm>
#include <cstring>

#include "game/data/GameFont.h"

int32_t Font::DrawTextBox(const char* text, ResourceHandle target, const plat::Point* origin, const plat::Rect* box,
                          int32_t alignment, int32_t firstLine, int32_t wrapMode, plat::Point* outEnd) {
    const plat::Point start = origin ? *origin : plat::Point{};
    const plat::Rect area = box ? *box : plat::Rect{};
    const int32_t spacing = glyphs_.spacing;
    // Rows of the sprite under the baseline. A sprite 16 high with its baseline at 12 gives 3, so
    // a line standing at y = 12 reaches row 15 and still fits a box whose bottom is 15.
    const int32_t below = spriteHeight_ - 1 - glyphs_.baseline;
    int32_t x = start.x + area.left + spacing;
    int32_t y = start.y + area.top + glyphs_.baseline;
    auto writeEnd = [&] {
        // Takes back the shifts added to x and y at the start, so an end point passed in again as
        // the origin, with the same box, continues where this text stopped.
        if (outEnd) *outEnd = {x - area.left - spacing, y - area.top - glyphs_.baseline};
    };

    const auto* s = reinterpret_cast<const uint8_t*>(text ? text : "");
    int32_t align = alignment, line = 0;
    bool drew = false;
    while (*s) {
        // The width offered is what remains right of x, so after a tab the next piece is measured
        // against the rest of its line. The alignment below relies on lastLineWidth_ holding the
        // width of the piece just measured.
        const int32_t brk = FindLineBreak(reinterpret_cast<const char*>(s), area.right - x, wrapMode);
        if (brk < 0) break;
        const int32_t length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(s)));
        const int32_t from = wrapMode == kShowEnd ? brk : 0;
        const int32_t to = wrapMode == kShowEnd ? length - 1 : brk;
        // In a box from 10 to 110, a piece 40 wide starts at 70 when flush right and at 40 when
        // centred. Left-aligned pieces keep x, which on the first line includes the origin's
        // offset.
        if (align == kRight)
            x = area.right - lastLineWidth_;
        else if (align == kCentre)
            x = area.left + (area.right - lastLineWidth_ - area.left) / 2;
        if (line >= firstLine) {
            if (y + below > area.bottom) {
                writeEnd();
                return 0;
            }
            for (int32_t k = from; k <= to; ++k) {
                const uint8_t c = s[k];
                if (c == '\n' || c == '\t') continue;
                DrawChar(c, target, x, y);
                x += GetCharWidth(c) + GetPairAdvance(c, k < to ? s[k + 1] : 0);
                drew = true;
            }
        }
        const bool atTab = s[to] == '\t';
        s += to + 1;
        if (atTab) {
            // The rest of the line stands flush right.
            align = kRight;
            continue;
        }
        align = alignment;
        if (wrapMode != kWordWrap) break;
        if (*s) {
            // The line's ending blank or line feed was consumed with it.
            ++line;
            // Skipped lines take no height: y first moves on the line after firstLine, so
            // firstLine itself stands at the top.
            if (line > firstLine) y += GetLineHeight();
            x = area.left + spacing;
        }
    }
    writeEnd();
    return drew ? 1 : 0;
}

namespace {
// Half the int32_t range, which leaves room to subtract the width already used from a clamped
// limit.
constexpr int64_t kMaxExtent = 1 << 30;
} // namespace

int32_t Font::CountWrappedLines(const char* text, const plat::Point* origin, const plat::Rect* box, bool fitting) {
    const plat::Point start = origin ? *origin : plat::Point{};
    const plat::Rect area = box ? *box : plat::Rect{};
    const auto* s = reinterpret_cast<const uint8_t*>(text ? text : "");
    const int32_t spacing = glyphs_.spacing;
    // Boxes come from script lines, so their sizes are worked out wide and kept in a range that cannot overflow.
    const auto clamped = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxExtent, kMaxExtent)); };
    const int64_t roomHeight = int64_t{area.bottom} - area.top - start.y;
    // The origin's x shortens the first line alone; the limit is set again without it once a line
    // is complete.
    int32_t limit = clamped(int64_t{area.right} - area.left - spacing - start.x);
    int32_t lines = 0, height = 0, used = 0;
    while (*s) {
        const int32_t brk = FindLineBreak(reinterpret_cast<const char*>(s), limit - used, kWordWrap);
        if (brk < 0) break;
        const bool atTab = s[brk] == '\t';
        s += brk + 1;
        if (atTab) {
            // A tab ends a piece but not the line, so its width is taken from the room of the next
            // piece and no line is counted yet.
            used += lastLineWidth_;
            continue;
        }
        // With room for 50 and a line height of 20, two lines are counted, because the third would
        // need 60.
        if (fitting && int64_t{height} + GetLineHeight() > roomHeight) break;
        height += GetLineHeight();
        ++lines;
        used = 0;
        limit = clamped(int64_t{area.right} - area.left - spacing);
    }
    if (used > 0 && !*s) ++lines; // a line that ended with a tab piece still counts once
    return lines;
}

int32_t Font::CountLines(const char* text, const plat::Point* origin, const plat::Rect* box) {
    return CountWrappedLines(text, origin, box, false);
}

int32_t Font::CountFittingLines(const char* text, const plat::Point* origin, const plat::Rect* box) {
    return CountWrappedLines(text, origin, box, true);
}

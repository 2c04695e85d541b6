/*
 * Turns a sprite into a bitmap font, measures and breaks text with it and draws it. SetSprite
 * fetches the sprite and BuildGlyphs reads the layout from marker pixels: column 0 gives baseline
 * and line spacing, row 0 the cells and their side adjustments. FindLineBreak and DrawString both
 * add up cell widths and GetPairAdvance, so measured and drawn text agree.
 */
#include "game/data/GameFont.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"

// Each limit that red reaches raises the result by one, from -4 up to 4: 120 passes 25, 40, 70 and
// 100 and gives 0.
int32_t FontLineSpacingFromRed(uint32_t red) {
    static constexpr uint32_t kBelow[] = {25, 40, 70, 100, 130, 150, 200, 230};
    int32_t spacing = -4;
    for (uint32_t limit : kBelow) {
        if (red < limit) return spacing;
        ++spacing;
    }
    return spacing;
}

// The same stepping from -2 to 2: 120 passes 50 and 100 and gives 0.
int32_t FontAdjustFromIntensity(uint32_t intensity) {
    static constexpr uint32_t kBelow[] = {50, 100, 150, 200};
    int32_t adjust = -2;
    for (uint32_t limit : kBelow) {
        if (intensity < limit) return adjust;
        ++adjust;
    }
    return adjust;
}

Font::Font(const char* spriteName) {
    SetSprite(spriteName);
}

void Font::SetSprite(const char* spriteName) {
    name_.Assign(spriteName);
    // Cleared before the early return, so a font without engine or sprite name keeps no glyphs of
    // its former sprite.
    glyphs_ = Glyphs{};
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    if (!engine || !spriteName) return;
    glyphs_.sprite = engine->FindOrCreateSprite(spriteName, true);
    engine->SetSpriteColorKey(glyphs_.sprite, true);
    BuildGlyphs();
}

void Font::BuildGlyphs() {
    GEngine* engine = gEngineGlobals->game;
    const ResourceHandle h = glyphs_.sprite;
    GameSize size;
    engine->GetSpriteSize(h, &size);
    spriteWidth_ = size.width;
    spriteHeight_ = size.height;
    int32_t pitch = 0;
    engine->LockSpritePixels(h, &pitch);
    glyphs_.pitch = pitch / 2;

    // The lowest marker of column 0 wins.
    for (int32_t y = 1; y < size.height; ++y) {
        const uint32_t pixel = engine->GetSpritePixel(h, 0, y);
        if (pixel == kColorKey) continue;
        glyphs_.baseline = y;
        glyphs_.lineSpacing = FontLineSpacingFromRed(pixel & 0xFF);
    }

    // Each marker closes the cell before it and starts the next. Markers at 2, 12 and 20 give cell
    // 0 at 2 with width 10, cell 1 at 12 with width 8, and a count of 2.
    int32_t counter = 0, previousX = 0;
    for (int32_t x = 2; x < size.width; ++x) {
        const uint32_t pixel = engine->GetSpritePixel(h, x, 0);
        if (pixel == kColorKey) continue;
        // Markers past the last code only close cells; they start none.
        if (counter > 0 && counter <= kCharCount) {
            glyphs_.width[counter - 1] = x - previousX;
            glyphs_.height[counter - 1] = size.height;
        }
        if (counter < kCharCount) {
            glyphs_.leftAdjust[counter] = FontAdjustFromIntensity(pixel & 0xFF);
            glyphs_.rightAdjust[counter] = FontAdjustFromIntensity((pixel >> 8) & 0xFF);
            glyphs_.sourceX[counter] = x;
            // Row 0 holds the markers and must not be drawn.
            glyphs_.sourceY[counter] = 1;
        }
        previousX = x;
        ++counter;
    }
    // The last marker closes the last cell and is no glyph.
    glyphs_.count = counter > 0 ? std::min(counter - 1, kCharCount) : 0;
    // The closing marker has also written adjustments for a cell that does not exist; they are
    // reset here.
    for (int32_t i = glyphs_.count; i < kCharCount; ++i)
        glyphs_.leftAdjust[i] = glyphs_.rightAdjust[i] = 0;
    engine->UnlockSpritePixels(h);
    // Needs the widths found above. A "D" 13 wide gives a spacing of 3.
    glyphs_.spacing = (GetCharWidth('D') + 2) / 5;
}

// Terminator, tab and newline add no adjustment, so callers may pass the character after the last
// one.
int32_t Font::GetPairAdvance(uint8_t previous, uint8_t next) const {
    auto plain = [](uint8_t c) { return c == 0 || c == '\t' || c == '\n'; };
    int32_t advance = glyphs_.spacing;
    if (!plain(previous)) advance += GetRightAdjust(previous);
    if (!plain(next)) advance += GetLeftAdjust(next);
    return advance;
}

// The running width counts each character's cell and the advance between it and
// the one before; the first character of a line has no advance before it, so a
// line's width ends at its last cell's right edge.
int32_t Font::FindLineBreak(const char* text, int32_t limit, int32_t wrapMode) {
    if (!text || !*text) {
        lastLineWidth_ = 0;
        return -1;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    // With cells 10 wide and advances of 2, "ab cd" at limit 50 overflows at "d" with 58. Word
    // wrap returns 2, the blank, with width 22; plain breaking returns 3, the last character that
    // fits, with width 46.
    int32_t width = 0, start = 0, lastBlank = -1, blankWidth = 0;
    int32_t i = 0;
    for (; s[i]; ++i) {
        const uint8_t c = s[i];
        if (c == '\n' || c == '\t') {
            lastLineWidth_ = width;
            return i;
        }
        const int32_t step = (i > start ? GetPairAdvance(s[i - 1], c) : 0) + GetCharWidth(c);
        if (wrapMode == kWordWrap && c == ' ') {
            lastBlank = i;
            // Taken before the blank is added, so a line broken here does not count it.
            blankWidth = width;
        }
        width += step;
        if (width <= limit) continue;
        // Drops characters from the front until the rest fits, and finally returns the index where
        // the visible tail starts. A single character wider than the limit gives -1.
        if (wrapMode == kShowEnd) {
            while (width > limit && start < i) {
                width -= GetCharWidth(s[start]) + GetPairAdvance(s[start], s[start + 1]);
                ++start;
            }
            if (width > limit) {
                lastLineWidth_ = 0;
                return -1;
            }
            continue;
        }
        // If the blank itself overflows, the word before it still fits whole, and the plain break
        // below is right.
        if (wrapMode == kWordWrap && lastBlank >= 0 && lastBlank < i) {
            lastLineWidth_ = blankWidth;
            return lastBlank;
        }
        lastLineWidth_ = width - step;
        return i - 1;
    }
    lastLineWidth_ = width;
    return wrapMode == kShowEnd ? start : i - 1;
}

void Font::DrawChar(uint8_t c, ResourceHandle target, int32_t x, int32_t baselineY) {
    const int32_t index = Index(c);
    if (glyphs_.width[index] <= 0) return;
    const plat::Rect source{glyphs_.sourceX[index], glyphs_.sourceY[index],
                            glyphs_.sourceX[index] + glyphs_.width[index], glyphs_.height[index]};
    // The cell is raised by the baseline, so y is a baseline position: 100 with a baseline of 20
    // draws from 80.
    const plat::Point at{x, baselineY - glyphs_.baseline};
    gEngineGlobals->game->BlitSprite(target, glyphs_.sprite, &at, &source);
}

// Draws until a cell would cross the target's right edge. Returns 1 only if something was drawn
// and nothing cut off; outStop receives the pen position where further text would continue.
int32_t Font::DrawString(const char* text, ResourceHandle target, const plat::Point* position, plat::Point* outStop) {
    plat::Point pen = position ? *position : plat::Point{};
    GameSize targetSize;
    gEngineGlobals->game->GetSpriteSize(target, &targetSize);
    int32_t drawn = 0, result = 1;
    const auto* s = reinterpret_cast<const uint8_t*>(text ? text : "");
    for (int32_t i = 0; s[i]; ++i) {
        if (pen.x + GetCharWidth(s[i]) > targetSize.width) {
            result = 0;
            break;
        }
        DrawChar(s[i], target, pen.x, pen.y);
        pen.x += GetCharWidth(s[i]) + GetPairAdvance(s[i], s[i + 1]);
        drawn = 1;
    }
    if (outStop) *outStop = pen;
    return drawn && result;
}

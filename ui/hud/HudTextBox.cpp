/*
 * Keeps one finished text box in a sprite and copies it from there. Render compares its arguments
 * with those of the last draw and, when one differs, redraws and rescans the sprite. BlitAt copies
 * from the sprite remembered then, so it draws nothing until Render has run.
 */
#include "ui/hud/HudTextBox.h"

#include <algorithm>

#include "engine/GEngine.h"
#include "game/data/GameFont.h"

namespace {

constexpr uint32_t kTransparent = 0xff00ff;

bool SameBox(const plat::Rect& a, const plat::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

bool HudTextBox::Render(GEngine& engine, ResourceHandle sprite, Font& font, const std::string& text,
                        const plat::Rect& box, int32_t alignment, int32_t wrapMode) {
    if (drawn_ && sprite == sprite_ && &font == font_ && text == text_ && SameBox(box, box_) &&
        alignment == alignment_ && wrapMode == wrapMode_)
        return false;
    engine.FillSprite(sprite, kTransparent, nullptr, 1.0f);
    // Read while the sprite holds nothing but the fill, so the scan compares pixels in the form
    // GetSpritePixel returns them.
    const uint32_t clear = engine.GetSpritePixel(sprite, 0, 0);
    const plat::Point origin{0, 0};
    font.DrawTextBox(text.c_str(), sprite, &origin, &box, alignment, 0, wrapMode, nullptr);
    // Found once per change, so that each frame blits only the glyphs' part.
    GameSize size;
    engine.GetSpriteSize(sprite, &size);
    // Starts inverted so the first glyph pixel sets every edge; without glyphs it stays inverted
    // and BlitAt returns early.
    covered_ = {size.width, size.height, 0, 0};
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x) {
            if (engine.GetSpritePixel(sprite, x, y) == clear) continue;
            covered_.left = std::min(covered_.left, x);
            covered_.top = std::min(covered_.top, y);
            // Right and bottom are exclusive: a lone pixel at (3, 4) gives {3, 4, 4, 5}.
            covered_.right = std::max(covered_.right, x + 1);
            covered_.bottom = std::max(covered_.bottom, y + 1);
        }
    drawn_ = true;
    sprite_ = sprite;
    font_ = &font;
    text_ = text;
    box_ = box;
    alignment_ = alignment;
    wrapMode_ = wrapMode;
    return true;
}

void HudTextBox::BlitAt(GEngine& engine, ResourceHandle target, const plat::Point& corner) const {
    if (!drawn_ || covered_.right <= covered_.left || covered_.bottom <= covered_.top) return;
    const plat::Point at{corner.x + covered_.left, corner.y + covered_.top};
    engine.BlitSprite(target, sprite_, &at, &covered_);
}

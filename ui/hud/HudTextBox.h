#pragma once
// A sprite that holds one wrapped text box. Laying out and drawing text glyph
// by glyph costs far more than one blit of the finished box, and the HUD's
// texts change seldom: the sprite is drawn again only when its text, font,
// box, alignment or wrapping change.
#include <cstdint>
#include <string>

#include "engine/GResource.h"
#include "platform/types.h"

class Font;
class GEngine;

class HudTextBox {
public:
    // Makes the sprite hold what font.DrawTextBox(text, sprite, {0, 0}, box, alignment, 0, wrapMode) draws on a
    // transparent sprite, unless it holds that already. True when it drew.
    bool Render(GEngine& engine, ResourceHandle sprite, Font& font, const std::string& text, const plat::Rect& box,
                int32_t alignment, int32_t wrapMode);
    // The next Render draws again (the sprite was changed behind its back).
    void Forget() { drawn_ = false; }
    // The part of the sprite the text covers; empty (right at or left of left) when it covers none.
    // Blitting only that part leaves the same pixels as blitting the whole sprite.
    const plat::Rect& Covered() const { return covered_; }
    // Blits the covered part so that the sprite's corner falls on the point.
    void BlitAt(GEngine& engine, ResourceHandle target, const plat::Point& corner) const;

private:
    bool drawn_ = false;
    ResourceHandle sprite_ = 0;
    const Font* font_ = nullptr;
    std::string text_;
    plat::Rect box_{};
    int32_t alignment_ = 0;
    int32_t wrapMode_ = 0;
    plat::Rect covered_{};
};

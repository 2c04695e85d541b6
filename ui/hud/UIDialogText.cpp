/*
 * Holds up to five lines in slots filled from 0 up, oldest first, and draws each from a cached
 * sprite of its own. AddLine and the timer in Update share one expiry_: a new line puts it off for
 * the whole log, and when it passes the oldest line is dropped. The height of the text box is also
 * the step between lines.
 */
#include "ui/hud/UIDialogText.h"

#include <cstdio>

#include "engine/2d/GSprite.h"
#include "engine/GEngine.h"
#include "game/data/GameFont.h"
#include "ui/hud/HudFonts.h"
#include "ui/hud/HudGame.h"

namespace {

const plat::Rect kLineBox{0, 0, 600, 15};
const plat::Point kNoOffset{0, 0};

void ReleaseSprite(GEngine& engine, ResourceHandle handle) {
    engine.UnlockSprite(handle);
    if (GSprite* sprite = engine.GetSprite(handle)) engine.sprites.RemoveByName(sprite);
}

} // namespace

UIDialogText::UIDialogText(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIDialogText(root, id, kind, layoutFile, kLineBox, 0, kNoOffset) {}

UIDialogText::UIDialogText(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile,
                           const plat::Rect& textBox, int32_t textAlign, const plat::Point& textOffset)
    : UIIndicator(root, id, kind, layoutFile, textBox, textAlign, textOffset),
      lineSpacing_(textBox.bottom - textBox.top) {}

UIDialogText::~UIDialogText() {
    GEngine* engine = TheHudGame().Resources();
    if (!engine) return;
    for (LineSprite& line : lineSprites_)
        if (line.sprite) ReleaseSprite(*engine, line.sprite);
}

// Each slot keeps its line drawn in a sprite of the box's size, blitted where the box stands.
void UIDialogText::DrawLine(GEngine& engine, int32_t slot, Font& font, const plat::Rect& box) {
    LineSprite& line = lineSprites_[Slot(slot)];
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return;
    // A box of a new size needs a new sprite, and the cache must forget what it drew into the old
    // one. The sprite holds the text from (0, 0); the place on screen enters only at the blit.
    if (!line.sprite || line.width != w || line.height != h) {
        if (line.sprite) ReleaseSprite(engine, line.sprite);
        char name[32];
        std::snprintf(name, sizeof name, "ui_dialog_line%d", slot);
        line.sprite = engine.CreateSprite(name, w, h);
        engine.SetSpriteColorKey(line.sprite, true);
        line.width = w;
        line.height = h;
        line.cache.Forget();
    }
    const plat::Rect local{0, 0, w, h};
    line.cache.Render(engine, line.sprite, font, lines_[Slot(slot)], local, textAlign_, 1);
    line.cache.BlitAt(engine, engine.screenSprite, {box.left, box.top});
}

// Null or empty text takes no slot while one is free, but it still puts off the expiry.
void UIDialogText::AddLine(const char* text, int32_t fontIndex) {
    expiry_ = TheHudGame().GameTime() + duration_;
    for (int32_t i = 0; i < kLineCount; ++i) {
        if (lines_[i].empty()) {
            lines_[i] = text ? text : "";
            fonts_[i] = fontIndex;
            return;
        }
    }
    for (int32_t i = 1; i < kLineCount; ++i) {
        lines_[i - 1] = std::move(lines_[i]);
        fonts_[i - 1] = fonts_[i];
    }
    lines_[kLineCount - 1] = text ? text : "";
    fonts_[kLineCount - 1] = fontIndex;
}

void UIDialogText::RemoveLines(int32_t count) {
    for (; count > 0; --count) {
        for (int32_t i = 1; i < kLineCount; ++i) {
            lines_[i - 1] = std::move(lines_[i]);
            fonts_[i - 1] = fonts_[i];
        }
        // A moved-from string has no certain value, so the freed slot must be cleared to count as
        // empty.
        lines_[kLineCount - 1].clear();
    }
}

void UIDialogText::ClearLines() {
    for (auto& line : lines_)
        line.clear();
}

std::vector<UIDialogText::Line> UIDialogText::Lines() const {
    std::vector<Line> out;
    for (int32_t i = 0; i < kLineCount; ++i)
        if (!lines_[i].empty()) out.push_back({lines_[i], fonts_[i]});
    return out;
}

void UIDialogText::Update() {
    UIIndicator::Update();
    const float now = TheHudGame().GameTime();
    // Runs while the log is hidden too. With the last line added at time 20, lines go just after
    // 30, 40 and so on, one at a time.
    if (now > expiry_) {
        RemoveLines(1);
        expiry_ = now + duration_;
    }
}

void UIDialogText::Draw() {
    if (!IsVisible()) return;
    GEngine* engine = TheHudGame().Engine();
    if (!engine) return;
    const plat::Point at = GetPosition();
    for (int32_t i = 0; i < kLineCount; ++i) {
        Font* font = HudFont(fonts_[i]);
        if (lines_[i].empty() || !font) continue;
        // With the default box, 15 high, slot 2 stands 30 pixels below slot 0.
        const int32_t y = at.y + i * lineSpacing_;
        DrawLine(*engine, i, *font,
                 {at.x + textBox_.left, y + textBox_.top, at.x + textBox_.right, y + textBox_.bottom});
    }
}

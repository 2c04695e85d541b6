#include "ui/hud/UIDialogText.h"

#include "engine/GEngine.h"
#include "game/data/GameFont.h"
#include "ui/hud/HudFonts.h"
#include "ui/hud/HudGame.h"

namespace {

const plat::Rect kLineBox{0, 0, 600, 15};
const plat::Point kNoOffset{0, 0};

} // namespace

UIDialogText::UIDialogText(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIDialogText(root, id, kind, layoutFile, kLineBox, 0, kNoOffset) {}

UIDialogText::UIDialogText(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile,
                           const plat::Rect& textBox, int32_t textAlign, const plat::Point& textOffset)
    : UIIndicator(root, id, kind, layoutFile, textBox, textAlign, textOffset),
      lineSpacing_(textBox.bottom - textBox.top) {}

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
    const plat::Point origin{0, 0};
    for (int32_t i = 0; i < kLineCount; ++i) {
        Font* font = HudFont(fonts_[i]);
        if (lines_[i].empty() || !font) continue;
        const int32_t y = at.y + i * lineSpacing_;
        const plat::Rect box{at.x + textBox_.left, y + textBox_.top, at.x + textBox_.right, y + textBox_.bottom};
        font->DrawTextBox(lines_[i].c_str(), engine->screenSprite, &origin, &box, textAlign_, 0, 1, nullptr);
    }
}

/*
 * Shows a text on a panel sized to fit it and hides it once its time is up. Show measures the
 * wrapped text, sets panel, text box and expiry; Update compares the game time with that expiry,
 * and Draw paints what Show laid out. The tutorial variant polls the player's character for a
 * message key and goes through the same Show.
 */
#include "ui/hud/UITimedText.h"

#include "engine/GEngine.h"
#include "game/app/PromptBase.h"
#include "game/characters/Char.h"
#include "game/data/GameFont.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"

namespace {

constexpr size_t kMessageRoom = 1024;

} // namespace

UITimedText::UITimedText(HudRoot& root, int32_t id, const char* text, const char* fontName, const plat::Rect& panel)
    : HudElement(root, id), text_(text ? text : ""), fontName_(fontName ? fontName : ""), panel_(panel) {
    duration_ = TheHudGame().ConfigFloat("TutorialTextDuration", 8.0f);
    HudElement::Hide();
}

plat::Rect UITimedText::PanelFor(const plat::Rect& panel, int32_t lines, int32_t lineHeight) {
    // Two lines more than the text make room for the inset: 3 lines of height 12 give 17 x 5 = 85
    // pixels.
    const int32_t height = (lineHeight + 5) * (lines + 2);
    return {panel.left, panel.bottom - height, panel.right, panel.bottom};
}

void UITimedText::Show() {
    HudGame& game = TheHudGame();
    Font* font = game.GetFont(fontName_.c_str());
    const plat::Point origin{0, 0};
    // The top is 0 rather than the panel's own, which an earlier Show has already moved.
    const plat::Rect wrap{panel_.left, 0, panel_.right, panel_.bottom};
    const int32_t lines = font ? font->CountLines(text_.c_str(), &origin, &wrap) : 1;
    const int32_t h = font ? font->GetHeight() : 0;
    // Only the top changes, so showing again lays out from the same bottom edge.
    panel_ = PanelFor(panel_, lines, h);
    // Inset by a line height on every side, so that the text stays on its panel.
    textBox_ = {panel_.left + h, panel_.top + h, panel_.right - h, panel_.bottom - h};
    expiry_ = game.GameTime() + duration_;
    HudElement::Show();
}

void UITimedText::Update() {
    if (TheHudGame().GameTime() > expiry_) Hide();
}

void UITimedText::Draw() {
    if (!IsVisible() || text_.empty()) return;
    HudGame& game = TheHudGame();
    GEngine* engine = game.Engine();
    if (!engine) return;
    engine->FillSprite(engine->screenSprite, EngineColour(kPanelColour), &panel_, 0.5f);
    if (Font* font = game.GetFont(fontName_.c_str())) {
        const plat::Point origin{0, 0};
        font->DrawTextBox(text_.c_str(), engine->screenSprite, &origin, &textBox_, 2, 0, 0, nullptr);
    }
}

void UITutorialText::Update() {
    HudGame& game = TheHudGame();
    if (Char* player = Root().PlayerChar()) {
        char key[kMessageRoom] = {};
        player->TakeTutorialMessage(key, sizeof key);
        // The buffer starts zeroed, so a call that writes nothing reads as no message.
        if (key[0]) {
            const char* text = game.StringText(key);
            // A key without a text is shown itself. The text must be set before Show, which counts
            // its lines.
            SetText(text ? text : key);
            Show();
        }
    }
    if (game.GameTime() > expiry_) Hide();
}

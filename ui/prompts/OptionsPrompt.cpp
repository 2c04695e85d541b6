/*
 * Turns button codes into steps of the player's preferences and draws a version line over the
 * usual prompt. A code arrives in HandleNotify, which finds its option in kOptionOfPair, steps it
 * and, for the adapter, has CheckAdapter try the new renderer at once. SavePromptPrefs is called
 * on the close code, not on each step. The version line goes through textSprite_, which the
 * constructor creates, Draw refills and the destructor releases.
 */
#include "ui/prompts/OptionsPrompt.h"

#include <cstring>
#include <strings.h>

#include "game/app/Preferences.h"
#include "game/app/Prompts.h"
#include "game/data/CheckedFormat.h"
#include "game/data/GameFont.h"
#include "game/data/StringLookup.h"
#include "game/data/UIElementHost.h"
#include "ui/prompts/CreditsPrompt.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/SpriteControl.h"

namespace {

constexpr uint32_t kEventApplyScreenSize = 24;
constexpr const char* kFontName = "hel_11pt_gray_general_text";

// The option each pair of codes 5001-5026 steps: previous is odd, next even.
constexpr int32_t kOptionOfPair[] = {kOptResolution,    kOptAdapter,      kOptDetail,        kOptSoundVolume,
                                     kOptDialogVolume,  kOptMusicVolume,  kOptDifficulty,    kOptInvertMouse,
                                     kOptBlood,         kOptBrightness,   kOptMouseSensitivity,
                                     kOptAIOfficerTime, kOptAISuspectTime};

} // namespace

// Without an engine textSprite_ stays 0 and without a host font_ stays null; Draw tests both and
// then leaves out the version line. The sprite has the size of kTextBox: 780 - 600 = 180 wide and
// 70 - 30 = 40 high.
Options::Options(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, PromptPausesGame() ? 1 : 0) {
    UIElementHost* host = GetUIElementHost();
    font_ = host ? host->GetFont(kFontName) : nullptr;
    if (GEngine* engine = PromptEngine()) {
        textSprite_ = engine->CreateSprite("options_text_sprite", kTextBox.right - kTextBox.left,
                                           kTextBox.bottom - kTextBox.top);
        engine->SetSpriteColorKey(textSprite_, true);
    }
}

Options::~Options() {
    if (ThePromptHost().HasClientGame()) ThePromptHost().RunAppEvent(kEventApplyScreenSize);
    if (GEngine* engine = PromptEngine(); engine && textSprite_) {
        engine->UnlockSprite(textSprite_);
        if (GResource* resource = engine->sprites.AtHandle(textSprite_)) engine->sprites.RemoveByName(resource);
    }
}

// The base adds the control first, and one it turns down with a negative index is left alone.
// Names are matched as substrings without regard to case, once, when the control is added.
int32_t Options::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    const bool inGame = ThePromptHost().HasClientGame();
    if (!inGame && strcasestr(control->name.Text(), "_hide")) control->Hide();
    if (inGame && strcasestr(control->name.Text(), "_disable")) control->Disable();
    return index;
}

void Options::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    Preferences* prefs = PromptPrefs();
    if (code == kOptionsClose) {
        ClosePromptLater();
        SavePromptPrefs();
    } else if (code >= 5001 && code <= 5026 && prefs) {
        // Two codes share one entry: 5001 and 5002 give index 0, the resolution, while 5025 and
        // 5026 give index 12, the last. The table must therefore keep the order of the codes.
        const int32_t option = kOptionOfPair[(code - 5001) / 2];
        if (code % 2)
            prefs->DecreaseOption(option);
        else
            prefs->IncreaseOption(option);
        if (option == kOptAdapter) CheckAdapter();
    } else if (code == kOptionsCredits) {
        ThePromptHost().PushPrompt(MakeCreditsScreen(this, 0));
    }
    // The base gets the handled codes too. After a close this still works, because
    // ClosePromptLater only posts the closing event.
    EPrompt::HandleNotify(code, argument1, argument2);
}

// Nothing is tried when the chosen adapter is already the running renderer or while a game is on.
// When SelectRenderer fails, the choice stays in the preferences and the player is told to
// restart.
void Options::CheckAdapter() {
    Preferences* prefs = PromptPrefs();
    GEngine* engine = PromptEngine();
    if (!prefs || !engine || prefs->adapter == engine->rendererKind || ThePromptHost().HasClientGame()) return;
    if (engine->SelectRenderer(prefs->adapter)) return;
    ThePromptHost().PushPrompt(
        MakeOkayPrompt(this, LookupString("pref_must_restart"), 1, kPromptOkayCode, kPromptFont));
}

void Options::Draw() {
    EPrompt::Draw();
    GEngine* engine = PromptEngine();
    if (!font_ || !engine || !textSprite_) return;
    // The sprite keeps its pixels between frames, so it is filled again before the text is drawn.
    engine->FillSprite(textSprite_, EngineColour(0xFF00FF), nullptr, 1.0f);
    char text[512];
    CheckedFormat(text, sizeof text, LookupString("prompt_version"), {kOptionsVersion});
    // This box is in the sprite's own coordinates and starts at 0,0; the blit below moves it to
    // 600,30 on the screen.
    const plat::Rect box{0, 0, kTextBox.right - kTextBox.left, kTextBox.bottom - kTextBox.top};
    const plat::Point origin{0, 0};
    font_->DrawTextBox(text, textSprite_, &origin, &box, 0, 0, 0, nullptr);
    const plat::Point at{kTextBox.left, kTextBox.top};
    engine->BlitSprite(PromptScreen(), textSprite_, &at, nullptr);
}

/*
 * Rebinds commands through one piece of state, the awaited command code, which is -1 when no
 * command waits. HandleNotify sets it from a clicked button's code; the input handlers then hold
 * events back from the base prompt and give the next key or mouse button to BindAwaited, which
 * stores the binding and resets the code. A left press outside the awaited button ends the wait
 * without binding. Update keeps that button selected meanwhile, and Draw shows the message of the
 * last binding.
 */
#include "ui/prompts/KeyMapPrompt.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "game/app/GameButtonTable.h"
#include "game/app/Preferences.h"
#include "game/data/GameFont.h"
#include "game/data/UIElementHost.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/SpriteControl.h"

namespace {
// Used as it stands, without adding the prompt's own position.
constexpr plat::Rect kMessageBox{80, 470, 680, 500};
}

KeyMapPrompt::KeyMapPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, PromptPausesGame() ? 1 : 0) {
    UIElementHost* host = GetUIElementHost();
    messageFont_ = host ? host->GetFont("hel_11pt_gold") : nullptr;
}

int32_t KeyMapPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    // The match ignores case and may fall anywhere in the name; a control the base refused is left
    // alone.
    if (index >= 0 && control && strcasestr(control->name.Text(), "_disable")) control->Disable();
    return index;
}

// Needs an awaited code: the offset from the first command is the button table index, so code
// 21010 gives index 6.
Str KeyMapPrompt::AwaitedButtonName() const {
    Str name("keymap_btn_key_");
    name.Append(GameButtonName(awaitedCode_ - static_cast<int32_t>(kKeyMapFirstCommand)));
    return name;
}

void KeyMapPrompt::BindAwaited(int32_t input) {
    if (awaitedCode_ < 0) return;
    // The name derives from awaitedCode_, so it must be built before the reset below. "enable"
    // ends the selected look that Update keeps applying.
    const std::string enable = std::string(AwaitedButtonName().Text()) + " enable";
    RunControlCommand(enable.c_str());
    if (Preferences* prefs = PromptPrefs())
        prefs->BindCommandKey(input, awaitedCode_ - static_cast<int32_t>(kKeyMapFirstCommand), bindMessage_);
    awaitedCode_ = -1;
}

void KeyMapPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    switch (code) {
    case kKeyMapClose:
        ClosePromptLater();
        break;
    case kKeyMapPage1:
    case kKeyMapPage2:
        // The console pops this prompt now; its deletion waits until this handler returns.
        ThePromptHost().ExecuteCommand(code == kKeyMapPage1 ? "popprompts 1; run keymap1.con"
                                                            : "popprompts 1; run keymap2.con");
        break;
    case kKeyMapReset:
        if (Preferences* prefs = PromptPrefs()) prefs->ResetKeyBindings();
        break;
    default:
        // Only remembers the command; the binding itself waits for the next input event.
        if (code >= kKeyMapFirstCommand && code <= kKeyMapLastCommand) awaitedCode_ = static_cast<int32_t>(code);
        break;
    }
    EPrompt::HandleNotify(code, argument1, argument2);
}

// While a command waits, any key is bound to it, Escape included, so no key cancels the wait.
int32_t KeyMapPrompt::OnKeyDown(uint32_t key, uint32_t flags) {
    if (awaitedCode_ < 0) return EPrompt::OnKeyDown(key, flags);
    BindAwaited(static_cast<int32_t>(key));
    return 1;
}

int32_t KeyMapPrompt::OnMButtonDown(const plat::Point* point) {
    if (awaitedCode_ < 0) return EPrompt::OnMButtonDown(point);
    // Mouse buttons share one number range with the keys: 1, 2, 4, 5 and 6 are their virtual-key
    // codes.
    BindAwaited(4);
    return 1;
}
int32_t KeyMapPrompt::OnRButtonDown(const plat::Point* point) {
    if (awaitedCode_ < 0) return EPrompt::OnRButtonDown(point);
    BindAwaited(2);
    return 1;
}
int32_t KeyMapPrompt::OnXButton1Down(const plat::Point* point) {
    if (awaitedCode_ < 0) return EPrompt::OnXButton1Down(point);
    BindAwaited(5);
    return 1;
}
int32_t KeyMapPrompt::OnXButton2Down(const plat::Point* point) {
    if (awaitedCode_ < 0) return EPrompt::OnXButton2Down(point);
    BindAwaited(6);
    return 1;
}

int32_t KeyMapPrompt::OnLButtonDown(const plat::Point* point) {
    if (awaitedCode_ >= 0) {
        SpriteControl* button = FindControl(AwaitedButtonName().Text());
        if (button && button->HitTest(point)) {
            BindAwaited(1);
            // BindAwaited has already ended the wait, so without this flag the release of the same
            // click would reach the base prompt as an ordinary one.
            swallowButtonUp_ = 1;
            return 1;
        }
        // The press then goes on to the base prompt, so it can still act on whatever control it
        // hit.
        awaitedCode_ = -1;
    }
    return EPrompt::OnLButtonDown(point);
}

int32_t KeyMapPrompt::OnLButtonUp(const plat::Point* point) {
    if (awaitedCode_ >= 0 || swallowButtonUp_) {
        swallowButtonUp_ = 0;
        return 1;
    }
    return EPrompt::OnLButtonUp(point);
}

// Moves are held back during the wait, so the base prompt does not react to the pointer.
int32_t KeyMapPrompt::OnMouseMove(const plat::Point* point) {
    return awaitedCode_ >= 0 ? 1 : EPrompt::OnMouseMove(point);
}
int32_t KeyMapPrompt::OnChar(uint32_t character, uint32_t flags) {
    return awaitedCode_ >= 0 ? 1 : EPrompt::OnChar(character, flags);
}

void KeyMapPrompt::Update() {
    if (awaitedCode_ >= 0) {
        const std::string select = std::string(AwaitedButtonName().Text()) + " select";
        RunControlCommand(select.c_str());
    }
    EPrompt::Update();
}

void KeyMapPrompt::Draw() {
    EPrompt::Draw();
    if (bindMessage_.IsEmpty() || !messageFont_) return;
    const plat::Point origin{0, 0};
    messageFont_->DrawTextBox(bindMessage_.Text(), PromptScreen(), &origin, &kMessageBox, 0, 0, 0, nullptr);
}

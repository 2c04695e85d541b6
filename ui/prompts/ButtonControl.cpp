/*
 * Turns mouse input, elapsed time and command words into state changes, drawn frames and codes
 * posted to the owning prompt. The state value doubles as the sprite frame number before clamping.
 * One pointer shared by all buttons, hotButton in the prompt state, names the hot one; SetHot and
 * LeaveHot keep it in step with state. The derived kinds nest the base button's property text as
 * their first group and append their own fields, so the reading order in a LoadProps has to match
 * the writing order in its SaveProps.
 */
#include "ui/prompts/ButtonControl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PropText.h"

using namespace proptext;

ButtonControl::~ButtonControl() {
    // The shared pointer does not own the button, so it is cleared here; otherwise the next SetHot
    // would read a destroyed control.
    if (ThePromptState().hotButton == this) ThePromptState().hotButton = nullptr;
}

void ButtonControl::Post(int32_t code, const Str& message) const {
    if (code == 0 || !prompt) return;
    PostPromptNotify(prompt, static_cast<uint32_t>(code), message.Text());
}

// Lower-cases the name in place first, so the arrow test ignores case: "BigArrow" becomes
// "bigarrow" and gives a click that repeats while held. The base class then resolves the
// lower-case name.
void ButtonControl::ResolveSprite() {
    std::string lower = spriteName.Text();
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    spriteName.Assign(lower.c_str());
    isArrow = lower.find("arrow") != std::string::npos;
    // A deadline left from before the sprite changed would make the next Update click by itself.
    if (isArrow) repeatDue = 0;
    SpriteControl::ResolveSprite();
}

void ButtonControl::SetHot() {
    PromptState& ps = ThePromptState();
    ButtonControl* other = ps.hotButton;
    if (other && other != this && prompt && prompt->IsControlBefore(other, this)) return;
    // Only a button still marked hot is reset, so one that has since become pressed or disabled
    // keeps that state.
    if (other && other != this && other->state == kHot) other->state = kNormal;
    ps.hotButton = this;
    // Tests the old state and so must come before the assignment: entering from normal plays the
    // rollover sound, while a release that goes from pressed back to hot does not.
    if (state == kNormal) PlayControlSound(rolloverSound.Text());
    state = kHot;
}

void ButtonControl::LeaveHot(int32_t newState) {
    // Another button may already have become hot, so the pointer is cleared only if it still names
    // this one.
    if (ThePromptState().hotButton == this) ThePromptState().hotButton = nullptr;
    state = newState;
}

void ButtonControl::Enable() {
    // Leaves a hot or pressed button as it is. The "enable" command in RunButtonCommand differs:
    // it forces normal from any state.
    if (state == kDisabled) LeaveHot(kNormal);
}

void ButtonControl::Disable() {
    LeaveHot(kDisabled);
}

int32_t ButtonControl::OnLButtonDown(const plat::Point* point) {
    if (!EditorHasIt() && state != kDisabled && HitTest(point)) {
        LeaveHot(kPressed);
        // Every kind of button gets a deadline here, but Update acts on it only for arrows.
        repeatDue = plat::timeGetTime() + kFirstRepeatMs;
        // Zero means that no repeat is pending, so a sum that wraps to exactly 0 becomes 1.
        if (repeatDue == 0) repeatDue = 1;
    }
    return SpriteControl::OnLButtonDown(point);
}

int32_t ButtonControl::OnMouseMove(const plat::Point* point) {
    // While bit 0 of mouseFlags is set, moves do not touch the state: a pressed button stays
    // pressed even with the pointer outside it, and OnLButtonUp decides whether it was a click.
    if (!EditorHasIt() && !(mouseFlags & 1) && state != kDisabled) {
        if (HitTest(point)) {
            if (state != kHot) {
                Post(rollOnCode, rollOnText);
                SetHot();
            }
        } else {
            if (state == kHot) Post(rollOffCode, rollOffText);
            // Also returns a pressed button to normal, but the roll-off code is posted only when
            // leaving hot.
            if (state != kNormal) LeaveHot(kNormal);
        }
    }
    return SpriteControl::OnMouseMove(point);
}

int32_t ButtonControl::OnLButtonUp(const plat::Point* point) {
    const int32_t answer = SpriteControl::OnLButtonUp(point);
    // The capture is released now, so this is where the pointer really is.
    const bool hit = HitTest(point) != 0;
    if (EditorHasIt()) return answer;
    // Cleared before the disabled test, so a button that was disabled while held stops repeating
    // too.
    repeatDue = 0;
    if (state == kDisabled) return answer;
    if (hit && state == kPressed) {
        SetHot();
        Click();
    } else if (state != kNormal) {
        LeaveHot(kNormal);
    }
    return answer;
}

int32_t ButtonControl::OnChar(uint32_t character, uint32_t flags) {
    return SpriteControl::OnChar(character, flags);
}

void ButtonControl::Update() {
    SpriteControl::Update();
    // The signed difference keeps working when the millisecond clock wraps: due at 0xFFFFFFF0 and
    // now 0x10 gives 32, which counts as reached.
    if (isArrow && repeatDue && static_cast<int32_t>(plat::timeGetTime() - repeatDue) >= 0) {
        // Counted from now and not from the missed deadline, so a long frame yields one click and
        // not a burst.
        repeatDue = plat::timeGetTime() + kRepeatMs;
        if (repeatDue == 0) repeatDue = 1;
        Click();
    }
}

void ButtonControl::Click() {
    Post(clickCode, clickText);
    PlayControlSound(clickSound.Text());
}

int32_t ButtonControl::StateFrame(int32_t s) const {
    // A sprite with two frames shows frame 1 for hot, pressed and disabled alike. The lower bound
    // is applied last, so a frameCount of 0 still gives frame 0.
    return std::max(0, std::min(s, frameCount - 1));
}

void ButtonControl::Draw() {
    frame = StateFrame(state);
    SpriteControl::Draw();
}

// Matches the trimmed word without regard to case and returns false for an unknown one. "select"
// only shows the button pressed; it posts no click.
bool ButtonControl::RunButtonCommand(const char* command) {
    const std::string word = Trim(command ? command : "");
    if (EqualNoCase(word, "disable"))
        Disable();
    else if (EqualNoCase(word, "enable"))
        LeaveHot(kNormal);
    else if (EqualNoCase(word, "select"))
        LeaveHot(kPressed);
    else
        return false;
    return true;
}

void ButtonControl::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t) {
    const char* command = ControlCommandText(code, argument1);
    if (command && !RunBaseCommand(command)) RunButtonCommand(command);
}

// Reads the sprite group, then the numbers, then the texts. Below version 2 the numbers are frame
// count, click and roll-on code; versions 2 to 5 drop the frame count; from 6 on a roll-off code,
// its text and two sound names are added. A return of 0 can come after the sprite part has already
// been applied.
int32_t ButtonControl::LoadProps(const char* properties, int32_t version) {
    Reader reader(properties ? properties : "");
    std::string spritePart;
    if (!reader.Group(spritePart) || !SpriteControl::LoadProps(spritePart.c_str(), version)) return 0;
    const int32_t numbers = version < 2 ? 3 : version < 6 ? 2 : 3;
    int32_t n[3] = {};
    for (int32_t i = 0; i < numbers; ++i) {
        std::string word;
        if (!reader.Word(word)) return 0;
        n[i] = ToInt(word);
    }
    const int32_t* codes = n;
    if (version < 2) {
        frameCount = n[0];
        // Skips the frame count so that the codes line up: "4 100 101" gives 4 frames, click code
        // 100 and roll-on code 101.
        codes = n + 1;
    }
    clickCode = codes[0];
    rollOnCode = codes[1];
    rollOffCode = version >= 6 ? codes[2] : 0;
    std::string texts[3];
    const int32_t captions = version >= 6 ? 3 : 2;
    for (int32_t i = 0; i < captions; ++i)
        if (!reader.Group(texts[i])) return 0;
    clickText.Assign(texts[0].c_str());
    rollOnText.Assign(texts[1].c_str());
    rollOffText.Assign(version >= 6 ? texts[2].c_str() : "0");
    std::string click, rollover;
    // Both names have to be present; if either is missing, both sounds take their defaults.
    const bool sounds = version >= 6 && reader.Group(click) && reader.Group(rollover);
    clickSound.Assign(sounds ? click.c_str() : isArrow ? "Rollover" : "Chirp");
    rolloverSound.Assign(sounds ? rollover.c_str() : "Rollover");
    // A frame number below 4 serves as the starting state, so 3 starts the button disabled. Hot
    // goes through SetHot, because the shared pointer has to follow.
    if (frame < 4 && frame != state) {
        if (frame == kHot)
            SetHot();
        else
            state = frame;
    }
    return 1;
}

void ButtonControl::SaveProps(Str& out) {
    Str inner;
    SpriteControl::SaveProps(inner);
    char numbers[48];
    // Writes the version 6 layout whatever version was loaded, so the text must be read back as
    // version 6 or later.
    std::snprintf(numbers, sizeof numbers, "%d %d %d ", clickCode, rollOnCode, rollOffCode);
    const std::string s = "(" + std::string(inner.Text()) + numbers + "(" + clickText.Text() + ") (" +
                          rollOnText.Text() + ") (" + rollOffText.Text() + ") (" + clickSound.Text() + ") (" +
                          rolloverSound.Text() + "))";
    out.Append(s.c_str());
}

TextButtonControl::TextButtonControl(const plat::Point& position)
    : ButtonControl(position), inner(std::make_unique<TextControl>(position)) {
    inner->container = this;
}

void TextButtonControl::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    ButtonControl::HandleMessage(code, argument1, argument2);
    inner->HandleMessage(code, argument1, argument2);
}

void TextButtonControl::Update() {
    ButtonControl::Update();
    inner->Update();
}

void TextButtonControl::SetPosition(const plat::Point* point) {
    ButtonControl::SetPosition(point);
    if (inner) inner->SetPosition(point);
}

void TextButtonControl::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ButtonControl::SetRect(left, top, right, bottom);
    if (inner) inner->SetRect(left, top, right, bottom);
}

void TextButtonControl::ResizeTo(const plat::Point* point) {
    ButtonControl::ResizeTo(point);
    // Uses the rectangle the base resize has just produced, which keeps text and sprite the same
    // size.
    inner->SetRect(rect.left, rect.top, rect.right, rect.bottom);
}

void TextButtonControl::DrawAsButton() {
    frame = StateFrame(state);
    SpriteControl::Draw();
    const Str& fontOfState = state == kHot        ? hotFont
                             : state == kPressed  ? pressedFont
                             : state == kDisabled ? disabledFont
                                                  : normalFont;
    // Each draw overwrites the inner text's font, so afterwards it holds the font of the last
    // drawn state; normalFont keeps the real one.
    inner->fontName = fontOfState;
    inner->ApplyFont();
    inner->Draw();
}

void TextButtonControl::Draw() {
    if (IsVisible()) DrawAsButton();
}

int32_t TextButtonControl::LoadProps(const char* properties, int32_t version) {
    Reader reader(properties ? properties : "");
    std::string buttonPart, textPart;
    if (!reader.Group(buttonPart) || !ButtonControl::LoadProps(buttonPart.c_str(), version)) return 0;
    if (!reader.Group(textPart) || !inner->LoadProps(textPart.c_str(), version)) return 0;
    // The normal font is stored within the text part; only the other three have words of their
    // own, in the order pressed, hot, disabled.
    normalFont = inner->fontName;
    if (version < 4) {
        pressedFont = hotFont = disabledFont = inner->fontName;
    } else {
        std::string pressed, hot, disabled;
        if (!reader.Word(pressed) || !reader.Word(hot) || !reader.Word(disabled)) return 0;
        pressedFont.Assign(pressed.c_str());
        hotFont.Assign(hot.c_str());
        disabledFont.Assign(disabled.c_str());
    }
    inner->Show();
    return 1;
}

void TextButtonControl::SaveProps(Str& out) {
    // Undoes the font swap made by drawing; a button saved while hot would otherwise store its hot
    // font as the normal one.
    inner->fontName = normalFont;
    Str button, text;
    ButtonControl::SaveProps(button);
    inner->SaveProps(text);
    const std::string s = "(" + std::string(button.Text()) + text.Text() + pressedFont.Text() + " " + hotFont.Text() +
                          " " + disabledFont.Text() + ")";
    out.Append(s.c_str());
}

int32_t ToggleButtonControl::LoadProps(const char* properties, int32_t version) {
    Reader reader(properties ? properties : "");
    std::string buttonPart, word, text;
    if (!reader.Group(buttonPart) || !ButtonControl::LoadProps(buttonPart.c_str(), version)) return 0;
    if (!reader.Word(word) || !reader.Group(text) || !reader.Word(stateWordBuffer_)) return 0;
    offCode = ToInt(word);
    offText.Assign(text.c_str());
    stateSource.Assign(stateWordBuffer_.c_str());
    // A leading '#' names a prompt variable that is exchanged with isOn; any other word is a
    // number, and nonzero means on.
    if (stateSource.Text()[0] == '#') {
        ExchangePromptVar(stateSource.Text() + 1, PromptVarSlot::Integer(&isOn));
    } else {
        isOn = ToInt(stateSource.Text()) != 0;
    }
    return 1;
}

void ToggleButtonControl::SaveProps(Str& out) {
    Str button;
    ButtonControl::SaveProps(button);
    char code[16];
    std::snprintf(code, sizeof code, "%d (", offCode);
    // Saves the source word and not the current isOn, so a '#' name survives and clicks do not
    // alter the stored start value.
    out.Append(("(" + std::string(button.Text()) + code + offText.Text() + ")" + stateSource.Text() + ")").c_str());
}

// isOn flips after the post in both directions, so the code sent depends on the state before the
// click: clickCode when switching on, offCode when switching off.
void ToggleButtonControl::Click() {
    if (!isOn) {
        Post(clickCode, clickText);
        PlayControlSound(clickSound.Text());
        isOn = 1;
    } else {
        PlayControlSound(clickSound.Text());
        Post(offCode, offText);
        isOn = 0;
    }
}

int32_t ToggleButtonControl::ShownFrame() const {
    // While off, the frames are those of a plain button. While on, normal shows 2, pressed 0, hot
    // 5 if there are six frames, and disabled 4 if there are five.
    if (!isOn) return StateFrame(state);
    int32_t f = 0;
    switch (state) {
    case kNormal:
        f = 2;
        break;
    case kHot:
        f = frameCount >= 6 ? 5 : 2;
        break;
    case kPressed:
        f = 0;
        break;
    default:
        f = frameCount >= 5 ? 4 : 3;
    }
    // With three frames, a disabled button that is on asks for frame 3 and gets 2.
    f = std::min(f, frameCount - 1);
    return f < 1 ? 0 : f;
}

void ToggleButtonControl::Draw() {
    frame = ShownFrame();
    SpriteControl::Draw();
}

int32_t SemaphoreButtonControl::LoadProps(const char* properties, int32_t version) {
    Reader reader(properties ? properties : "");
    std::string buttonPart, word;
    if (!reader.Group(buttonPart) || !ButtonControl::LoadProps(buttonPart.c_str(), version)) return 0;
    if (!reader.Word(word)) return 0;
    semaphoreSource.Assign(word.c_str());
    std::string code, text;
    // The code and text are optional; without them showCode is 0 and Post sends nothing when the
    // flag rises.
    if (reader.Word(code) && reader.Group(text)) {
        showCode = ToInt(code);
        showText.Assign(text.c_str());
    } else {
        showCode = 0;
        showText.Assign("0");
    }
    semaphoreShown = 0;
    if (semaphoreSource.Text()[0] == '#')
        AddBinding(semaphoreSource.Text() + 1, PromptVarSlot::Integer(&semaphoreShown), true);
    return 1;
}

void SemaphoreButtonControl::SaveProps(Str& out) {
    Str button;
    ButtonControl::SaveProps(button);
    char code[16];
    std::snprintf(code, sizeof code, " %d (", showCode);
    out.Append(("(" + std::string(button.Text()) + semaphoreSource.Text() + code + showText.Text() + "))").c_str());
}

// Does not raise the flag itself: it sends the prompt a command addressed to this control's name,
// and HandleMessage raises the flag when that command arrives.
void SemaphoreButtonControl::Click() {
    Post(clickCode, clickText);
    PlayControlSound(clickSound.Text());
    semaphoreCommand.Assign((std::string(name.Text()) + " showsemaphore").c_str());
    if (prompt) PostPromptNotify(prompt, kNotifyControlCommand, semaphoreCommand.Text());
}

void SemaphoreButtonControl::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    ButtonControl::HandleMessage(code, argument1, argument2);
    const char* command = ControlCommandText(code, argument1);
    if (!command || !EqualNoCase(Trim(command), "showsemaphore")) return;
    semaphoreShown = 1;
    // Runs after the flag is set, so the bindings are refreshed with the value 1 before showCode
    // is posted.
    RefreshBindings();
    Post(showCode, showText);
}

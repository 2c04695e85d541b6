/*
 * Implements the small message windows and the way they report back to whoever opened them.
 * Buttons and keys lead to the same codes: a key press posts the button's code to the prompt
 * itself, and the handler for that code asks for the prompt to be closed and posts the result to
 * the owner. Owners are held as registry index and serial rather than as pointers. The status
 * prompt differs in that its owner is set separately and its work can end it through Finish.
 */
#include "ui/prompts/MessagePrompts.h"

#include <strings.h>

#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/RegisteredObject.h"
#include "game/app/MenuCommand.h"
#include "game/data/GameFont.h"
#include "game/data/TwoPartList.h"
#include "game/data/UIElementHost.h"
#include "platform/constants.h"
#include "ui/menus/MenuButton.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptHost.h"

namespace {

constexpr uint32_t kClosePromptEvent = 7;
constexpr uint32_t kPanelColour = 0x808080;
constexpr GameSize kNoSize{0, 0};
constexpr PromptButtonSpec kOkayButtons[] = {{kPromptOkayCode, "prompt_okay", 114, 127}};
constexpr PromptButtonSpec kYesNoButtons[] = {{kPromptYesCode, "yes_strip", 70, 130},
                                              {kPromptNoCode, "no_strip", 166, 130}};
constexpr plat::Rect kOkayTextBox{15, 20, 295, 103};
constexpr plat::Rect kYesNoTextBox{19, 20, 290, 103};

// Posting instead of calling the handler lets OnKeyDown return before the code is handled.
void PostToSelf(const RegisteredObject& prompt, uint32_t code) {
    PromptOwner::Of(&prompt).Post(code);
}

// The text word-wrapped in the box, offset by the panel's corner, on the screen sprite.
void DrawPanelText(const PromptBase& prompt, const char* fontName, const char* text, const plat::Rect& box) {
    UIElementHost* host = GetUIElementHost();
    Font* font = host ? host->GetFont(fontName) : nullptr;
    if (!font) return;
    // The box is relative to the panel: with the panel at 165, 100 the okay text box becomes 180,
    // 120, 460, 203.
    const plat::Rect at{box.left + prompt.X(), box.top + prompt.Y(), box.right + prompt.X(), box.bottom + prompt.Y()};
    const plat::Point origin{0, 0};
    font->DrawTextBox(text ? text : "", PromptScreen(), &origin, &at, 0, 0, 0, nullptr);
}

} // namespace

// Keeping no pointer means Post never touches an owner that may have been deleted while the prompt
// was open. A null owner gives a handle that Post ignores.
PromptOwner PromptOwner::Of(const RegisteredObject* owner) {
    PromptOwner o;
    if (owner) o = {owner->RegistryIndex(), owner->Serial(), true};
    return o;
}

void PromptOwner::Post(uint32_t code, const void* data, uint32_t size) const {
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    if (!set || !dispatcher) return;
    // Data and size travel only as a pair; if either is missing, both are sent as 0.
    const bool withData = data && size;
    dispatcher->PostObjectMessage(
        new GameMessage(index, serial, code, withData ? reinterpret_cast<uintptr_t>(data) : 0, withData ? size : 0, 1));
}

// The handlers below still use their members after calling this, so the closing must stay a posted
// event and not delete the prompt at once.
void ClosePromptLater() {
    ThePromptHost().PostAppEvent(kClosePromptEvent);
}

UIElement* MakePromptButton(PromptBase& prompt, const PromptButtonSpec& spec, plat::Point at) {
    auto* button = new MenuButton(spec.spriteName, at, 2, "click", 2);
    // The button keeps its record and posts it at every click, so no message
    // may own it: it is not a record to delete after handling.
    auto* record = new MenuCommand("None", "None", 4, 0, 0);
    record->State = 2;
    button->AddClickMessage(&prompt, spec.code, record);
    // Arrow buttons act on the press itself.
    if (button->IsArrow()) button->activateOnPress = 1;
    button->Show();
    return button;
}

// A null font name falls back to the standard prompt font.
OkayPrompt::OkayPrompt(const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t notifyCode,
                       const char* fontName)
    : PromptBase(kOkayButtons, 1, "Okay_prompt", kNoSize, kPanelColour, pausing), owner_(PromptOwner::Of(owner)),
      text_(text), notifyCode_(notifyCode), fontName_(fontName ? fontName : kPromptFont) {}

// The code is not looked at: whatever message arrives closes the prompt and notifies the owner.
void OkayPrompt::HandleMessage(uint32_t, uintptr_t, uintptr_t) {
    ClosePromptLater();
    owner_.Post(notifyCode_);
}

// Other keys return 0, meaning not handled.
int32_t OkayPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (key != plat::VK_RETURN && key != plat::VK_SPACE && key != plat::VK_ESCAPE) return 0;
    PostToSelf(*this, kPromptOkayCode);
    return 1;
}

void OkayPrompt::Draw() {
    // Tested here as well because the text is drawn by this method, after the panel, and would
    // otherwise appear without it.
    if (!IsVisible()) return;
    PromptBase::Draw();
    DrawPanelText(*this, fontName_.Text(), text_.Text(), kOkayTextBox);
}

YesNoPrompt::YesNoPrompt(const RegisteredObject* owner, const char* question, int32_t pausing, uint32_t yesCode,
                         uint32_t noCode)
    : PromptBase(kYesNoButtons, 2, "YesNoPrompt", kNoSize, kPanelColour, pausing), owner_(PromptOwner::Of(owner)),
      question_(question), yesCode_(yesCode), noCode_(noCode) {}

void YesNoPrompt::HandleMessage(uint32_t code, uintptr_t, uintptr_t) {
    ClosePromptLater();
    // Every code other than yes counts as no.
    owner_.Post(code == kPromptYesCode ? yesCode_ : noCode_);
}

int32_t YesNoPrompt::OnKeyDown(uint32_t key, uint32_t) {
    // Letter keys arrive as virtual-key codes, which equal the capitals, so Y works with or
    // without Shift.
    if (key == plat::VK_RETURN || key == plat::VK_SPACE || key == 'Y') {
        PostToSelf(*this, kPromptYesCode);
        return 1;
    }
    if (key == plat::VK_ESCAPE || key == 'N') {
        PostToSelf(*this, kPromptNoCode);
        return 1;
    }
    return 0;
}

void YesNoPrompt::Draw() {
    if (!IsVisible()) return;
    PromptBase::Draw();
    DrawPanelText(*this, kPromptFont, question_.Text(), kYesNoTextBox);
}

// Has to be called before the prompt ends, since the owner and the three codes are read only when
// a result is posted.
void StatusPrompt::SetOwner(const RegisteredObject* owner, uint32_t finishCode, uint32_t cancelCode,
                            uint32_t okayCode) {
    owner_ = PromptOwner::Of(owner);
    finishCode_ = finishCode;
    cancelCode_ = cancelCode;
    okayCode_ = okayCode;
}

// Finds the first container named "ctrStatus", in any case, that holds a two-part list; one with
// another element is passed over. Null when there is none.
TwoPartList* StatusPrompt::StatusList() const {
    // Looked up each time, so that a deleted or retyped container leaves nothing behind.
    for (int32_t i = 0; i < ControlCount(); ++i)
        if (auto* container = dynamic_cast<ContainerControl*>(Control(i));
            container && strcasecmp(container->name.Text(), "ctrStatus") == 0)
            if (auto* list = dynamic_cast<TwoPartList*>(container->Element())) return list;
    return nullptr;
}

// Adds a row below the earlier ones instead of replacing them; without a status list the text is
// dropped.
void StatusPrompt::SetText(const char* text) {
    if (TwoPartList* list = StatusList()) list->AddRow(text ? text : "", 0);
}

// Ends the prompt from the side of the work, handing its result to the owner; neither OnOkay nor
// OnCancel runs.
void StatusPrompt::Finish(const void* data, uint32_t size) {
    ClosePromptLater();
    owner_.Post(finishCode_, data, size);
}

int32_t StatusPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (key != plat::VK_ESCAPE) return 0;
    PostToSelf(*this, kStatusCancelCode);
    return 1;
}

// The hook runs first, so a derived class can act before the close is requested and the owner is
// told. These two codes are not passed on to the base prompt.
void StatusPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kPromptOkayCode) {
        OnOkay();
        ClosePromptLater();
        owner_.Post(okayCode_);
    } else if (code == kStatusCancelCode) {
        OnCancel();
        ClosePromptLater();
        owner_.Post(cancelCode_);
    } else {
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

int32_t StatusPrompt::AddControl(SpriteControl* control) {
    return EPrompt::AddControl(control);
}

void StatusPrompt::Draw() {
    if (IsVisible()) EPrompt::Draw();
}

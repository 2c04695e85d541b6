/*
 * Runs a prompt as an ordered list of controls that may lie over another prompt. Presses and keys
 * are offered to the controls until one takes them, then to the prompt below when keepUnderlying
 * is set. Commands come back as messages: PostPromptNotify queues a text, and HandleMessage passes
 * it through HandlePromptMessage to the console, the editor, the prompt or named controls. Focus,
 * capture and the edited control are in a state shared by all prompts, so making or initialising
 * one clears the focus of the others. List order decides who is offered input first and where Tab
 * goes next.
 */
#include "ui/prompts/EPrompt.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "game/app/PromptMusic.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/SpriteControl.h"

namespace {

constexpr float kDimAlpha = 0.3f;
// Bits of the key data in Windows key messages: bit 29 is set while Alt is held, bit 31 when the
// key is being released.
constexpr uint32_t kKeyDataAlt = 1u << 29;
constexpr uint32_t kKeyDataUp = 1u << 31;

} // namespace

// The message names the prompt by registry index and serial, not by pointer. The length counts the
// closing zero, since the handler reads the copy as a C string; a null text is sent as one zero
// byte. Without a prompt or dispatcher nothing is queued.
void PostPromptNotify(const PromptBase* prompt, uint32_t code, const char* text) {
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    if (!prompt || !dispatcher) return;
    const char* body = text ? text : "";
    // The message carries its own copy, freed with it whether it is delivered or dropped.
    dispatcher->PostObjectMessage(new GameMessage(prompt->RegistryIndex(), prompt->Serial(), code,
                                                  reinterpret_cast<uintptr_t>(body), std::strlen(body) + 1, 1));
}

EPrompt::EPrompt(const PromptButtonSpec* buttons, int32_t buttonCount, const char* background, GameSize size,
                 uint32_t fill, int32_t pauses)
    : PromptBase(buttons, buttonCount, background, size, fill, pauses) {
    // Cleared because the destructor below frees the controls itself.
    ownsControls = 0;
    PromptState& state = ThePromptState();
    state.focus = nullptr;
    // Only the first prompt made clears the ring; later prompts leave it as it is.
    if (!state.promptMade) {
        state.promptMade = true;
        ClearPromptSoundRing();
    }
}

EPrompt::~EPrompt() {
    // The front is read afresh each round because deleting a control of this prompt shortens the
    // list. Any other element does not take itself out, so it is erased before it is deleted;
    // otherwise the loop would meet the dead pointer again.
    while (!controls.empty()) {
        UIElement* first = controls.front();
        auto* control = dynamic_cast<SpriteControl*>(first);
        if (control && control->prompt == this) {
            delete control; // takes itself out of the list
        } else {
            controls.erase(controls.begin());
            delete first;
        }
    }
    RemovePromptMusic(this);
}

// Gives null for an index out of range and also for an element that is not a SpriteControl, so
// loops over indices must test each result.
SpriteControl* EPrompt::Control(int32_t index) const {
    if (index < 0 || index >= ControlCount()) return nullptr;
    return dynamic_cast<SpriteControl*>(controls[static_cast<size_t>(index)]);
}

// Ignores case and returns the first match in list order when names repeat. The wanted name must
// not be null.
SpriteControl* EPrompt::FindControl(const char* wanted) const {
    for (UIElement* element : controls)
        if (auto* control = dynamic_cast<SpriteControl*>(element);
            control && strcasecmp(control->name.Text(), wanted) == 0)
            return control;
    return nullptr;
}

int32_t EPrompt::Init(const char* promptName, const char* background, const plat::Rect& rect, uint32_t colour,
                      PromptBase* below) {
    underlying = below;
    name.Assign(promptName);
    // Prompts whose names begin with edit_ belong to the editor and are never made editable. The
    // loops below reach controls added before Init; later ones take the flag in AddControl.
    const bool editorOwn = promptName && strncasecmp(promptName, "edit_", 5) == 0;
    if (!editorOwn) {
        if (PromptEditingAllowed()) {
            editable = 1;
            for (int32_t i = 0; i < ControlCount(); ++i)
                if (SpriteControl* c = Control(i)) c->editable = 1;
        }
    } else {
        editable = 0;
        for (int32_t i = 0; i < ControlCount(); ++i)
            if (SpriteControl* c = Control(i)) c->editable = 0;
    }
    backgroundName.Assign(background);
    GEngine* engine = PromptEngine();
    this->background = engine ? engine->FindOrCreateSprite(background ? background : "", true) : 0;
    panel = rect;
    // A right edge of 0 means that no size was given, so the background sprite supplies it. At
    // left 100 and top 50, a 320x200 sprite gives right 420 and bottom 250.
    if (rect.right == 0 && this->background) {
        const GameSize size = PromptSpriteSize(this->background);
        panel = {rect.left, rect.top, rect.left + size.width, rect.top + size.height};
    }
    fillColour = colour;
    PromptState& state = ThePromptState();
    // These pointers are shared and may still refer to a control of another prompt.
    state.capture = nullptr;
    state.focus = nullptr;
    return 1;
}

void EPrompt::Show() {
    if (IsVisible()) return;
    // Noted before the base call, which may create the backdrop. Only a new one is painted, so one
    // that was already there is not dimmed twice.
    const bool hadBackdrop = backdrop != 0;
    PromptBase::Show();
    GEngine* engine = PromptEngine();
    if (!hadBackdrop && backdrop && engine) {
        // The dimming comes before the background picture, which would otherwise be darkened too.
        engine->FillSprite(backdrop, 0x000000, nullptr, kDimAlpha);
        if (background) {
            const plat::Point at{x_, y_};
            engine->BlitSprite(backdrop, background, &at, nullptr);
        }
    }
}

void EPrompt::Hide() {
    if (IsVisible()) PromptBase::Hide();
}

void EPrompt::Draw() {
    // The prompt below is drawn first, and is drawn even while this one is hidden.
    if (keepUnderlying && underlying) {
        underlying->Draw();
        if (!IsVisible()) return;
        if (GEngine* engine = PromptEngine(); engine && background) {
            const plat::Point at{x_, y_};
            engine->BlitSprite(PromptScreen(), background, &at, nullptr);
        }
        // Drawn from last to first, so control 0 ends up on top, in keeping with its being offered
        // input first. The size is checked again each turn because a Draw may shorten the list.
        for (size_t i = controls.size(); i-- > 0;)
            if (i < controls.size() && controls[i]) controls[i]->Draw();
        return;
    }
    PromptBase::Draw();
}

void EPrompt::Update() {
    if (IsVisible()) {
        if (PromptEditMode()) {
            // The index moves on only when nothing was deleted: a deletion brings the next control
            // to the same index.
            for (int32_t i = 0; i < ControlCount();) {
                SpriteControl* c = Control(i);
                if (c && c->deletePending)
                    delete c;
                else
                    ++i;
            }
        }
        PromptBase::Update();
    }
    // Stands outside the visibility test, so the prompt below keeps running while this one is
    // hidden.
    if (keepUnderlying && underlying) {
        underlying->Show();
        underlying->Update();
    }
}

int32_t EPrompt::OnLButtonDown(const plat::Point* point) {
    if (DispatchToControls(&UIElement::OnLButtonDown, point)) return 1;
    return keepUnderlying && underlying ? underlying->OnLButtonDown(point) : 0;
}

int32_t EPrompt::OnLButtonUp(const plat::Point* point) {
    // In edit mode the focus is dropped before the controls see the release, so one of them may
    // take it again.
    if (PromptEditMode()) ThePromptState().focus = nullptr;
    if (DispatchToControls(&UIElement::OnLButtonUp, point)) return 1;
    return keepUnderlying && underlying ? underlying->OnLButtonUp(point) : 0;
}

int32_t EPrompt::OnMouseMove(const plat::Point* point) {
    // Cleared first, so a control under the pointer can set its own label during the dispatch. A
    // move is not used up: the prompt below sees it as well, and the result is always 0.
    ThePromptHost().SetStatusLabelText(nullptr);
    DispatchToControls(&UIElement::OnMouseMove, point);
    if (keepUnderlying && underlying) underlying->OnMouseMove(point);
    return 0;
}

namespace {

// Walks by index and reads the size each turn, since a handler may add or remove controls, which
// would invalidate iterators. The first nonzero answer ends the walk.
int32_t OfferPoint(const std::vector<UIElement*>& controls, PromptBase::PointOperation operation,
                   const plat::Point* point) {
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] && (controls[i]->*operation)(point)) return 1;
    return 0;
}

} // namespace

int32_t EPrompt::OnMButtonDown(const plat::Point* point) {
    if (OfferPoint(controls, &UIElement::OnMButtonDown, point)) return 1;
    return keepUnderlying && underlying ? underlying->OnMButtonDown(point) : 0;
}

int32_t EPrompt::OnMButtonUp(const plat::Point* point) {
    if (OfferPoint(controls, &UIElement::OnMButtonUp, point)) return 1;
    return keepUnderlying && underlying ? underlying->OnMButtonUp(point) : 0;
}

int32_t EPrompt::OnRButtonDown(const plat::Point* point) {
    if (OfferPoint(controls, &UIElement::OnRButtonDown, point)) return 1;
    return keepUnderlying && underlying ? underlying->OnRButtonDown(point) : 0;
}

int32_t EPrompt::OnRButtonUp(const plat::Point* point) {
    if (OfferPoint(controls, &UIElement::OnRButtonUp, point)) return 1;
    return keepUnderlying && underlying ? underlying->OnRButtonUp(point) : 0;
}

// The same walk for keys. The call through the member pointer is virtual, so the prompt below runs
// its own override and can pass the key further down.
int32_t EPrompt::OfferKey(int32_t (UIElement::*operation)(uint32_t, uint32_t), uint32_t code, uint32_t flags) {
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] && (controls[i]->*operation)(code, flags)) return 1;
    return keepUnderlying && underlying ? (underlying->*operation)(code, flags) : 0;
}

int32_t EPrompt::OnKeyDown(uint32_t key, uint32_t flags) {
    return OfferKey(&UIElement::OnKeyDown, key, flags);
}

int32_t EPrompt::OnKeyUp(uint32_t key, uint32_t flags) {
    return OfferKey(&UIElement::OnKeyUp, key, flags);
}

int32_t EPrompt::OnChar(uint32_t character, uint32_t flags) {
    // Flags of 0x20000000 count as Alt, while 0xA0000000, a release, do not. An Alt character the
    // editor refuses still goes on to the controls.
    const bool alt = (flags & kKeyDataAlt) && !(flags & kKeyDataUp);
    if (alt && OnEditorKey(character)) return 1;
    // Tab is used up here even when no other control can take the focus. In edit mode it reaches
    // the controls as an ordinary character.
    if (!alt && character == '\t' && !PromptEditMode()) {
        FocusNextControl();
        return 1;
    }
    return OfferKey(&UIElement::OnChar, character, flags);
}

// Does not call the prompt below; the result tells the caller whether to go on. A visible prompt
// without keepUnderlying returns 1 even when no control took the event, which blocks whatever lies
// beneath.
int32_t EPrompt::DispatchPointer(PointOperation operation, const plat::Point* point) {
    if (!IsVisible()) return 0;
    if (OfferPoint(controls, operation, point)) return 1;
    return keepUnderlying ? 0 : 1;
}

void EPrompt::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    {
        // The inner block closes the busy scope before FinishPendingDelete runs. That call may end
        // this prompt, so it must stay last and no member may be used after it.
        BusyScope busy(*this);
        HandleNotify(code, argument1, argument2);
    }
    FinishPendingDelete();
}

void EPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    HandlePromptMessage(code, argument1, argument2);
}

void EPrompt::HandlePromptMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    // For the command codes argument1 is a text pointer carried as an integer, with null read as
    // empty. Other codes pass both arguments on untouched, to every control and without stopping
    // at the first.
    const char* text = argument1 ? reinterpret_cast<const char*>(argument1) : "";
    switch (code) {
    case kNotifyConsoleCommand:
        RunConsoleCommand(text);
        return;
    case kNotifyXEdit:
        RunXEditCommand(text);
        return;
    case kNotifyPromptCommand:
    case kNotifyPromptCommandOwned:
        RunPromptCommand(text);
        return;
    case kNotifyControlCommand:
        RunControlCommand(text);
        return;
    default:
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i]) controls[i]->HandleMessage(code, argument1, argument2);
    }
}

int32_t EPrompt::RunConsoleCommand(const char* text) {
    if (!text || !*text) return 0;
    ThePromptHost().ExecuteCommand(text);
    return 1;
}

int32_t EPrompt::RunXEditCommand(const char* text) {
    SpriteControl* target = ThePromptState().propertyTarget;
    if (!text || !*text || !target) return 0;
    target->EditProperty(text);
    return 1;
}

void EPrompt::RunControlCommand(const char* text) {
    std::string target = text ? text : "", rest;
    // Splits at the first blank: "Title hide now" sends "hide now" to the controls named Title.
    // Without a blank, or with nothing after it, the command is dropped.
    const size_t blank = target.find(' ');
    if (blank == std::string::npos) return;
    rest = target.substr(blank + 1);
    target.resize(blank);
    if (rest.empty()) return;
    // A command may delete or add controls; walk a copy and skip those gone.
    const std::vector<UIElement*> snapshot = controls;
    for (UIElement* element : snapshot) {
        // Must come before the cast: it compares only the pointer, whereas dynamic_cast would read
        // a control that may already be deleted.
        if (IndexOfControl(element) < 0) continue;
        auto* control = dynamic_cast<SpriteControl*>(element);
        if (!control) continue;
        if (strcasecmp(target.c_str(), "all") == 0 || strcasecmp(target.c_str(), control->name.Text()) == 0)
            control->HandleMessage(kControlCommand, reinterpret_cast<uintptr_t>(rest.c_str()), rest.size() + 1);
    }
}

int32_t EPrompt::AddControl(SpriteControl* control) {
    if (!control) return -1;
    // A control may be in only one list. If the old prompt kept it, that prompt's destructor would
    // delete it as a foreign element while this one still held it.
    if (control->prompt) control->prompt->RemoveControl(control);
    control->prompt = this;
    control->editable = editable;
    controls.push_back(control);
    return ControlCount() - 1;
}

// Modes 0 and 1 move one place towards the front or back, 2 and 3 all the way. A control that is
// missing or already at that end leaves the list alone and returns the mode itself, so for mode 0
// the result does not tell a move from none.
int32_t EPrompt::ReorderControl(SpriteControl* control, int32_t mode) {
    const int32_t i = IndexOfControl(control), n = ControlCount();
    if (i < 0) return mode;
    auto at = controls.begin() + i;
    switch (mode) {
    case 0:
        if (i == 0) return mode;
        std::iter_swap(at, at - 1);
        return 0;
    case 1:
        if (i >= n - 1) return mode;
        std::iter_swap(at, at + 1);
        return 0;
    case 2:
        if (i == 0) return mode;
        // Rotating keeps the order of the rest: with A B C D, moving C to the front gives C A B D.
        // A swap with the first would disturb the others.
        std::rotate(controls.begin(), at, at + 1);
        return 0;
    case 3:
        if (i >= n - 1) return mode;
        std::rotate(at, at + 1, controls.end());
        return 0;
    default:
        return mode;
    }
}

// Whichever is met first in the list decides. If neither is there the answer is 0.
int32_t EPrompt::IsControlBefore(const SpriteControl* a, const SpriteControl* b) const {
    for (UIElement* element : controls) {
        if (element == a) return 1;
        if (element == b) return 0;
    }
    return 0;
}

void EPrompt::FocusNextControl() {
    const int32_t n = ControlCount();
    if (n < 2) return;
    PromptState& state = ThePromptState();
    const int32_t c = state.focus ? IndexOfControl(state.focus) : 0;
    // The focus is on a control of another prompt, so there is no place to go on from and the
    // first tab stop of this list takes it.
    if (state.focus && c < 0) {
        for (int32_t i = 0; i < n; ++i)
            if (SpriteControl* control = Control(i); control && control->tabStop) {
                state.focus = control;
                return;
            }
        return;
    }
    // Wraps round the end and leaves out the starting place: with four controls and the focus on
    // 2, it tries 3, 0 and 1. If none is a tab stop the focus stays.
    for (int32_t step = 1; step < n; ++step)
        if (SpriteControl* control = Control((c + step) % n); control && control->tabStop) {
            state.focus = control;
            return;
        }
}

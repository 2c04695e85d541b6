/*
 * Builds a centred panel with its buttons, freezes the screen behind it in a sprite and passes
 * drawing, updates and mouse input on to the controls. The constructor settles the position that
 * Show uses for the backdrop; Show makes that backdrop once, and Draw copies it to the screen
 * under the controls. The destructor gives back the backdrop and the owned controls.
 */
#include "game/app/PromptBase.h"

#include <algorithm>
#include <cstdio>

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"

namespace {

PromptButtonMaker gButtonMaker = nullptr;
int32_t gBackdropCounter = 1;
constexpr float kPanelAlpha = 0.75f;

GEngine* Engine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}

ResourceHandle ScreenSprite() {
    GEngine* engine = Engine();
    return engine ? engine->screenSprite : 0;
}

} // namespace

void SetPromptButtonMaker(PromptButtonMaker maker) {
    gButtonMaker = maker;
}

void PromptBase::ResetBackdropCounter() {
    gBackdropCounter = 1;
}

PromptBase::PromptBase(const PromptButtonSpec* buttons, int32_t buttonCount, const char* backgroundName, GameSize size,
                       uint32_t fill, int32_t pauses)
    : fillColour(fill), pausesGame(pauses) {
    GEngine* engine = Engine();
    if (backgroundName && engine) {
        background = engine->FindOrCreateSprite(backgroundName, true);
        // The sprite's own size replaces the caller's before the centring below uses it.
        engine->GetSpriteSize(background, &size);
    }
    const int32_t screenWidth = gEngineGlobals ? gEngineGlobals->gameWidth : 0;
    const int32_t screenHeight = gEngineGlobals ? gEngineGlobals->gameHeight : 0;
    // On an 800 by 600 screen a 300 by 200 panel lands at 250, 200 and its rectangle ends at 550,
    // 400.
    x_ = screenWidth / 2 - size.width / 2;
    y_ = screenHeight / 2 - size.height / 2;
    panel = {x_, y_, x_ + size.width, y_ + size.height};
    for (int32_t i = 0; buttons && i < buttonCount; ++i) {
        // A maker that returns null leaves its button out, so control indexes can fall behind the
        // indexes of the table.
        UIElement* button =
            gButtonMaker ? gButtonMaker(*this, buttons[i], plat::Point{x_ + buttons[i].x, y_ + buttons[i].y}) : nullptr;
        if (button) controls.push_back(button);
    }
    ownsControls = 1;
}

// Background and fill stay 0 here, so Show creates no backdrop for such a prompt.
PromptBase::PromptBase(const char* name, bool pausing) : pausesGame(pausing ? 1 : 0), standInName_(name) {
    ownsControls = 1;
}

PromptBase::~PromptBase() {
    if (backdrop) {
        if (GEngine* engine = Engine()) {
            engine->UnlockSprite(backdrop);
            if (GResource* resource = engine->sprites.AtHandle(backdrop)) engine->sprites.RemoveByName(resource);
        }
    }
    DeleteOwnedControls();
}

void PromptBase::DeleteOwnedControls() {
    // The list is emptied before any control is deleted, so a destructor that looks for itself in
    // controls finds nothing and cannot disturb this loop.
    std::vector<UIElement*> owned;
    owned.swap(controls);
    if (!ownsControls) return;
    for (UIElement* control : owned)
        delete control;
}

int32_t PromptBase::IndexOfControl(const UIElement* control) const {
    auto it = std::find(controls.begin(), controls.end(), control);
    return it == controls.end() ? -1 : static_cast<int32_t>(it - controls.begin());
}

void PromptBase::RemoveControl(const UIElement* control) {
    auto it = std::find(controls.begin(), controls.end(), control);
    if (it != controls.end()) controls.erase(it);
}

bool PromptBase::FinishPendingDelete() {
    if (!deleteWhenIdle_ || busy_ > 0) return false;
    // No member may be touched after this; the result is a constant for that reason.
    delete this;
    return true;
}

void PromptBase::Show() {
    if (IsVisible()) return;
    GEngine* engine = Engine();
    // A backdrop that exists is kept, so showing a hidden prompt again brings back the first
    // picture of the screen.
    if (!backdrop && engine && (background || fillColour)) {
        char name[32];
        std::snprintf(name, sizeof name, "(Prompt%d)", gBackdropCounter++);
        const int32_t width = gEngineGlobals->gameWidth, height = gEngineGlobals->gameHeight;
        backdrop = engine->CreateSprite(name, width, height);
        // The copy is taken before visible_ is set and before any control draws, so the prompt
        // itself is not in it.
        engine->BlitSprite(backdrop, ScreenSprite(), nullptr, nullptr);
        if (background) {
            const plat::Point at{x_, y_};
            engine->BlitSprite(backdrop, background, &at, nullptr);
        } else {
            engine->FillSprite(backdrop, EngineColour(fillColour), &panel, kPanelAlpha);
        }
    }
    visible_ = 1;
}

void PromptBase::Draw() {
    if (!IsVisible()) return;
    GEngine* engine = Engine();
    if (backdrop && engine) engine->BlitSprite(ScreenSprite(), backdrop, nullptr, nullptr);
    // Goes from the last control to index 0, which ends up on top. The index is tested again
    // because a control's Draw may shorten the list.
    for (size_t i = controls.size(); i-- > 0;)
        if (i < controls.size() && controls[i]) controls[i]->Draw();
}

void PromptBase::Update() {
    if (!IsVisible()) return;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]) controls[i]->Update();
}

int32_t PromptBase::DispatchToControls(PointOperation operation, const plat::Point* point) {
    if (!IsVisible()) return 0;
    // The first control with a nonzero answer ends the round, so where two overlap the one with
    // the lower index gets the input.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] && (controls[i]->*operation)(point)) break;
    return 1;
}

void PromptBase::PostTo(const RegisteredObject* owner, uint32_t code) {
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    if (!owner || !dispatcher) return;
    // The message carries the owner's index and serial instead of its pointer, so nothing here
    // keeps the owner alive.
    dispatcher->PostObjectMessage(new GameMessage(owner->RegistryIndex(), owner->Serial(), code, 0, 0, 1));
}

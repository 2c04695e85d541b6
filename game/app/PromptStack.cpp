#include "game/app/PromptStack.h"

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "platform/window.h"

void PromptBase::PostTo(const RegisteredObject* owner, uint32_t code) {
    MessageDispatcher* dispatcher = gEngineGlobals->dispatcher;
    if (!owner || !dispatcher) return;
    dispatcher->PostObjectMessage(new GameMessage(owner->RegistryIndex(), owner->Serial(), code, 0, 0, 0));
}

void PromptStack::Push(PromptBase* prompt) {
    if (!prompt) return;
    if (PromptBase* below = Top())
        below->OnDeactivated();
    else
        plat::GetCursorPos(&savedCursor_);
    prompts_.emplace_back(prompt);
    prompt->Show();
    prompt->OnActivated();
}

void PromptStack::Pop(bool restoreCursor) {
    if (prompts_.empty()) return;
    prompts_.pop_back();
    if (PromptBase* top = Top())
        top->OnActivated();
    else if (restoreCursor)
        plat::SetCursorPos(savedCursor_.x, savedCursor_.y);
}

void PromptStack::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (PromptBase* top = ActiveTop()) top->HandleMessage(code, argument1, argument2);
}

int32_t PromptStack::OnLButtonDown(const plat::Point* point) {
    PromptBase* top = ActiveTop();
    return top ? top->OnLButtonDown(point) : 0;
}

int32_t PromptStack::OnLButtonUp(const plat::Point* point) {
    PromptBase* top = ActiveTop();
    return top ? top->OnLButtonUp(point) : 0;
}

int32_t PromptStack::OnMouseMove(const plat::Point* point) {
    PromptBase* top = ActiveTop();
    return top ? top->OnMouseMove(point) : 0;
}

int32_t PromptStack::OnKeyDown(uint32_t key, uint32_t flags) {
    PromptBase* top = ActiveTop();
    return top ? top->OnKeyDown(key, flags) : 0;
}

int32_t PromptStack::OnKeyUp(uint32_t key, uint32_t flags) {
    PromptBase* top = ActiveTop();
    return top ? top->OnKeyUp(key, flags) : 0;
}

int32_t PromptStack::OnChar(uint32_t character, uint32_t flags) {
    PromptBase* top = ActiveTop();
    return top ? top->OnChar(character, flags) : 0;
}

void PromptStack::Update() {
    if (PromptBase* top = ActiveTop()) top->Update();
}

void PromptStack::Draw() {
    if (PromptBase* top = ActiveTop(); top && top->IsVisible()) top->Draw();
}

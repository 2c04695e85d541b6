/*
 * Owns the open prompts and passes calls to the top one. Push and Pop keep activation in step with
 * the top, while input, updates and drawing reach it only when the stack itself is visible.
 */
#include "game/app/PromptStack.h"

#include "platform/window.h"

PromptStack::~PromptStack() {
    while (!prompts_.empty())
        prompts_.pop_back();
}

int32_t PromptStack::Push(PromptBase* prompt) {
    if (!prompt) return 0;
    // Shown before the prompt below is deactivated, so a new backdrop still pictures the screen as
    // it was.
    prompt->Show();
    if (PromptBase* below = Top())
        below->OnDeactivate();
    else
        plat::GetCursorPos(&savedCursor_);
    prompts_.emplace_back(prompt);
    return prompt->OnActivate();
}

void PromptStack::Pop(bool restoreCursor) {
    if (prompts_.empty()) return;
    // Taken off the list before deletion, so Top no longer returns this prompt while its
    // destructor runs.
    std::unique_ptr<PromptBase> top = std::move(prompts_.back());
    prompts_.pop_back();
    if (top->IsBusy()) {
        // Its own operation popped it; the operation deletes it on return.
        top->DeleteWhenIdle();
        (void)top.release();
    } else {
        top.reset();
    }
    if (PromptBase* next = Top())
        next->OnActivate();
    else if (restoreCursor)
        plat::SetCursorPos(savedCursor_.x, savedCursor_.y);
}

void PromptStack::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (PromptBase* top = ActiveTop()) top->HandleMessage(code, argument1, argument2);
}

// The prompt's own answer is dropped: having a visible top is enough to consume the input.
int32_t PromptStack::Forward(PointOperation operation, const plat::Point* point) {
    PromptBase* top = ActiveTop();
    if (!top) return 0;
    (top->*operation)(point);
    return 1;
}

int32_t PromptStack::ForwardKey(KeyOperation operation, uint32_t code, uint32_t flags) {
    PromptBase* top = ActiveTop();
    if (!top) return 0;
    (top->*operation)(code, flags);
    return 1;
}

void PromptStack::Update() {
    if (PromptBase* top = ActiveTop()) top->Update();
}

void PromptStack::Draw() {
    if (PromptBase* top = ActiveTop()) top->Draw();
}

void PromptStack::SetPosition(const plat::Point* point) {
    // Uses Top and not ActiveTop, so a hidden stack passes the position on too.
    if (PromptBase* top = Top()) top->SetPosition(point);
}

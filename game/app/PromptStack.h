#pragma once
// The application's stack of open prompts; the last is on top, and only the
// top prompt takes input and posted messages. Popping deletes the prompt.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/app/PromptBase.h"

class PromptStack : public UIElement {
public:
    PromptStack() = default;
    ~PromptStack() override = default;

    // Shows the prompt; the one below is deactivated (or, on an empty stack,
    // the cursor position kept), the new one activated.
    void Push(PromptBase* prompt);
    // Deletes the top prompt and activates the new top; an empty stack gets
    // the kept cursor position back while restoreCursor is set.
    void Pop(bool restoreCursor);
    PromptBase* Top() const { return prompts_.empty() ? nullptr : prompts_.back().get(); }
    int32_t Count() const { return static_cast<int32_t>(prompts_.size()); }
    PromptBase* At(int32_t index) const { return prompts_[static_cast<size_t>(index)].get(); }

    // Handed to the top prompt while the stack is visible.
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void Draw() override;

private:
    PromptBase* ActiveTop() const { return IsVisible() ? Top() : nullptr; }

    std::vector<std::unique_ptr<PromptBase>> prompts_;
    plat::Point savedCursor_;
};

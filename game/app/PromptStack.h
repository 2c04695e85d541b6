#pragma once
// The application's stack of open prompts; the last is on top, and only the
// top prompt is updated, drawn and given input. While it holds prompts the
// stack is modal: it consumes every press, release, move and key, while wheel
// turns pass to the layers below. Popping deletes the prompt.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/app/PromptBase.h"

class PromptStack : public UIElement {
public:
    PromptStack() = default;
    ~PromptStack() override;

    // Shows the prompt; the one below is deactivated (or, on an empty stack,
    // the cursor position kept). The new top's activation answer.
    int32_t Push(PromptBase* prompt);
    // Takes the top prompt off and deletes it (after its running operation
    // when it is busy), then activates the new top; an empty stack gets the
    // kept cursor position back while restoreCursor is set.
    void Pop(bool restoreCursor);
    PromptBase* Top() const { return prompts_.empty() ? nullptr : prompts_.back().get(); }
    int32_t Count() const { return static_cast<int32_t>(prompts_.size()); }
    PromptBase* At(int32_t index) const { return prompts_[static_cast<size_t>(index)].get(); }

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override { return Forward(&UIElement::OnLButtonDown, point); }
    int32_t OnMButtonDown(const plat::Point* point) override { return Forward(&UIElement::OnMButtonDown, point); }
    int32_t OnRButtonDown(const plat::Point* point) override { return Forward(&UIElement::OnRButtonDown, point); }
    int32_t OnXButton1Down(const plat::Point* point) override { return Forward(&UIElement::OnXButton1Down, point); }
    int32_t OnXButton2Down(const plat::Point* point) override { return Forward(&UIElement::OnXButton2Down, point); }
    int32_t OnMouseMove(const plat::Point* point) override { return Forward(&UIElement::OnMouseMove, point); }
    int32_t OnWheelUp(const plat::Point*) override { return 0; }
    int32_t OnWheelDown(const plat::Point*) override { return 0; }
    int32_t OnLButtonUp(const plat::Point* point) override { return Forward(&UIElement::OnLButtonUp, point); }
    int32_t OnMButtonUp(const plat::Point* point) override { return Forward(&UIElement::OnMButtonUp, point); }
    int32_t OnRButtonUp(const plat::Point* point) override { return Forward(&UIElement::OnRButtonUp, point); }
    int32_t OnXButton1Up(const plat::Point* point) override { return Forward(&UIElement::OnXButton1Up, point); }
    int32_t OnXButton2Up(const plat::Point* point) override { return Forward(&UIElement::OnXButton2Up, point); }
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override { return ForwardKey(&UIElement::OnKeyDown, key, flags); }
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override { return ForwardKey(&UIElement::OnKeyUp, key, flags); }
    int32_t OnChar(uint32_t character, uint32_t flags) override {
        return ForwardKey(&UIElement::OnChar, character, flags);
    }
    void Update() override;
    void Draw() override;
    void SetPosition(const plat::Point* point) override;

    plat::Point SavedCursor() const { return savedCursor_; }

private:
    using PointOperation = int32_t (UIElement::*)(const plat::Point*);
    using KeyOperation = int32_t (UIElement::*)(uint32_t, uint32_t);
    PromptBase* ActiveTop() const { return IsVisible() ? Top() : nullptr; }
    int32_t Forward(PointOperation operation, const plat::Point* point);
    int32_t ForwardKey(KeyOperation operation, uint32_t code, uint32_t flags);

    std::vector<std::unique_ptr<PromptBase>> prompts_;
    plat::Point savedCursor_{0, 0};
};

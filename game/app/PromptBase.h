#pragma once
// The base of every prompt on the application's prompt stack: a screen
// element with a name, a pausing flag (a pausing prompt stops game time while
// it is open) and the four notifications of its life on the stack.
#include <cstdint>

#include "game/data/Str.h"
#include "game/data/UIElement.h"

class RegisteredObject;

class PromptBase : public UIElement {
public:
    explicit PromptBase(const char* name, bool pausing) : name_(name), pausing_(pausing) {}
    ~PromptBase() override = default;

    virtual void OnOpened() {}
    virtual void OnClosing() {}
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}

    bool IsPausing() const { return pausing_; }
    const char* GetName() const { return name_.Text(); }

    // Posts the code without data to the object's handle; nothing for a null owner.
    static void PostTo(const RegisteredObject* owner, uint32_t code);

private:
    Str name_;
    bool pausing_;
};

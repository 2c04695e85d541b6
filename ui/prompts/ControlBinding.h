#pragma once
// Connects one field of a control to a prompt variable: a sync hands the
// field to the variable or takes the variable's value into it, as the
// variable's direction says. The name is resolved once, at the first sync.
#include "game/data/Str.h"
#include "ui/prompts/PromptVars.h"

class ControlBinding {
public:
    ControlBinding(const char* variable, PromptVarSlot slot) : variable_(variable), slot_(slot) {}
    void Sync();
    const char* Variable() const { return variable_.Text(); }
    PromptVarSlot Slot() const { return slot_; }

private:
    Str variable_;
    PromptVarSlot slot_;
    PromptVarRef ref_;
    bool resolved_ = false;
};

/*
 * Looks the variable up once, then exchanges the slot's value through the kept reference.
 */
#include "ui/prompts/ControlBinding.h"

void ControlBinding::Sync() {
    if (!resolved_) {
        ref_ = ResolvePromptVar(variable_.Text());
        ref_.name = variable_.Text();
        resolved_ = true;
    }
    ExchangeResolvedPromptVar(ref_, slot_);
}

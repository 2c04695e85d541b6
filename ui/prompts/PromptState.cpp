/*
 * Holds the single shared prompt state, created on first use, and resets it together with related
 * state kept elsewhere.
 */
#include "ui/prompts/PromptState.h"

#include "game/app/AppSwitches.h"
#include "game/app/PromptBase.h"
#include "game/app/PromptMusic.h"
#include "ui/prompts/PromptVars.h"

PromptState& ThePromptState() {
    static PromptState state;
    return state;
}

void ResetPromptState() {
    ThePromptState() = PromptState{};
    ResetPromptAudio();
    PromptBase::ResetBackdropCounter();
    ResetPromptVarState();
}

// Either switch is enough to allow editing.
bool PromptEditingAllowed() {
    return ThePromptState().editingAllowed != 0 || editPrompts != 0;
}

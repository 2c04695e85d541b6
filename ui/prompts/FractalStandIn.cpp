/*
 * Key and mouse button handlers all lead to one Close, which posts an application event rather
 * than deleting the prompt, so the object still exists while its handler returns.
 */
#include "ui/prompts/FractalStandIn.h"

#include "ui/prompts/PromptHost.h"

namespace {
constexpr uint32_t kEventPopPromptCode = 7;
}

ClosingStandIn::ClosingStandIn(const char* name) : PromptBase(name, true) {}

void ClosingStandIn::Close() {
    // One close per screen, however many keys arrive before it is popped.
    if (closing_) return;
    closing_ = true;
    ThePromptHost().PostAppEvent(kEventPopPromptCode);
}

int32_t ClosingStandIn::OnKeyDown(uint32_t, uint32_t) {
    Close();
    return 1;
}
int32_t ClosingStandIn::OnLButtonDown(const plat::Point*) {
    Close();
    return 1;
}
int32_t ClosingStandIn::OnRButtonDown(const plat::Point*) {
    Close();
    return 1;
}

CreditsPrompt::CreditsPrompt(const RegisteredObject* owner, uint32_t notifyCode)
    : ClosingStandIn("CreditsPrompt"), owner_(owner), notifyCode_(notifyCode) {}

CreditsPrompt::~CreditsPrompt() {
    // Posted from the destructor, so the owner hears when the screen is destroyed, by whatever
    // route, and not already at the key press.
    if (notifyCode_) PostTo(owner_, notifyCode_);
}

PromptBase* MakeCreditsScreen(const RegisteredObject* owner, uint32_t notifyCode) {
    return new CreditsPrompt(owner, notifyCode);
}
PromptBase* MakeFractalScreen() {
    return new FractalPrompt;
}

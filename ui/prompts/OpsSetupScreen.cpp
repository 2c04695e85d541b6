/*
 * Finds the prompt on top of the stack and acts on it when it is of the kind the caller asks for.
 * TopPromptOfClass compares the class name, and its callers here then cast to an interface, so a
 * prompt with the right name but without the interface counts as none. PostToTopPrompt makes no
 * such test and posts to whichever prompt is on top.
 */
#include "ui/prompts/OpsSetupScreen.h"

#include <strings.h>

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptHost.h"

EPrompt* TopPromptOfClass(const char* className) {
    auto* top = dynamic_cast<EPrompt*>(ThePromptHost().TopPrompt());
    if (!top || !className || strcasecmp(top->GetClassName(), className) != 0) return nullptr;
    return top;
}

OpsSetupScreen* TopOpsSetupScreen() {
    return dynamic_cast<OpsSetupScreen*>(TopPromptOfClass("OpsPrompt"));
}

bool SubmitTopPrompt(const char* className) {
    auto* prompt = dynamic_cast<SubmittingPrompt*>(TopPromptOfClass(className));
    if (!prompt) return false;
    prompt->Submit();
    return true;
}

void PostToTopPrompt(uint32_t code, bool withValue, int32_t value) {
    PromptBase* top = ThePromptHost().TopPrompt();
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    if (!top || !dispatcher) return;
    if (!withValue) {
        PromptBase::PostTo(top, code);
        return;
    }
    // The message names its receiver by registry index and serial, not by pointer.
    dispatcher->PostObjectMessage(new GameMessage(top->RegistryIndex(), top->Serial(), code,
                                                  reinterpret_cast<uintptr_t>(&value), sizeof(value), 1));
}

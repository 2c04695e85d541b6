/*
 * Fills the prompt factory with a maker for each class name and then installs three groups of
 * prompt variables, so a screen can be built by name and its controls find their handlers.
 */
#include "ui/prompts/OptionScreens.h"

#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/CustomChatPrompt.h"
#include "ui/prompts/DeathmatchPrompt.h"
#include "ui/prompts/GameInfoPrompt.h"
#include "ui/prompts/KeyMapPrompt.h"
#include "ui/prompts/OptionsPrompt.h"
#include "ui/prompts/PasswordPrompt.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptVarGroups.h"

namespace {
// One template serves as the maker for each class, which must therefore derive from EPrompt and
// have a constructor taking background, size and fill colour. The caller receives a prompt made
// with new.
template <class T> EPrompt* Make(const char* background, GameSize size, uint32_t fill) {
    return new T(background, size, fill);
}
} // namespace

void InstallOptionScreens() {
    RegisterPromptClass("Options", Make<Options>);
    RegisterPromptClass("KeyMapPrompt", Make<KeyMapPrompt>);
    RegisterPromptClass("CustomChatPrompt", Make<CustomChatPrompt>);
    RegisterPromptClass("DeathmatchPrompt", Make<DeathmatchPrompt>);
    RegisterPromptClass("GameInfoPrompt", Make<GameInfoPrompt>);
    RegisterPromptClass("PasswordPrompt", Make<PasswordPrompt>);
    RegisterPromptClass("LanCreateGame", Make<LanCreateGame>);
    RegisterPromptClass("QenCreateGame", Make<QenCreateGame>);
    InstallPreferenceVars();
    InstallOnlineVars();
    InstallSetupVars();
}

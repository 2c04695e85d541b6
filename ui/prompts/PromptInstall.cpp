/*
 * Connects the prompt classes to the application by handing it makers. The application then builds
 * prompts and controls through function pointers and one factory object, without naming the
 * concrete classes. InstallPrompts does the whole set and includes InstallPromptCommands, which
 * covers just the two console commands.
 */
#include "ui/prompts/PromptInstall.h"

#include "game/app/ConsoleServices.h"
#include "game/app/Prompts.h"
#include "ui/menus/MenuButton.h"
#include "ui/prompts/BriefingPrompt.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/ML_Prompt.h"
#include "ui/prompts/EditorVars.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/OptionScreens.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/QuitPrompt.h"
#include "ui/prompts/SavePrompt.h"
#include "ui/prompts/TutorialOptionsPrompt.h"
#include "ui/prompts/DebriefPrompt.h"
#include "ui/prompts/DebriefVars.h"
#include "ui/prompts/ItemList.h"
#include "ui/prompts/SpriteControl.h"

namespace {

// Adapts the control functions to the application's interface, which deals in base types. Each
// cast is checked, so a prompt or control of another family is refused with -1 or ignored.
class PromptControls : public ::ControlFactory {
public:
    // The leading "::" picks the global function; inside this class the bare name would mean the
    // base class.
    UIElement* Build(const char* definition) override { return ::ControlFactory(definition); }
    int32_t AddToPrompt(PromptBase& prompt, UIElement* control) override {
        auto* generic = dynamic_cast<EPrompt*>(&prompt);
        auto* sprite = dynamic_cast<SpriteControl*>(control);
        return generic && sprite ? generic->AddControl(sprite) : -1;
    }
    void Complete(UIElement* control) override {
        if (auto* sprite = dynamic_cast<SpriteControl*>(control)) sprite->OnAdded();
    }
};

// Has static storage because its address is handed to SetControlFactory and must stay valid after
// the install call returns.
PromptControls gControls;

} // namespace

void InstallPromptCommands() {
    // The lambda is needed because a function returning EPrompt* does not convert to a pointer to
    // one returning PromptBase*, though the returned pointer itself does.
    SetPromptMaker([](const char* line) -> PromptBase* { return PromptFactory(line); });
    SetControlFactory(&gControls);
}

void InstallPrompts() {
    InstallPromptCommands();
    SetPromptButtonMaker(MakePromptButton);
    SetMessagePromptMakers(
        [](const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t code,
           const char* font) -> PromptBase* { return new OkayPrompt(owner, text, pausing, code, font); },
        [](const RegisteredObject* owner, const char* question, int32_t pausing, uint32_t yes,
           uint32_t no) -> PromptBase* { return new YesNoPrompt(owner, question, pausing, yes, no); });
    // Filled in completely before it is passed to SetFixedPromptMakers below.
    FixedPromptMakers fixed;
    fixed.quit = [](const RegisteredObject* owner, int32_t variant) -> PromptBase* {
        return new QuitPrompt(owner, variant);
    };
    fixed.save = [](const RegisteredObject* owner, uint32_t success, uint32_t cancel) -> PromptBase* {
        return new SavePrompt(owner, success, cancel);
    };
    fixed.tutorialOptions = [](const RegisteredObject* owner) -> PromptBase* {
        return new TutorialOptionsPrompt(owner);
    };
    fixed.runDebriefScript = &RunDebriefScriptOfGame;
    SetFixedPromptMakers(fixed);
    InstallDebriefPrompt();
    InstallDebriefVars();
    InstallCareerVars();
    InstallItemLists();
    InstallBriefingPrompt();
    RegisterMLPrompt();
    InstallOptionScreens();
    // The prompt editor.
    InstallEditorVars();
}

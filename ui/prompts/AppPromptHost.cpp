// The prompt screens' host over the game application.
#include "game/app/GameApp.h"
#include "game/app/PromptStack.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/StringLookup.h"
#include "game/data/TextVariables.h"
#include "ui/prompts/PromptHost.h"

namespace {

class AppPromptHost : public PromptHost {
public:
    PromptBase* TopPrompt() override {
        GameApp* app = TheGameApp();
        PromptStack* stack = app ? app->GetPromptStack() : nullptr;
        return stack ? stack->Top() : nullptr;
    }
    int32_t AppScreen() override {
        GameApp* app = TheGameApp();
        return app ? app->appScreen : 0;
    }
    bool HasClientGame() override {
        GameApp* app = TheGameApp();
        return app && app->client;
    }
    // Calls the application's handler directly, with no data, so its effects happen inside this
    // call; PostAppEvent goes through the application's posting instead.
    void RunAppEvent(uint32_t code) override {
        if (GameApp* app = TheGameApp()) app->OnAppEvent(code, nullptr, 0);
    }
    void PostAppEvent(uint32_t code) override {
        if (GameApp* app = TheGameApp()) app->PostAppEvent(code);
    }
    // Takes ownership of the prompt. With no application to receive it, the prompt is deleted
    // here, so callers must not touch it afterwards.
    void PushPrompt(PromptBase* prompt) override {
        if (GameApp* app = TheGameApp())
            app->PushPrompt(prompt);
        else
            delete prompt;
    }
    void ExecuteCommand(const char* line) override {
        GameApp* app = TheGameApp();
        if (app && app->GetConsole()) app->GetConsole()->ExecuteCommand(line);
    }
    void SetStatusLabelText(const char* text) override {
        if (GameApp* app = TheGameApp()) app->SetStatusLabelText(text);
    }
    Str MenuString(const char* key) override;
    void PrintLine(const char* text) override {
        GameApp* app = TheGameApp();
        // Passing the text as an argument to "%s" keeps percent signs in it from being read as
        // format codes.
        if (app && app->GetConsole()) app->GetConsole()->Interpreter().Print("%s", text);
    }
};

AppPromptHost gAppHost;
PromptHost* gHost = nullptr;

} // namespace

PromptHost& ThePromptHost() {
    return gHost ? *gHost : gAppHost;
}
// Null restores the application's host. The pointer is not owned and must stay valid while set.
void SetPromptHost(PromptHost* host) {
    gHost = host;
}

// An empty result means the key was not found. Text that is found has its variables expanded
// before it is returned.
Str AppPromptHost::MenuString(const char* key) {
    // The table's not-found text would hide a key that callers look for in the string table next.
    Str text;
    if (!LookupMenuString(Str(key), text)) return Str();
    return ExpandTextVariables(text.Text());
}

#pragma once
// What the prompt screens ask of the application: the prompt stack's top,
// the current screen, application events, the console, the status label and
// the menu strings. The default answers from the game application; tests
// install their own.
#include <cstdint>

#include "game/data/Str.h"

class PromptBase;

class PromptHost {
public:
    virtual ~PromptHost() = default;
    virtual PromptBase* TopPrompt() = 0;
    // The application's screen (6 a running game, 7 loading a mission).
    virtual int32_t AppScreen() = 0;
    virtual bool HasClientGame() = 0;
    // Runs an application event at once.
    virtual void RunAppEvent(uint32_t code) = 0;
    // Posts an application event (delivered later in the frame).
    virtual void PostAppEvent(uint32_t code) = 0;
    virtual void PushPrompt(PromptBase* prompt) = 0;
    // A line of a prompt script: never a typed line.
    virtual void ExecuteCommand(const char* line) = 0;
    virtual void SetStatusLabelText(const char* text) = 0;
    // The menu string of the key with its text variables filled in; empty when missing.
    virtual Str MenuString(const char* key) = 0;
    // One line of the program's own text on the console.
    virtual void PrintLine(const char*) {}
};

PromptHost& ThePromptHost();
// Null goes back to the application's.
void SetPromptHost(PromptHost* host);

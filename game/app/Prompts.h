#pragma once
// The small prompts the application opens itself: a one-button notice, a
// yes/no question, the quit question in its nine variants and a movie. Each
// keeps what it was opened with and answers by posting its codes to its
// owner; an answer also closes it (application event 7 first).
#include <cstdint>

#include "engine/GResource.h"
#include "game/app/PromptBase.h"

// Draws the prompt's text in a box in the middle of the screen.
class TextPrompt : public PromptBase {
public:
    TextPrompt(const char* name, const RegisteredObject* owner, const char* text);
    void Draw() override;
    const char* GetText() const { return text_.Text(); }

protected:
    // Closes the prompt and posts the code to the owner.
    void Answer(uint32_t code);
    const RegisteredObject* owner_;

private:
    Str text_;
};

// The notice and the question as they stand without the prompt screens
// (tools and the application's own tests): Enter, Space or Escape acknowledges
// the notice; Y or Enter answers yes, N or Escape no.
class PlainOkayPrompt : public TextPrompt {
public:
    PlainOkayPrompt(const RegisteredObject* owner, const char* text, uint32_t notifyCode);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    uint32_t NotifyCode() const { return notifyCode_; }

private:
    uint32_t notifyCode_;
};

class PlainYesNoPrompt : public TextPrompt {
public:
    PlainYesNoPrompt(const RegisteredObject* owner, const char* text, uint32_t yesCode, uint32_t noCode);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;

private:
    uint32_t yesCode_, noCode_;
};

// The message prompts of the prompt screens, which install their makers at
// start; without them the plain prompts above stand in.
using OkayPromptMaker = PromptBase* (*)(const RegisteredObject* owner, const char* text, int32_t pausing,
                                        uint32_t notifyCode, const char* fontName);
using YesNoPromptMaker = PromptBase* (*)(const RegisteredObject* owner, const char* question, int32_t pausing,
                                         uint32_t yesCode, uint32_t noCode);
void SetMessagePromptMakers(OkayPromptMaker okay, YesNoPromptMaker yesNo);
PromptBase* MakeOkayPrompt(const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t notifyCode,
                           const char* fontName);
PromptBase* MakeYesNoPrompt(const RegisteredObject* owner, const char* question, int32_t pausing, uint32_t yesCode,
                            uint32_t noCode);
// Opens a notice that answers 6000 to its owner (none: it closes silently).
void OpenOkayPrompt(const RegisteredObject* owner, const char* text);

// The quit question without the prompt screens: Y or Enter quits the game
// (event 2); N or Escape goes back to it.
class PlainQuitPrompt : public TextPrompt {
public:
    PlainQuitPrompt(const RegisteredObject* owner, int32_t variant);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t Variant() const { return variant_; }

private:
    int32_t variant_;
};

// The fixed prompts of the prompt screens and the debrief's script choice,
// installed at start; without them the plain quit question stands in and the
// others are not shown.
struct FixedPromptMakers {
    PromptBase* (*quit)(const RegisteredObject* owner, int32_t variant) = nullptr;
    PromptBase* (*save)(const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode) = nullptr;
    PromptBase* (*tutorialOptions)(const RegisteredObject* owner) = nullptr;
    void (*runDebriefScript)() = nullptr;
};
void SetFixedPromptMakers(const FixedPromptMakers& makers);
PromptBase* MakeQuitPrompt(const RegisteredObject* owner, int32_t variant);
// Null without the prompt screens.
PromptBase* MakeSavePrompt(const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode);
PromptBase* MakeTutorialOptionsPrompt(const RegisteredObject* owner);
// Runs the debrief script that fits the finished game.
void RunDebriefScript();

#include "game/app/MoviePrompt.h"
#include "game/app/PromptMusic.h"

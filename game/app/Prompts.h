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

// Enter, Space or Escape acknowledges it.
class OkayPrompt : public TextPrompt {
public:
    OkayPrompt(const RegisteredObject* owner, const char* text, int32_t flag, uint32_t notifyCode, const char* font);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    uint32_t NotifyCode() const { return notifyCode_; }

private:
    uint32_t notifyCode_;
};

// Y or Enter answers yes, N or Escape no.
class YesNoPrompt : public TextPrompt {
public:
    YesNoPrompt(const RegisteredObject* owner, const char* text, uint32_t yesCode, uint32_t noCode);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;

private:
    uint32_t yesCode_, noCode_;
};

// Y or Enter quits the game (event 2); N or Escape goes back to it.
class QuitPrompt : public TextPrompt {
public:
    QuitPrompt(const RegisteredObject* owner, int32_t variant);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t Variant() const { return variant_; }

private:
    int32_t variant_;
};

// Plays the movie over the screen; its end posts the end code, Escape or the
// space bar the skip code. A movie whose file is missing ends at once.
class MoviePrompt : public PromptBase {
public:
    static constexpr uint32_t kMovieEnded = 1;

    MoviePrompt(const char* movie, const RegisteredObject* owner, uint32_t endCode, uint32_t skipCode);
    ~MoviePrompt() override;
    void OnOpened() override;
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Draw() override;

    const char* Movie() const { return movie_.Text(); }
    uint32_t EndCode() const { return endCode_; }
    uint32_t SkipCode() const { return skipCode_; }

private:
    void Finish(uint32_t code);

    Str movie_;
    const RegisteredObject* owner_;
    uint32_t endCode_, skipCode_;
    ResourceHandle handle_ = 0;
    bool finished_ = false;
};

// Runs the debrief script that fits the finished game; none is made yet.
inline void RunDebriefScript() {}

// The prompt music: one track per owner; the last registered plays.
void SetPromptMusic(const char* track, const void* owner);
void ReleasePromptMusic(const void* owner);
// The track that plays now; null for none.
const char* CurrentPromptMusic();

#pragma once
// One movie played over the whole screen as a prompt: the start-up movies and
// the career's. Escape or the space bar skips it (the skip code), its end
// posts the done code; either closes the prompt (application event 7) and
// tells the owner. Every other key and every click is taken without effect, so
// nothing reaches the screens below. A movie whose file is missing ends at
// once with the done code.
#include <cstdint>

#include "engine/GResource.h"
#include "game/app/PromptBase.h"
#include "game/data/Str.h"

class MoviePrompt : public PromptBase {
public:
    MoviePrompt(const char* movie, const RegisteredObject* owner, uint32_t doneCode, uint32_t skipCode);
    ~MoviePrompt() override;

    // Any code ends the movie: the prompt closes and the owner gets the code.
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override {}
    // Starts the movie from its first frame; stopped while the prompt is hidden.
    void Show() override;
    void Hide() override;
    // The movie's next frame onto the screen.
    void Draw() override;

    const char* Movie() const { return movie_.Text(); }
    uint32_t EndCode() const { return doneCode_; }
    uint32_t SkipCode() const { return skipCode_; }
    ResourceHandle MovieHandle() const { return handle_; }

private:
    Str movie_;
    const RegisteredObject* owner_;
    uint32_t doneCode_, skipCode_;
    ResourceHandle handle_ = 0;
    // Its one end has been handled; later codes post nothing more.
    bool finished_ = false;
};

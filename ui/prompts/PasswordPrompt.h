#pragma once
// Asks for the password of a game being joined: okay writes the entered text
// and whether one was given into the join request and notifies the owner
// with its okay code; cancel notifies the cancel code and writes nothing.
// Both close the prompt.
#include <cstdint>

#include "game/data/Str.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"

class EditTextControl;

inline constexpr uint32_t kPasswordOkay = 20000;
inline constexpr uint32_t kPasswordCancel = 20001;

// What the prompt writes of the game browser's join request.
struct PasswordRequest {
    Str password;
    int32_t passwordGiven = 0;
};

class PasswordPrompt : public EPrompt {
public:
    PasswordPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "PasswordPrompt"; }
    int32_t AddControl(SpriteControl* control) override;

    // The request must outlive the prompt; the owner is kept by its handle.
    void Setup(PasswordRequest* request, const RegisteredObject* owner, uint32_t okayCode, uint32_t cancelCode);
    // Posts 20000 to the prompt itself.
    void Submit();

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    PasswordRequest* request_ = nullptr;
    PromptOwner owner_;
    uint32_t okayCode_ = 0, cancelCode_ = 0;
    EditTextControl* passwordField_ = nullptr;
};

#pragma once
// The menu the quit key opens during a game: resume, restart, abort, leave to
// the lobby or headquarters, watch, take over an officer, options or quit the
// program, in one of nine button sets. Risky choices are confirmed with a
// yes/no question; the chosen application event goes to the owner.
#include <cstdint>

#include "game/app/PromptBase.h"
#include "ui/prompts/MessagePrompts.h"

class QuitPrompt : public PromptBase {
public:
    static constexpr int32_t kVariants = 9;

    QuitPrompt(const RegisteredObject* owner, int32_t variant);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    const char* GetName() const override { return "QuitPrompt"; }

    int32_t Variant() const { return variant_; }
    uint32_t PendingEvent() const { return pendingEvent_; }
    // The button set of a variant (the leave button's sprite already chosen for the kind of game).
    static std::vector<PromptButtonSpec> ButtonsFor(int32_t variant, bool lan, bool singlePlayer);

private:
    void Ask(const char* key);
    void Close(uint32_t code);

    PromptOwner owner_;
    int32_t variant_;
    uint32_t pendingEvent_ = 0;
};

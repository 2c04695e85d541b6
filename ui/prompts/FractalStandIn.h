#pragma once
// The credits screen and the hidden fractal screen until they exist: prompts
// that show nothing of their own and close on any key or button.
#include <cstdint>

#include "game/app/PromptBase.h"

class ClosingStandIn : public PromptBase {
public:
    explicit ClosingStandIn(const char* name);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnRButtonDown(const plat::Point* point) override;

private:
    void Close();
    bool closing_ = false;
};

class CreditsPrompt : public ClosingStandIn {
public:
    // The owner gets the notify code when the screen closes (none for 0).
    CreditsPrompt(const RegisteredObject* owner, uint32_t notifyCode);
    ~CreditsPrompt() override;

private:
    const RegisteredObject* owner_;
    uint32_t notifyCode_;
};

class FractalPrompt : public ClosingStandIn {
public:
    FractalPrompt() : ClosingStandIn("FractalPrompt") {}
};

PromptBase* MakeCreditsScreen(const RegisteredObject* owner, uint32_t notifyCode);
PromptBase* MakeFractalScreen();

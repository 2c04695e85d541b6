#pragma once
// The options screen: its controls come from the options script and show the
// option texts through the prompt variables; its buttons' codes step the
// preference options. Controls named "_hide" are hidden outside a game,
// "_disable" ones disabled inside one. It draws the version line in its corner
// and, closing during a game, has the screen size applied again.
#include <cstdint>

#include "engine/GResource.h"
#include "ui/prompts/EPrompt.h"

class Font;

inline constexpr uint32_t kOptionsClose = 5000;
inline constexpr uint32_t kOptionsCredits = 5029;
inline constexpr const char* kOptionsVersion = "2.1";

class Options : public EPrompt {
public:
    Options(const char* background, GameSize size, uint32_t fillColour);
    ~Options() override;
    void Draw() override;
    const char* GetClassName() const override { return "Options"; }
    int32_t AddControl(SpriteControl* control) override;

    static constexpr plat::Rect kTextBox{600, 30, 780, 70};

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void CheckAdapter();
    Font* font_ = nullptr;
    ResourceHandle textSprite_ = 0;
};

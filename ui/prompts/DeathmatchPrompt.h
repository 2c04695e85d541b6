#pragma once
// The score screen of the deathmatch kinds: rows of text controls filled by
// the "deathmatchprompt" variables, each row in its player's or team's
// colour. It closes on Escape, Enter, Space or the mission status key, but
// only after its first updates, so the key that opened it does not close it.
#include <cstdint>

#include "ui/prompts/EPrompt.h"

class DeathmatchPrompt : public EPrompt {
public:
    static constexpr uint32_t kKeysAfterUpdates = 11;

    DeathmatchPrompt(const char* background, GameSize size, uint32_t fillColour);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    const char* GetClassName() const override { return "DeathmatchPrompt"; }
    int32_t AddControl(SpriteControl* control) override;

    uint32_t FramesShown() const { return framesShown_; }
    // The font of a score control for its row: the slot's colour, or the team's in team deathmatch.
    static const char* RowFontName(const char* controlName, char* buffer, uint32_t size);

private:
    uint32_t framesShown_ = 0;
};

#pragma once
// The read-only window the game browsers open for a listed game: its name as
// the title, then lines telling type, difficulty, language, mission, players
// and required mods, with what would stop this machine playing it highlighted.
#include <cstdint>

#include "ui/prompts/EPrompt.h"

class GameSetup;
class TextControl;
class TwoPartList;

inline constexpr uint32_t kGameInfoScrollUp = 25000;
inline constexpr uint32_t kGameInfoScrollDown = 25001;

// What the listing tells beside the setup record.
struct GameInfoExtras {
    int32_t language = 1;
    const char* downloadUrl = nullptr;
};

class GameInfoPrompt : public EPrompt {
public:
    GameInfoPrompt(const char* background, GameSize size, uint32_t fillColour);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    const char* GetClassName() const override { return "GameInfoPrompt"; }
    int32_t AddControl(SpriteControl* control) override;

    // Fills the title and appends the lines; a second call appends again.
    void ShowGameInfo(const GameSetup& setup, const GameInfoExtras& extras = {});

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void Line(const char* text, bool highlighted = false);
    // The string-table text of the key formatted with the arguments (outside text: checked).
    void FormatLine(const char* key, bool highlighted, const char* first, const char* second = nullptr,
                    int32_t number = 0);
    TwoPartList* list_ = nullptr;
    TextControl* title_ = nullptr;
};

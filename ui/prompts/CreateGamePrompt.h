#pragma once
// The screens on which a host names the game, sets an optional password and
// picks the map; the finished choice goes to the owner (the lobby screen) as
// code 19000 with a 136-byte create-game record. The online form first asks
// the online service to create the game.
#include <cstdint>

#include "game/data/Str.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"

class EditTextControl;
class TextControl;

inline constexpr uint32_t kCreateGameCreate = 19000;
inline constexpr uint32_t kCreateGameCancel = 19001;
inline constexpr uint32_t kCreateGameNextMap = 19002;
inline constexpr uint32_t kCreateGamePreviousMap = 19003;
inline constexpr uint32_t kCreateGameDone = 19004;
inline constexpr uint32_t kCreateGameFailed = 19005;
inline constexpr uint32_t kCreateGameRecordSize = 136;

// The record's bytes: game name 64, password 32, map name 32, game type, create value (little-endian).
void WriteCreateGameRecord(uint8_t* out, const char* gameName, const char* password, const char* mapName,
                           uint32_t gameType, uint32_t createValue);

class LanCreateGame : public EPrompt {
public:
    LanCreateGame(const char* background, GameSize size, uint32_t fillColour);
    void Draw() override;
    void OnPushed() override;
    const char* GetClassName() const override { return "LanCreateGame"; }
    int32_t AddControl(SpriteControl* control) override;
    virtual void StartCreate();

    // The variable "create.createbtn": posts 19000 to the prompt, makes this machine the host.
    void Create();
    void SetOwner(const RegisteredObject* notified) { owner = PromptOwner::Of(notified); }
    void SetCareerAndMap(const char* text, int32_t index);
    int32_t MapIndex() const { return mapIndex; }

    PromptOwner owner;
    Str gameName, mapName, password;
    uint32_t gameType = 0;
    uint32_t createValue = 0;

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    // Below 0 the last entry, at or past the end 0.
    int32_t WrapMapIndex(int32_t index) const;
    void ShowMap();
    // One pass in the direction to the next playable map; nothing changes when none is.
    void StepMap(int32_t direction);

    SpriteControl* estabPicture = nullptr;
    TextControl* shortNameText = nullptr;
    EditTextControl* nameEdit = nullptr;
    EditTextControl* passwordEdit = nullptr;
    TextControl* careerTexts[2] = {};
    int32_t careerTextCount = 0;
    int32_t mapIndex = -1;
};

class QenCreateGame : public LanCreateGame {
public:
    using LanCreateGame::LanCreateGame;
    const char* GetClassName() const override { return "QenCreateGame"; }
    void StartCreate() override;
};

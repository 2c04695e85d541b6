#pragma once
// The online career lobby: the player picks a custom campaign to start or a
// saved career to go on with, names the game in the create-game screen, and
// the career game is hosted through the game room; the prepared session goes
// to the hub as the games screen's games do.
#include <cstdint>
#include <string>

#include "net/lobby/QenGamesScreen.h"
#include "net/lobby/QenLobbyChatPrompt.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"

class ItemList;

namespace lobby {

inline constexpr uint32_t kCareerChosen = 200001;
inline constexpr uint32_t kSaveChosen = 200002;
inline constexpr uint32_t kCareerChoiceDropped = 200003;
inline constexpr uint32_t kCareerSelect = 16500;
inline constexpr uint32_t kCareersUp = 16501, kCareersDown = 16502;
inline constexpr uint32_t kSavesUp = 16503, kSavesDown = 16504;
inline constexpr uint32_t kCareerBack = 16505;
inline constexpr uint32_t kCareerHosted = 19000;

// The hub's chat and members, and its codes for all that is not the career's.
using CareerLobbyBase = QenLobbyChatPrompt;

class QenLobbyCareerPrompt : public CareerLobbyBase, public CareerTargetScreen {
public:
    QenLobbyCareerPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "QenLobbyCareerPrompt"; }
    int32_t AddControl(SpriteControl* control) override;
    void Update() override;
    void SetResultTarget(const PromptOwner& target, uint32_t resultCode) override;

    ItemList* Careers() const { return careers_; }
    ItemList* Saves() const { return saves_; }
    SpriteControl* SelectButton() const { return select_; }
    bool CareerIsChosen() const { return careerChosen_ != 0; }
    bool SaveIsChosen() const { return saveChosen_ != 0; }
    // The chosen row's text; "CUSTOM_CAREER"'s text without a choice.
    std::string ChosenCareerName() const;

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void OpenCreateGame(const char* line);
    void Back(const char* line);
    void StartGame(const uint8_t* block, uint32_t size);

    ItemList* careers_ = nullptr;
    ItemList* saves_ = nullptr;
    SpriteControl* select_ = nullptr;
    uint8_t careerChosen_ = 0;
    uint8_t saveChosen_ = 0;
    PromptOwner target_;
    uint32_t resultCode_ = kHubStartSession;
};

// The map table's index of the map a career of that name starts on (a campaign, or a saved career's
// summary); 0 when there is none.
int32_t CareerMapIndex(const char* name, bool saved);
void RegisterQenCareerLobby();

} // namespace lobby

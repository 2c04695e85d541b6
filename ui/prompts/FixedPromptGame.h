#pragma once
// What the quit, save, tutorial and debrief prompts ask of the running game:
// the kind of game, the mission's outcome, the HUD's helmet camera, taking
// over an officer, the score table, the career saves and the tutorial flags.
// The program's answers come from the game application; tests install fakes.
#include <cstdint>
#include <vector>

#include "game/app/Career.h"

class FixedPromptGame {
public:
    virtual ~FixedPromptGame() = default;
    virtual bool IsNetworkGame() = 0;
    virtual bool IsLanGame() = 0;
    virtual bool IsSinglePlayerMode() = 0;
    virtual bool IsDeathmatchGame() = 0;
    // The mission's objectives are met (mission statistic 21).
    virtual bool ObjectivesMet() = 0;
    // Shows the HUD, presses the last helmet camera's button on it and hides it again.
    virtual void PressObserverView() = 0;
    // Hands the player a computer-controlled officer for the HUD's prompt role; true on success.
    virtual bool TakeOverOfficer() = 0;
    virtual void RebuildScoreTable() = 0;
    virtual void RunScript(const char* fileName) = 0;
    virtual std::vector<SavedCareer> ListSavedCareers() = 0;
    // 1 on success.
    virtual int32_t SaveCareer(const char* name) = 0;
    virtual void SetTutorialFlags(uint32_t flags) = 0;
    virtual uint32_t TutorialFlags() = 0;
};

FixedPromptGame& TheFixedPromptGame();
// Null goes back to the application's.
void SetFixedPromptGame(FixedPromptGame* game);

// The fixed prompts' view of the game application.
#include <string>

#include "game/app/GameApp.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/PlayerCharacters.h"
#include "game/app/ScoreTable.h"
#include "game/data/ConsoleWindow.h"
#include "game/entity/HudService.h"
#include "ui/prompts/FixedPromptGame.h"

namespace {

constexpr int32_t kObjectivesMetStat = 21;
constexpr int32_t kLastHelmetCamera = 39;

class AppFixedPromptGame : public FixedPromptGame {
public:
    bool IsNetworkGame() override { return ::IsMultiplayer(); }
    // The leading :: picks the free function. Without it the name would find this method, which
    // would call itself without end.
    bool IsLanGame() override { return ::IsLanGame(); }
    bool IsSinglePlayerMode() override {
        GameApp* app = TheGameApp();
        return app && app->GetSetup().singlePlayerMode != 0;
    }
    bool IsDeathmatchGame() override { return ::IsDeathmatchGame(); }
    bool ObjectivesMet() override {
        GameApp* app = TheGameApp();
        // A nonzero statistic counts as met; without the application the answer is false.
        return app && app->GetCareer().GetMissionStat(kObjectivesMetStat, -1, "") != 0;
    }
    // The button press is wrapped in Show and Hide, so the HUD is shown when the press arrives and
    // is told to hide afterwards, even if it was visible before.
    void PressObserverView() override {
        TheHudService().Show();
        TheHudService().OnGameButton(kLastHelmetCamera, 1);
        TheHudService().Hide();
    }
    bool TakeOverOfficer() override {
        GameApp* app = TheGameApp();
        const PlayerCharacters* characters = ThePlayerCharacters();
        // Only a result of exactly 1 is a success. Without player characters the order row falls
        // back to 0.
        return app && app->TakeOverOfficer(true, characters ? characters->OrderRow() : 0) == 1;
    }
    void RebuildScoreTable() override {
        if (GameApp* app = TheGameApp()) ScoreTable::Build(app->GetSetup());
    }
    void RunScript(const char* fileName) override {
        GameApp* app = TheGameApp();
        if (app && app->GetConsole()) app->GetConsole()->ExecuteCommand((std::string("run ") + fileName).c_str());
    }
    std::vector<SavedCareer> ListSavedCareers() override {
        std::vector<SavedCareer> saves;
        Career::ListSavedCareers(saves, 0);
        return saves;
    }
    int32_t SaveCareer(const char* name) override {
        GameApp* app = TheGameApp();
        return app ? app->GetCareer().Save(name) : 0;
    }
    // Replaces the whole set of flags. To add one, a caller must read TutorialFlags() first and
    // combine the bits, or the others are lost.
    void SetTutorialFlags(uint32_t flags) override {
        if (GameApp* app = TheGameApp()) app->GetSetup().tutorialFlags = flags;
    }
    uint32_t TutorialFlags() override {
        GameApp* app = TheGameApp();
        return app ? app->GetSetup().tutorialFlags : 0;
    }
};

AppFixedPromptGame gAppGame;
FixedPromptGame* gGame = nullptr;

} // namespace

FixedPromptGame& TheFixedPromptGame() {
    return gGame ? *gGame : gAppGame;
}

// The pointer is not owned, so the caller must keep the object alive until another or null is set;
// null returns to gAppGame.
void SetFixedPromptGame(FixedPromptGame* game) {
    gGame = game;
}

/*
 * Gives the prompt code its preferences, setup and career, and tells it whether the game is
 * networked or should pause. Each getter prefers an installed object and otherwise asks the
 * application again on each call, so no application pointer is kept here.
 */
#include "ui/prompts/PromptGame.h"

#include "game/app/GameApp.h"
#include "game/app/Preferences.h"
#include "ui/prompts/PromptHost.h"

namespace {
Preferences* gPrefs = nullptr;
GameSetup* gSetup = nullptr;
Career* gCareer = nullptr;
} // namespace

Preferences* PromptPrefs() {
    if (gPrefs) return gPrefs;
    GameApp* app = TheGameApp();
    return app ? &app->prefs : nullptr;
}
GameSetup* PromptSetup() {
    if (gSetup) return gSetup;
    GameApp* app = TheGameApp();
    return app ? app->setup : nullptr;
}
Career* PromptCareer() {
    if (gCareer) return gCareer;
    GameApp* app = TheGameApp();
    return app ? app->career : nullptr;
}
// The three are independent: one can be installed while the others still come from the
// application.
void SetPromptGameObjects(Preferences* prefs, GameSetup* setup, Career* career) {
    gPrefs = prefs;
    gSetup = setup;
    gCareer = career;
}
void SavePromptPrefs() {
    if (Preferences* prefs = PromptPrefs()) prefs->Save();
}

bool PromptIsNetworkGame() {
    const GameApp* app = TheGameApp();
    return app && app->IsMultiplayer();
}
bool PromptPausesGame() {
    return !PromptIsNetworkGame() && ThePromptHost().AppScreen() == kScreenGame;
}

#pragma once
// The game objects the prompt variables and screens work on: the game
// application's, or those a test installs. Each may be null (no application).
class Preferences;
class GameSetup;
class Career;

Preferences* PromptPrefs();
GameSetup* PromptSetup();
Career* PromptCareer();
// Null for each goes back to the application's.
void SetPromptGameObjects(Preferences* prefs, GameSetup* setup, Career* career);
// Saves the preferences file; nothing without preferences.
void SavePromptPrefs();

// A network game is being set up or played (false without an application).
bool PromptIsNetworkGame();
// What the prompts of the player's settings pause: only a game in progress outside network play.
bool PromptPausesGame();

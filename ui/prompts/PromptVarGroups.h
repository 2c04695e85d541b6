#pragma once
// The variable groups of the player's settings and of the multiplayer set-up,
// each registered with the prompt variables' dispatch at start.
#include <string>

// The preference, key map and custom chat variables.
void InstallPreferenceVars();
// The game-info, client-info and mission set-up variables.
void InstallSetupVars();
// The game-creation and online-service variables.
void InstallOnlineVars();

// The hidden-name check's transform: every letter from b to z (either case)
// becomes the one before it; everything else stays.
std::string HiddenNameTransform(const char* name);

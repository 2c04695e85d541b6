#pragma once
// Puts the in-mission HUD in place of the one that does nothing: from then on
// the client game builds a HudRoot for the player's character, and the quit
// prompt and the take-over read the game's characters through it.
void InstallHud();
// Takes it out again; the client game falls back to its stand-in.
void UninstallHud();

#pragma once
// Registers the screens of the player's settings and of game creation and
// joining with the prompt factory, and their variables with the dispatch.
void InstallOptionScreens();

#pragma once
// Start and end of the engine's sound: the sound manager, the lookup table of
// the compressed sound decoder and DirectSound.
class GEngine;

// Installs the display set-up's sound start and the engine's sound hooks
// (frame update, pause, resume, release). The program calls it once before
// GEngine::Init; without it the game runs silent.
void InstallSoundHooks();

// The steps the hooks run, for callers that drive an engine by hand.
// StartSound: the manager and the table, then DirectSound with its primary
// buffer at 22050 Hz, 2 channels, 16 bits; when DirectSound cannot start the
// game runs without sound (sounds keep their clocks and end silently).
void StartSound(GEngine& engine);
// Ends every worker, deletes the manager and the table, releases DirectSound.
void ReleaseSound(GEngine& engine);

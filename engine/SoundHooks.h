#pragma once
// What the engine's own code asks of the sound layer above it: the frame
// update, pausing around message boxes and the release at shutdown. The
// sound layer installs these (InstallSoundHooks); a hook not installed is
// skipped, so the engine runs without sound (tests, tools).
class GEngine;

struct SoundHooks {
    // Once per frame, after presentation.
    void (*update)(GEngine& engine) = nullptr;
    void (*pauseAll)(GEngine& engine) = nullptr;
    void (*resumeAll)(GEngine& engine) = nullptr;
    // Installed by the movie code (engine/2d).
    void (*pauseMovies)(GEngine& engine) = nullptr;
    void (*resumeMovies)(GEngine& engine) = nullptr;
    // At destruction, after the sounds and before the sound data: deletes the
    // sound manager (its worker threads end first) and the lookup table, and
    // releases DirectSound.
    void (*release)(GEngine& engine) = nullptr;
};

SoundHooks& GetSoundHooks();

#include "engine/SoundHooks.h"

#include "engine/GEngine.h"

SoundHooks& GetSoundHooks() {
    static SoundHooks hooks;
    return hooks;
}

// Sounds first, then the movies; back in the other order.
void GEngine::PauseSoundsAndMovies() {
    if (auto pause = GetSoundHooks().pauseAll) pause(*this);
    if (auto pause = GetSoundHooks().pauseMovies) pause(*this);
}

void GEngine::ResumeSoundsAndMovies() {
    if (auto resume = GetSoundHooks().resumeMovies) resume(*this);
    if (auto resume = GetSoundHooks().resumeAll) resume(*this);
}

#include "engine/SoundHooks.h"

#include "engine/GEngine.h"

SoundHooks& GetSoundHooks() {
    static SoundHooks hooks;
    return hooks;
}

// Sounds first, then the movies once they exist; back in the other order.
void GEngine::PauseSoundsAndMovies() {
    if (auto pause = GetSoundHooks().pauseAll) pause(*this);
}

void GEngine::ResumeSoundsAndMovies() {
    if (auto resume = GetSoundHooks().resumeAll) resume(*this);
}

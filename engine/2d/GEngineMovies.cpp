// The movie operations of GEngine, by handle; a bad handle does nothing
// (IsMovieDone: true).
#include "engine/2d/GMovie.h"
#include "engine/GEngine.h"
#include "engine/GameMessage.h"
#include "engine/SoundHooks.h"

namespace {

// A plain function around the member call, in the form the hook table below takes.
void PauseMovies(GEngine& engine) {
    engine.PauseAllMovies();
}
void ResumeMovies(GEngine& engine) {
    engine.ResumeAllMovies();
}

// Any program that uses the movie interface pauses its movies with the game.
const bool kMovieHooksInstalled = [] {
    // The constant exists for this side effect: the hooks are set while the program's static
    // objects are initialised, without a call from elsewhere.
    GetSoundHooks().pauseMovies = PauseMovies;
    GetSoundHooks().resumeMovies = ResumeMovies;
    return true;
}();

template <typename Each> void ForEachMovie(ResourceTable& table, Each each) {
    for (int32_t slot = 0; slot < table.SlotCount(); ++slot) {
        // Empty slots give null and are passed over.
        if (auto* movie = static_cast<GMovie*>(table.At(slot))) each(*movie);
    }
}

} // namespace

ResourceHandle GEngine::FindOrCreateMovie(const char* name, bool load, bool noSound) {
    // noSound reaches only the constructor, so it matters only when a new movie is made.
    return FindOrCreateResource(movies, name, load, [noSound](const char* n) { return new GMovie(n, noSound); });
}

GMovie* GEngine::GetMovie(ResourceHandle h) {
    return static_cast<GMovie*>(GetResource(movies, h));
}

void GEngine::PlayMovie(ResourceHandle h, ResourceHandle target, const plat::Point& position, int loop,
                        GameMessage* endMessage, int stretch, int texture) {
    GMovie* movie = GetMovie(h);
    if (!movie) {
        // The end message is handed over by the caller: Play receives it, and with no movie to
        // take it, it is deleted here.
        delete endMessage;
        return;
    }
    movie->Play(target, position, loop != 0, endMessage, stretch != 0, texture != 0);
}

void GEngine::StopMovie(ResourceHandle h, int notify) {
    if (GMovie* movie = GetMovie(h)) {
        movie->Stop(notify);
        // Stopping also rewinds, which pausing does not ask for.
        movie->SetPosition(0);
    }
}

bool GEngine::IsMovieDone(ResourceHandle h) {
    GMovie* movie = GetMovie(h);
    // A paused movie is not done, so code waiting for the end keeps waiting through a pause.
    return !movie || !(movie->IsPlaying() || movie->IsPaused());
}

void GEngine::UpdateMovie(ResourceHandle h) {
    if (GMovie* movie = GetMovie(h)) movie->Update();
}

void GEngine::PauseAllMovies() {
    ForEachMovie(movies, [](GMovie& movie) { movie.Pause(); });
}

void GEngine::ResumeAllMovies() {
    ForEachMovie(movies, [](GMovie& movie) { movie.Resume(); });
}

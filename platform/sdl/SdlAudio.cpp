// The SDL audio device: its callback pulls the mixer.
#include <cstdio>

#include "platform/detail/Mixer.h"
#include "platform/sdl/SdlService.h"

namespace plat::sdl {

namespace {
// userdata carries the channel count; SDL converts to the device's own format.
void PullMixer(void* userdata, Uint8* stream, int len) {
    const auto channels = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(userdata));
    const uint32_t frames = static_cast<uint32_t>(len) / (2 * channels);
    detail::Mixer::Get().Pull(reinterpret_cast<int16_t*>(stream), frames);
}
} // namespace

bool SdlService::OpenAudio(uint32_t samplesPerSec, uint16_t channels) {
    CloseAudio();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "platform: no SDL audio (%s); sound follows the clock\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(samplesPerSec);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 512;
    want.callback = PullMixer;
    want.userdata = reinterpret_cast<void*>(static_cast<uintptr_t>(channels));
    SDL_AudioSpec got{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (audio_ == 0) {
        std::fprintf(stderr, "platform: SDL audio did not open (%s); sound follows the clock\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

void SdlService::CloseAudio() {
    if (audio_ == 0) return;
    // Waits for a running callback, which takes the mixer's lock: never called with it held.
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace plat::sdl

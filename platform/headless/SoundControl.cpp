// plat::headless: control of the sound mixer. Nothing under SDL.
#include "platform/detail/Mixer.h"
#include "platform/headless/HeadlessService.h"

namespace plat::headless {

std::vector<int16_t> TakeMixedAudio() {
    if (!Current()) return {};
    return detail::Mixer::Get().TakeCaptured();
}

void LoseSoundBuffers() {
    if (Current()) detail::Mixer::Get().LoseBuffers();
}

void SetNoSoundDevice(bool none) {
    if (Current()) detail::Mixer::Get().SetDeviceFails(none);
}

} // namespace plat::headless

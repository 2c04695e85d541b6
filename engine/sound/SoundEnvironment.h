#pragma once
// The echo settings of the listener's surroundings that a sound plays with:
// the 8-byte record the game hands to GEngine::SetSoundEnvironment.
#include <cstdint>

struct SoundEnvironment {
    uint8_t echoCount = 0; // 0: no echo
    uint8_t echoBoost = 0;
    uint16_t echoStep = 0;
    uint32_t echoDelay = 0; // samples between one echo and the next

    bool operator==(const SoundEnvironment&) const = default;
};
static_assert(sizeof(SoundEnvironment) == 8);

#pragma once
// Generated test sounds at the engine's 22050 samples per second: made from
// formulas here, so the project's sounds need no outside recordings.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class TestSound {
    Sweep,   // a sine gliding from 100 Hz to 8 kHz
    Noise,   // a burst of white noise dying away
    Tone,    // 440 Hz with a touch of its octave
    Silence, // every sample zero
};

constexpr uint32_t kTestSoundRate = 22050;

std::optional<TestSound> TestSoundNamed(std::string_view name);

// seconds x 22050 samples, rounded down; quiet at both ends so it starts and stops without a click.
std::vector<int16_t> GenerateTestSound(TestSound kind, double seconds);

/*
 * Computes the built-in test sounds sample by sample. TestSoundNamed maps a command-line word to a
 * kind, and GenerateTestSound evaluates that kind's formula, shapes it with Fade and rounds it
 * with ToSample. No state outlives a call, so equal arguments give equal samples.
 */
#include "tools/cmpenc/TestSounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// 220.5 samples at 22050 per second.
constexpr double kFadeSeconds = 0.01;

// The classic 15-bit generator, so the noise is the same on every machine.
class ClassicRandom {
public:
    explicit ClassicRandom(uint32_t seed) : state_(seed) {}
    int Next() {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. Seed 1 gives state
        // 2745024, and its bits 16 to 30 give 41.
        state_ = state_ * 214013 + 2531011;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// Raised-cosine ramps at both ends.
double Fade(size_t i, size_t count) {
    const double fade = kFadeSeconds * kTestSoundRate;
    // Distance to the nearer end: 0 for the first and last sample, which silences both. Callers
    // keep i below count, so the subtraction cannot wrap. In a sound too short for two full ramps
    // the gain never reaches 1.
    const double edge = static_cast<double>(std::min(i, count - 1 - i));
    if (edge >= fade) return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fade);
}

int16_t ToSample(double value) {
    // Scaling by 32767 on both sides keeps the range symmetric, from -32767 to 32767; 0.5 becomes
    // 16384.
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767));
}

} // namespace

std::optional<TestSound> TestSoundNamed(std::string_view name) {
    if (name == "sweep") return TestSound::Sweep;
    if (name == "noise") return TestSound::Noise;
    if (name == "tone") return TestSound::Tone;
    if (name == "silence") return TestSound::Silence;
    return std::nullopt;
}

std::vector<int16_t> GenerateTestSound(TestSound kind, double seconds) {
    // Negative lengths become 0 before the cast, which is undefined for them. A length of 0.25
    // seconds gives 5512.5, cut to 5512.
    const auto count = static_cast<size_t>(std::max(seconds, 0.0) * kTestSoundRate);
    std::vector<int16_t> samples(count);
    ClassicRandom random(1);
    // Taken from the whole sample count; with no samples it is 0, but the loop that divides by it
    // never runs.
    const double duration = static_cast<double>(count) / kTestSoundRate;
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kTestSoundRate;
        double value = 0;
        switch (kind) {
        case TestSound::Sweep: {
            // Exponential glide: equal time per octave.
            const double frequency = 100 * std::pow(80.0, t / duration);
            // Phase is summed step by step because the frequency changes; multiplying the current
            // frequency by t would bend the pitch. Halfway through, the frequency is about 894 Hz.
            phase += kTwoPi * frequency / kTestSoundRate;
            value = 0.5 * std::sin(phase);
            break;
        }
        case TestSound::Noise: {
            // Maps 0..32767 onto -1..1; the decay below leaves under 1% of the level at the end.
            const double white = random.Next() / 16383.5 - 1.0;
            value = 0.7 * white * std::exp(-5 * t / duration);
            break;
        }
        case TestSound::Tone:
            value = 0.4 * std::sin(kTwoPi * 440 * t) + 0.1 * std::sin(kTwoPi * 880 * t);
            break;
        case TestSound::Silence:
            break;
        }
        samples[i] = ToSample(value * Fade(i, count));
    }
    return samples;
}

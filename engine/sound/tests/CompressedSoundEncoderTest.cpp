/*
 * Runs generated waveforms through the encoder and back through GSoundDecoder, and compares sample
 * counts and the worst error against a limit for each signal. Further tests bound the compressed
 * size, check that a stream is made of whole 32-bit words, and check the 32-byte header that
 * precedes the same stream in a file. The waveforms are plain functions of the sample index, so
 * the case tables can hold them as pointers and Generate can make them at any length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "engine/sound/CompressedSoundEncoder.h"
#include "engine/sound/DeltaLevelTable.h"
#include "engine/sound/GSoundDecoder.h"
#include "engine/sound/tests/SoundTestStreams.h"

namespace {

using Samples = std::vector<int16_t>;

Samples Generate(size_t count, int16_t (*at)(size_t)) {
    Samples s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = at(i);
    return s;
}

// The frequency is the slope of the phase, 100 + 1600 * t: 100 Hz at the start, 1700 Hz after one
// second, 4900 Hz after three.
int16_t Sweep(size_t i) {
    const double t = static_cast<double>(i) / 22050;
    return static_cast<int16_t>(20000 * std::sin(2 * std::numbers::pi * (100 * t + 800 * t * t)));
}

// The generator lives on between calls, so indices must be asked in order from 0. Index 0 seeds it
// again, which gives each Generate the same sequence.
int16_t Noise(size_t i) {
    static std::mt19937 random;
    if (i == 0) random.seed(99);
    return static_cast<int16_t>(random());
}

int16_t Square(size_t i) {
    return (i / 50) % 2 ? 32767 : -32768;
}

// Each difference is 65535 up or down, the largest two 16-bit samples can have, which uses the
// outermost levels.
int16_t Extremes(size_t i) {
    return i % 2 ? 32767 : -32768;
}

// Falls from 32767 to 32728 and jumps back, staying where rounding a level upwards could pass
// 32767 and wrap.
int16_t NearTop(size_t i) {
    return static_cast<int16_t>(32767 - (i % 40));
}

int16_t Silence(size_t) {
    return 0;
}

// Reads exactly the input's count, because the decoder goes on until the words run out and padding
// bits can come out as extra samples.
Samples RoundTrip(const DeltaLevelTable& table, const Samples& input) {
    GSoundDecoder decoder(table);
    decoder.Attach(MemorySource(EncodeCompressedSound(table, input)), 0);
    return ReadSamples(decoder, input.size());
}

TEST(CompressedSoundEncoder, DecodesBackWithinAStep) {
    struct Case {
        const char* name;
        size_t count;
        int16_t (*at)(size_t);
        int tolerance;
    };
    // Half a step (16) in general; next to full scale the level that would wrap is
    // replaced by the one inwards, up to a whole step (32) away.
    const Case cases[] = {
        {"silence", 1000, Silence, 0},
        // Longer than one width-planning window.
        {"sweep", 3 * 22050, Sweep, 16},
        {"noise", 20000, Noise, 32},
        {"square", 5000, Square, 32},
        {"extremes", 5000, Extremes, 32},
        {"near top", 5000, NearTop, 32},
        {"one sample", 1, Sweep, 16},
        {"empty", 0, Sweep, 0},
    };
    const DeltaLevelTable table;
    for (const Case& c : cases) {
        const Samples input = Generate(c.count, c.at);
        const Samples output = RoundTrip(table, input);
        ASSERT_EQ(output.size(), input.size()) << c.name;
        int worst = 0;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max(worst, std::abs(output[i] - input[i]));
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

TEST(CompressedSoundEncoder, QuietSoundsTakeFewBits) {
    const DeltaLevelTable table;
    struct Case {
        const char* name;
        size_t count;
        int16_t (*at)(size_t);
        double bitsPerSample;
    };
    // Silence costs one bit a sample: 22050 bits fill 690 words, or 22080 bits, which is about
    // 1.0014 bits per sample.
    const Case cases[] = {
        {"silence", 22050, Silence, 1.01},
        {"sweep", 22050, Sweep, 8.0},
        {"noise", 22050, Noise, 14.0},
    };
    for (const Case& c : cases) {
        const size_t bytes = EncodeCompressedSound(table, Generate(c.count, c.at)).size();
        EXPECT_LE(8.0 * static_cast<double>(bytes) / c.count, c.bitsPerSample) << c.name;
    }
}

TEST(CompressedSoundEncoder, StreamIsWholeWords) {
    const DeltaLevelTable table;
    for (size_t count : {0, 1, 31, 32, 33, 1000}) {
        EXPECT_EQ(EncodeCompressedSound(table, Generate(count, Sweep)).size() % 4, 0u) << count;
    }
    // No samples give no words at all, not one word of padding.
    EXPECT_TRUE(EncodeCompressedSound(table, {}).empty());
}

// The top byte is widened before its shift, since a value of 0x80 or more would reach the sign bit
// of an int.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(CompressedSoundEncoder, FileHasTheHeaderAndDecodesAfterIt) {
    const DeltaLevelTable table;
    const Samples input = Generate(4410, Sweep);
    const std::vector<uint8_t> file = BuildCompressedSoundFile(table, input);
    const std::vector<uint8_t> stream = EncodeCompressedSound(table, input);
    ASSERT_EQ(file.size(), 32 + stream.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DNSE");
    EXPECT_EQ(Le32(file, 4), 0x100u);
    EXPECT_EQ(Le32(file, 8), stream.size()) << "stored length";
    EXPECT_EQ(Le32(file, 12), 2 * input.size()) << "data length";
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 16, file.begin() + 32), std::vector<uint8_t>(16, 0));

    GSoundDecoder decoder(table);
    decoder.Attach(MemorySource(file), 32);
    EXPECT_EQ(ReadSamples(decoder, input.size()), RoundTrip(table, input));
}

} // namespace

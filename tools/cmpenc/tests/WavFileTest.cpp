/*
 * Tests ParseWav on files assembled from small byte builders, then BuildWav by reading its output
 * back. The builders do not use the code under test, so an error shared by its reader and writer
 * cannot cancel out. Riff joins chunks made by Chunk, whose fmt bodies come from Format.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tools/cmpenc/WavFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8)
        b.push_back(static_cast<uint8_t>(v >> s));
}

void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// The size field holds the length without padding: a 3-byte body gives size 3 but occupies 12
// bytes in all.
Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);
    return b;
}

// The size parameter cuts the body short or extends it with zeros: 14 makes a fmt chunk that must
// be refused, 18 one with extra bytes that must be accepted.
Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    // For 22050 Hz mono at 16 bits this is 44100 bytes per second.
    Put32(b, rate * channels * bits / 8);
    Put16(b, static_cast<uint16_t>(channels * bits / 8));
    Put16(b, bits);
    b.resize(size, 0);
    return b;
}

Bytes Riff(std::initializer_list<Bytes> chunks) {
    // The length field stays zero, which ParseWav accepts because it does not read it.
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

// The samples 1, -1 and -32768 in little-endian order, covering both signs and the lowest value.
const Bytes kThreeSamples = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80};

TEST(WavFile, ReadsMonoSixteenBitPcm) {
    struct Case {
        const char* name;
        Bytes file;
    };
    // All four files must give the same samples. If the pad byte after the 3-byte LIST chunk were
    // not skipped, the next id would be read one byte too early and fmt would be missed.
    const Case cases[] = {
        {"plain", Riff({Chunk("fmt ", Format(1, 1, 22050, 16)), Chunk("data", kThreeSamples)})},
        {"data before fmt", Riff({Chunk("data", kThreeSamples), Chunk("fmt ", Format(1, 1, 22050, 16))})},
        {"odd chunk padded", Riff({Chunk("LIST", {'a', 'b', 'c'}), Chunk("fmt ", Format(1, 1, 22050, 16, 18)),
                                   Chunk("data", kThreeSamples)})},
        {"odd data drops half a sample",
         Riff({Chunk("fmt ", Format(1, 1, 22050, 16)), Chunk("data", {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x7F})})},
    };
    for (const Case& c : cases) {
        WavSound sound;
        std::string error;
        ASSERT_TRUE(ParseWav(c.file, sound, error)) << c.name << ": " << error;
        EXPECT_EQ(sound.sampleRate, 22050u) << c.name;
        EXPECT_EQ(sound.samples, (std::vector<int16_t>{1, -1, -32768})) << c.name;
    }
}

TEST(WavFile, RefusesWhatItCannotEncode) {
    const Bytes data = Chunk("data", kThreeSamples);
    Bytes truncated = Riff({Chunk("fmt ", Format(1, 1, 22050, 16)), data});
    // Leaves 5 bytes where the data chunk announces 6.
    truncated.pop_back();
    struct Case {
        const char* name;
        Bytes file;
        const char* error;
    };
    // Each file breaks one rule and must give its exact message. The float case is wrong in both
    // tag and bit depth, and the tag is reported because it is checked first. The last two
    // announce sizes near the 32-bit and 31-bit limits, where careless arithmetic on the position
    // could wrap.
    const Case cases[] = {
        {"empty", {}, "not a RIFF WAVE file"},
        {"other riff", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF WAVE file"},
        {"no fmt", Riff({data}), "no fmt chunk"},
        {"no data", Riff({Chunk("fmt ", Format(1, 1, 22050, 16))}), "no data chunk"},
        {"short fmt", Riff({Chunk("fmt ", Format(1, 1, 22050, 16, 14)), data}), "fmt chunk is shorter than 16 bytes"},
        {"float", Riff({Chunk("fmt ", Format(3, 1, 22050, 32)), data}), "not PCM (format tag 3)"},
        {"stereo", Riff({Chunk("fmt ", Format(1, 2, 22050, 16)), data}), "2 channels; only mono can be encoded"},
        {"8-bit", Riff({Chunk("fmt ", Format(1, 1, 22050, 8)), data}), "8-bit samples; only 16-bit can be encoded"},
        {"truncated data", truncated, "chunk 'data' runs past the end of the file"},
        {"huge chunk", Riff({Bytes{'j', 'u', 'n', 'k', 0xFF, 0xFF, 0xFF, 0xFF}}),
         "chunk 'junk' runs past the end of the file"},
        {"binary id", Riff({Bytes{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0x7F}}),
         "chunk 0x04030201 runs past the end of the file"},
    };
    for (const Case& c : cases) {
        WavSound sound;
        std::string error;
        EXPECT_FALSE(ParseWav(c.file, sound, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(WavFile, BuiltFileReadsBack) {
    // Includes both ends of the 16-bit range, so a sign or byte order error would show.
    const std::vector<int16_t> samples = {0, 32767, -32768, 5, -5};
    WavSound sound;
    std::string error;
    ASSERT_TRUE(ParseWav(BuildWav(samples, 22050), sound, error)) << error;
    EXPECT_EQ(sound.samples, samples);
    EXPECT_EQ(sound.sampleRate, 22050u);
    // Five samples make 54 bytes: the 44-byte header and 10 of data.
    EXPECT_EQ(BuildWav(samples, 22050).size(), 44 + 2 * samples.size());
}

} // namespace

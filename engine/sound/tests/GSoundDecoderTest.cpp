#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/sound/CompressedSoundEncoder.h"
#include "engine/sound/DeltaLevelTable.h"
#include "engine/sound/GSoundDecoder.h"
#include "engine/sound/tests/SoundTestStreams.h"

namespace {

using Samples = std::vector<int16_t>;

class GSoundDecoderTest : public ::testing::Test {
protected:
    GSoundDecoder& Over(const std::vector<uint8_t>& bytes, uint32_t dataStart = 0) {
        decoder.Attach(MemorySource(bytes), dataStart);
        return decoder;
    }

    const DeltaLevelTable table;
    GSoundDecoder decoder{table};
};

// Bits from bit 0 up: escape (1, no move bits at width 0, width 4 = 0100), then
// flag 0 and the 4-bit move 3.
constexpr uint32_t kEscapeToFourThenUpThree = 1 | 4 << 1 | 0 << 5 | 3 << 6;

TEST_F(GSoundDecoderTest, FirstSampleIsTheLevelAtTheMovedIndex) {
    Samples got = ReadSamples(Over(LittleEndianWords({kEscapeToFourThenUpThree})), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], 96);
    EXPECT_EQ(got[0], table.Levels()[2050]);
}

TEST_F(GSoundDecoderTest, ZeroBitAtWidthZeroRepeatsTheSample) {
    // Up 3 (96), down 3 (index 2047 again, adds 0), escape to width 0 (1, 0000, 0000), then zero bits.
    const uint32_t word = 1 | 4 << 1 | 0 << 5 | 3 << 6 | 1 << 10 | 3 << 11 | 1 << 15 | 0 << 16 | 0 << 20;
    Samples got = ReadSamples(Over(LittleEndianWords({word})), 100);
    EXPECT_EQ(got, Samples(10, 96)) << "2 coded samples and 8 one-bit repeats in the word";
}

TEST_F(GSoundDecoderTest, StreamOfZeroBitsIsSilence) {
    EXPECT_EQ(ReadSamples(Over(LittleEndianWords({0, 0})), 100), Samples(64, 0));
}

TEST_F(GSoundDecoderTest, FieldAcrossAWordTakesTheOldBitsAsItsHighBits) {
    // Word 0: five repeats, escape to width 5 (bits 5..9), three zero moves of 6 bits (10..27),
    // flag 0 at bit 28, then the move's first 3 bits 101 in bits 29..31; word 1 holds its last 2 bits, 10.
    const uint32_t word0 = 1u << 5 | 5u << 6 | 5u << 29;
    Samples got = ReadSamples(Over(LittleEndianWords({word0, 2})), 9);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(Samples(got.begin(), got.begin() + 8), Samples(8, 0));
    // Move 101 10 = 22; taking the old bits as the low part would give 21 (level 672).
    EXPECT_EQ(got[8], table.Levels()[2047 + 22]);
    EXPECT_EQ(got[8], 704);
}

TEST_F(GSoundDecoderTest, OddReadWritesWholeSamplesAndReportsThem) {
    Over(LittleEndianWords({0, 0}));
    uint8_t bytes[8];
    std::memset(bytes, 0xAB, sizeof bytes);
    EXPECT_EQ(decoder.Read(bytes, 7), 6u);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[6], 0xAB) << "the odd last byte is not written";
    EXPECT_EQ(decoder.Read(bytes, 1), 0u);
}

TEST_F(GSoundDecoderTest, DamagedIndexIsHeldAtTheEndsOfTheLadder) {
    // Escape to width 12, then down 4095 twice (index would reach -6143), then up 4095 twice.
    const uint32_t word0 = 1 | 12 << 1 | 1 << 5 | 4095 << 6 | 1 << 18 | 4095u << 19;
    const uint32_t word1 = 4095 | 0 << 12 | 4095 << 13;
    // Index 0 adds -65535 (wrapping to +1), index 4095 adds 65535 (wrapping to -1).
    EXPECT_EQ(ReadSamples(Over(LittleEndianWords({word0, word1})), 10), (Samples{1, 2, 1, 0}));
}

TEST_F(GSoundDecoderTest, DataThatEndsEarlyEndsTheDecode) {
    // The word yields 5 samples (96 apart at index 2050); the sixth code needs a word that is not there.
    const Samples five{96, 192, 288, 384, 480};
    const std::vector<std::vector<uint8_t>> sources = {
        LittleEndianWords({kEscapeToFourThenUpThree}),
        {0xC9, 0x00, 0x00},
    };
    for (const auto& bytes : sources) {
        Over(bytes);
        EXPECT_EQ(ReadSamples(decoder, 100), five) << bytes.size() << " bytes";
        EXPECT_TRUE(ReadSamples(decoder, 10).empty()) << "stays ended";
        EXPECT_TRUE(decoder.Seek(0));
        EXPECT_EQ(ReadSamples(decoder, 2), (Samples{96, 192})) << "seek 0 restarts";
    }
}

TEST_F(GSoundDecoderTest, EmptyOrMissingSourceYieldsNothing) {
    EXPECT_TRUE(ReadSamples(decoder, 4).empty()) << "never attached";
    EXPECT_FALSE(decoder.Seek(0));
    EXPECT_TRUE(ReadSamples(Over({}), 4).empty()) << "no data";
    EXPECT_TRUE(ReadSamples(Over(LittleEndianWords({0}), 9), 4).empty()) << "data start past the end";
    Over(LittleEndianWords({0}));
    decoder.Close();
    EXPECT_TRUE(ReadSamples(decoder, 4).empty()) << "closed";
}

TEST_F(GSoundDecoderTest, DecodingStartsAtTheDataStart) {
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF};
    for (uint8_t b : LittleEndianWords({kEscapeToFourThenUpThree}))
        bytes.push_back(b);
    EXPECT_EQ(ReadSamples(Over(bytes, 3), 2), (Samples{96, 192}));
    ReadSamples(decoder, 2);
    EXPECT_TRUE(decoder.Seek(0));
    EXPECT_EQ(ReadSamples(decoder, 1), Samples{96}) << "a restart goes back to the data start, not 0";
}

Samples SweepSamples(size_t count) {
    Samples s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<int16_t>((i * i / 7 % 4001) * 8 - 16000);
    return s;
}

TEST_F(GSoundDecoderTest, SeekLandsOnTheDecodedBytePosition) {
    const std::vector<uint8_t> stream = EncodeCompressedSound(table, SweepSamples(5000));
    const Samples all = ReadSamples(Over(stream), 5000);
    ASSERT_EQ(all.size(), 5000u);

    struct Case {
        uint32_t from; // samples decoded before the seek
        uint32_t to;   // byte position sought
    };
    const Case cases[] = {
        {0, 0}, {0, 2}, {0, 1000}, {0, 3001}, {700, 0}, {700, 1400}, {700, 2000}, {2000, 600}, {4999, 0},
    };
    for (const Case& c : cases) {
        Over(stream);
        ReadSamples(decoder, c.from);
        EXPECT_TRUE(decoder.Seek(c.to)) << c.from << " -> " << c.to;
        Samples next = ReadSamples(decoder, 3);
        const size_t at = c.to / 2;
        EXPECT_EQ(next, Samples(all.begin() + at, all.begin() + at + 3)) << c.from << " -> " << c.to;
    }
}

TEST_F(GSoundDecoderTest, SeekPastTheDataFails) {
    Over(LittleEndianWords({0}));
    EXPECT_FALSE(decoder.Seek(66)) << "the word holds 32 samples, 64 bytes";
    EXPECT_TRUE(decoder.Seek(64));
}

// The format read from a flat list of bits, one field at a time, to check the decoder's shortcuts against.
Samples DecodeByFields(const DeltaLevelTable& table, const std::vector<uint32_t>& words, size_t count) {
    std::vector<uint32_t> bits;
    for (uint32_t w : words) {
        for (int j = 0; j < 32; ++j)
            bits.push_back(w >> j & 1);
    }
    size_t at = 0;
    auto number = [&](size_t from, uint32_t n) {
        uint32_t value = 0;
        for (uint32_t j = 0; j < n; ++j)
            value |= bits[from + j] << j;
        return value;
    };
    auto field = [&](uint32_t n, uint32_t& value) {
        if (at + n > bits.size()) return false;
        const uint32_t left = 32 - at % 32;
        if (left >= n) {
            value = number(at, n);
        } else {
            value = number(at, left) << (n - left) | number(at + left, n - left);
        }
        at += n;
        return true;
    };
    Samples out;
    int32_t index = table.Nearest(0);
    uint16_t sample = 0;
    uint32_t width = 0;
    while (out.size() < count) {
        uint32_t flag, v;
        if (!field(1, flag) || !field(width, v)) break;
        if (flag && v == 0) {
            if (!field(4, width)) break;
            continue;
        }
        index = std::clamp(index + (flag ? -static_cast<int32_t>(v) : static_cast<int32_t>(v)), 0, 4095);
        sample = static_cast<uint16_t>(sample + table.Levels()[index]);
        out.push_back(static_cast<int16_t>(sample));
    }
    return out;
}

TEST_F(GSoundDecoderTest, RandomStreamsDecodeAsTheFieldByFieldReading) {
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round) {
        // Random words escape to every width and run off the ladder's ends: the damaged-data paths too.
        std::vector<uint32_t> words(1 + random() % 200);
        for (uint32_t& w : words)
            w = static_cast<uint32_t>(random());
        std::vector<uint8_t> bytes;
        for (uint32_t w : words) {
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<uint8_t>(w >> shift));
        }
        const Samples expected = DecodeByFields(table, words, 100000);
        Over(bytes);
        // Odd-sized reads cross the decoder's sample groups and word blocks at varying points.
        Samples got;
        for (size_t piece = 1; got.size() < 100000; piece = piece % 37 + 3) {
            Samples part = ReadSamples(decoder, piece);
            got.insert(got.end(), part.begin(), part.end());
            if (part.size() < piece) break;
        }
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

} // namespace

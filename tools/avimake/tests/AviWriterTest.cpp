// The test movie's sound track: the tone's levels, and how the writer lays the
// track out beside the frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/avimake/AviWriter.h"

namespace {

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before the shift, so that it cannot reach an int's sign
    // bit. The caller makes sure four bytes are there.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The chunks of the file's "movi" list in order: tag and payload.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MoviChunks(const std::vector<uint8_t>& file) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    // Starts past the RIFF tag, its size and the form type, 12 bytes in all, and steps over other
    // top-level chunks whole. Without a "movi" list the result is empty.
    for (size_t at = 12; at + 12 <= file.size();) {
        const uint32_t size = U32At(file, at + 4);
        if (std::memcmp(&file[at], "LIST", 4) == 0 && std::memcmp(&file[at + 8], "movi", 4) == 0) {
            for (size_t c = at + 12; c + 8 <= at + 8 + size;) {
                const uint32_t n = U32At(file, c + 4);
                out.emplace_back(std::string(reinterpret_cast<const char*>(&file[c]), 4),
                                 std::vector<uint8_t>(file.begin() + c + 8, file.begin() + c + 8 + n));
                // The padding byte after an odd payload is not in its size, so it is skipped
                // separately.
                c += 8 + n + (n & 1);
            }
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

TEST(FrameTone, EachFrameHasItsOwnLevelWithinSixteenBits) {
    constexpr uint32_t kFps = 10, kRate = 22050;
    const avimake::Sound tone = avimake::FrameTone(40, kFps, kRate);
    ASSERT_EQ(tone.samples.size(), 40u * kRate / kFps);
    struct Case {
        int frame, level;
    } cases[] = {{0, 1000}, {7, 8000}, {30, 31000}, {31, 32000}, {39, 32000}};
    for (const Case& c : cases) {
        // The middle of the frame, clear of rounding at its edges: frame 0 gives 1102, and the
        // period around it starts at 1100.
        const size_t middle = (static_cast<size_t>(c.frame) * 2 + 1) * kRate / (2 * kFps);
        const size_t wave = middle - middle % 10; // the start of a period: the positive half
        EXPECT_EQ(tone.samples[wave], c.level) << "frame " << c.frame;
        // Five samples on, the second half of the period has the same level with the sign turned.
        EXPECT_EQ(tone.samples[wave + 5], -c.level) << "frame " << c.frame;
    }
}

TEST(BuildAvi, PutsEachFramesShareOfTheSoundJustBeforeIt) {
    const std::vector<avimake::Picture> frames = avimake::MovingBars(8, 4, 3);
    avimake::Sound sound;
    sound.channels = 2;
    // The values run from -7 to 12, so the sign has to survive the split into bytes as well.
    for (int i = 0; i < 2 * 10; ++i) // 10 stereo frames: 3 + 3 + 4 over three pictures
        sound.samples.push_back(static_cast<int16_t>(i - 7));
    const auto chunks = MoviChunks(avimake::BuildAvi(frames, 10, &sound));
    // A sound chunk and a picture chunk for each of the three pictures.
    ASSERT_EQ(chunks.size(), 6u);
    std::vector<int16_t> heard;
    const size_t shares[] = {3, 3, 4};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[2 * i].first, "01wb");
        // A stereo sample frame takes 4 bytes, so the payloads are 12, 12 and 16 bytes.
        EXPECT_EQ(chunks[2 * i].second.size(), shares[i] * 4) << "picture " << i;
        EXPECT_EQ(chunks[2 * i + 1].first, "00db");
        for (size_t k = 0; k + 1 < chunks[2 * i].second.size(); k += 2)
            heard.push_back(static_cast<int16_t>(chunks[2 * i].second[k] | chunks[2 * i].second[k + 1] << 8));
    }
    // Joined again, the shares must give the whole track in order, with nothing missing or
    // repeated at the bounds.
    EXPECT_EQ(heard, sound.samples);
    EXPECT_EQ(MoviChunks(avimake::BuildAvi(frames, 10, nullptr)).size(), 3u) << "no sound: frames only";
}

} // namespace

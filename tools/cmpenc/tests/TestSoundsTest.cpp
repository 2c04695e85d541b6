/*
 * Checks the generated sounds for length, loudness, quiet ends and repeatability, then the edge
 * cases of names and durations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tools/cmpenc/TestSounds.h"

namespace {

TEST(TestSounds, EachKindIsAudibleBoundedAndStartsAndEndsQuietly) {
    for (const char* name : {"sweep", "noise", "tone"}) {
        const std::optional<TestSound> kind = TestSoundNamed(name);
        ASSERT_TRUE(kind) << name;
        const std::vector<int16_t> s = GenerateTestSound(*kind, 1.5);
        // 1.5 seconds times 22050.
        ASSERT_EQ(s.size(), 33075u) << name;
        int peak = 0;
        for (int16_t v : s)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 8000) << name;
        EXPECT_LT(peak, 32000) << name << ": headroom below full scale";
        // Fade multiplies the first and last sample by exactly 0, whatever the formula gives
        // there.
        EXPECT_EQ(s.front(), 0) << name;
        EXPECT_EQ(s.back(), 0) << name;
        EXPECT_EQ(GenerateTestSound(*kind, 1.5), s) << name << ": the same every time";
    }
}

TEST(TestSounds, UnknownNamesAndEmptyLengths) {
    // Names match exactly, including case.
    EXPECT_FALSE(TestSoundNamed("Sweep"));
    EXPECT_FALSE(TestSoundNamed(""));
    EXPECT_TRUE(GenerateTestSound(TestSound::Tone, 0).empty());
    EXPECT_TRUE(GenerateTestSound(TestSound::Tone, -1).empty());
    // A single sample is both first and last, so the fade silences even noise.
    EXPECT_EQ(GenerateTestSound(TestSound::Noise, 1.0 / 22050), std::vector<int16_t>{0});
}

} // namespace

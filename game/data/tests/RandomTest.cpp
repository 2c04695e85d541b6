/*
 * Checks the game's random numbers: the seeded generator, and the integer and float ranges built
 * on it. Seeding with a fixed value makes each run draw the same numbers, so checks that every
 * value turns up cannot fail by chance.
 */
#include <gtest/gtest.h>

#include "game/data/Random.h"

#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace {

TEST(RandomTest, ClassicGeneratorSequence) {
    // Seed 1 gives the well-known sequence of rand() in Microsoft's C runtime.
    GameSrand(1);
    for (int expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(GameRand(), expected);
}

TEST(RandomTest, RandomIntIncludesBothEndsInEitherOrder) {
    GameSrand(7);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(RandomInt(5, 5), 5);
    std::set<int32_t> seen;
    for (int i = 0; i < 500; ++i) {
        // The ends are given in reverse; 3 to 7 inclusive makes the 5 values counted below.
        const int32_t v = RandomInt(7, 3);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
}

// A draw is the generator's value modulo the span, on both sides of the
// generator's own range.
TEST(RandomTest, RandomIntIsTheDrawModuloTheSpan) {
    for (int32_t span : {1, 7, kRandMax, kRandMax + 1, 100000}) {
        GameSrand(9);
        std::vector<int32_t> raw;
        for (int i = 0; i < 200; ++i) raw.push_back(GameRand());
        // Seeding again replays the same draws. The range -3 to span - 4 holds exactly span
        // values, so a draw of 10 with span 7 gives 10 % 7 - 3 = 0.
        GameSrand(9);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(RandomInt(-3, span - 4), raw[i] % span - 3) << "span " << span << ", draw " << i;
    }
}

TEST(RandomTest, RandomIntOverTheWholeRangeStaysInRange) {
    GameSrand(3);
    for (int i = 0; i < 50; ++i) {
        // This range has 2^32 values, one more than 32 bits can count. The draw is simply added to
        // the lower end, so results stay within kRandMax of it.
        const int32_t v = RandomInt(INT32_MIN, INT32_MAX);
        EXPECT_GE(v, INT32_MIN);
        EXPECT_LE(v, INT32_MIN + kRandMax);
    }
}

TEST(RandomTest, RandomFloatStepsInHundredthsBetweenTheEnds) {
    GameSrand(11);
    std::set<long> seen;
    for (int i = 0; i < 1000; ++i) {
        const float v = RandomFloat(0.5f, 0.25f);
        ASSERT_GE(v, 0.25f - 1e-6f);
        ASSERT_LE(v, 0.5f + 1e-6f);
        const long hundredths = std::lround(v * 100.0f);
        EXPECT_NEAR(v, hundredths * 0.01f, 1e-6f);
        seen.insert(hundredths);
    }
    // From 0.25 to 0.50 in steps of 0.01 is 25 to 50 hundredths, 26 values with both ends.
    EXPECT_EQ(seen.size(), 26u);
    EXPECT_EQ(seen.count(25), 1u);
    EXPECT_EQ(seen.count(50), 1u);
}

TEST(RandomTest, RandomFloatOfHugeOrNanEndsDoesNotOverflow) {
    // In hundredths 1e30 is far beyond an int32_t, so the end is held at INT32_MAX before it is
    // scaled back; NaN counts as 0.
    const float v = RandomFloat(1e30f, 1e30f);
    EXPECT_FLOAT_EQ(v, static_cast<float>(INT32_MAX) * 0.01f);
    EXPECT_FLOAT_EQ(RandomFloat(NAN, NAN), 0.0f);
}

} // namespace

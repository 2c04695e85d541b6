/*
 * Checks rounding to integers, the nested changes to the floating-point control word and the
 * power-of-two helpers. The control word is shared state, so each of its tests pops what it pushed
 * and ends with the word it found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/FloatControl.h"
#include "engine/math/PowerOfTwo.h"

TEST(RoundToInt, NearestWithTiesToEven) {
    struct Case {
        float in;
        int32_t out;
    } cases[] = {
        {0.5f, 0},
        {1.5f, 2},
        {2.5f, 2},
        {-0.5f, 0},
        {-1.5f, -2},
        {2.4f, 2},
        {2.6f, 3},
        {-2.6f, -3},
        {127.5f, 128},
        {8355840.0f, 8355840},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}

TEST(RoundToInt, OutOfRangeGivesTheIndefiniteInteger) {
    // The first value is one past the largest int32_t, and the NaN shows that an unordered value
    // gives the same result.
    for (float f : {2147483648.0f, -1e10f, std::numeric_limits<float>::infinity(), std::nanf("")})
        EXPECT_EQ(RoundToInt(f), INT32_MIN) << f;
}

TEST(FPUControl, OnlyTheOutermostPushAndPopChangeTheWord) {
    const uint16_t initial = GetFPUControl();
    // The first argument masks the bits to keep and the second is ORed in.
    const uint16_t drawing = static_cast<uint16_t>((initial & 0xFF) | 0xC00);
    PushFPUControl(0xFF, 0xC00);
    EXPECT_EQ(GetFPUControl(), drawing);
    // The nested request differs from the outer one, so it would show in the word if it were
    // applied.
    PushFPUControl(0xFFFF, 0x300);
    EXPECT_EQ(GetFPUControl(), drawing);
    PopFPUControl();
    EXPECT_EQ(GetFPUControl(), drawing);
    PopFPUControl();
    EXPECT_EQ(GetFPUControl(), initial);
}

TEST(FPUControl, ExtraPopIsHarmless) {
    const uint16_t initial = GetFPUControl();
    PopFPUControl();
    EXPECT_EQ(GetFPUControl(), initial);
    // The stray pop must not have left the nest count below zero.
    PushFPUControl(0xFF, 0xC00);
    // With a count below zero, this push would not be seen as the outermost and the word would
    // stay unchanged.
    EXPECT_NE(GetFPUControl(), initial);
    PopFPUControl();
    EXPECT_EQ(GetFPUControl(), initial);
}

TEST(PowerOfTwo, SizesAndExponents) {
    struct Case {
        int n;
        bool power;
        int exponent;
    } cases[] = {
        {1, true, 0},   {2, true, 1},    {64, true, 6},  {1 << 30, true, 30},
        {3, false, -1}, {96, false, -1}, {0, false, -1}, {-4, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPowerOfTwo(c.n), c.power) << c.n;
        EXPECT_EQ(Log2PowerOfTwo(c.n), c.exponent) << c.n;
    }
}

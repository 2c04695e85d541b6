/*
 * Pins down GVector's arithmetic, cross product, lengths, normalising and conversion to angles
 * with small hand-worked values. Results exact in float are compared by equality; those that pass
 * through roots or trigonometry get a tolerance. Each test stands alone, but within the arithmetic
 * test every step starts from the vector the step before left behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/GVector.h"
#include "engine/math/tests/MathExpect.h"

TEST(GVector, ArithmeticMayWriteIntoAnOperand) {
    GVector a{1, 2, 3};
    const GVector b{4, -5, 6};
    // The last argument receives the result, here the left operand itself. The steps chain:
    // {1,2,3} plus b gives {5,-3,9}, and subtracting b leads back to {1,2,3}.
    EXPECT_TRUE(SameBits(a.Add(b, a), {5, -3, 9}));
    EXPECT_TRUE(SameBits(a.Subtract(b, a), {1, 2, 3}));
    EXPECT_TRUE(SameBits(a.Scale(2, a), {2, 4, 6}));
    EXPECT_TRUE(SameBits(a.AddScalar(-1, a), {1, 3, 5}));
    EXPECT_TRUE(SameBits(a.AddInPlace(b), {5, -2, 11}));
    EXPECT_TRUE(SameBits(a.MultiplyComponents(b, a), {20, 10, 66}));
    EXPECT_EQ(b.Dot({1, 1, 1}), 5.0f);
}

TEST(GVector, CrossFollowsTheRightHandRuleEvenInPlace) {
    GVector a{1, 0, 0};
    // The output is also the first operand. Writing x before the other components are computed
    // would zero a.x, and z = a.x * b.y would come out 0 instead of 1.
    GVector::Cross(a, a, {0, 1, 0});
    EXPECT_TRUE(SameBits(a, {0, 0, 1}));
    GVector out;
    EXPECT_TRUE(SameBits(GVector::Cross(out, {0, 0, 1}, {1, 0, 0}), {0, 1, 0}));
}

TEST(GVector, LengthsAndDistance) {
    const GVector v{3, 0, 4};
    EXPECT_EQ(v.LengthSquared(), 25.0f);
    EXPECT_EQ(v.Length(), 5.0f);
    EXPECT_EQ(v.Distance({3, 2, 4}), 2.0f);
}

TEST(GVector, NormalizeReturnsTheLengthBefore) {
    GVector v{3, 0, 4};
    EXPECT_EQ(v.Normalize(), 5.0f);
    EXPECT_TRUE(Near(v, {0.6f, 0, 0.8f}));
}

TEST(GVector, NormalizeLeavesAZeroVectorAlone) {
    GVector v{0, 0, 0};
    EXPECT_EQ(v.Normalize(), 0.0f);
    EXPECT_TRUE(SameBits(v, {0, 0, 0}));
    EXPECT_FALSE(std::isnan(v.x));
}

// Yaw runs from +z towards +x and stays in 0 to 2 pi, so {-1,0,0} gives 3 pi / 2 and not -pi / 2.
TEST(GVector, YawAngle) {
    struct Case {
        GVector dir;
        float yaw;
    } cases[] = {
        {{0, 0, 1}, 0},
        {{1, 0, 0}, kPi / 2},
        {{-1, 0, 0}, 3 * kPi / 2},
        {{0, 0, -1}, kPi},
        {{0, 1, 0}, kPi / 2}, // straight up has no heading of its own
        {{0, -1, 0}, kPi / 2},
        {{1, 2, 1}, kPi / 4}, // tilted directions are flattened and normalised first
        {{-1, 0.5f, -1}, 5 * kPi / 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.dir.YawAngle(), c.yaw, 1e-5f) << c.dir;
}

TEST(GVector, DirectionToAnglesPitchIsNegativeLookingUp) {
    struct Case {
        GVector dir;
        float yaw, pitch;
    } cases[] = {
        {{0, 1, 0}, kPi / 2, -kPi / 2},
        {{0, -1, 0}, kPi / 2, kPi / 2},
        {{0, 0, 1}, 0, 0},
        {{0.70710678f, 0, -0.70710678f}, 3 * kPi / 4, 0},
    };
    for (const Case& c : cases) {
        float yaw = -1, pitch = -1;
        DirectionToAngles(c.dir, yaw, pitch);
        EXPECT_NEAR(yaw, c.yaw, 1e-5f) << c.dir;
        EXPECT_NEAR(pitch, c.pitch, 1e-5f) << c.dir;
    }
}

TEST(GVector, DirectionToAnglesInvertsTheHeadingPitchDirection) {
    // Heading h and pitch p look along (cos p sin h, -sin p, cos p cos h).
    const float angles[][2] = {{0.3f, 0.2f}, {2.0f, -0.7f}, {4.0f, 1.1f}, {5.9f, -1.4f}};
    // One heading in each quadrant, with pitches short of plus or minus pi / 2, where the heading
    // would no longer be recoverable.
    for (const auto& a : angles) {
        float h = a[0], p = a[1];
        GVector dir{std::cos(p) * std::sin(h), -std::sin(p), std::cos(p) * std::cos(h)};
        float yaw, pitch;
        DirectionToAngles(dir, yaw, pitch);
        EXPECT_NEAR(yaw, h, 1e-4f);
        EXPECT_NEAR(pitch, p, 1e-4f);
    }
}

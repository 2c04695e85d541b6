/*
 * Checks the transform class: building it from steps, combining, inverting, applying it to points,
 * and mirroring across a plane. Points are row vectors, so steps act in the order they are added.
 * Results that go through trigonometry are compared with a tolerance, while those that must be
 * exact or untouched are compared by bits. The helpers below supply a starting transform and these
 * comparisons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/math/GTransform.h"
#include "engine/math/ScreenVertex.h"
#include "engine/math/tests/MathExpect.h"

namespace {

GTransform Identity() {
    GTransform t;
    t.SetIdentity();
    return t;
}

GVector Apply(const GTransform& t, const GVector& p) {
    GVector out;
    return t.TransformPoint(out, p);
}

bool SameBits(const GTransform& a, const GTransform& b) {
    // Comparing memory tells 0 from -0 and accepts equal infinities or NaN patterns, which a
    // comparison of floats cannot do for all of them.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

::testing::AssertionResult NearIdentity(const GTransform& t) {
    // Four rows of three; the reported element number counts along the rows.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(t.m[i][j] - kIdentityTransform.m[i][j]) > 1e-5f)
                return ::testing::AssertionFailure() << "element " << i * 3 + j << " is " << t.m[i][j];
    return ::testing::AssertionSuccess();
}

// A general transform: rotation about a slanted axis, uneven scale, then a move.
GTransform General() {
    // The uneven scale after a slanted rotation keeps the axes from staying perpendicular, so a
    // shortcut such as transposing the rotation would fail as an inverse.
    GTransform t = Identity();
    GVector axis{1, 2, 3};
    axis.Normalize();
    t.RotateAxis(axis, 0.7f);
    t.Scale(2.0f, 0.5f, 3.0f);
    t.Translate(4, -5, 6);
    return t;
}

} // namespace

TEST(GTransform, QuarterTurnsMapTheAxesAsRowVectors) {
    struct Case {
        void (GTransform::*rotate)(float);
        GVector in, out;
    } cases[] = {
        {&GTransform::RotateY, {0, 0, 1}, {1, 0, 0}},
        {&GTransform::RotateX, {0, 1, 0}, {0, 0, 1}},
        {&GTransform::RotateZ, {1, 0, 0}, {0, 1, 0}},
    };
    // A turn in the wrong direction would flip the sign of the result, so one axis per rotation is
    // enough to fix its sense.
    for (const Case& c : cases) {
        GTransform t = Identity();
        (t.*c.rotate)(kPi / 2);
        EXPECT_TRUE(Near(Apply(t, c.in), c.out));
    }
}

TEST(GTransform, RotateYTurnsForwardToThatYaw) {
    // The last two angles exceed pi. A signed angle would come back as about -0.48 for 5.8, so
    // YawAngle has to report them as positive.
    for (float yaw : {0.4f, 1.9f, 3.5f, 5.8f}) {
        GTransform t = Identity();
        t.RotateY(yaw);
        EXPECT_NEAR(Apply(t, {0, 0, 1}).YawAngle(), yaw, 1e-5f);
    }
}

TEST(GTransform, PitchThenHeadingGivesTheLookDirection) {
    float h = 0.8f, p = 0.3f;
    GTransform t = Identity();
    // Pitch must come before heading. In the other order the tilt would be about the fixed x axis
    // after the turn, and the direction would differ. A positive pitch looks down, hence -sin(p).
    t.RotateX(p);
    t.RotateY(h);
    EXPECT_TRUE(Near(Apply(t, {0, 0, 1}), {std::cos(p) * std::sin(h), -std::sin(p), std::cos(p) * std::cos(h)}));
}

TEST(GTransform, StepsApplyInTheOrderTheyWereAdded) {
    GTransform rotateFirst = Identity();
    rotateFirst.RotateX(kPi / 2);
    rotateFirst.Translate(1, 2, 3);
    EXPECT_TRUE(Near(Apply(rotateFirst, {0, 1, 0}), {1, 2, 4})); // the translation is not rotated

    GTransform moveFirst = Identity();
    moveFirst.Translate(1, 2, 3);
    moveFirst.RotateX(kPi / 2);
    // The point is first moved to (1,2,3), then the turn takes y to z and z to -y.
    EXPECT_TRUE(Near(Apply(moveFirst, {0, 0, 0}), {1, -3, 2}));
}

TEST(GTransform, ScaleReachesTheTranslation) {
    GTransform t = Identity();
    t.Translate(1, 2, 3);
    t.Scale(2, 3, 4);
    GVector move;
    // A scale added after a move also multiplies the move: 1 * 2, 2 * 3 and 3 * 4.
    EXPECT_TRUE(SameBits(t.GetTranslation(move), {2, 6, 12}));
}

TEST(GTransform, RotateAxisAlongXEqualsRotateX) {
    // Starting from a general transform also checks that both methods add their turn on the same
    // side.
    GTransform byAxis = General(), byX = General();
    byAxis.RotateAxis({1, 0, 0}, 1.2f);
    byX.RotateX(1.2f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(byAxis.m[i][j], byX.m[i][j], 1e-5f);
}

TEST(GTransform, ZeroAngleChangesNoBit) {
    // An infinity and a negative zero would not survive a rotation by cos 0 and sin 0.
    GTransform t = Identity();
    t.m[1][0] = t.m[1][1] = t.m[1][2] = std::numeric_limits<float>::infinity();
    t.m[3][0] = t.m[3][1] = t.m[3][2] = -0.0f;
    const GTransform before = t;
    // -0.0f compares equal to 0.0f, so both signs of zero must leave the transform alone.
    for (float angle : {0.0f, -0.0f}) {
        t.RotateX(angle);
        t.RotateY(angle);
        t.RotateZ(angle);
        t.RotateAxis({0, 1, 0}, angle);
    }
    EXPECT_TRUE(SameBits(t, before));
}

TEST(GTransform, InverseTimesTransformIsIdentity) {
    const GTransform t = General();
    GTransform inverse = t;
    ASSERT_TRUE(inverse.Invert());
    GTransform product = inverse;
    // Both orders are tried, since an inverse must cancel the transform from either side.
    product.Multiply(t);
    EXPECT_TRUE(NearIdentity(product));
    product = t;
    product.Multiply(inverse);
    EXPECT_TRUE(NearIdentity(product));
}

TEST(GTransform, SingularTransformIsNotInverted) {
    GTransform t = General();
    // Scaling y by 0 flattens space onto a plane, which cannot be undone. Invert must report this
    // and leave the transform as it was.
    t.Scale(1, 0, 1);
    const GTransform before = t;
    EXPECT_FALSE(t.Invert());
    EXPECT_TRUE(SameBits(t, before));
}

TEST(GTransform, MultiplyAppliesThisFirstPreMultiplyTheOther) {
    GTransform turn = Identity();
    turn.RotateY(kPi / 2);
    GTransform move = Identity();
    move.Translate(1, 0, 0);

    GTransform turnThenMove = turn;
    turnThenMove.Multiply(move);
    EXPECT_TRUE(Near(Apply(turnThenMove, {0, 0, 0}), {1, 0, 0}));

    GTransform moveThenTurn = turn;
    moveThenTurn.PreMultiply(move);
    // The origin is moved to (1,0,0) first, and the quarter turn then takes x to -z.
    EXPECT_TRUE(Near(Apply(moveThenTurn, {0, 0, 0}), {0, 0, -1}));
}

TEST(GTransform, MultiplyBySelfSquaresTheTransform) {
    GTransform t = General();
    GTransform expected = t;
    const GTransform copy = t;
    expected.Multiply(copy);
    // The argument is the object being written, so elements must not be overwritten while they are
    // still needed as input.
    t.Multiply(t);
    EXPECT_TRUE(SameBits(t, expected));
}

TEST(GTransform, IsIdentityComparesBits) {
    GTransform t = Identity();
    EXPECT_TRUE(t.IsIdentity());
    // Equal to 0 as a number but different in its sign bit, so the transform no longer counts as
    // identity.
    t.m[3][1] = -0.0f;
    EXPECT_FALSE(t.IsIdentity());
}

TEST(GTransform, TransformPointsReadsPositionsAtAStride) {
    GScreenVertex in[3] = {};
    in[0].x = 1;
    in[1].y = 1;
    in[2].z = 1;
    GTransform t = Identity();
    t.RotateZ(kPi / 2);
    t.Translate(10, 0, 0);
    GVector out[3];
    // The stride steps over the other vertex fields on input, while the output is packed as plain
    // vectors.
    t.TransformPoints(out, in, 3, sizeof(GScreenVertex));
    EXPECT_TRUE(Near(out[0], {10, 1, 0}));
    EXPECT_TRUE(Near(out[1], {9, 0, 0}));
    EXPECT_TRUE(Near(out[2], {10, 0, 1}));
}

TEST(GTransform, TransformPointsInPlace) {
    GVector points[2] = {{1, 2, 3}, {4, 5, 6}};
    GTransform t = Identity();
    t.Translate(1, 1, 1);
    // With equal strides, each point is written over its own source, so its three coordinates must
    // be read before the first is stored.
    t.TransformPoints(points, points, 2, sizeof(GVector));
    EXPECT_TRUE(SameBits(points[0], {2, 3, 4}));
    EXPECT_TRUE(SameBits(points[1], {5, 6, 7}));
}

TEST(GTransform, UnsetTransformWritesNothing) {
    GTransform t = Identity();
    // One marked element is enough to make the whole transform count as unset.
    t.m[0][0] = kUnset;
    EXPECT_TRUE(t.IsUnset());
    const GVector in[1] = {{1, 2, 3}};
    GVector out[1] = {{7, 7, 7}};
    t.TransformPoints(out, in, 1, sizeof(GVector));
    EXPECT_TRUE(SameBits(out[0], {7, 7, 7}));
}

TEST(GTransform, ReflectionMirrorsAcrossThePlane) {
    GTransform mirror;
    BuildReflectionTransform({{0, 1, 0}, -2}, mirror);
    // The plane is y = 2, so a point 3 above it lands 3 below, at y = -1, with x and z kept.
    EXPECT_TRUE(Near(Apply(mirror, {1, 5, 3}), {1, -1, 3}));

    GVector n{1, -2, 2};
    n.Normalize();
    const GPlane slanted{n, 0.5f};
    BuildReflectionTransform(slanted, mirror);
    const GVector p{3, 1, -2};
    GVector q = Apply(mirror, p);
    // A reflection negates the distance from the plane, and a second one brings the point back.
    // Together the two checks also catch a sideways shift.
    EXPECT_NEAR(slanted.Distance(q), -slanted.Distance(p), 1e-5f);
    EXPECT_TRUE(Near(Apply(mirror, q), p));
}

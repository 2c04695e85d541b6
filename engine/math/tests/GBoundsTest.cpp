/*
 * Checks how boxes grow from points, pass through transforms and list their corners. The empty box
 * and the unset transform are special marks, so they get tests of their own beside the ordinary
 * cases.
 */
#include <gtest/gtest.h>

#include "engine/math/GBounds.h"
#include "engine/math/GTransform.h"
#include "engine/math/tests/MathExpect.h"

TEST(GBounds, FirstPointBecomesBothCorners) {
    GBounds box = GBounds::Empty();
    EXPECT_TRUE(box.IsEmpty());
    ExtendBounds(box, {1, -2, 3});
    EXPECT_TRUE(SameBits(box.min, {1, -2, 3}));
    EXPECT_TRUE(SameBits(box.max, {1, -2, 3}));
    ExtendBounds(box, {-1, 5, 3});
    EXPECT_TRUE(SameBits(box.min, {-1, -2, 3}));
    EXPECT_TRUE(SameBits(box.max, {1, 5, 3}));
}

TEST(GBounds, TransformBoundsEnclosesTheTurnedCorners) {
    GBounds box{{0, 0, 0}, {1, 2, 3}};
    GTransform t;
    t.SetIdentity();
    t.RotateY(kPi / 2); // (x, y, z) -> (z, y, -x)
    t.Translate(10, 0, 0);
    TransformBounds(box, t);
    // The corners are not simply mapped: (0,0,0) goes to (10,0,0) and (1,2,3) to (13,2,-1), so the
    // least and greatest values must be taken again on each axis.
    EXPECT_TRUE(Near(box.min, {10, 0, -1}));
    EXPECT_TRUE(Near(box.max, {13, 2, 0}));
}

TEST(GBounds, TransformBoundsThroughAnUnsetTransformKeepsTheBox) {
    GBounds box{{0, 0, 0}, {1, 2, 3}};
    GTransform t;
    t.SetUnset();
    TransformBounds(box, t);
    EXPECT_TRUE(SameBits(box.min, {0, 0, 0}));
    EXPECT_TRUE(SameBits(box.max, {1, 2, 3}));
}

TEST(GBounds, EmptyBoxStaysEmptyThroughATransform) {
    // Its corners are the unset marks: taken as points they would make a box around the whole world.
    GBounds box = GBounds::Empty();
    GTransform t;
    t.SetIdentity();
    TransformBounds(box, t);
    EXPECT_TRUE(box.IsEmpty());
    // Growing the box again proves that it is still truly empty, because the first point must
    // become both corners.
    ExtendBounds(box, {4, 5, 6});
    EXPECT_TRUE(SameBits(box.min, {4, 5, 6}));
    EXPECT_TRUE(SameBits(box.max, {4, 5, 6}));
}

TEST(GBounds, CornersUpperFourThenLowerFour) {
    const GBounds box{{0, 1, 2}, {3, 4, 5}};
    // The order is fixed, and code that picks corners by index would break if it changed.
    const GVector expected[8] = {{3, 4, 5}, {3, 4, 2}, {0, 4, 2}, {0, 4, 5},
                                 {0, 1, 2}, {0, 1, 5}, {3, 1, 5}, {3, 1, 2}};
    GVector corners[8];
    GetBoxCorners(box, corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(SameBits(corners[i], expected[i])) << "corner " << i << " " << corners[i];
}

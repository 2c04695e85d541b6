/*
 * Checks the closest-point helpers for single segments, in three and two dimensions, and for the
 * edges of a polygon. The segment cases run through both versions and expect the same answer.
 */
#include <gtest/gtest.h>

#include "engine/math/ClosestPoint.h"
#include "engine/math/tests/MathExpect.h"

TEST(ClosestPointOnSegment, ClampsThePointButReportsTheRawParameter) {
    const GVector a{0, 0, 0}, b{2, 0, 0};
    struct Case {
        GVector p;
        GVector closest;
        float t;
    } cases[] = {
        {{1, 5, 0}, {1, 0, 0}, 0.5f},
        {{-2, 1, 0}, {0, 0, 0}, -1.0f},
        {{6, 0, 3}, {2, 0, 0}, 3.0f},
    };
    for (const Case& c : cases) {
        GVector out;
        float t = -9;
        ClosestPointOnSegment(out, c.p, a, b, &t);
        EXPECT_TRUE(Near(out, c.closest)) << c.p;
        EXPECT_FLOAT_EQ(t, c.t) << c.p;

        float out2[2], t2 = -9;
        const float p2[2] = {c.p.x, c.p.y}, a2[2] = {a.x, a.y}, b2[2] = {b.x, b.y};
        ClosestPointOnSegment2D(out2, p2, a2, b2, &t2);
        EXPECT_FLOAT_EQ(out2[0], c.closest.x) << c.p;
        EXPECT_FLOAT_EQ(out2[1], c.closest.y) << c.p;
        EXPECT_FLOAT_EQ(t2, c.t) << c.p;
    }
}

TEST(ClosestPointOnSegment, VeryShortSegmentIsItsStart) {
    GVector out;
    float t = -9;
    ClosestPointOnSegment(out, {5, 5, 5}, {1, 1, 1}, {1.01f, 1, 1}, &t);
    EXPECT_TRUE(SameBits(out, {1, 1, 1}));
    // The segment is 0.01 long and is treated as a point, so the parameter is never written and
    // keeps its marker of -9.
    EXPECT_EQ(t, -9.0f);

    float out2[2], t2 = -9;
    const float p[2] = {5, 5}, a[2] = {1, 1}, b[2] = {1, 1.01f};
    ClosestPointOnSegment2D(out2, p, a, b, &t2);
    EXPECT_EQ(out2[0], 1.0f);
    EXPECT_EQ(out2[1], 1.0f);
    EXPECT_EQ(t2, -9.0f);
}

TEST(ClosestPointOnPolygonEdges, NearestEdgeIncludingTheClosingOne) {
    const GVector square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    GVector out;
    // The nearest edge runs from the last corner back to the first.
    EXPECT_FLOAT_EQ(ClosestPointOnPolygonEdges(square, 4, {-1, 2, 0}, out), 1.0f);
    EXPECT_TRUE(Near(out, {0, 2, 0}));
    // The result is a squared distance: 1 across to x = 4 and 2 in z give 1 + 4 = 5.
    EXPECT_FLOAT_EQ(ClosestPointOnPolygonEdges(square, 4, {3, 2, 2}, out), 5.0f);
    EXPECT_TRUE(Near(out, {4, 2, 0}));
}

TEST(ClosestPointOnPolygonEdges, NoEdgesGiveTheUnsetDistance) {
    GVector out{7, 7, 7};
    EXPECT_EQ(ClosestPointOnPolygonEdges(nullptr, 0, {0, 0, 0}, out), kUnset);
    // With no edge to measure, the output point must be left as it was.
    EXPECT_TRUE(SameBits(out, {7, 7, 7}));
}

/*
 * Exercises the polygon and segment clippers against small planes whose cuts can be worked out by
 * hand. The polygon tests cover which side is kept, the ring order, the blending of vertex
 * attributes and the limits on buffer sizes. The segment tests cover clipping two ends in place.
 * Bitwise comparison is used where a value must be copied or cut reproducibly, and a tolerance
 * where rounding is allowed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/math/Clip.h"
#include "engine/math/tests/MathExpect.h"

namespace {

const GPlane kRightOfX0{{1, 0, 0}, 0}; // keeps x > 0

// Fields without a parameter are zero, so z, rhw, specular and v cannot affect a result.
GScreenVertex Vertex(float x, float y, uint32_t diffuse = 0, float u = 0) {
    GScreenVertex v{};
    v.x = x;
    v.y = y;
    v.diffuse = diffuse;
    v.u = u;
    return v;
}

} // namespace

TEST(ClipPolygon, TriangleWhollyInFrontIsUnchanged) {
    const GVector in[3] = {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
    GVector out[kClipBufferPoints];
    ASSERT_EQ(ClipPolygonPoints(out, in, 3, &kRightOfX0, 1), 3);
    // Kept corners must be copied bit for bit, not recomputed.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameBits(out[i], in[i]));
}

TEST(ClipPolygon, VertexOnThePlaneCountsAsBehind) {
    // The first corner has distance 0 and the other two are negative. Were 0 counted as in front,
    // this corner would survive and the result would not be empty.
    const GVector in[3] = {{0, 0, 0}, {-1, 0, 0}, {-1, 1, 0}};
    GVector out[kClipBufferPoints];
    EXPECT_EQ(ClipPolygonPoints(out, in, 3, &kRightOfX0, 1), 0);
}

TEST(ClipPolygon, SquareCutThroughItsMiddleKeepsRingOrder) {
    const GVector in[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Corner 0 is behind, so the ring starts with the cut of edge 0-1, followed by corners 1 and 2
    // and the cut of edge 2-3. The cuts lie halfway along their edges, which floats hold exactly,
    // so bits can be compared.
    const GVector expected[4] = {{0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};
    GVector out[kClipBufferPoints];
    ASSERT_EQ(ClipPolygonPoints(out, in, 4, &kRightOfX0, 1), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SameBits(out[i], expected[i])) << i << " " << out[i];
}

TEST(ClipPolygon, EveryPlaneIsApplied) {
    // A large triangle cut down to the box |x| < 1, |y| < 1, whatever buffer the last pass ended in.
    const GPlane box[4] = {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, -1, 0}, 1}};
    const GVector in[3] = {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}};
    // The plane count runs from 1 to 4 so that both odd and even numbers of passes are tried. The
    // small negative tolerance allows for rounding in the cut points.
    for (int planes = 1; planes <= 4; ++planes) {
        GVector out[kClipBufferPoints];
        int n = ClipPolygonPoints(out, in, 3, box, planes);
        ASSERT_GE(n, 3);
        for (int i = 0; i < n; ++i)
            for (int p = 0; p < planes; ++p)
                EXPECT_GE(box[p].Distance(out[i]), -1e-5f) << "plane " << p << " of " << planes;
    }
}

TEST(ClipPolygon, SharedEdgeIsCutAtTheSamePointFromEitherSide) {
    // Two polygons that share edge a-b walk it in opposite directions. If the cut depended on the
    // direction, the two results could differ in the last bits and leave a crack between
    // neighbours. The uneven coordinates make such a rounding difference likely to show.
    const GVector a{-0.37f, 0.11f, 0.73f}, b{0.91f, 1.29f, -0.23f};
    const GPlane plane{{1, 0, 0}, -0.1f};
    const GVector left[3] = {a, b, {0.5f, -2, 0}};
    const GVector right[3] = {b, a, {0.5f, 3, 0}};
    GVector outLeft[kClipBufferPoints], outRight[kClipBufferPoints];
    ASSERT_EQ(ClipPolygonPoints(outLeft, left, 3, &plane, 1), 4);
    ASSERT_EQ(ClipPolygonPoints(outRight, right, 3, &plane, 1), 4);
    // left: [cut of a-b, b, c, cut of c-a]; right: [b, cut of a-b, cut of a-c', c']
    EXPECT_TRUE(SameBits(outLeft[0], outRight[1])) << outLeft[0] << " " << outRight[1];
}

TEST(ClipPolygon, TooFewOrNegativeCountsGiveNothing) {
    const GVector in[3] = {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
    GVector out[kClipBufferPoints];
    // Two corners are not a polygon, even though both lie in front of the plane.
    EXPECT_EQ(ClipPolygonPoints(out, in, 2, &kRightOfX0, 1), 0);
    EXPECT_EQ(ClipPolygonPoints(out, in, -3, &kRightOfX0, 1), 0);
    EXPECT_EQ(ClipPolygonPoints(out, in, 3, &kRightOfX0, -1), 0);
}

TEST(ClipPolygon, NoPlanesCopiesThePolygon) {
    const GVector in[3] = {{-1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
    // Exactly three places: with no planes, the output needs no more room than the polygon itself.
    GVector out[3];
    ASSERT_EQ(ClipPolygonPoints(out, in, 3, nullptr, 0), 3);
    EXPECT_TRUE(SameBits(out[2], in[2]));
}

TEST(ClipPolygon, OutputNeverPassesTheCallersBuffer) {
    const GVector square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const GVector guard{42, 42, 42};
    // The fourth element lies just past the span offered, so a write beyond the span would change
    // the guard.
    std::vector<GVector> buffer(4, guard);
    // The cut square needs 4 vertices; the caller offers 3.
    EXPECT_EQ(ClipPolygonPoints(std::span(buffer.data(), 3), square, 4, &kRightOfX0, 1), 0);
    EXPECT_TRUE(SameBits(buffer[3], guard));
    // Copied unclipped, 4 vertices do not fit either.
    EXPECT_EQ(ClipPolygonPoints(std::span(buffer.data(), 3), square, 4, nullptr, 0), 0);
    EXPECT_TRUE(SameBits(buffer[3], guard));
    // Nor does a triangle left whole fit 2.
    const GVector triangle[3] = {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
    EXPECT_EQ(ClipPolygonPoints(std::span(buffer.data(), 2), triangle, 3, &kRightOfX0, 1), 0);
    // This element was inside the span of the two calls above, so it also shows that those
    // refusals wrote nothing there.
    EXPECT_TRUE(SameBits(buffer[2], guard));
}

TEST(ClipPolygon, RingThatWouldOutgrowTheWorkBufferIsRefused) {
    // A zigzag across the plane: every edge crosses it, so one pass would make 150 vertices.
    std::vector<GVector> zigzag;
    for (int i = 0; i < 100; ++i)
        zigzag.push_back({i % 2 ? -1.0f : 1.0f, static_cast<float>(i), 0});
    // Of the 150 vertices, 50 are corners in front and 100 are cuts, one per edge. The output has
    // room for 200, so the refusal comes from the work buffer and not from the caller's space.
    std::vector<GVector> out(200);
    EXPECT_EQ(ClipPolygonPoints(out, zigzag.data(), 100, &kRightOfX0, 1), 0);
    std::vector<GScreenVertex> zigzagVertices, outVertices(200);
    for (const GVector& p : zigzag)
        zigzagVertices.push_back(Vertex(p.x, p.y));
    EXPECT_EQ(ClipPolygonVertices(outVertices, zigzagVertices.data(), 100, &kRightOfX0, 1, kClipWordColour), 0);
}

TEST(ClipPolygon, ColourKeepsTheAlphaOfTheVertexInFront) {
    // Red (alpha 0x80) in front, blue (alpha 0xFF) behind, each cut halfway. The first cut runs from
    // red to blue in ring order, the second from blue to red.
    const GScreenVertex in[3] = {Vertex(1, 0, 0x80FF0000u), Vertex(-1, 0, 0xFF0000FFu), Vertex(1, 2, 0x80FF0000u)};
    GScreenVertex out[kClipBufferVertices];
    // The ring comes out as corner 0, the cut of edge 0-1, the cut of edge 1-2 and corner 2, so
    // the two cuts are at 1 and 2.
    ASSERT_EQ(ClipPolygonVertices(out, in, 3, &kRightOfX0, 1, kClipWordColour), 4);
    EXPECT_EQ(out[1].x, 0.0f);
    EXPECT_EQ(out[2].x, 0.0f);
    // A blended alpha would be near 0xBF. Both cuts must also agree on 0x7F for red and 0x80 for
    // blue, although their edges run in opposite directions.
    EXPECT_EQ(out[1].diffuse, 0x807F0080u); // red and blue near half, alpha 0x80
    EXPECT_EQ(out[2].diffuse, 0x807F0080u);
}

TEST(ClipPolygon, AttributesAreInterpolated) {
    GScreenVertex2 in[3] = {};
    in[0].x = 1;
    in[1].x = -1;
    in[2].x = 1;
    in[2].y = 2;
    // Columns are diffuse, u, v, u2 and v2. The diffuse word carries the bits of a float here, and
    // kClipWordFloat has it blended as one number instead of four colour channels: 2 and 4 give 3
    // at the halfway cut.
    const float values[3][5] = {{2, 0, 0, 10, 20}, {4, 1, 1, 30, 40}, {6, 0, 1, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        in[i].diffuse = std::bit_cast<uint32_t>(values[i][0]);
        in[i].u = values[i][1];
        in[i].v = values[i][2];
        in[i].u2 = values[i][3];
        in[i].v2 = values[i][4];
    }
    GScreenVertex2 out[kClipBufferVertices];
    ASSERT_EQ(ClipPolygonVertices2(out, in, 3, &kRightOfX0, 1, kClipWordFloat), 4);
    const GScreenVertex2& cut = out[1]; // halfway from vertex 0 to vertex 1
    EXPECT_FLOAT_EQ(std::bit_cast<float>(cut.diffuse), 3.0f);
    EXPECT_FLOAT_EQ(cut.u, 0.5f);
    EXPECT_FLOAT_EQ(cut.v, 0.5f);
    EXPECT_FLOAT_EQ(cut.u2, 20.0f);
    EXPECT_FLOAT_EQ(cut.v2, 30.0f);
}

TEST(ClipPolygon, OutMayBeTheInputBuffer) {
    GVector ring[kClipBufferPoints] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const GPlane planes[2] = {kRightOfX0, {{0, 1, 0}, 0}};
    // One and two planes are both tried because the number of passes may decide which buffer holds
    // the result. The expected ring comes from a call whose output is separate from its input.
    for (int count = 1; count <= 2; ++count) {
        GVector copy[kClipBufferPoints];
        std::copy_n(ring, 4, copy);
        GVector expected[kClipBufferPoints];
        int n = ClipPolygonPoints(expected, copy, 4, planes, count);
        ASSERT_EQ(ClipPolygonPoints(copy, copy, 4, planes, count), n);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(SameBits(copy[i], expected[i]));
    }
}

TEST(ClipSegment, KeepsThePartInFrontInItsDirection) {
    const GPlane slab[2] = {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}}; // -1 < x < 1
    struct Case {
        GVector from, to;
        bool kept;
        GVector clippedFrom, clippedTo;
    } cases[] = {
        {{-2, 0, 0}, {2, 0, 0}, true, {-1, 0, 0}, {1, 0, 0}},
        {{2, 0, 0}, {-2, 0, 0}, true, {1, 0, 0}, {-1, 0, 0}},
        {{0.5f, 0, 0}, {3, 0, 0}, true, {0.5f, 0, 0}, {1, 0, 0}},
        {{-3, 0, 0}, {0.5f, 0, 0}, true, {-1, 0, 0}, {0.5f, 0, 0}},
        {{-0.5f, 1, 0}, {0.5f, 1, 0}, true, {-0.5f, 1, 0}, {0.5f, 1, 0}},
        {{2, 0, 0}, {3, 0, 0}, false, {}, {}},
        {{-3, 0, 0}, {-1, 0, 0}, false, {}, {}},
    };
    // The ends are clipped in place, and a segment that crosses both planes must keep its
    // direction. The last case touches the slab only at x = -1, and a point on a plane counts as
    // behind, so nothing is kept. The ends are not examined after a rejection.
    for (const Case& c : cases) {
        GVector ends[2] = {c.from, c.to};
        ASSERT_EQ(ClipSegmentPoints(ends, slab, 2), c.kept) << c.from << " " << c.to;
        if (c.kept) {
            EXPECT_TRUE(Near(ends[0], c.clippedFrom));
            EXPECT_TRUE(Near(ends[1], c.clippedTo));
        }
    }
}

TEST(ClipSegment, VerticesCarryTheirAttributes) {
    // The plane is crossed a quarter of the way along, so u becomes 2 and blue 255 / 4 = 63.75,
    // stored as 0x40. The end in front keeps its values.
    GScreenVertex ends[2] = {Vertex(-1, 0, 0xFF000000u, 0), Vertex(3, 0, 0xFF0000FFu, 8)};
    ASSERT_TRUE(ClipSegmentVertices(ends, &kRightOfX0, 1, kClipWordColour));
    EXPECT_EQ(ends[0].x, 0.0f);
    EXPECT_FLOAT_EQ(ends[0].u, 2.0f);
    EXPECT_EQ(ends[0].diffuse, 0xFF000040u);
    EXPECT_EQ(ends[1].x, 3.0f);
    EXPECT_EQ(ends[1].diffuse, 0xFF0000FFu);
}

/*
 * Checks the segment, polygon, box, sphere and cylinder tests against simple shapes whose answers
 * can be worked out by hand. Most tests walk a table of cases and name the failing row in the
 * message. Outputs are checked only after the return value has been confirmed where a miss would
 * leave them without meaning. The floor and wall squares serve the polygon tests; the cylinder
 * tests have a fixture with an indexed wall of their own.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/math/Intersect.h"
#include "engine/math/tests/MathExpect.h"

namespace {

// Unit square in the plane y = 0, its texture coordinates equal to (x, z).
const GVector kFloor[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
const float kFloorUVs[8] = {0, 0, 1, 0, 1, 1, 0, 1};

// Square of side 2 around the origin in the plane z = 0, facing +z.
const GVector kWall[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
const GPlane kWallPlane{{0, 0, 1}, 0};

} // namespace

// The crossing parameter is the start's distance from the plane over the whole span: from z = -1
// to 1999 it is 1 / 2000 = 0.0005, to 499 it is 1 / 500 = 0.002. The first counts as no hit, the
// second as one, and t = 1 is still included. Both sides of the polygon can be hit.
TEST(SegmentPolygonIntersect, CrossingsAlongTheSegment) {
    struct Case {
        const char* what;
        GVector p0, p1;
        int hit;
    } cases[] = {
        {"crossing at t = 0.0005 is the start", {0, 0, -1}, {0, 0, 1999}, 0},
        {"crossing at t = 0.002", {0, 0, -1}, {0, 0, 499}, 1},
        {"crossing at t = 1", {0, 0, -1}, {0, 0, 0}, 1},
        {"from the front", {0, 0, 1}, {0, 0, -1}, 1},
        {"stops short", {0, 0, -1}, {0, 0, -0.5f}, 0},
        {"parallel", {0, 0, -1}, {5, 0, -1}, 0},
        {"beside the polygon", {3, 0, -1}, {3, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        GVector hit{};
        EXPECT_EQ(SegmentPolygonIntersect(c.p0, c.p1, kWall, 4, kWallPlane, hit), c.hit) << c.what;
    }
}

TEST(SegmentPolygonIntersect, GivesThePointAndItsTextureCoordinates) {
    const GPlane floorPlane{{0, 1, 0}, 0};
    GVector hit{};
    float uv[2] = {};
    // The drop from y = 1 to y = -1 meets the floor halfway, keeping x and z. As the texture
    // coordinates equal (x, z), the expected pair is read straight off the point.
    ASSERT_EQ(SegmentPolygonIntersect({0.25f, 1, 0.75f}, {0.25f, -1, 0.75f}, kFloor, 4, floorPlane, hit, kFloorUVs, uv),
              1);
    EXPECT_TRUE(Near(hit, {0.25f, 0, 0.75f}));
    EXPECT_NEAR(uv[0], 0.25f, 1e-6f);
    EXPECT_NEAR(uv[1], 0.75f, 1e-6f);
}

// Points 0.0005 outside an edge still count as inside, while points 0.01 outside do not.
TEST(PointInPolygon, ToleranceOfAThousandth) {
    struct Case {
        GVector p;
        int inside;
    } cases[] = {
        {{0.5f, 0, 0.5f}, 1},  {{1.0005f, 0, 0.5f}, 1}, {{-0.0005f, 0, 0.5f}, 1}, {{0.5f, 0, 1.0005f}, 1},
        {{1.01f, 0, 0.5f}, 0}, {{0.5f, 0, -0.01f}, 0},  {{2, 0, 2}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInPolygon(c.p, kFloor, 4, {0, 1, 0}), c.inside) << c.p;
}

TEST(PointInPolygon, ProjectsAlongTheLargestNormalComponent) {
    // Each polygon is flat in the projection of the other two axes, so a wrong choice finds no triangle.
    struct Case {
        GVector verts[4];
        // The second row's normal is {0,-1,0}, so the axis has to be chosen by magnitude; by
        // signed value, y would be the smallest component.
        GVector normal, p;
    } cases[] = {
        {{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {1, 0, 0}, {0, 0.5f, 0.5f}},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, -1, 0}, {0.5f, 0, 0.5f}},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, {0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInPolygon(c.p, c.verts, 4, c.normal), 1) << c.normal;
}

// Both points lie on the given vertices or the edge between them, so it is the count that must
// turn them away.
TEST(PointInPolygon, FewerThanThreePointsAreNeverHit) {
    EXPECT_EQ(PointInPolygon({0.5f, 0, 0}, kFloor, 2, {0, 1, 0}), 0);
    EXPECT_EQ(PointInPolygon({0, 0, 0}, kFloor, 0, {0, 1, 0}), 0);
}

TEST(PointInPolygon, InterpolatesTextureCoordinates) {
    float uv[2] = {};
    // Here x is greater than z, so the point lies on the other side of the diagonal between
    // corners 0 and 2 than (0.25, 0.75) in the segment test; together they cover both halves of
    // the square.
    ASSERT_EQ(PointInPolygon({0.8f, 0, 0.3f}, kFloor, 4, {0, 1, 0}, kFloorUVs, uv), 1);
    EXPECT_NEAR(uv[0], 0.8f, 1e-6f);
    EXPECT_NEAR(uv[1], 0.3f, 1e-6f);
}

// A start inside the box is its own entry point, and touching counts as a hit, whether at the
// segment's end or along an edge. In the corner case x and y both reach 1 at t = 1/3, giving
// {1,1,0.5}.
TEST(SegmentBoxIntersect, EntryPoints) {
    const GBounds box{{0, 0, 0}, {1, 1, 1}};
    struct Case {
        const char* what;
        GVector p0, p1;
        int hit;
        GVector entry;
    } cases[] = {
        {"starts inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, 1, {0.5f, 0.5f, 0.5f}},
        {"enters a face", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 1, {0, 0.5f, 0.5f}},
        {"ends exactly on a face", {-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, 1, {0, 0.5f, 0.5f}},
        {"grazes an edge", {-1, 1, 0.5f}, {2, 1, 0.5f}, 1, {0, 1, 0.5f}},
        {"enters across a corner", {2, 2, 0.5f}, {-1, -1, 0.5f}, 1, {1, 1, 0.5f}},
        {"from above", {0.5f, 3, 0.5f}, {0.5f, -3, 0.5f}, 1, {0.5f, 1, 0.5f}},
        {"stops short", {-1, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, 0, {}},
        {"points away", {-1, 0.5f, 0.5f}, {-2, 0.5f, 0.5f}, 0, {}},
        {"passes beside", {-1, 2, 0.5f}, {2, 2, 0.5f}, 0, {}},
        {"runs parallel outside", {0.5f, 2, 0.5f}, {0.5f, 2, 3}, 0, {}},
    };
    for (const Case& c : cases) {
        GVector entry{-9, -9, -9};
        ASSERT_EQ(SegmentBoxIntersect(c.p0, c.p1, box, &entry), c.hit) << c.what;
        if (c.hit) {
            EXPECT_TRUE(Near(entry, c.entry)) << c.what;
        }
        // The entry pointer is optional, and leaving it out must not change the answer.
        EXPECT_EQ(SegmentBoxIntersect(c.p0, c.p1, box), c.hit) << c.what << " without an entry point";
    }
}

// The distance is a length, not a fraction of the segment: from x = -1 to the face at 0 it is 1,
// though the segment is 3 long. The normal points out of the face entered; a start inside gives
// distance 0 and a zero normal.
TEST(SegmentBoxTest, HitRecordsGiveTheEntryItsDistanceAndTheFaceNormal) {
    const float box[6] = {0, 0, 0, 1, 1, 1};
    struct Case {
        const char* what;
        GVector p0, p1;
        int hit;
        GVector point;
        float distance;
        GVector normal;
    } cases[] = {
        {"enters the low x face", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 1, {0, 0.5f, 0.5f}, 1, {-1, 0, 0}},
        {"enters the top from above", {0.5f, 3, 0.5f}, {0.5f, -3, 0.5f}, 1, {0.5f, 1, 0.5f}, 2, {0, 1, 0}},
        {"enters the high z face", {0.5f, 0.5f, 4}, {0.5f, 0.5f, 0}, 1, {0.5f, 0.5f, 1}, 3, {0, 0, 1}},
        {"starts inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, 1, {0.5f, 0.5f, 0.5f}, 0, {0, 0, 0}},
        {"misses", {-1, 2, 0.5f}, {2, 2, 0.5f}, 0, {}, 0, {}},
    };
    for (const Case& c : cases) {
        // No expected value is -9, so a field left unwritten on a hit fails its check.
        SegmentBoxHit hit{{-9, -9, -9}, -9, {-9, -9, -9}};
        ASSERT_EQ(SegmentBoxTest(c.p0, c.p1, box, &hit), c.hit) << c.what;
        EXPECT_EQ(SegmentBoxTest(c.p0, c.p1, box, nullptr), c.hit) << c.what << " without a record";
        if (!c.hit) continue;
        EXPECT_TRUE(Near(hit.point, c.point)) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f) << c.what;
        EXPECT_TRUE(Near(hit.normal, c.normal)) << c.what;
    }
}

// The parameters are fractions of the segment. From x = -2 to 2 the unit sphere is entered at -1
// and left at 1, so 1/4 and 3/4. Starting at the centre, the entry would lie behind the start and
// is held at 0.
TEST(SegmentSphereIntersect, EntryAndExitParameters) {
    struct Case {
        const char* what;
        GVector p0, p1;
        int hit;
        float tIn, tOut;
    } cases[] = {
        {"starts inside", {0, 0, 0}, {2, 0, 0}, 1, 0, 0.5f}, {"passes through", {-2, 0, 0}, {2, 0, 0}, 1, 0.25f, 0.75f},
        {"misses", {-2, 2, 0}, {2, 2, 0}, 0, 0, 0},          {"stops short", {-3, 0, 0}, {-2, 0, 0}, 0, 0, 0},
        {"starts beyond", {2, 0, 0}, {3, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float tIn = -9, tOut = -9;
        ASSERT_EQ(SegmentSphereIntersect(c.p0, c.p1, {0, 0, 0}, 1.0f, &tIn, &tOut), c.hit) << c.what;
        if (c.hit) {
            EXPECT_FLOAT_EQ(tIn, c.tIn) << c.what;
            EXPECT_FLOAT_EQ(tOut, c.tOut) << c.what;
        }
    }
}

// The segment's squared length is 0 here, and solving the usual quadratic would divide by it. The
// segment must act as a point, inside at 0.5 and outside at 3.
TEST(SegmentSphereIntersect, ZeroLengthSegmentIsAPoint) {
    float tIn = -9, tOut = -9;
    EXPECT_EQ(SegmentSphereIntersect({0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}, 1.0f, &tIn, &tOut), 1);
    EXPECT_EQ(tIn, 0.0f);
    EXPECT_EQ(tOut, 0.0f);
    EXPECT_EQ(SegmentSphereIntersect({3, 0, 0}, {3, 0, 0}, {0, 0, 0}, 1.0f), 0);
}

namespace {

// A wall 20 wide and 10 high in the plane z = 0, facing +z; its corners are listed out of order
// in the vertex array and gathered by index.
struct CylinderAgainstWall : ::testing::Test {
    // Entry 1 is a decoy that no index names; code reading the vertices in array order would pull
    // the wall out to {99,99,99}.
    const GVector verts[5] = {{10, 10, 0}, {99, 99, 99}, {-10, 0, 0}, {-10, 10, 0}, {10, 0, 0}};
    // Gathers the corners counter-clockwise as seen from +z: {-10,0}, {10,0}, {10,10}, {-10,10}.
    const uint32_t indices[4] = {2, 4, 0, 3};
    const GPlane plane{{0, 0, 1}, 0};
    // A squared distance cannot be negative, so -1 shows that the call has not written it.
    float distSq = -1;
    GVector point{-9, -9, -9};

    int Test(const GVector& centre, float radius = 1, float above = 2, float below = 2) {
        return CylinderPolygonTest(centre, radius, above, below, verts, 4, indices, plane, distSq, point);
    }
};

} // namespace

TEST_F(CylinderAgainstWall, CylinderTouchingTheWall) {
    // The centre is 0.5 in front of the wall, within the radius of 1, so the squared distance is
    // 0.25 and the nearest point is straight behind it.
    EXPECT_EQ(Test({0, 5, 0.5f}), 1);
    EXPECT_FLOAT_EQ(distSq, 0.25f);
    EXPECT_TRUE(Near(point, {0, 5, 0}));
}

TEST_F(CylinderAgainstWall, CylinderBesideTheWallEndReportsTheNearestEdgePoint) {
    // The centre is 1.5 past the end at x = 10 and 0.5 in front, so 2.25 + 0.25 = 2.5, more than
    // the squared radius of 1. The distance and point are filled in although the result is 0.
    EXPECT_EQ(Test({11.5f, 5, 0.5f}), 0);
    EXPECT_FLOAT_EQ(distSq, 2.5f);
    EXPECT_TRUE(Near(point, {10, 5, 0}));
}

// The second case is only 0.5 from the plane, less than the radius, yet it is no touch because the
// centre is behind the wall. The third reaches down to y = 18, well above the top at 10.
TEST_F(CylinderAgainstWall, CylinderClearOfTheWall) {
    struct Case {
        const char* what;
        GVector centre;
    } cases[] = {
        {"wholly in front", {0, 5, 3}},
        {"wholly behind", {0, 5, -0.5f}},
        {"above the wall's top", {0, 20, 0.5f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Test(c.centre), 0) << c.what;
}

// Both calls share the same cylinder and vertices and differ only in the count. One point over the
// limit gives 0, and exactly the limit gives 1, so the refusal comes from the count and not from
// the shape.
TEST(CylinderPolygonTest, PolygonBeyondTheWorkingBufferIsNotTouched) {
    GVector verts[kCylinderPolygonPoints + 1];
    uint32_t indices[kCylinderPolygonPoints + 1];
    for (int i = 0; i <= kCylinderPolygonPoints; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / (kCylinderPolygonPoints + 1);
        verts[i] = {10 * std::cos(a), 10 * std::sin(a), 0};
        indices[i] = static_cast<uint32_t>(i);
    }
    float distSq = -1;
    GVector point{};
    const GPlane plane{{0, 0, 1}, 0};
    EXPECT_EQ(
        CylinderPolygonTest({0, 0, 0.5f}, 20, 2, 2, verts, kCylinderPolygonPoints + 1, indices, plane, distSq, point),
        0);
    EXPECT_EQ(CylinderPolygonTest({0, 0, 0.5f}, 20, 2, 2, verts, kCylinderPolygonPoints, indices, plane, distSq, point),
              1);
}

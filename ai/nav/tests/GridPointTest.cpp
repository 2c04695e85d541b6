#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "FakeNavWorld.h"
#include "ai/nav/Compass.h"
#include "ai/nav/GridPoint.h"
#include "ai/nav/GridQueries.h"

namespace {

GridPoint P(int x, int y, int z) { return MakeGridPoint(x, y, z); }
constexpr float kPiF = 3.14159265f;


TEST(GridPoint, StepMovesByDirectionLevelAndDiagonalShare) {
    struct Case {
        int dir, level, distance, x, y, z;
    } cases[] = {
        {9, 2, 10, 0, 0, 0},  {-1, 2, 10, 0, 0, 0}, {8, 2, 10, 0, 5, 0}, {1, 1, 14, 10, 0, 10},
        {1, 1, 7, 5, 0, 5},   {0, 0, 10, 0, -5, 10}, {3, 1, 14, 10, 0, -10}, {6, 1, 4, -4, 0, 0},
        {5, 2, 7, -5, 3, -5}, {7, 1, 14, -10, 0, 10}, {2, 1, 9, 9, 0, 0}, {4, 0, 9, 0, -4, -9},
        {1, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GridPoint p = P(0, 0, 0);
        p.Step(c.dir, c.level, c.distance);
        EXPECT_EQ(p.x, c.x) << c.dir;
        EXPECT_EQ(p.y, c.y) << c.dir;
        EXPECT_EQ(p.z, c.z) << c.dir;
    }
}

TEST(GridPoint, WorldAndGridConvertWithUnsetAndMendedValues) {
    struct Case {
        GVector world;
        int x;
        bool set;
    } cases[] = {
        {{-0.75f, 0, 0}, -1, true},
        {{0.74f, 0, 0}, 0, true},
        {{0.75f, 0, 0}, 1, true},
        {{1e8f, 0, 0}, kGridUnset, false},
        {{NAN, 0, 0}, kGridUnset, false},
        {{0, INFINITY, 0}, kGridUnset, false},
        {{0, 0, 4e9f}, kGridUnset, false},
        {{-4e9f, 0, 0}, kGridUnset, false},
    };
    for (const Case& c : cases) {
        GridPoint g;
        WorldToGrid(c.world, g);
        EXPECT_EQ(g.x, c.x) << c.world.x;
        EXPECT_EQ(IsGridPointSet(g), c.set) << c.world.x;
    }
    GVector w;
    GridToWorld(P(1, 2, kGridUnset), w);
    EXPECT_EQ(w.x, 1e8f);
    EXPECT_EQ(w.y, 1e8f);
    GridToWorld(P(2, -2, kGridInvalid), w);
    EXPECT_EQ(w.z, 1e8f);
    GridToWorld(P(2, -2, 0), w);
    EXPECT_FLOAT_EQ(w.x, 3.2f);
    EXPECT_FLOAT_EQ(w.y, -2.8f);
    EXPECT_FLOAT_EQ(w.z, 0.2f);
    // The three-coordinate form answers as the whole-point one, whichever coordinate is unset or invalid.
    for (const GridPoint& g : {P(2, -2, 0), P(kGridUnset, 0, 0), P(0, kGridInvalid, 0), P(0, 0, kGridUnset),
                               P(-7, 40000000, kGridInvalid), P(kGridInvalid - 1, kGridUnset + 1, -kGridUnset)}) {
        GVector whole, coords;
        GridToWorld(g, whole);
        GridCoordsToWorld(g.x, g.y, g.z, coords);
        EXPECT_EQ(coords.x, whole.x) << g.x << " " << g.y << " " << g.z;
        EXPECT_EQ(coords.y, whole.y) << g.x << " " << g.y << " " << g.z;
        EXPECT_EQ(coords.z, whole.z) << g.x << " " << g.y << " " << g.z;
    }
}

TEST(GridPoint, DistanceFormsKeepTheWordForAnUnsetPoint) {
    GridPoint a = P(0, 0, 0);
    EXPECT_EQ(UpdateDistanceSqPlain(a, P(3, 4, 12)), 169u);
    EXPECT_EQ(UpdateDistanceSq(a, P(3, 36, 4)), 25u);
    EXPECT_EQ(UpdateDistanceSq(a, P(3, 37, 4)), 25u + 13690u);
    EXPECT_EQ(a.distSq, 25u + 13690u);
    GridPoint unset;
    EXPECT_EQ(UpdateDistanceSq(a, unset), 25u + 13690u);
    EXPECT_FALSE(GridPointsNear(P(0, 0, 0), P(0, 18, 0)));
    EXPECT_TRUE(GridPointsNear(P(0, 0, 0), P(0, 17, 0)));
    EXPECT_TRUE(GridPointsMatch(P(0, 0, 0), P(0, 18, 0)));
}

// The set and match tests answer as their coordinate-by-coordinate rules do, with the distance
// word (read beside the coordinates) never counting and height differences that leave 32 bits.
TEST(GridPoint, SetAndMatchTestsFollowTheirCoordinateRules) {
    const int32_t values[] = {0, -1, 17, kGridUnset, kGridUnset - 1, kGridUnset + 1, kGridInvalid,
                              kGridInvalid - 1, INT32_MIN, INT32_MAX};
    const uint32_t words[] = {0u, uint32_t(kGridUnset), uint32_t(kGridInvalid)};
    for (int32_t x : values)
        for (int32_t y : values)
            for (int32_t z : values)
                for (uint32_t word : words) {
                    GridPoint p = P(x, y, z);
                    p.distSq = word;
                    const bool set = IsCoordSet(x) && IsCoordSet(y) && IsCoordSet(z);
                    EXPECT_EQ(IsGridPointSet(p), set) << x << " " << y << " " << z << " " << word;
                    EXPECT_EQ(p.IsSet(), set);
                }
    struct Case {
        GridPoint a, b;
        bool match;
    } cases[] = {
        {P(4, 0, 9), P(4, 18, 9), true},
        {P(4, 0, 9), P(4, -18, 9), true},
        {P(4, 0, 9), P(4, 19, 9), false},
        {P(4, 0, 9), P(4, -19, 9), false},
        {P(4, 0, 9), P(5, 0, 9), false},
        {P(4, 0, 9), P(4, 0, 8), false},
        {P(4, INT32_MAX, 9), P(4, INT32_MIN, 9), false},
        {P(4, INT32_MIN, 9), P(4, INT32_MAX, 9), false},
        {P(kGridUnset, kGridUnset, kGridUnset), GridPoint{}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GridPointsMatch(c.a, c.b), c.match) << c.a.y << " " << c.b.y;
        EXPECT_EQ(GridPointsMatch(c.b, c.a), c.match) << c.a.y << " " << c.b.y;
    }
    // The cache's pair test: a far-apart height is a miss, worked out afresh.
    ResetPointTowardCache();
    GridPoint out;
    GridPoint::PointToward(P(0, INT32_MAX, 0), P(0, INT32_MAX, 100), 10, out);
    GridPoint::PointToward(P(0, INT32_MIN, 0), P(0, INT32_MIN + 10, 100), 10, out);
    EXPECT_EQ(out.y, INT32_MIN + 1);
    EXPECT_EQ(out.z, 9);
}

TEST(GridPoint, PointTowardUsesItsCacheForMatchingPairs) {
    ResetPointTowardCache();
    GridPoint out;
    GridPoint::PointToward(P(5, 5, 5), P(5, 5, 5), 10, out);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.z, 5);
    GridPoint::PointToward(P(0, 0, 0), P(0, 0, 100), 10, out);
    EXPECT_EQ(out.z, 10);
    // Only y differs, by up to 18: the cached difference and length serve.
    GridPoint::PointToward(P(0, 18, 0), P(0, 0, 100), 10, out);
    EXPECT_EQ(out.y, 18);
    EXPECT_EQ(out.z, 10);
    GridPoint::PointToward(P(0, 19, 0), P(0, 0, 100), 10, out);
    EXPECT_EQ(out.y, 17);
    // The far end matches the same way; a different x or z is worked out afresh.
    GridPoint::PointToward(P(0, 19, 0), P(0, 18, 100), 10, out);
    EXPECT_EQ(out.y, 17);
    GridPoint::PointToward(P(0, 19, 0), P(100, 19, 100), 10, out);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 19);
    // A fresh cache holds unset points of no length: an unset pair answers its start.
    ResetPointTowardCache();
    GridPoint unset;
    GridPoint::PointToward(unset, unset, 10, out);
    EXPECT_EQ(out.x, kGridUnset);
}

TEST(Compass, FromPointsAndLevels) {
    struct Case {
        GridPoint b;
        int dir;
    } cases[] = {
        {P(2, 0, 2), 2}, {P(8, 0, 8), 1}, {P(0, 17, 0), 8}, {P(0, 18, 0), 8}, {P(0, 0, 10), 0},
        {P(0, 0, -10), 4}, {P(-10, 0, 0), 6}, {P(-8, 0, -8), 5}, {P(-8, 0, 8), 7}, {P(8, 0, -8), 3},
        // Either side of the band edges at 22.5 degrees off each axis, over the truncated length.
        {P(12, 7, 5), 1}, {P(12, 7, 4), 2}, {P(29, 7, 12), 2}, {P(12, 7, 29), 1}, {P(4, 7, 12), 0},
        {P(5, 7, 12), 1}, {P(-12, 7, 5), 7}, {P(-12, 7, 4), 6}, {P(-5, 7, -12), 5}, {P(-4, 7, -12), 4},
        {P(5, 7, -12), 3}, {P(12, 7, -5), 3}, {P(1, 7, 2), 1}, {P(1, 7, 3), 0}, {P(70000, 7, 1), 2},
        // One above the other, far apart in height, and an unset end: none.
        {P(0, 500, 0), 8}, {GridPoint{}, 8},
    };
    for (const Case& c : cases) {
        int8_t d = -1;
        DirStep::FromPoints(d, P(0, 0, 0), c.b);
        EXPECT_EQ(d, c.dir) << c.b.x << "," << c.b.y << "," << c.b.z;
    }
    int8_t level = -1;
    LevelFromPoints(level, P(0, 0, 0), P(0, 18, 0));
    EXPECT_EQ(level, 1);
    LevelFromPoints(level, P(0, 0, 0), P(30, 20, 0));
    EXPECT_EQ(level, 2);
    LevelFromPoints(level, P(0, 0, 0), P(30, -20, 0));
    EXPECT_EQ(level, 0);
    LevelFromPoints(level, P(0, 0, 0), P(20, 20, 0));
    EXPECT_EQ(level, 1);
}

TEST(Compass, RotationsAnglesAndSides) {
    int8_t d = 7;
    RotateDirCW(d, 1);
    EXPECT_EQ(d, 0);
    RotateDirCCW(d, 2);
    EXPECT_EQ(d, 6);
    d = 8;
    RotateDirCW(d, 1);
    RotateDirCCW(d, 4);
    EXPECT_EQ(d, 8);
    EXPECT_EQ(OppositeDir(3), 7);
    EXPECT_EQ(OppositeDir(8), 8);

    struct Side {
        int d, o;
        bool flag, cw, ccw;
    } sides[] = {
        {2, 6, true, true, true}, {3, 2, false, true, false}, {6, 2, false, false, false},
        {1, 2, false, false, true}, {8, 8, false, true, true}, {2, 8, true, false, false},
    };
    for (const Side& s : sides) {
        EXPECT_EQ(IsDirCWOf(s.d, s.o, s.flag), s.cw) << s.d << " " << s.o;
        EXPECT_EQ(IsDirCCWOf(s.d, s.o, s.flag), s.ccw) << s.d << " " << s.o;
    }
    EXPECT_TRUE(DirsWithinOne(7, 0));
    EXPECT_FALSE(DirsWithinOne(2, 0));
    EXPECT_TRUE(DirsWithinOne(8, 8));

    struct Angle {
        float angle;
        int dir;
    } angles[] = {{-kPiF / 2, 6}, {15 * kPiF / 8 + 0.01f, 0}, {kPiF / 8, 0}, {kPiF / 8 + 0.01f, 1}, {kPiF, 4}};
    for (const Angle& a : angles) {
        int8_t out = -1;
        DirFromAngle(out, a.angle);
        EXPECT_EQ(out, a.dir) << a.angle;
    }
    float angle = 1;
    DirToAngle(9, angle);
    EXPECT_EQ(angle, 0.0f);
    int16_t dx = 5, dz = 5;
    DirToOffsets(9, dx, dz);
    EXPECT_EQ(dx, 5);
    DirToOffsets(3, dx, dz);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dz, -1);
    int8_t back = -1;
    DirFromOffsets(back, 2, 0);
    EXPECT_EQ(back, -1);
    DirFromOffsets(back, 0, -2);
    EXPECT_EQ(back, -1);
    DirFromOffsets(back, -1, 1);
    EXPECT_EQ(back, 7);
    // Every direction, the none direction 8 too, comes back from its offsets.
    for (int d = 0; d <= 8; ++d) {
        int16_t ox = 0, oz = 0;
        DirToOffsets(d, ox, oz);
        int8_t found = -1;
        DirFromOffsets(found, ox, oz);
        EXPECT_EQ(found, d);
    }

    int8_t level = 0;
    EXPECT_TRUE(RaiseLevel(level, 2));
    EXPECT_EQ(level, 2);
    level = 1;
    EXPECT_FALSE(RaiseLevel(level, 2));
    EXPECT_EQ(level, 2);
    int16_t delta = 7;
    LevelToDelta(3, delta);
    EXPECT_EQ(delta, 7);
    LevelToDelta(0, delta);
    EXPECT_EQ(delta, -1);
}

TEST(Compass, SideOfLine) {
    struct Case {
        GridPoint c;
        int side;
    } cases[] = {
        {P(0, 0, 200), 0},   // on the line beyond b
        {P(0, 0, -50), 0},   // behind a
        {P(50, 0, 50), 1},   // east of a northward line
        {P(-50, 0, 50), -1}, // west
    };
    for (const Case& c : cases) EXPECT_EQ(GetSideOfLine(c.c, P(0, 0, 0), P(0, 0, 100)), c.side) << c.c.x;
    // A line leaning east has a second direction: a point due east lies beyond both.
    EXPECT_EQ(GetSideOfLine(P(100, 0, 0), P(0, 0, 0), P(30, 0, 100)), 2);
    EXPECT_EQ(GetSideOfLine(P(-100, 0, 0), P(0, 0, 0), P(-30, 0, 100)), -2);
    EXPECT_EQ(GetSideOfLine(P(50, 0, 0), P(0, 0, 0), P(0, 10, 0)), 0);
}

// Every side of lines in 32 directions, and of lines straight up, for points all round them,
// held to the answers as they were: a faster side test must give the same sides.
TEST(Compass, SidesAllRoundStayAsTheyWere) {
    uint32_t digest = 2166136261u;
    int counts[5] = {};
    for (int l = 0; l <= 32; ++l) {
        const double angle = l * 3.14159265358979 / 16;
        const GridPoint a = P(3, 0, -2);
        const GridPoint b = l == 32 ? P(3, 40, -2) : P(3 + int(100 * std::cos(angle)), 0, -2 + int(100 * std::sin(angle)));
        const LineSide line(a, b);
        for (int x = -70; x <= 70; x += 7)
            for (int z = -70; z <= 70; z += 7) {
                const int side = line.Of(P(x, 0, z));
                ASSERT_EQ(side, GetSideOfLine(P(x, 0, z), a, b));
                ++counts[side + 2];
                digest = (digest ^ uint32_t(side + 2)) * 16777619u;
            }
    }
    for (int n : counts) EXPECT_GT(n, 0);
    EXPECT_EQ(digest, 0x62c1863du);
}

TEST(GridQueries, TraceFlagWordsOfClearLinesAndDoorProbe) {
    FakeNavWorld world;
    world.recordFlags = true;
    const bool pairs[4][2] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (auto& f : pairs) EXPECT_TRUE(IsGridLineClear(P(0, 0, 0), P(10, 0, 0), f[0], f[1]));
    GridPoint a = P(0, 0, 0);
    NavDoor* door = nullptr;
    EXPECT_FALSE(FindDoorOnLine(a, P(10, 0, 0), door, false));
    EXPECT_EQ(world.traceFlags, (std::vector<uint32_t>{0x10080, 0x10084, 0x210080, 0x210094, 0x210088}));
}

TEST(GridQueries, DoorOnLineSkipsAnOpenDoorAndExtendsBothEnds) {
    FakeNavWorld world;
    FakeDoor& d = world.AddDoor({14, -10, -20}, {16, 10, 20});
    GridPoint a = P(0, 0, 0);
    NavDoor* found = nullptr;
    EXPECT_TRUE(FindDoorOnLine(a, P(20, 0, 0), found, false));
    EXPECT_EQ(found, &d);
    d.flags = 0x40;
    EXPECT_FALSE(FindDoorOnLine(a, P(20, 0, 0), found, false));
    EXPECT_EQ(found, nullptr);
    d.flags = 0;
    // The door lies 2 grid units past b: only the extended line reaches it.
    a = P(0, 0, 0);
    EXPECT_FALSE(FindDoorOnLine(a, P(8, 0, 0), found, false));
    EXPECT_TRUE(FindDoorOnLine(a, P(8, 0, 0), found, true));
    EXPECT_TRUE(FindDoorAround(P(10, 0, 0), found));
    EXPECT_FALSE(FindDoorAroundNear(P(3, 0, 0), found));
}

// The ring's last side ends at the step along direction 8, which is none: it runs from the
// north-west corner back to the centre, not on to the north corner.
TEST(GridQueries, TheDoorRingsLastSideRunsBackToItsCentre) {
    FakeNavWorld world;
    NavDoor* found = nullptr;
    // Halfway from the north-west corner (-5, 5) of the ring of 8 to its centre.
    FakeDoor& inward = world.AddDoor({-4.5f, -10, 3}, {-2.5f, 10, 5});
    EXPECT_TRUE(FindDoorAround(P(0, 0, 0), found));
    EXPECT_EQ(found, &inward);
    inward.flags = 0x40; // open: out of the way
    // Halfway along the north-west corner to the north corner (0, 8): no side of the ring runs there.
    world.AddDoor({-4.5f, -10, 9.5f}, {-2.5f, 10, 10.5f});
    EXPECT_FALSE(FindDoorAround(P(0, 0, 0), found));
}

TEST(GridQueries, GridTraceValuesDistancesAndSpecialFloors) {
    FakeNavWorld world;
    uint32_t d = 0;
    uint8_t special = 9;
    EXPECT_EQ(GridTrace(P(0, 0, 0), P(20, 0, 0), true, d, special), 0);
    EXPECT_EQ(d, uint32_t(kGridUnset));
    EXPECT_EQ(special, 0);
    world.AddBox({15.2f, -10, -10}, {20, 10, 10}, 128);
    EXPECT_EQ(GridTrace(P(0, 0, 0), P(20, 0, 0), true, d, special), 7);
    EXPECT_EQ(d, 10u);
    world.boxes[0].surface = 0x400 | 8;
    EXPECT_EQ(GridTrace(P(0, 0, 0), P(20, 0, 0), false, d, special), 0);
    EXPECT_EQ(special, 1);
    world.boxes[0].surface = 0x400 | 33; // a type the navigation does not know
    EXPECT_EQ(GridTrace(P(0, 0, 0), P(20, 0, 0), false, d, special), 0);
    EXPECT_EQ(special, 0);
}

TEST(GridQueries, TheLengthCheckWithoutARootAgreesAroundItsEdge) {
    // Every float near the edge, then a few far from it on either side.
    int longer = 0;
    for (float r = 4.9f; r < 5.2f; r = std::nextafter(r, 6.0f)) {
        ASSERT_EQ(GridTraceLongerThanOne(r), GridTraceLength(r) > 1) << r;
        longer += GridTraceLongerThanOne(r) ? 1 : 0;
    }
    EXPECT_GT(longer, 0);
    for (float r : {0.0f, 1e-6f, 1.0f, 2.25f, 4.0f, 6.0f, 100.0f, 9.9e7f})
        EXPECT_EQ(GridTraceLongerThanOne(r), GridTraceLength(r) > 1) << r;
}

} // namespace

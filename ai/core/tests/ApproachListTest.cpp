// The approach places a clearing officer picks from, pinned whole: posts built
// into the lattice close some cubes' middle points, so the walk meets both the
// cubes it takes as they stand and those it moves to a usable neighbour.
#include <cstdio>

#include "SightTestSupport.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/PathPoint.h"

namespace {

class ApproachListTest : public NavMapTest {
protected:
    void SetUp() override {
        NavMapTest::SetUp();
        SetGameStateSource(&state);
        FloorRoom("hall", 0, 0, 251, 251);
        // Posts off the cube grid, so neighbouring cubes keep some points.
        for (float x : {50.0f, 130.0f, 190.0f})
            for (float z : {70.0f, 150.0f}) world.AddBox({x, 0.2f, z}, {x + 14, 100, z + 14}, 128);
        world.AddWaypoint("middle", {126.2f, 16.7f, 126.2f});
        gCubeCellMap = &map;
        ASSERT_TRUE(map.Load(true));
        ASSERT_EQ(map.cellCount, 1);
    }
    void TearDown() override {
        SetGameStateSource(nullptr);
        NavMapTest::TearDown();
    }
    static GridPoint Spot(int32_t x, int32_t z) { return MakeGridPoint(x, 18, z); }

    SightState state;
};

// Every field the callers read, as text.
std::string Describe(const PathPointArray& list) {
    std::string out;
    char line[96];
    for (int i = 0; i < list.Count(); ++i) {
        const PathPoint& p = list.At(i);
        std::snprintf(line, sizeof line, "%d,%d,%d r%d s%g;", p.point.x, p.point.y, p.point.z, p.rank, p.score);
        out += line;
    }
    return out;
}

uint32_t Digest(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

TEST_F(ApproachListTest, TheListsStayAsTheyWere) {
    int closedMiddles = 0;
    for (int32_t k = 0; k < map.cells[0].cubeCount; ++k)
        closedMiddles += map.cells[0].cubes[k].IsPointUsable(8) ? 0 : 1;
    ASSERT_GT(closedMiddles, 0) << "the posts must close some middle points";

    struct Case {
        GridPoint a, b;
        bool left, right;
        int32_t maxDist;
        int count;
        uint32_t digest;
    };
    const Case cases[] = {
        {Spot(20, 84), Spot(84, 84), false, false, 1000, 18, 0x1bd5e831u},
        {Spot(20, 84), Spot(84, 84), false, false, 40, 9, 0xc48eaa3fu},
        {Spot(30, 150), Spot(100, 100), true, false, 1000, 20, 0x585da5bau},
        {Spot(150, 30), Spot(100, 100), false, true, 60, 14, 0x3aa495c6u},
        {Spot(160, 160), Spot(60, 70), false, false, 1000, 20, 0x35c60293u},
        {Spot(60, 70), Spot(140, 150), true, true, 90, 17, 0xfd4f65e4u},
        {Spot(84, 84), Spot(84, 84), false, false, 1000, 1, 0x7a65beb8u},
        {Spot(20, 84), Spot(84, 84), false, false, -5, 0, 0x811c9dc5u},
    };
    for (const Case& c : cases) {
        PathPointArray list(20);
        FindApproachPositions(map, c.a, c.b, list, c.left, c.right, nullptr, c.maxDist);
        const std::string text = Describe(list);
        EXPECT_EQ(list.Count(), c.count) << text;
        EXPECT_EQ(Digest(text), c.digest) << text;
    }
}

// Limits that cut the walk short at every ring, with and without places held
// by others: the same lists as a walk of every cube.
TEST_F(ApproachListTest, ShortLimitsAndHeldPlacesStayAsTheyWere) {
    PathPointArray held(4);
    for (const GridPoint& g : {Spot(96, 84), Spot(84, 60)}) {
        PathPoint p;
        p.point = p.point2 = g;
        held.InsertSorted(p);
    }
    struct Case {
        GridPoint a, b;
        int32_t maxDist;
        bool avoid;
        int count;
        uint32_t digest;
    };
    const Case cases[] = {
        {Spot(20, 84), Spot(84, 84), 12, false, 1, 0xcb62e6f1u},
        {Spot(20, 84), Spot(84, 84), 23, false, 2, 0xc55392b0u},
        {Spot(20, 84), Spot(84, 84), 36, false, 9, 0xc48eaa3fu},
        {Spot(20, 84), Spot(84, 84), 47, false, 9, 0xc48eaa3fu},
        {Spot(20, 84), Spot(84, 84), 48, true, 10, 0xb721d3e6u},
        {Spot(20, 84), Spot(84, 84), 71, true, 15, 0x49a82310u},
        {Spot(200, 40), Spot(140, 150), 25, false, 4, 0x9d7583f1u},
        {Spot(200, 40), Spot(140, 150), 52, true, 8, 0x4132f377u},
        {Spot(5, 5), Spot(60, 70), 30, false, 6, 0x15a8cf0cu},
        {Spot(5, 5), Spot(60, 70), 64, true, 18, 0x2701ca2fu},
    };
    for (const Case& c : cases) {
        PathPointArray list(20);
        FindApproachPositions(map, c.a, c.b, list, false, false, c.avoid ? &held : nullptr, c.maxDist);
        const std::string text = Describe(list);
        EXPECT_EQ(list.Count(), c.count) << "limit " << c.maxDist << ": " << text;
        EXPECT_EQ(Digest(text), c.digest) << "limit " << c.maxDist << ": " << text;
    }
}

// A clearing officer keeps only the first place left free once the places near the other officers
// are marked: the places kept in their order of arrival give the same place as the sorted list,
// among equally ranked places too, with and without marks.
TEST_F(ApproachListTest, TheFirstFreePlaceIsTheSortedListsFirst) {
    const GridPoint spots[] = {Spot(20, 84), Spot(84, 84), Spot(30, 150), Spot(100, 100), Spot(150, 30),
                               Spot(160, 160), Spot(60, 70), Spot(140, 150), Spot(200, 40), Spot(5, 5)};
    const GridPoint officers[] = {Spot(96, 84), Spot(84, 60), Spot(110, 120)};
    int compared = 0, ties = 0, spilled = 0;
    for (const GridPoint& a : spots)
        for (const GridPoint& b : spots)
            for (int sides = 0; sides < 4; ++sides)
                for (int32_t maxDist : {1000, 60, 30})
                    for (int marks = 0; marks <= 3; ++marks) {
                        const bool left = sides & 1, right = sides & 2;
                        PathPointArray sorted(20);
                        RankedByArrival arrivals(20);
                        const bool any = FindApproachPositions(map, a, b, sorted, left, right, nullptr, maxDist);
                        ASSERT_EQ(FindApproachPositions(map, a, b, arrivals, left, right, nullptr, maxDist), any);
                        ASSERT_EQ(arrivals.Count(), sorted.Count());
                        for (int m = 0; m < marks; ++m) {
                            sorted.MarkVisitedWithin(officers[m], 36);
                            arrivals.MarkVisitedWithin(officers[m], 36);
                        }
                        const int first = sorted.FirstUnvisited();
                        const PathPoint* chosen = arrivals.FirstUnvisited();
                        ASSERT_EQ(chosen != nullptr, first >= 0);
                        if (!chosen) continue;
                        ++compared;
                        spilled += sorted.Count() == 20;
                        EXPECT_TRUE(GridPointsMatch(chosen->point, sorted.At(first).point))
                            << a.x << "," << a.z << " to " << b.x << "," << b.z << " sides " << sides << " limit "
                            << maxDist << " marks " << marks;
                        for (int i = first + 1; i < sorted.Count(); ++i)
                            ties += !sorted.At(i).visited && !SortsBefore(sorted.At(first), sorted.At(i), false);
                    }
    EXPECT_GT(compared, 500);
    EXPECT_GT(ties, 20) << "equally ranked places must be met";
    EXPECT_GT(spilled, 10) << "full lists must be met";
}

} // namespace

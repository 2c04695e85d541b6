/*
 * Tests the lists the path search works with: ranked arrays of points, linked lists of path nodes,
 * the set of slots holding such lists, waypoint lists and the deadline check. The sorted
 * PathPointArray is the reference for three other containers: the same random points go into both,
 * and the answers must agree after each insertion, down to the order of ties. The remaining tests
 * use small hand-worked cases. Those on waypoint lists need the global cell map set before nodes
 * are added, because the rooms in it decide how much a leg counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "FakeNavWorld.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NodeList.h"
#include "ai/nav/PathNodeList.h"
#include "ai/nav/PathPoint.h"

namespace {

GridPoint P(int x, int y, int z) { return MakeGridPoint(x, y, z); }

// Places the point on the x axis, so that its x can serve as its name when ranks and scores are
// equal. Lower ranks sort first; among equal ranks the higher score does.
PathPoint Ranked(int x, int rank, double score = 0) {
    PathPoint p;
    p.point = P(x, 0, 0);
    p.rank = rank;
    p.score = score;
    return p;
}

std::vector<int> Ranks(const PathPointArray& a) {
    std::vector<int> out;
    for (int i = 0; i < a.Count(); ++i) out.push_back(a.At(i).rank);
    return out;
}

TEST(PathPointArray, InsertSortedShiftsDropsAndRefuses) {
    PathPointArray a(3);
    EXPECT_TRUE(a.InsertSorted(Ranked(0, 20)));
    EXPECT_TRUE(a.InsertSorted(Ranked(100, 10)));
    EXPECT_TRUE(a.InsertSorted(Ranked(200, 30)));
    EXPECT_EQ(Ranks(a), (std::vector<int>{10, 20, 30}));
    EXPECT_FALSE(a.InsertSorted(Ranked(300, 40))); // after every point of a full array
    EXPECT_TRUE(a.InsertSorted(Ranked(400, 5)));   // shifts all, drops the last
    EXPECT_EQ(Ranks(a), (std::vector<int>{5, 10, 20}));
    // Rank 1 would sort before everything held, so the refusal can only come from the place.
    // Points at the same x and z coincide when their heights differ by less than 18: 17 is refused
    // and 18 goes in.
    PathPoint above = Ranked(400, 1);
    above.point.y = 17;
    EXPECT_FALSE(a.InsertSorted(above)); // coincides with the held point at x 400
    above.point.y = 18;
    EXPECT_TRUE(a.InsertSorted(above));
}

// A point displaced by an insertion moves past the points that sort equal to
// it, so ties come out reordered; the positions are the points' x.
// Random inserts with repeated places, equal ranks and scores, past the capacity and not.
TEST(FirstOfRanked, AnswersAsTheFullArrayWould) {
    // The seed is fixed so that the run and insert numbers in a failure message can be reached
    // again with the same build.
    std::mt19937 random(7);
    // Capacity 0 must refuse everything. Up to 45 inserts are tried, so each of the sizes can
    // overflow.
    for (int capacity : {0, 1, 3, 20, 21, 40}) {
        for (int run = 0; run < 50; ++run) {
            PathPointArray array(capacity);
            FirstOfRanked first(capacity);
            std::uniform_int_distribution<int> place(0, 30), rank(0, 6), score(0, 2), count(1, 45);
            const int n = count(random);
            for (int i = 0; i < n; ++i) {
                PathPoint p = Ranked(place(random) * 12, rank(random), score(random));
                // Heights are 0, 10 or 20. At one x, 0 and 10 coincide and the second is refused,
                // while 0 and 20 stay two points.
                p.point.y = place(random) % 3 * 10; // some within 18 in height, some not
                ASSERT_EQ(first.Insert(p), array.InsertSorted(p)) << capacity << " run " << run << " insert " << i;
                // First() is asked for only when something is held, which with capacity 0 never
                // happens.
                ASSERT_EQ(first.Count() > 0, array.Count() > 0);
                if (array.Count() > 0) {
                    EXPECT_EQ(first.First().point.x, array.At(0).point.x);
                    EXPECT_EQ(first.First().point.y, array.At(0).point.y);
                    EXPECT_EQ(first.First().rank, array.At(0).rank);
                    EXPECT_EQ(first.First().score, array.At(0).score);
                }
            }
        }
    }
}

// Random inserts as above, with scores that are not numbers now and then, and marks near random
// places between them: the first point left unmarked is the array's, the same point among its equals.
TEST(RankedByArrival, LeavesFirstTheArraysFirstUnvisitedPoint) {
    std::mt19937 random(11);
    // Counts how often the hard case came up; it is checked after the loops.
    int tiesMet = 0;
    for (int capacity : {0, 1, 3, 20, 21}) {
        for (int run = 0; run < 200; ++run) {
            PathPointArray array(capacity);
            RankedByArrival arrivals(capacity);
            std::uniform_int_distribution<int> place(0, 30), rank(0, 6), score(0, 2), count(1, 30), mark(0, 5);
            const int n = count(random);
            for (int i = 0; i < n; ++i) {
                PathPoint p = Ranked(place(random) * 12, rank(random), score(random));
                p.point.y = place(random) % 3 * 10;
                p.point2 = p.point;
                // About one score in 31 is not a number. Comparisons with it are false, so the
                // order is no longer a clean one, and both containers must still fall into the
                // same order.
                if (place(random) == 0) p.score = std::nan("");
                ASSERT_EQ(arrivals.Insert(p), array.InsertSorted(p)) << capacity << " run " << run << " insert " << i;
                ASSERT_EQ(arrivals.Count(), array.Count());
            }
            // Up to five marks with radii from 0 to 35. Places are 12 apart, so 7 covers only the
            // place itself and 14 reaches its neighbours too.
            for (int m = mark(random); m > 0; --m) {
                const GridPoint g = P(place(random) * 12, 0, 0);
                const int32_t radius = mark(random) * 7;
                // The results are compared as well, since they tell whether the call marked
                // anything new.
                EXPECT_EQ(arrivals.MarkVisitedWithin(g, radius), array.MarkVisitedWithin(g, radius));
            }
            // The array gives an index, negative when nothing is left; the other container gives a
            // pointer, null in that case. The two forms of none must coincide.
            const int first = array.FirstUnvisited();
            const PathPoint* chosen = arrivals.FirstUnvisited();
            ASSERT_EQ(chosen != nullptr, first >= 0) << capacity << " run " << run;
            if (!chosen) continue;
            EXPECT_EQ(chosen->point.x, array.At(first).point.x) << capacity << " run " << run;
            EXPECT_EQ(chosen->point.y, array.At(first).point.y) << capacity << " run " << run;
            EXPECT_EQ(chosen->rank, array.At(first).rank);
            // Counts unvisited points further back that the first one does not sort before.
            // Choosing one of those would be the easy mistake, as only the order of arrival and
            // displacement sets them apart.
            for (int i = first + 1; i < array.Count(); ++i)
                tiesMet += !array.At(i).visited && !SortsBefore(array.At(first), array.At(i), false);
        }
    }
    // Without enough ties the comparison above could pass while the order among equals was wrong.
    EXPECT_GT(tiesMet, 100) << "the runs must meet equal points behind the first";
}

TEST(TwoRankFill, FillsAsInsertSortedWould) {
    // Two ranks in either order or equal, a third rank now and then, a list not empty at the
    // start, both sort modes, and places that repeat within 18 in height or not.
    std::mt19937 random(11);
    // Ascending, descending and equal, as the two ranks are handed over in no fixed order.
    const int rankPairs[][2] = {{12, 30}, {30, 12}, {20, 20}};
    for (int capacity : {1, 3, 5, 20}) {
        for (const auto& ranks : rankPairs) {
            for (int run = 0; run < 60; ++run) {
                PathPointArray expected(capacity), filled(capacity);
                expected.sortMode = filled.sortMode = static_cast<uint8_t>(run % 2);
                std::uniform_int_distribution<int> place(0, 12), pick(0, 40), count(1, 30);
                // Every seventh run starts with a held point. Its x of 999 is far from the places
                // drawn, 0 to 144, so it never coincides with one, and its rank 25 falls between
                // 12 and 30.
                if (run % 7 == 6) {
                    const PathPoint held = Ranked(999, 25, 1.5);
                    expected.InsertSorted(held);
                    filled.InsertSorted(held);
                }
                // Made only after the held point is in, so that the fill has to cope with an array
                // that already has content.
                TwoRankFill fill(filled, ranks[0], ranks[1]);
                const int n = count(random);
                for (int i = 0; i < n; ++i) {
                    const int r = pick(random);
                    // Even draws take the first rank and odd ones the second. A draw of 0 in every
                    // third run gives 17, which is in none of the pairs, so the fill must also
                    // accept a rank it was not set up for.
                    const int rank = r == 0 && run % 3 == 0 ? 17 : ranks[r % 2];
                    GridPoint g = P(place(random) * 12, place(random) % 3 * 10, place(random) % 2 * 24);
                    // Stamps the point with its insert number, so the comparison below can tell
                    // which of two points at the same place was kept.
                    g.distSq = static_cast<uint32_t>(i);
                    PathPoint p;
                    p.point = g;
                    p.point2 = g;
                    p.rank = rank;
                    // The array gets a whole PathPoint with default score and flags, while the
                    // fill gets only place and rank. It must therefore set both points and the
                    // defaults itself.
                    ASSERT_EQ(fill.Insert(g, rank), expected.InsertSorted(p))
                        << capacity << " run " << run << " insert " << i;
                    ASSERT_EQ(filled.Count(), expected.Count());
                    // Compares the whole list after each insert, so a failure names the first one
                    // that went wrong.
                    for (int k = 0; k < expected.Count(); ++k) {
                        const PathPoint &a = filled.At(k), &b = expected.At(k);
                        auto same = [](const GridPoint& u, const GridPoint& v) {
                            return u.x == v.x && u.y == v.y && u.z == v.z && u.distSq == v.distSq;
                        };
                        ASSERT_TRUE(same(a.point, b.point) && same(a.point2, b.point2) && a.rank == b.rank &&
                                    a.score == b.score && a.visited == b.visited && a.kind == b.kind)
                            << capacity << " run " << run << " insert " << i << " at " << k;
                    }
                }
            }
        }
    }
}

// In the first case, rank 5 takes the front and pushes out the point at x 0. That point moves past
// x 100, its equal, and pushes out x 200, which goes last: 300, 100, 0, 200. With capacity 3 the
// same steps drop x 200.
TEST(PathPointArray, InsertSortedMovesDisplacedPointsPastTies) {
    struct Case {
        int capacity;
        std::vector<PathPoint> held;
        PathPoint inserted;
        std::vector<int> xs;
    };
    // The third case ties on rank, and the score of 1.0 puts the new point first. In the last one
    // the new point stops behind its equal at x 100, as only displaced points pass the ties.
    const Case cases[] = {
        {4, {Ranked(0, 10), Ranked(100, 10), Ranked(200, 20)}, Ranked(300, 5), {300, 100, 0, 200}},
        {3, {Ranked(0, 10), Ranked(100, 10), Ranked(200, 20)}, Ranked(300, 5), {300, 100, 0}},
        {4, {Ranked(0, 10), Ranked(100, 10), Ranked(200, 10)}, Ranked(300, 10, 1.0), {300, 100, 200, 0}},
        {4, {Ranked(0, 10), Ranked(100, 20), Ranked(200, 20)}, Ranked(300, 15), {0, 300, 200, 100}},
        {3, {Ranked(0, 10), Ranked(100, 20), Ranked(200, 30)}, Ranked(300, 20), {0, 100, 300}},
    };
    for (const Case& c : cases) {
        PathPointArray a(c.capacity);
        for (const PathPoint& p : c.held) {
            // Written straight into the slots, because InsertSorted could itself reorder the ties
            // the case starts from. The held points must not outnumber the capacity.
            a.At(a.Count()) = p;
            a.SetCount(a.Count() + 1);
        }
        EXPECT_TRUE(a.InsertSorted(c.inserted));
        std::vector<int> xs;
        for (int i = 0; i < a.Count(); ++i) xs.push_back(a.At(i).point.x);
        EXPECT_EQ(xs, c.xs) << "capacity " << c.capacity << ", inserted rank " << c.inserted.rank;
    }
}

TEST(PathPointArray, ScoreModeOrdersByScoreThenRank) {
    PathPointArray a(4);
    a.sortMode = 1;
    a.InsertSorted(Ranked(0, 5, 1.0));
    a.InsertSorted(Ranked(100, 9, 3.0));
    a.InsertSorted(Ranked(200, 2, 3.0));
    // The two scores of 3.0 come first, rank 2 before rank 9; 1.0 follows although its rank is
    // lower than 9.
    EXPECT_EQ(Ranks(a), (std::vector<int>{2, 9, 5}));
}

TEST(PathPointArray, VisitingMatchingAndCopying) {
    PathPointArray a(5), b(2);
    EXPECT_TRUE(a.AllVisited());
    a.InsertSorted(Ranked(0, 1));
    a.InsertSorted(Ranked(50, 2));
    a.InsertSorted(Ranked(100, 3));
    a.MarkNextVisited();
    EXPECT_EQ(a.FirstUnvisited(), 1);
    // The height tolerance includes 18 here, whereas InsertSorted already takes 18 as a separate
    // point.
    EXPECT_EQ(a.IndexOf(P(50, 18, 0)), 1);
    EXPECT_EQ(a.IndexOf(P(50, 19, 0)), -1);
    EXPECT_TRUE(a.MarkVisitedWithin(P(50, 0, 0), 1));
    // The point was marked by the call before, so nothing new is left and the answer is false.
    EXPECT_FALSE(a.MarkVisitedWithin(P(50, 0, 0), 1));
    b.CopyFrom(a);
    // The smaller array takes as many points as fit, from the front.
    EXPECT_EQ(b.Count(), 2);
    EXPECT_FALSE(b.SamePoints(a));
    PathPointArray c(5);
    c.CopyFrom(a);
    EXPECT_TRUE(c.SamePoints(a));
    FakeNavWorld world;
    // The point at x 50 is already visited and is found all the same.
    EXPECT_EQ(a.FindVisibleWithin(P(60, 0, 0), 15), 1);
    world.AddBox({80, -5, -5}, {84, 5, 5});
    EXPECT_EQ(a.FindVisibleWithin(P(140, 0, 0), 50), 2);
    // The search leaves its squared distances in the points, even for this one at x 0, which is
    // 140 away and outside the radius of 50.
    EXPECT_EQ(a.At(0).point.distSq, 140u * 140u);
}

TEST(PathPointArray, MarkOtherSideKeepsOnlyTheReferenceSide) {
    PathPointArray a(5);
    a.InsertSorted(Ranked(0, 1));
    // The place is set after the insertion, so the rank alone has fixed the index. The dividing
    // line runs along the z axis and the reference is at x 60: x 50 is on its side, x -50 is not.
    a.At(0).point = P(50, 0, 50);
    a.InsertSorted(Ranked(1000, 2));
    a.At(1).point = P(-50, 0, 50);
    a.MarkOtherSide(P(60, 0, 40), P(0, 0, 0), P(0, 0, 100));
    EXPECT_EQ(a.At(0).visited, 0);
    EXPECT_EQ(a.At(1).visited, 1);
}

TEST(PathNodeList, CostsFollowAppendInsertAndRemove) {
    PathNodeList list;
    // There is no node to insert after in an empty list, so nothing is added.
    EXPECT_EQ(list.InsertAfter(P(0, 0, 0), 3, 0, nullptr), nullptr);
    // The second argument is the cost of the step; each node holds the running total, here 5, 12
    // and 17. The third is the estimate.
    PathNode* a = list.Append(P(0, 0, 0), 5, 1);
    PathNode* b = list.Append(P(10, 0, 0), 7, 2);
    PathNode* c = list.Append(P(20, 0, 0), 5, 3);
    EXPECT_EQ(a->cost, 5);
    EXPECT_EQ(b->cost, 12);
    EXPECT_EQ(c->cost, 17);
    EXPECT_EQ(list.cursor, a);
    // Remove returns the node that followed and takes the step of 7 off the costs behind it, 17 to
    // 10. The insertion below adds 4 to them again, giving 14.
    EXPECT_EQ(list.Remove(b), c);
    EXPECT_EQ(c->cost, 10);
    PathNode* i = list.InsertAfter(P(5, 0, 0), 4, 9, a);
    EXPECT_EQ(i->cost, 9);
    EXPECT_EQ(c->cost, 14);
    // Null stands for the tail.
    EXPECT_EQ(list.GetCost(nullptr), 14);
    EXPECT_EQ(list.GetTailEstimate(), 3);
    PathNode outsider;
    // A node that is not in the list is refused as a place to insert after.
    EXPECT_EQ(list.InsertAfter(P(1, 0, 0), 1, 0, &outsider), nullptr);
    EXPECT_EQ(list.Length(), 20);
    GridPoint prev, last;
    list.GetLastStep(prev, last);
    EXPECT_EQ(prev.x, 5);
    EXPECT_EQ(last.x, 20);
    PathNodeList copy;
    list.SetCursor(i);
    copy.AppendCopy(list);
    // The copy's cursor is on its own node at x 5, matching the source's cursor.
    EXPECT_EQ(copy.tail->cost, 14);
    EXPECT_EQ(copy.cursor->point.x, 5);
    list.cursor = c;
    list.RemoveCursor();
    EXPECT_EQ(list.cursor, i); // the tail, once the cursor's node went
    GridPoint out;
    EXPECT_EQ(list.Advance(out), nullptr);
    EXPECT_FALSE(IsGridPointSet(out));
}

TEST(PathNodeList, AListRefilledFromItsOldNodesReadsAsAFreshOne) {
    // The old nodes carry costs, estimates and links of the first path; the refill must show none.
    auto fill = [](PathNodeList& l) {
        // The insertion in the middle must shift the cost behind it: x 0, 12, 24 and 48 end with
        // costs 2, 3, 6 and 10.
        PathNode* a = l.Append(P(0, 0, 0), 2, 7);
        l.Append(P(24, 0, 0), 3, 8);
        l.InsertAfter(P(12, 0, 0), 1, 9, a);
        l.Append(P(48, 0, 0), 4, 10);
    };
    // Turns a list into numbers free of addresses, since the two lists have different nodes. Each
    // row also says whether the back link is right and whether the cursor is there; the last row
    // checks the tail.
    auto dump = [](const PathNodeList& l) {
        std::vector<std::vector<int>> out;
        const PathNode* prev = nullptr;
        for (const PathNode* n = l.head; n; prev = n, n = n->next)
            out.push_back({n->point.x, n->cost, n->estimate, n->prev == prev, n == l.cursor});
        out.push_back({l.tail == prev, l.GetTailEstimate()});
        return out;
    };
    PathNodeList reused;
    // Nodes are given up in three ways, from the middle, at the cursor and by clearing, before the
    // refill.
    for (int i = 0; i < 6; ++i) reused.Append(P(100 + i, 0, 0), 50, 60 + i);
    reused.Remove(reused.head->next);
    reused.RemoveCursor();
    reused.Clear();
    EXPECT_TRUE(reused.IsEmpty());
    PathNodeList fresh;
    fill(reused);
    fill(fresh);
    EXPECT_EQ(dump(reused), dump(fresh));
    reused.Remove(reused.tail);
    fresh.Remove(fresh.tail);
    reused.Append(P(60, 0, 0), 5, 11);
    fresh.Append(P(60, 0, 0), 5, 11);
    EXPECT_EQ(dump(reused), dump(fresh));
}

TEST(PathListSet, SlotsCountAndEviction) {
    PathListSet set;
    EXPECT_EQ(set.First(), -1);
    int s = set.NewList(-1);
    EXPECT_EQ(s, 0);
    set.List(s).Append(P(0, 0, 0), 1, 5);
    set.RemoveList(s);
    // The count does not go down when a list is removed, but its slot is handed out again, as the
    // loop below shows.
    EXPECT_EQ(set.count, 1);
    EXPECT_EQ(set.First(), -1);
    const int estimates[3] = {10, 40, 40};
    for (int i = 0; i < PathListSet::kSlots; ++i) {
        int slot = set.NewList(-1);
        ASSERT_EQ(slot, i);
        set.List(slot).Append(P(i, 0, 0), 1, i < 3 ? estimates[i] : 1);
    }
    EXPECT_EQ(set.First(), 0);
    EXPECT_EQ(set.Next(), 1);
    // All slots are taken, so the list with the largest tail estimate gives way. Slots 1 and 2 tie
    // at 40 and the lower one goes.
    EXPECT_EQ(set.NewList(-1), 1);
    set.List(1).Append(P(0, 0, 0), 1, 40);
    // The argument names a slot to spare: with 1 protected, the other 40 in slot 2 is evicted.
    EXPECT_EQ(set.NewList(1), 2);
    for (int i = 0; i < PathListSet::kSlots; ++i) {
        set.List(i).Clear();
        set.List(i).Append(P(i, 0, 0), 1, 0);
    }
    // With every estimate at 0 there is nothing to evict, and kSlots, one past the last slot,
    // means none.
    EXPECT_EQ(set.NewList(-1), PathListSet::kSlots);
}

class NodeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.AddRoom("lobby", {-100, -10, -100}, {100, 100, 100});
        // One cell with one room, filled in by hand instead of loaded.
        map.cells.reset(new CubeCell[1]);
        map.cellCount = 1;
        map.cells[0].entities[0] = world.rooms[0].get();
        map.cells[0].entityCount = 1;
        gCubeCellMap = &map;
        // The legs are round numbers: a to b is 50 (30 and 40), b to c is 40.
        a.point = P(0, 0, 0);
        b.point = P(30, 0, 40);
        c.point = P(30, 0, 80);
        a.cell = b.cell = 0;
    }
    // The map goes with the fixture, so the global must not keep pointing at it.
    void TearDown() override { gCubeCellMap = nullptr; }
    FakeNavWorld world;
    CubeCellMap map;
    WaypointNodeRecord a, b, c;
};

TEST_F(NodeListTest, LegsThroughUnclearedCellsCountThreeTimes) {
    NodeList list;
    list.Add(&a, true);
    list.Add(&b, true);
    // 50 counted three times. Once the room is marked, the next leg adds a plain 40 for 190; the
    // first leg keeps the weight it had when added.
    EXPECT_EQ(list.length, 150);
    world.rooms[0]->good = 1;
    list.Add(&c, true);
    EXPECT_EQ(list.length, 190);
    EXPECT_EQ(list.lastIndex, 2);
    NodeList other;
    other.Add(&a, false);
    other.Add(&b, false);
    EXPECT_EQ(other.length, 150); // the other camp has not cleared it
}

TEST_F(NodeListTest, InsertCopyAndLookups) {
    NodeList list, middle;
    list.Add(&a, false);
    list.Add(&c, false);
    middle.Add(&b, false);
    // The list goes in behind the node at index 0, giving a, b, c. An index past the end, such as
    // 7 below, still adds the node.
    EXPECT_EQ(list.InsertListAt(middle, 0, false), 2);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Node(1), &b);
    EXPECT_EQ(list.InsertListAt(middle, 7, false), 1);
    EXPECT_EQ(list.Count(), 4);
    NodeList copy(&list);
    EXPECT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy.length, list.length);
    WaypointNodeRecord elsewhere;
    elsewhere.cell = 3;
    EXPECT_FALSE(list.LacksNode(&b));
    EXPECT_TRUE(list.LacksNode(&elsewhere));
    EXPECT_TRUE(list.LacksCell(&elsewhere));
    list.Reset();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.length, 0);
}

} // namespace

namespace {

// The moment of the deadline itself counts as passed. In the fourth case the deadline is 32 ticks
// ahead across the wrap, in the last one 32 ticks behind; a plain comparison of the two numbers
// would get both wrong.
TEST(SearchDeadline, PassesAcrossTheClocksWrap) {
    struct Case {
        uint32_t now, deadline;
        bool passed;
    } cases[] = {{100, 200, false}, {200, 200, true}, {201, 200, true},
                 {0xFFFFFFF0u, 0x10u, false}, {0x20u, 0x10u, true}, {0x10u, 0xFFFFFFF0u, true}};
    for (const Case& c : cases) EXPECT_EQ(DeadlinePassed(c.now, c.deadline), c.passed) << c.now << " " << c.deadline;
}

} // namespace

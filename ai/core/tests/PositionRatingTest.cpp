/*
 * Checks the rules kept by the functions that rate places to stand, or pick one, for cover, a
 * corner, an engagement, an approach, following or a flank. The rating functions fill a
 * PathPointArray, sorted by rank with the lowest and best first, and the tests read it back
 * through Points to hold the entries against the rule. The finders that want a single place write
 * it to an out parameter. Pillars have to stand before the rating runs, since lines of sight are
 * tested during the call.
 */
#include "SightTestSupport.h"
#include "ai/core/AILineOfFire.h"
#include "ai/core/AIQueries.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/GridQueries.h"

namespace {

class PositionRatingTest : public HallTest {
protected:
    CubeCell& Lobby() { return Hall(); }
    // Copies just the Count() entries in use, so a range loop does not run over the unused rest of
    // the array.
    static std::vector<PathPoint> Points(const PathPointArray& list) {
        return std::vector<PathPoint>(list.points, list.points + list.Count());
    }
};

TEST_F(PositionRatingTest, CoverIsNeverProposedNearTheThreat) {
    const GridPoint a = Spot(84, 84), threat = Spot(100, 84);
    PathPointArray list(200);
    // The threat is close to the searcher, so the walk starts among places that the 48 limit has
    // to rule out. The count check after it keeps the loop from passing on an empty list.
    RateCoverPositions(Lobby(), a, a, threat, 1000, 1000, false, false, list, nullptr);
    ASSERT_GT(list.Count(), 0);
    for (const PathPoint& p : Points(list)) EXPECT_GE(PathDistanceSq64(p.point, threat), Squared64(48));
}

TEST_F(PositionRatingTest, AMuchWorseCoverCandidateIsNotInsertedOnceTheListHoldsTen) {
    const GridPoint a = Spot(84, 84), threat = Spot(160, 160);
    PathPointArray free(200);
    RateCoverPositions(Lobby(), a, a, threat, 1000, 1000, false, false, free, nullptr);
    ASSERT_GT(free.Count(), 3);
    // Ranks rise along the list, so the first entry is the best and the last the worst. The
    // fillers below get best - 1 and the cut lies 50 above that: with best 100 and worst 152 the
    // fillers have 99, the limit is 149 and the worst must stay out.
    const int32_t best = free.At(0).rank, worst = free.At(free.Count() - 1).rank;
    ASSERT_GT(worst - best, 51) << "the walk needs candidates more than 50 apart";
    // Eleven points far outside the walk, just better than every candidate.
    PathPointArray list(200);
    // Eleven entries put the list past ten before the walk begins. Their x from 5000 to 5100 tells
    // them apart from real candidates when the list is counted.
    for (int i = 0; i < 11; ++i) {
        PathPoint p;
        p.point = p.point2 = MakeGridPoint(5000 + 10 * i, 0, 5000);
        p.rank = best - 1;
        list.InsertSorted(p);
    }
    RateCoverPositions(Lobby(), a, a, threat, 1000, 1000, false, false, list, nullptr);
    int inserted = 0;
    for (const PathPoint& p : Points(list)) {
        if (p.point.x >= 5000) continue;
        ++inserted;
        EXPECT_LE(p.rank, best - 1 + 50);
    }
    // Both bounds are needed: some candidates must still get in, but fewer than in the free walk,
    // or the cut did nothing.
    EXPECT_GT(inserted, 0);
    EXPECT_LT(inserted, free.Count());
}

TEST_F(PositionRatingTest, CoverAsksForALineToTheThreatWhenTold) {
    const GridPoint a = Spot(84, 84), threat = Eye(160, 84);
    PathPointArray plain(200), visible(200), hidden(200);
    // A post in the threat's row hides the places behind it.
    Pillar(166.0f, 120.0f, 168.0f, 132.0f);
    // The three walks differ only in the two flags before the list: neither set, then a line to
    // the threat wanted, then a line unwanted. The plain ranks are the baseline for the other two.
    RateCoverPositions(Lobby(), a, a, threat, 1000, 1000, false, false, plain, nullptr);
    RateCoverPositions(Lobby(), a, a, threat, 1000, 1000, true, false, visible, nullptr);
    RateCoverPositions(Lobby(), a, a, threat, 1000, 1000, false, true, hidden, nullptr);
    int compared = 0, penalised[2] = {0, 0};
    for (const PathPoint& p : Points(plain)) {
        // The line is worked out again here, apart from the rating. A point of plain rank 40 that
        // sees the threat must have 40 in visible and 1040 in hidden, one that does not see it the
        // reverse.
        const bool sees = CheckLineOfFireAt(p.point, 0, nullptr, p.score < gAITuning.Threat, threat,
                                            LineModes{false, false, false, true}, nullptr);
        const int v = visible.IndexOf(p.point), h = hidden.IndexOf(p.point);
        // IndexOf gives a negative index for a point that is not in the list; only points found in
        // all three can be compared.
        if (v < 0 || h < 0) continue;
        ++compared;
        // The list that wants the other answer pays 1000 for the point.
        EXPECT_EQ(visible.At(v).rank - p.rank, sees ? 0 : 1000);
        EXPECT_EQ(hidden.At(h).rank - p.rank, sees ? 1000 : 0);
        // Index 0 counts the points without a line and index 1 those with one. Both must end above
        // zero, so that each list has been seen to charge its 1000.
        ++penalised[sees];
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(penalised[0], 0);
    EXPECT_GT(penalised[1], 0);
}

TEST_F(PositionRatingTest, TheCornerPositionLiesOnTheSideAskedForOrFallsBackToIt) {
    // c lies just off the line a-b, nearest to the place on the line itself.
    const GridPoint a = Spot(84, 84), b = Spot(140, 84), c = Spot(150, 120);
    GridPoint out;
    FindCornerPosition(Lobby(), a, b, c, out, nullptr);
    EXPECT_TRUE(GridPointsMatch(out, Spot(84, 108))) << out.x << " " << out.z;
    // The product is positive only when both points lie strictly on the same side of a-b. That
    // line runs along z 84, with out at 108 and c at 120.
    EXPECT_GT(GetSideOfLine(out, a, b) * GetSideOfLine(c, a, b), 0);
    // Every place near a is held by someone: c itself.
    PathPointArray avoid(200);
    // Walks the cubes around a and lists their stand points as taken, which leaves the corner
    // search nothing to choose. A negative index from NextCandidateCube ends the walk.
    CandidateIterator it;
    Lobby().SetUpIterator(it, a, 3, false);
    for (int32_t k; (k = Lobby().NextCandidateCube(it, kGridUnset)) >= 0;) {
        PathPoint p;
        if (Lobby().cubes[k].PickStandPoint(p.point)) avoid.InsertSorted(p);
    }
    FindCornerPosition(Lobby(), a, b, c, out, &avoid);
    EXPECT_TRUE(GridPointsMatch(out, c));
    // And from a point in no cell.
    EXPECT_FALSE(FindCornerPosition(map, Spot(-500, -500), b, c, out, nullptr));
    // A failed search still writes c to out, so out is set even when the return value is false.
    EXPECT_TRUE(GridPointsMatch(out, c));
}

TEST_F(PositionRatingTest, EngagingFromOneCellRunsASingleWalkAndRatesTheSearcherItself) {
    // Off every stand point: a candidate within 12 of it is rated where it stands.
    GridPoint a = StandPointAt(Spot(84, 84));
    // Three along both axes makes a squared distance of 18, well inside 12 squared, which is 144.
    a.x += 3;
    a.z += 3;
    const GridPoint target = Eye(140, 84);
    PathPointArray list(200);
    world.traces = 0;
    ASSERT_TRUE(RateEngagePositions(Lobby(), a, target, nullptr, nullptr, false, list, 1000, 0, {}, nullptr, false));
    const int walkTraces = world.traces;
    ASSERT_GE(list.IndexOf(a), 0);
    for (const PathPoint& p : Points(list))
        if (!GridPointsMatch(p.point, a)) {
            EXPECT_GE(PathDistanceSq64(p.point, a), Squared64(kGrid12));
        }
    EngageResult result;
    // The counter is cleared before each of the two calls so that their counts can be compared. A
    // second walk over the cell would show up as extra traces.
    world.traces = 0;
    ASSERT_TRUE(FindEngagePosition(map, a, target, nullptr, nullptr, false, result, 1000, 0, {}, nullptr, false, 1,
                                   false));
    EXPECT_EQ(world.traces, walkTraces);
    EXPECT_TRUE(GridPointsMatch(result.point, list.At(0).point));
    EXPECT_FALSE(FindEngagePosition(map, Spot(-500, -500), target, nullptr, nullptr, false, result, 1000, 0, {},
                                    nullptr, false, 1, false));
}

TEST_F(PositionRatingTest, ApproachAndFollowPlacesKeepTheirRules) {
    const GridPoint a = Spot(20, 84), b = Spot(84, 84), target = Eye(84, 84);
    // A post beside the target hides some places from it.
    Pillar(110.0f, 110.0f, 115.0f, 140.0f);
    PathPointArray approach(200);
    ASSERT_TRUE(FindApproachPositions(map, a, target, approach, false, false, nullptr, 1000));
    // The distances are compared as whole roots, so a place less than one unit farther can still
    // pass: squares of 4100 and 4200 both give 64.
    for (const PathPoint& p : Points(approach)) {
        // No farther from the target than a is, and the target in sight.
        EXPECT_LE(TruncatedRoot64(PlainDistanceSq64(p.point, target)), TruncatedRoot64(PlainDistanceSq64(a, target)));
        EXPECT_TRUE(CheckLineOfFireAt(p.point, 0, nullptr, false, target, LineModes{true, false, false, true}, nullptr));
    }
    PathPointArray follow(200);
    ASSERT_TRUE(FindFollowPositions(map, a, b, follow));
    for (const PathPoint& p : Points(follow)) {
        // Fresh copies for each point, so nothing a call does to them can reach the next one.
        GridPoint leader = a, goal = b;
        EXPECT_TRUE(IsInStandingRing(p.point, leader, goal, 1));
    }
    PathPointArray none(20);
    EXPECT_FALSE(FindApproachPositions(map, a, Spot(-500, -500), none, false, false, nullptr, 1000));
    EXPECT_FALSE(FindFollowPositions(map, Spot(-500, -500), b, none));
    // Threat cover needs two cells.
    EXPECT_FALSE(FindThreatCoverPositions(map, a, b, none));
}

TEST_F(PositionRatingTest, TheFlankPointLiesOnTheFarSideOfTheGoal) {
    const GridPoint a = Spot(20, 84), g = Spot(84, 84);
    GridPoint out;
    ASSERT_TRUE(FindFlankPoint(map, a, g, out, nullptr, true));
    int8_t dir = kDirNone;
    DirStep::FromPoints(dir, a, out);
    // From a to g the way runs straight along x. The point expected below is 88 along and 24
    // across from a, so the direction may be the straight one or its neighbour.
    EXPECT_TRUE(dir == 2 || DirsWithinOne(dir, 2)) << int(dir);
    // The first match beyond half the way from a to g ends the search.
    EXPECT_TRUE(GridPointsMatch(out, Spot(108, 108))) << out.x << " " << out.z;
    EXPECT_FALSE(FindFlankPoint(map, a, Spot(-500, -500), out, nullptr, true));
}

} // namespace

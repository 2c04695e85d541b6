#include <gtest/gtest.h>

#include <cstring>

#include "ai/nav/Compass.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/NavCube.h"

namespace {

GridPoint P(int x, int y, int z) { return MakeGridPoint(x, y, z); }

// A cube on level ground: every point usable at floor height 0, steps in every direction.
NavCube FlatCube() {
    NavCube c;
    c.centre = P(0, 0, 0);
    for (int p = 0; p <= 8; ++p) {
        c.floorHeight[p] = c.settleHeight[p] = 0;
        c.levelMask[p] = 0xFF;
        c.SetPointUsable(p, true);
    }
    return c;
}

// Cubes that differ in one input each, given one after another and back: the
// kept answer of the cube before must never stand in for a different cube.
TEST(NavCube, CrossMasksFollowEachCubeInTurn) {
    NavCube variants[6] = {FlatCube(), FlatCube(), FlatCube(), FlatCube(), FlatCube(), FlatCube()};
    variants[1].upMask[4] = 1u << 4;
    variants[2].downMask[2] = 1u << 2;
    variants[3].levelMask[4] = 0x0F;
    variants[4].SetPointUsable(3, false);
    variants[5].settleHeight[5] = 4; // point 5 no longer usable
    for (int round = 0; round < 2; ++round)
        for (int v : {0, 1, 0, 2, 3, 3, 4, 5, 0}) {
            NavCube c = variants[v];
            std::memset(c.crossMask, 0xAA, sizeof c.crossMask);
            c.ComputeCrossMasks();
            for (int s = 0; s < 8; ++s)
                for (int e = 0; e < 8; ++e)
                    ASSERT_EQ(((c.crossMask[s] >> e) & 1) != 0, c.CanCross(s, e)) << "cube " << v << " " << s << e;
            ASSERT_EQ(c.crossMask[8], 0);
        }
    // The variants are told apart by their masks.
    NavCube a = variants[0], b = variants[4];
    a.ComputeCrossMasks();
    b.ComputeCrossMasks();
    EXPECT_NE(std::memcmp(a.crossMask, b.crossMask, 8), 0);
}

TEST(NavCube, UsablePointsNeedTheBitAFloorAndASettledBody) {
    NavCube c = FlatCube();
    EXPECT_TRUE(c.IsPointUsable(3));
    c.settleHeight[3] = 4;
    EXPECT_TRUE(c.HasUsableBit(3, kUsableSet));
    EXPECT_FALSE(c.IsPointUsable(3));
    c.floorHeight[3] = c.settleHeight[3] = kNoFloor;
    EXPECT_FALSE(c.IsPointUsable(3));
    NavCube centreOnly;
    centreOnly.centre = P(0, 0, 0);
    centreOnly.SetPointUsable(8, true);
    for (int p = 0; p < 8; ++p) centreOnly.floorHeight[p] = kNoFloor;
    EXPECT_TRUE(centreOnly.IsPointUsable(9));
    EXPECT_FALSE(centreOnly.IsPointUsable(0));
    EXPECT_TRUE(centreOnly.HasUsableBit(9, 0));
    EXPECT_EQ(centreOnly.usable[1], 1);
    EXPECT_EQ(centreOnly.usable[5], 1);
}

TEST(NavCube, NearestPointAndContainment) {
    NavCube c = FlatCube();
    struct Case {
        GridPoint g;
        int point;
    } cases[] = {{P(3, 0, 0), 8}, {P(5, 0, 0), 2}, {P(5, 0, 5), 1}, {P(0, 0, -4), 4}, {P(-2, 0, -2), 8}};
    for (Case& k : cases) {
        int8_t out = -1;
        c.NearestPoint(k.g, out);
        EXPECT_EQ(out, k.point) << k.g.x << "," << k.g.z;
    }
    // Every point around the centre, and an unset one that keeps its distance word: the centre
    // within 4, or within 6 on a diagonal, else the direction.
    for (int x = -14; x <= 14; ++x)
        for (int z = -14; z <= 14; ++z)
            for (uint32_t kept : {0u, 20u, 40u}) {
                GridPoint g = x == 14 && z == 14 ? GridPoint{} : P(x, 0, z);
                g.distSq = kept;
                const uint32_t sq = IsGridPointSet(g) ? uint32_t(x * x + z * z) : kept;
                int8_t d = kDirNone;
                DirStep::FromPoints(d, c.centre, g);
                const int8_t expected = ((d & 1) ? sq < 36 : sq < 16) ? 8 : d;
                int8_t out = -1;
                c.NearestPoint(g, out);
                EXPECT_EQ(out, expected) << x << "," << z << " kept " << kept;
                EXPECT_EQ(g.distSq, sq);
            }
    GridPoint s;
    c.floorHeight[2] = 7;
    c.GetStandPoint(2, s);
    EXPECT_EQ(s.x, 8);
    EXPECT_EQ(s.y, 7);
    EXPECT_TRUE(c.ContainsPoint(P(11, 18, 0), 2));
    EXPECT_FALSE(c.ContainsPoint(P(12, 0, 0), 2));
    EXPECT_TRUE(c.ContainsPoint(P(12, -18, -12), 9));
    EXPECT_FALSE(c.ContainsPoint(P(13, 0, 0), 9));
    EXPECT_FALSE(c.ContainsPoint(P(0, kGridInvalid, 0), 9));
}

TEST(NavCube, CoverNibblesAndValues) {
    CoverRecord r;
    r.Set({3, 1}, 7, false);
    r.Set({2, 1}, 5, true);
    bool flag = false;
    EXPECT_EQ(r.Get({2, 1}, flag), 5);
    EXPECT_TRUE(flag);
    EXPECT_EQ(r.Get({3, 1}, flag), 7);
    EXPECT_FALSE(flag);
    EXPECT_EQ(r.words[1], 0x7D00u);
    EXPECT_EQ(r.words[0], 0u);
    NavCube c = FlatCube();
    c.cover.Set({2, 1}, 6, false);
    c.cover.Set({1, 1}, 3, false);
    c.cover.Set({3, 1}, 1, true);
    // Equal steps: the two neighbours' mean, and their flag.
    EXPECT_DOUBLE_EQ(c.CoverValue({2, 1}, {2, 1}, flag), (12 + 2.0 + 1) / 3);
    EXPECT_TRUE(flag);
    EXPECT_DOUBLE_EQ(c.CoverValue({2, 1}, {1, 1}, flag), (12 + 3.0) / 3);
    EXPECT_FALSE(flag);
}

TEST(NavCube, CrossingFollowsTheTableAndTheWalkRules) {
    NavCube c = FlatCube();
    EXPECT_TRUE(c.CanCross(8, 3));
    EXPECT_TRUE(c.CanCross(0, 4));
    EXPECT_TRUE(c.Walk(0, 4, 4, false, false, 8));
    // Coming back the way the step arrived (previous equals the reverse of t - 1) is refused.
    EXPECT_FALSE(c.Walk(0, 4, 4, false, false, 7));
    // An exit row that cannot leave southward blocks the crossing.
    for (int p : {3, 4, 5}) c.levelMask[p] = static_cast<uint8_t>(0xFF & ~(1u << 4));
    EXPECT_FALSE(c.CanCross(0, 4));
    EXPECT_TRUE(c.CanCross(0, 2));
    // A step up out of an exit point: crossing needs the walk to end there going up.
    c = FlatCube();
    c.upMask[4] = 1u << 4;
    EXPECT_TRUE(c.CanCross(0, 4));
    c.ComputeCrossMasks();
    for (int s = 0; s < 8; ++s)
        for (int e = 0; e < 8; ++e) EXPECT_EQ(((c.crossMask[s] >> e) & 1) != 0, c.CanCross(s, e)) << s << e;
    EXPECT_EQ(c.crossMask[8], 0);
    EXPECT_EQ(c.CanCrossFrom(0, 4, 8), c.CanCross(0, 4));
    EXPECT_TRUE(c.CanCrossFrom(9, 4, 0));
    // Masks that would walk in circles end at the depth cap.
    NavCube loops = FlatCube();
    for (int p = 0; p <= 8; ++p) loops.levelMask[p] = 0x55;
    loops.levelMask[4] = 0;
    EXPECT_FALSE(loops.Walk(0, 4, 4, false, false, 8));
}

TEST(NavCube, LeavingAndPickingAStandPoint) {
    NavCube c = FlatCube();
    EXPECT_TRUE(c.CanLeave(1));
    c.levelMask[1] = 0;
    EXPECT_FALSE(c.CanLeave(1)); // a diagonal asks only its corner point
    c.levelMask[0] = 0;
    EXPECT_TRUE(c.CanLeave(0)); // a side asks its neighbours too
    c.levelMask[7] = 0;
    EXPECT_FALSE(c.CanLeave(0));
    GridPoint s;
    EXPECT_TRUE(c.PickStandPoint(s));
    EXPECT_EQ(s.x, 0);
    c.SetPointUsable(8, false);
    c.SetPointUsable(0, false);
    EXPECT_TRUE(c.PickStandPoint(s));
    EXPECT_EQ(s.x, 8); // point 1
    for (int p = 0; p <= 8; ++p) c.SetPointUsable(p, false);
    EXPECT_FALSE(c.PickStandPoint(s));
}

TEST(NavCube, RecordRoundTripsItsSeventyTwoBytes) {
    NavCube c = FlatCube();
    c.upMask[2] = 0x11;
    c.floorHeight[5] = kNoFloor;
    c.cover.words[2] = 0x89ABCDEF;
    c.crossMask[3] = 0x5A;
    uint8_t bytes[kCubeRecordSize];
    c.WriteRecord(bytes);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[27 + 5], 0xFF);
    EXPECT_EQ(bytes[68], 0xEF);
    EXPECT_EQ(bytes[71], 0x89);
    NavCube d;
    d.ReadRecord(bytes);
    uint8_t again[kCubeRecordSize];
    d.WriteRecord(again);
    EXPECT_EQ(std::memcmp(bytes, again, kCubeRecordSize), 0);
}

TEST(CubeCellLattice, NeighbourStepsWrapPointsAndStopAtTheEdge) {
    CubeCell cell;
    cell.nx = 2;
    cell.ny = 1;
    cell.nz = 3;
    cell.cubeCount = 6;
    cell.cubes.reset(new NavCube[6]);
    for (int i = 0; i < 6; ++i) {
        cell.cubes[i].ix = static_cast<int16_t>(i % 2);
        cell.cubes[i].iz = static_cast<int16_t>(i / 2);
    }
    int q = -1;
    EXPECT_EQ(cell.NeighbourStep(0, 0, {0, kLevelSame}, q), 2);
    EXPECT_EQ(q, 4);
    EXPECT_EQ(cell.NeighbourStep(0, 8, {0, kLevelSame}, q), 0);
    EXPECT_EQ(q, 0);
    EXPECT_EQ(cell.NeighbourStep(0, 6, {6, kLevelSame}, q), -1);
    EXPECT_EQ(cell.NeighbourStep(5, 1, {1, kLevelSame}, q), -1);
    EXPECT_EQ(cell.NeighbourStep(0, 2, {8, kLevelUp}, q), -1);
    EXPECT_EQ(cell.NeighbourStep(0, 3, {2, kLevelSame}, q), 1);
    EXPECT_EQ(q, 5);
    EXPECT_EQ(cell.LinearIndex(1, 0, 2), 5); // the sixth record is (ix 1, iz 2)
}

} // namespace

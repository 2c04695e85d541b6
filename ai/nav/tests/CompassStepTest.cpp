// The step between two points: its direction, the second choice beside it and its level, worked
// out together, against the direction with its band flags and the level taken one by one; and the
// direction alone without the flags.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/nav/Compass.h"
#include "ai/nav/GridPoint.h"

namespace {

DirStep Expected(const GridPoint& a, const GridPoint& b, DirStep& secondary) {
    DirStep primary;
    bool high = false, low = false;
    DirStep::FromPoints(primary.dir, a, b, &high, &low);
    LevelFromPoints(primary.level, a, b);
    secondary = primary;
    if (high) RotateDirCCW(secondary.dir, 1);
    else if (low) RotateDirCW(secondary.dir, 1);
    return primary;
}

TEST(CompassStep, BetweenAgreesWithTheDirectionAndLevelTakenApart) {
    const GridPoint origins[] = {MakeGridPoint(0, 0, 0), MakeGridPoint(500, 40, -300), MakeGridPoint(-7, -90, 13)};
    int compared = 0;
    for (const GridPoint& a : origins)
        for (int dx = -80; dx <= 80; dx += 3)
            for (int dz = -80; dz <= 80; dz += 3)
                // Level, slight rises under the length limit, steep ones both ways, and a point
                // straight over the other.
                for (int dy : {0, 17, 18, -18, 40, -40, 300, -300}) {
                    const GridPoint b = MakeGridPoint(a.x + dx, a.y + dy, a.z + dz);
                    DirStep wantSecond, gotPrimary, gotSecond;
                    const DirStep want = Expected(a, b, wantSecond);
                    DirStep::Between(gotPrimary, a, b, gotSecond);
                    int8_t plain = kDirNone;
                    DirStep::FromPoints(plain, a, b);
                    ASSERT_EQ(DirStep::Toward(a, b), plain) << dx << "," << dy << "," << dz;
                    ASSERT_EQ(gotPrimary.dir, want.dir) << dx << "," << dy << "," << dz;
                    ASSERT_EQ(gotPrimary.level, want.level) << dx << "," << dy << "," << dz;
                    ASSERT_EQ(gotSecond.dir, wantSecond.dir) << dx << "," << dy << "," << dz;
                    ASSERT_EQ(gotSecond.level, wantSecond.level) << dx << "," << dy << "," << dz;
                    ++compared;
                }
    EXPECT_GT(compared, 0);
}

// The band flags, against the angle from the x axis tested band by band: high in the upper part of
// each band but the last, low in the lower part of each but the first.
TEST(CompassStep, BandFlagsFollowTheAngleWithinEachBand) {
    const double pi = 3.14159265358979323846;
    const GridPoint a = MakeGridPoint(-40, 5, 900);
    int compared = 0;
    for (int dx = -130; dx <= 130; ++dx)
        for (int dz = -130; dz <= 130; dz += 7) {
            if (dx == 0 && dz == 0) continue;
            const GridPoint b = MakeGridPoint(a.x + dx, a.y, a.z + dz);
            const int32_t len = TruncatedRoot(HorizontalDistanceSq(a, b));
            double ratio = double(dx) / len;
            ratio = ratio > 1.0 ? 1.0 : ratio < -1.0 ? -1.0 : ratio;
            const auto above = [&](int k) { return ratio < std::cos(k * pi / 16); };
            const auto below = [&](int k) { return ratio > std::cos(k * pi / 16); };
            bool wantHigh = false, wantLow = false;
            if (!above(2)) {
                wantHigh = above(1);
            } else if (!above(6)) {
                wantLow = below(3);
                wantHigh = above(5);
            } else if (below(10)) {
                wantLow = below(7);
                wantHigh = above(9);
            } else if (!above(14)) {
                wantLow = below(11);
                wantHigh = above(13);
            } else {
                wantLow = below(15);
            }
            bool high = true, low = true;
            int8_t dir = kDirNone;
            DirStep::FromPoints(dir, a, b, &high, &low);
            ASSERT_EQ(high, wantHigh) << dx << "," << dz;
            ASSERT_EQ(low, wantLow) << dx << "," << dz;
            ++compared;
        }
    EXPECT_GT(compared, 0);
}

TEST(CompassStep, NearAndUnsetPointsGiveNoDirectionAndTheSameLevel) {
    const GridPoint a = MakeGridPoint(100, 20, 100);
    GridPoint unset;
    unset.Clear();
    // Besides: points so far apart that the squared length saturates.
    const GridPoint cases[] = {a, MakeGridPoint(101, 21, 100), MakeGridPoint(100, 200, 100), unset,
                               MakeGridPoint(-2000000000, 20, 1500000000), MakeGridPoint(1900000000, 0, -60000)};
    for (const GridPoint& b : cases) {
        DirStep wantSecond, gotPrimary, gotSecond;
        const DirStep want = Expected(a, b, wantSecond);
        int8_t plain = kDirNone;
        DirStep::FromPoints(plain, a, b);
        EXPECT_EQ(DirStep::Toward(a, b), plain);
        DirStep::Between(gotPrimary, a, b, gotSecond);
        EXPECT_EQ(gotPrimary.dir, want.dir);
        EXPECT_EQ(gotPrimary.level, want.level);
        EXPECT_EQ(gotSecond.dir, wantSecond.dir);
    }
}

} // namespace

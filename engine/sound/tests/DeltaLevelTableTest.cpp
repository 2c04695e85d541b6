/*
 * Checks the table of difference levels and its reverse lookup from a value to the nearest level
 * index. Known values pin the engine's default table, a sweep over its whole value range bounds
 * the rounding error, and small tables show the rule by which levels are spaced and held at the
 * limit. The last tests cover reads outside the table and the state after Release.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/Memory.h"
#include "engine/sound/DeltaLevelTable.h"

namespace {

struct IndexCase {
    int32_t value;
    int32_t index;
};

// The middle index is 4095 / 2 = 2047, and levels are spread from it by 65535 / 2047, about
// 32.015, truncated: three up gives 96. With an odd step count the last index has no partner
// below, so 4095 repeats the limit.
TEST(DeltaLevelTable, EngineTableHasTheKnownLevels) {
    const DeltaLevelTable table;
    EXPECT_EQ(table.LevelCount(), 4096);
    EXPECT_EQ(table.ValueCount(), 2 * 65535 + 1);
    struct LevelCase {
        int32_t index;
        int32_t level;
    };
    const LevelCase cases[] = {
        {0, -65535}, {2046, -32}, {2047, 0}, {2048, 32}, {2050, 96}, {4093, 65502}, {4094, 65535}, {4095, 65535},
    };
    for (const LevelCase& c : cases)
        EXPECT_EQ(table.Levels()[c.index], c.level) << "level " << c.index;
}

// Values past the limit are held at the ends. 70000 gives 4094 and not 4095, because the lower of
// two equal levels wins.
TEST(DeltaLevelTable, NearestIndexOfEdgesAndMidpoints) {
    const DeltaLevelTable table;
    // A value on the midpoint of two levels goes to the lower one.
    const IndexCase cases[] = {
        {0, 2047},
        {-65535, 0},
        {65535, 4094},
        {16, 2047},
        {17, 2048},
        {-16, 2046},
        {-15, 2047},
        {-65518, 0},
        {-65517, 1},
        {65518, 4093},
        {65519, 4094},
        {70000, 4094},
        {-70000, 0},
        // Levels -63422 and -63389: the midpoint truncates toward zero to -63405.
        {-63405, 66},
        {-63404, 67},
    };
    for (const IndexCase& c : cases)
        EXPECT_EQ(table.Nearest(c.value), c.index) << "value " << c.value;
}

TEST(DeltaLevelTable, EveryValueMapsWithinHalfAStep) {
    const DeltaLevelTable table;
    const int32_t* levels = table.Levels();
    // Starting at 0 makes the order check also prove that the index is not negative before it
    // reads a level.
    int32_t previous = 0;
    for (int32_t v = -table.Limit(); v <= table.Limit(); ++v) {
        const int32_t k = table.Nearest(v);
        ASSERT_GE(k, previous) << "value " << v;
        // Steps are 32 or 33 wide; a negative midpoint truncated toward zero may cost one more.
        ASSERT_LE(std::abs(v - levels[k]), 17) << "value " << v;
        previous = k;
    }
}

TEST(DeltaLevelTable, LevelsAscendAndMirrorAroundTheMiddle) {
    const DeltaLevelTable table;
    const int32_t* levels = table.Levels();
    for (int32_t i = 1; i < table.LevelCount(); ++i)
        ASSERT_LE(levels[i - 1], levels[i]) << "level " << i;
    // Pairs run from index 0 to 4094, and i = 0 requires the middle level to be 0. Index 4095
    // stays out, having no mirror.
    for (int32_t i = 0; i <= 2047; ++i)
        ASSERT_EQ(levels[2047 + i], -levels[2047 - i]) << "level " << i;
}

// With limit 10 and 5 steps the middle is index 2 and the spacing 5. Index 5 would reach 15 and is
// held at 10.
TEST(DeltaLevelTable, SmallTablesFollowTheSameRule) {
    struct Case {
        int32_t limit, steps;
        std::vector<int32_t> levels;
    };
    const Case cases[] = {
        {10, 4, {-10, -5, 0, 5, 10}},
        {10, 5, {-10, -5, 0, 5, 10, 10}},
        {7, 3, {-7, 0, 7, 7}},
        // Fewer than 2 steps would divide by zero.
        {10, 0, {-10, 0, 10}},
        {0, 2, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const DeltaLevelTable table(c.limit, c.steps);
        ASSERT_EQ(table.LevelCount(), static_cast<int32_t>(c.levels.size())) << c.limit << "/" << c.steps;
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(table.Levels()[i], c.levels[i]) << c.limit << "/" << c.steps;
    }
}

TEST(DeltaLevelTable, OutOfRangeIndicesReadTheEnds) {
    const DeltaLevelTable table;
    EXPECT_EQ(table.Level(-1), -65535);
    EXPECT_EQ(table.Level(5000), 65535);
}

// The object itself is counted too, so it is added to the base. The two arrays take 4 * (4096 +
// 131071) = 540668 bytes. After Release the object can still be asked and answers with null or 0.
TEST(DeltaLevelTable, ArraysAreTrackedAndReleased) {
    const size_t before = GetAllocatedBytes();
    auto table = std::make_unique<DeltaLevelTable>();
    const size_t object = before + sizeof(DeltaLevelTable);
    EXPECT_EQ(GetAllocatedBytes(), object + sizeof(int32_t) * (4096 + 131071));
    table->Release();
    EXPECT_EQ(GetAllocatedBytes(), object);
    EXPECT_EQ(table->Levels(), nullptr);
    EXPECT_EQ(table->Level(3), 0);
    EXPECT_EQ(table->Nearest(3), 0);
}

} // namespace

/*
 * Checks a grid that narrows a search around a point to candidate bodies, reported as one bit per
 * body in 64-bit words. A test sizes the grid with Reset, enters bodies with Place, sizes its
 * buffer from Words and reads the bits that Near fills in. A true return makes the bits an answer;
 * a false one means the grid refuses the search. A body within reach has to show up, so the tests
 * ask for clear bits only where a body lies clearly outside the reach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/entity/SweepGrid.h"

namespace {

// The remainder binds before the shift: body 66 is word 1, bit 2. The vector must have Words()
// entries, since the index is not checked.
bool IsNear(const std::vector<uint64_t>& bits, uint32_t body) {
    return (bits[body / 64] >> body % 64) & 1;
}

} // namespace

TEST(SweepGridTest, APointFindsEveryBodyWithinReach) {
    struct Case {
        const char* what;
        GVector body, point;
        float reach;
    };
    // In each row the distance in x and z is below the reach, for example 2 against 4 across the
    // cell edge and 50 against 51 over several cells. The height row is 1000 apart in y with a
    // reach of 1, so y must play no part.
    const Case cases[] = {
        {"same cell", {10, 0, 10}, {12, 0, 12}, 4},
        {"across a cell edge", {31, 0, 10}, {33, 0, 10}, 4},
        {"across the origin", {-3, 0, -3}, {2, 0, 2}, 8},
        {"a reach across the origin", {-40, 0, 0}, {-10, 0, 0}, 40},
        {"height does not count", {10, 500, 10}, {10, -500, 10}, 1},
        {"a reach over several cells", {0, 0, 0}, {50, 0, 0}, 51},
        {"far below the origin", {-1000.5f, 0, -70}, {-1003, 0, -70}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SweepGrid grid;
        grid.Reset(32.0f, 1);
        grid.Place(0, c.body);
        std::vector<uint64_t> bits(grid.Words());
        ASSERT_TRUE(grid.Near(c.point, c.reach, bits.data()));
        EXPECT_TRUE(IsNear(bits, 0));
    }
}

TEST(SweepGridTest, BodiesFollowTheirPlacesAndFarOnesAreLeftOut) {
    // 70 bodies, so that they fill more than one word, in a row 10 apart.
    SweepGrid grid;
    grid.Reset(32.0f, 70);
    for (uint32_t i = 0; i < 70; ++i)
        grid.Place(i, {10.0f * static_cast<float>(i), 0, 0});
    std::vector<uint64_t> bits(grid.Words());
    // 70 is 64 + 6, so bodies 64 to 69 have their bits in the second word.
    ASSERT_EQ(bits.size(), 2u);
    ASSERT_TRUE(grid.Near({655, 0, 0}, 5, bits.data()));
    // Bodies 65 and 66 stand at 650 and 660, exactly 5 from the point, so the bound of the reach
    // counts as within it.
    EXPECT_TRUE(IsNear(bits, 65) && IsNear(bits, 66));
    EXPECT_FALSE(IsNear(bits, 0) || IsNear(bits, 30) || IsNear(bits, 62)) << "too far for any cell near the point";

    // Placing a body again moves it: its old cell must give it up. The two bodies lie in different
    // words, so both words are seen to change.
    grid.Place(0, {650, 0, 0});
    grid.Place(66, {0, 0, 0});
    ASSERT_TRUE(grid.Near({655, 0, 0}, 5, bits.data()));
    EXPECT_TRUE(IsNear(bits, 0)) << "moved in";
    EXPECT_FALSE(IsNear(bits, 66)) << "moved out";
}

TEST(SweepGridTest, BodiesTheGridCannotPlaceAreNearEverywhere) {
    SweepGrid grid;
    grid.Reset(32.0f, 4);
    grid.Place(0, {std::nanf(""), 0, 0});
    grid.Place(1, {0, 0, 3e9f});
    grid.Place(2, {1000, 0, 1000});
    // Body 3 is never placed.
    std::vector<uint64_t> bits(grid.Words());
    // A body without a usable position is reported even to this small search, because a caller
    // that looks only at set bits would otherwise miss it.
    ASSERT_TRUE(grid.Near({0, 0, 0}, 1, bits.data()));
    EXPECT_TRUE(IsNear(bits, 0));
    EXPECT_TRUE(IsNear(bits, 1));
    EXPECT_FALSE(IsNear(bits, 2));
    EXPECT_TRUE(IsNear(bits, 3));

    // A usable position ends the special treatment; from here the body is found only by its cell.
    grid.Place(0, {1000, 0, 1000});
    ASSERT_TRUE(grid.Near({0, 0, 0}, 1, bits.data()));
    EXPECT_FALSE(IsNear(bits, 0)) << "placed at last";
}

TEST(SweepGridTest, ASearchTheGridCannotAnswerSaysSo) {
    struct Case {
        const char* what;
        GVector point;
        float reach;
    };
    // With cells of 32 counted from zero, a reach of 200 spans cells -7 to 6, 14 on each axis, and
    // is refused. The reach of 51 in the first test covers 5 by 4 cells and is answered.
    const Case cases[] = {
        {"a point that is not a number", {std::nanf(""), 0, 0}, 1}, {"a point far out", {4e9f, 0, 0}, 1},
        {"a reach that is not a number", {0, 0, 0}, std::nanf("")}, {"a negative reach", {0, 0, 0}, -1},
        {"a reach across too many cells", {0, 0, 0}, 200},
    };
    SweepGrid grid;
    grid.Reset(32.0f, 1);
    grid.Place(0, {0, 0, 0});
    std::vector<uint64_t> bits(grid.Words());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(grid.Near(c.point, c.reach, bits.data()));
    }
}

TEST(SweepGridTest, AResetGridKeepsNothingOfItsLastUse) {
    struct Case {
        const char* what;
        uint32_t before, after;
    };
    // The same number of words each time, then a change of it.
    const Case cases[] = {{"fewer bodies", 40, 3}, {"more bodies", 3, 40}, {"two words to one", 100, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SweepGrid grid;
        grid.Reset(32.0f, c.before);
        for (uint32_t i = 0; i < c.before; ++i)
            grid.Place(i, {10, 0, 10});
        // Reset must empty the old cells and also forget ids past the new count: going from 40
        // bodies to 3, ids 3 to 39 may not turn up again.
        grid.Reset(32.0f, c.after);
        for (uint32_t i = 0; i < c.after; ++i)
            grid.Place(i, {900, 0, 900});
        std::vector<uint64_t> bits(grid.Words());
        ASSERT_TRUE(grid.Near({10, 0, 10}, 4, bits.data()));
        // Whole words are compared, so stray bits past the last body would be noticed too.
        for (uint64_t word : bits)
            EXPECT_EQ(word, 0u);
        ASSERT_TRUE(grid.Near({900, 0, 900}, 4, bits.data()));
        for (uint32_t i = 0; i < c.after; ++i)
            EXPECT_TRUE(IsNear(bits, i)) << i;
    }
}

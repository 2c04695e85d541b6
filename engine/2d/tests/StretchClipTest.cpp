/*
 * Runs ClipStretch over a table of rectangle pairs and checks its verdict and both rectangles,
 * which it changes in place.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/2d/StretchClip.h"

namespace {

// The checks use this inside EXPECT_TRUE, since EXPECT_EQ's templates would look for the operator
// in plat and not here.
bool operator==(const plat::Rect& a, const plat::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Cutting {2, 0, 6, 4} at column 4 halves its width, so the source's 0 to 8 becomes 0 to 4. Source
// edges round outwards: losing one of three columns moves a two-pixel source's left edge to 2/3,
// which stays 0. The widest rectangle spans 2^32 - 1, more than an int holds; its visible part
// falls just past source column 4, giving 4 to 5.
TEST(StretchClip, EachRectangleIsCutToItsSurfaceAndTheOtherInProportion) {
    // A 4 x 4 destination, an 8 x 2 source.
    const struct {
        const char* what;
        plat::Rect dst, src;
        bool kept;
        plat::Rect clippedDst, clippedSrc;
    } cases[] = {
        {"inside: unchanged", {1, 1, 3, 3}, {2, 0, 6, 2}, true, {1, 1, 3, 3}, {2, 0, 6, 2}},
        {"over the right edge", {2, 0, 6, 4}, {0, 0, 8, 2}, true, {2, 0, 4, 4}, {0, 0, 4, 2}},
        {"over the top-left corner", {-2, -2, 2, 2}, {0, 0, 8, 2}, true, {0, 0, 2, 2}, {4, 1, 8, 2}},
        {"a source past its right edge", {0, 0, 4, 4}, {4, 0, 12, 2}, true, {0, 0, 2, 4}, {4, 0, 8, 2}},
        {"a source before its left edge", {0, 0, 4, 4}, {-8, 0, 8, 2}, true, {2, 0, 4, 4}, {0, 0, 8, 2}},
        {"a third of a source pixel still shows", {-1, 0, 2, 4}, {0, 0, 2, 2}, true, {0, 0, 2, 4}, {0, 0, 2, 2}},
        {"wholly outside", {4, 0, 8, 4}, {0, 0, 8, 2}, false, {}, {}},
        {"a source wholly outside", {0, 0, 4, 4}, {8, 0, 10, 2}, false, {}, {}},
        {"reversed", {3, 0, 1, 4}, {0, 0, 8, 2}, false, {}, {}},
        {"empty source", {0, 0, 4, 4}, {2, 2, 2, 2}, false, {}, {}},
        {"the widest rectangle", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 8, 2}, true, {0, 0, 4, 4}, {4, 1, 5, 2}},
    };
    for (const auto& c : cases) {
        plat::Rect dst = c.dst, src = c.src;
        ASSERT_EQ(ClipStretch(dst, src, 4, 4, 8, 2), c.kept) << c.what;
        if (!c.kept) {
            EXPECT_TRUE(dst == c.dst && src == c.src) << c.what << ": refused rectangles stay as given";
            continue;
        }
        EXPECT_TRUE(dst == c.clippedDst) << c.what << ": " << dst.left << "," << dst.top << "," << dst.right << ","
                                         << dst.bottom;
        EXPECT_TRUE(src == c.clippedSrc) << c.what << ": " << src.left << "," << src.top << "," << src.right << ","
                                         << src.bottom;
    }
}

} // namespace

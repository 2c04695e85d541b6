/*
 * Checks how PeekMessage picks from the queue when given a range of message codes, and what it
 * leaves behind. Messages are posted without a window, and wParam serves as a tag that tells them
 * apart. The resets keep one test's leftovers out of the next.
 */
#include <gtest/gtest.h>

#include "platform/constants.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace plat {
namespace {

class FilteredPeek : public ::testing::Test {
protected:
    void SetUp() override { headless::Reset(); }
    void TearDown() override { headless::Reset(); }
    static void Post(uint32_t code, uintptr_t w) { PostMessage(nullptr, code, w, 0); }
};

TEST_F(FilteredPeek, TakesFirstMatchBehindOthersAndKeepsTheRestInOrder) {
    Post(WM_MOUSEMOVE, 1);
    Post(WM_KEYDOWN, 2);
    Post(WM_KEYUP, 3);
    Post(WM_KEYDOWN, 4);
    Msg m;
    // The range includes both ends, so equal bounds select one code. Messages 2 and 4 match, and
    // the older one is taken.
    ASSERT_TRUE(PeekMessage(&m, true, WM_KEYDOWN, WM_KEYDOWN));
    EXPECT_EQ(m.wParam, 2u);
    const uintptr_t rest[] = {1, 3, 4};
    for (uintptr_t w : rest) {
        ASSERT_TRUE(PeekMessage(&m, true));
        EXPECT_EQ(m.wParam, w);
    }
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(FilteredPeek, WithoutRemoveLeavesTheMatchQueued) {
    Post(WM_MOUSEMOVE, 1);
    Post(WM_KEYDOWN, 2);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, false, WM_KEYDOWN, WM_KEYDOWN));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&m, true, WM_KEYDOWN, WM_KEYDOWN));
    EXPECT_EQ(m.wParam, 2u);
    // False although the mouse message is still queued: the filter hides it without discarding it.
    EXPECT_FALSE(PeekMessage(&m, true, WM_KEYDOWN, WM_KEYDOWN));
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, static_cast<uint32_t>(WM_MOUSEMOVE));
}

TEST_F(FilteredPeek, ZeroRangeMeansEveryMessage) {
    Post(WM_MOUSEMOVE, 1);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true, 0, 0));
    EXPECT_EQ(m.wParam, 1u);
}

} // namespace
} // namespace plat

/*
 * Checks the clock behind timeGetTime, GetTickCount and Sleep while it follows real time and while
 * it is frozen and moved by hand. The clock is shared by the whole process, so the fixture resets
 * it before each test. Frozen tests compare exact values; those on real time allow slack for
 * scheduling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/headless.h"

namespace plat {
namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { headless::Reset(); }
};

TEST_F(ClockTest, FollowsRealTimeFromZeroAfterReset) {
    uint32_t a = timeGetTime();
    EXPECT_LT(a, 1000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asks for 15 of the 20 ms slept, leaving room for millisecond rounding at both reads.
    EXPECT_GE(timeGetTime() - a, 15u);
}

TEST_F(ClockTest, FrozenClockStandsStill) {
    headless::FreezeClock(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(timeGetTime(), 500u);
    EXPECT_EQ(GetTickCount(), 500u);
}

TEST_F(ClockTest, FrozenClockMovesBySetAdvanceAndSleep) {
    headless::FreezeClock(0);
    headless::SetTime(100);
    EXPECT_EQ(timeGetTime(), 100u);
    headless::AdvanceTime(50);
    EXPECT_EQ(timeGetTime(), 150u);
    auto before = std::chrono::steady_clock::now();
    Sleep(10000);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1)); // returned at once
    // The frozen Sleep adds its whole argument: 150 + 10000.
    EXPECT_EQ(timeGetTime(), 10150u);
}

// Readers on several threads while another advances the clock: every read
// takes its own step, none is lost and no value is read twice.
TEST_F(ClockTest, SteppedReadsOnManyThreadsEachTakeTheirOwnStep) {
    // The sum stays far below 2^32 (1000 + 20000 + 100000000), so no wrap can upset the sorted
    // check.
    headless::FreezeClock(1000);
    headless::SetClockReadStep(1);
    constexpr int kThreads = 4, kReads = 5000, kAdvances = 100;
    constexpr uint32_t kLeap = 1000000;
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t)
        readers.emplace_back([&seen, t] {
            for (int i = 0; i < kReads; ++i)
                seen[t].push_back(timeGetTime());
        });
    std::thread advancer([] {
        for (int i = 0; i < kAdvances; ++i)
            headless::AdvanceTime(kLeap);
    });
    for (auto& r : readers)
        r.join();
    advancer.join();
    headless::SetClockReadStep(0);
    EXPECT_EQ(timeGetTime(), 1000u + kThreads * kReads + kAdvances * kLeap);
    std::vector<uint32_t> all;
    for (const auto& s : seen) {
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
        all.insert(all.end(), s.begin(), s.end());
    }
    // Merged and sorted, a value read by two threads would land beside its twin.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST_F(ClockTest, WrapsAt32Bits) {
    headless::FreezeClock(0xFFFFFFF0u);
    headless::AdvanceTime(0x20);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the low 32 bits remain.
    EXPECT_EQ(timeGetTime(), 0x10u);
    headless::FreezeClock(0xFFFFFFFFu);
    Sleep(2);
    EXPECT_EQ(timeGetTime(), 1u);
}

TEST_F(ClockTest, DifferencesAcrossTheWrapStayRight) {
    headless::FreezeClock(0xFFFFFF00u);
    uint32_t start = timeGetTime();
    headless::AdvanceTime(0x200);
    // Unsigned subtraction wraps too: 0x100 - 0xFFFFFF00 is 0x200.
    EXPECT_EQ(timeGetTime() - start, 0x200u);
}

TEST_F(ClockTest, SetTimeWithoutFreezingKeepsFollowingRealTime) {
    // Starts at the last value before the wrap; a clock that stood still would fail the check
    // below.
    headless::SetTime(0xFFFFFFFFu);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    uint32_t now = timeGetTime();
    EXPECT_LT(now, 1000u); // wrapped past zero
}

TEST_F(ClockTest, UnfrozenSleepTakesRealTime) {
    auto before = std::chrono::steady_clock::now();
    Sleep(15);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(15));
}

} // namespace
} // namespace plat

// A scripted run's clock under a pace: each frame's move of the frozen clock
// waits until that many real milliseconds have passed since the last one, so
// two programs talking over the network stay within a few frames of each other.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/headless/HeadlessService.h"

namespace plat::headless {
namespace {

class RunSettings : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        unsetenv("VESK_HEADLESS_FRAMES");
        unsetenv("VESK_HEADLESS_PACE");
        Reset();
    }
};

TEST_F(RunSettings, APacedFrameLastsAtLeastItsPaceInRealTime) {
    setenv("VESK_HEADLESS_FRAMES", "1000", 1);
    setenv("VESK_HEADLESS_PACE", "15", 1);
    const auto start = std::chrono::steady_clock::now();
    Current()->ApplyRunSettings();
    for (int i = 0; i < 4; ++i)
        Current()->Idle();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const uint32_t frames = timeGetTime() / HeadlessService::kRunFrameMs;
    ASSERT_GE(frames, 1u);
    EXPECT_EQ(timeGetTime() % HeadlessService::kRunFrameMs, 0u) << "the clock moves whole frames";
    EXPECT_GE(elapsed, std::chrono::milliseconds(15) * frames);
}

TEST_F(RunSettings, APaceThatIsNoNumberLeavesTheFramesAsTheyWere) {
    setenv("VESK_HEADLESS_FRAMES", "1000", 1);
    setenv("VESK_HEADLESS_PACE", "fast", 1);
    Current()->ApplyRunSettings();
    Current()->Idle();
    EXPECT_EQ(timeGetTime(), HeadlessService::kRunFrameMs);
}

} // namespace
} // namespace plat::headless

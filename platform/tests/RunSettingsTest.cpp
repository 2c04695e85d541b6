// A scripted run's clock under a pace: each frame's move of the frozen clock
// waits until that many real milliseconds have passed since the last one, so
// two programs talking over the network stay within a few frames of each other.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/constants.h"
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
        unsetenv("VESK_HEADLESS_KEYS");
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

// A scripted key arrives as a keyboard gives it: Return, Backspace, Tab and Escape bring their
// characters between the press and the release (a chat box that swallows the opening key's
// character must not eat the first letter typed); letters come only as typed text.
TEST_F(RunSettings, ScriptedKeysBringTheCharactersAKeyboardGives) {
    setenv("VESK_HEADLESS_FRAMES", "1000", 1);
    setenv("VESK_HEADLESS_KEYS", "1:enter,1:a,1:escape,1:hold space", 1);
    Current()->ApplyRunSettings();
    Current()->Idle();
    std::vector<std::pair<uint32_t, uintptr_t>> got;
    Msg msg;
    while (PeekMessage(&msg, true))
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR)
            got.emplace_back(msg.message, msg.wParam);
    const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
        {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13},          {WM_KEYUP, VK_RETURN}, {WM_KEYDOWN, 'A'},
        {WM_KEYUP, 'A'},         {WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27},         {WM_KEYUP, VK_ESCAPE},
        {WM_KEYDOWN, VK_SPACE}};
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace plat::headless

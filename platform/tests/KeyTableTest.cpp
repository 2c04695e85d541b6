// The tables and arithmetic the SDL backend translates with (shared code, so tested headless).
#include <gtest/gtest.h>

#include "platform/detail/Core.h"

namespace plat::detail {
namespace {

struct UsageCase {
    uint32_t usage; // USB HID usage = SDL scancode
    uint32_t vk;
    uint8_t scan;
    bool extended;
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, MapsToTheUsPositionalVirtualKey) {
    KeyDef k = KeyFromUsage(GetParam().usage);
    EXPECT_EQ(k.vk, GetParam().vk);
    EXPECT_EQ(k.scan, GetParam().scan);
    EXPECT_EQ(k.extended, GetParam().extended);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Usage,
    ::testing::Values(UsageCase{4, 'A', 0x1E, false}, UsageCase{29, 'Z', 0x2C, false}, UsageCase{39, '0', 0x0B, false},
                      UsageCase{41, VK_ESCAPE, 0x01, false}, UsageCase{51, VK_OEM_1, 0x27, false},
                      UsageCase{53, VK_OEM_3, 0x29, false}, UsageCase{56, VK_OEM_2, 0x35, false},
                      UsageCase{47, VK_OEM_4, 0x1A, false}, UsageCase{52, VK_OEM_7, 0x28, false},
                      UsageCase{100, VK_OEM_102, 0x56, false}, UsageCase{58, VK_F1, 0x3B, false},
                      UsageCase{67, VK_F10, 0x44, false}, UsageCase{69, VK_F12, 0x58, false},
                      UsageCase{104, 0x7C, 0x64, false}, UsageCase{115, VK_F24, 0x76, false},
                      UsageCase{82, VK_UP, 0x48, true}, UsageCase{76, VK_DELETE, 0x53, true},
                      UsageCase{98, VK_NUMPAD0, 0x52, false}, UsageCase{97, VK_NUMPAD0 + 9, 0x49, false},
                      UsageCase{88, VK_RETURN, 0x1C, true}, UsageCase{84, VK_DIVIDE, 0x35, true},
                      UsageCase{85, VK_MULTIPLY, 0x37, false}, UsageCase{83, VK_NUMLOCK, 0x45, true},
                      UsageCase{225, VK_SHIFT, 0x2A, false}, UsageCase{229, VK_SHIFT, 0x36, false},
                      UsageCase{228, VK_CONTROL, 0x1D, true}, UsageCase{230, VK_MENU, 0x38, true},
                      UsageCase{227, VK_LWIN, 0x5B, true}));

TEST(KeyTable, UnknownUsageHasNoKey) {
    EXPECT_EQ(KeyFromUsage(0x200).vk, 0u);
}

TEST(KeyTable, ModifiersKeepTheirSideForTheKeyState) {
    EXPECT_EQ(KeyFromUsage(229).stateVk, VK_RSHIFT);
    EXPECT_EQ(KeyFromUsage(224).stateVk, VK_LCONTROL);
    EXPECT_EQ(KeyFromVk(VK_RMENU).extended, true);
    EXPECT_EQ(KeyFromVk(VK_RETURN).extended, false); // the main Enter
}

TEST(KeyTable, EveryFunctionKeyHasAScanCode) {
    for (uint32_t vk = VK_F1; vk <= VK_F24; ++vk)
        EXPECT_NE(KeyFromVk(vk).scan, 0u) << vk;
}

TEST(Letterbox, SameAspectFillsTheOutput) {
    Letterbox b = FitLetterbox(640, 480, 1024, 768);
    EXPECT_DOUBLE_EQ(b.scale, 1.6);
    EXPECT_DOUBLE_EQ(b.offsetX, 0.0);
    EXPECT_DOUBLE_EQ(b.offsetY, 0.0);
}

TEST(Letterbox, WiderOutputGetsBarsLeftAndRight) {
    Letterbox b = FitLetterbox(640, 480, 1280, 720);
    EXPECT_DOUBLE_EQ(b.scale, 1.5);
    EXPECT_DOUBLE_EQ(b.offsetX, 160.0);
    EXPECT_DOUBLE_EQ(b.offsetY, 0.0);
    Point p = OutputToLogical(b, 460, 150);
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, 100);
    Point bar = OutputToLogical(b, 10, 0);
    EXPECT_LT(bar.x, 0); // in the bar: left of the client area
}

TEST(Letterbox, TallerOutputGetsBarsAboveAndBelow) {
    Letterbox b = FitLetterbox(640, 480, 640, 680);
    EXPECT_DOUBLE_EQ(b.scale, 1.0);
    EXPECT_DOUBLE_EQ(b.offsetY, 100.0);
}

TEST(Letterbox, WarpTargetMapsBackToTheSamePoint) {
    for (auto [ow, oh] : {std::pair{1280, 720}, std::pair{640, 480}, std::pair{1000, 1000}, std::pair{333, 250}}) {
        Letterbox b = FitLetterbox(640, 480, ow, oh);
        for (int x : {0, 1, 319, 639}) {
            Point out = LogicalToOutput(b, x, 479);
            if (b.scale >= 1.0) {
                Point back = OutputToLogical(b, out.x, out.y);
                EXPECT_EQ(back.x, x) << ow << "x" << oh;
                EXPECT_EQ(back.y, 479);
            }
        }
    }
}

// A window the game asks for opens at its own size when the desktop has room, else at the
// largest size of its shape that fits: never off the desktop, never stretched.
TEST(WindowFit, AWindowLargerThanTheDesktopShrinksToItKeepingItsShape) {
    const struct {
        int lw, lh, aw, ah;
        Point want;
    } cases[] = {
        {640, 480, 1024, 768, {640, 480}},      // room to spare: the game's own size
        {1024, 768, 1024, 768, {1024, 768}},    // exactly the area
        {1920, 1080, 1016, 732, {1016, 571}},   // 16:9 on a 1024x768 desktop: bound by the width
        {1920, 1080, 1912, 1044, {1856, 1044}}, // on a 1920x1080 desktop with its frame: the height
        {1024, 768, 1016, 732, {976, 732}},     // 4:3 a few pixels too tall
        {1920, 1080, 0, -5, {1, 1}},            // no area reported: still a window
        {0, 0, 800, 600, {1, 1}},               // nothing asked
        {30000, 1, 1000, 1000, {1000, 1}},      // a sliver keeps at least a pixel
    };
    for (const auto& c : cases) {
        const Point got = FitWindowToArea(c.lw, c.lh, c.aw, c.ah);
        EXPECT_EQ(got.x, c.want.x) << c.lw << "x" << c.lh << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(got.y, c.want.y) << c.lw << "x" << c.lh << " in " << c.aw << "x" << c.ah;
        if (c.aw > 0 && c.ah > 0) {
            EXPECT_LE(got.x, c.aw);
            EXPECT_LE(got.y, c.ah);
        }
    }
}

// A frame of another shape than the window, shown scaled: 4:3 pictures in a 16:9 window get
// bars at the sides, and a point of the picture maps back to the same logical point.
TEST(Letterbox, AFourByThreeFrameInAWideWindowKeepsItsShape) {
    Letterbox b = FitLetterbox(640, 480, 1856, 1044);
    EXPECT_DOUBLE_EQ(b.scale, 1044.0 / 480.0);
    EXPECT_NEAR(b.offsetX, (1856 - 640 * b.scale) / 2, 1e-9);
    EXPECT_DOUBLE_EQ(b.offsetY, 0.0);
    const Point centre = OutputToLogical(b, 930, 524);
    EXPECT_EQ(centre.x, 320);
    EXPECT_EQ(centre.y, 240);
}

} // namespace
} // namespace plat::detail

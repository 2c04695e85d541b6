/*
 * Checks the path of a frame from PresentFrame into the headless backend and on into a PNG, and
 * how a display mode changes the screen and window sizes. The last frame and the present count are
 * global, so the reset before a test is what lets the tests expect a count of zero or no frame at
 * all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/constants.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/tests/TempDir.h"
#include "platform/window.h"

namespace plat {
namespace {

intptr_t Proc(HWND h, uint32_t m, uintptr_t w, intptr_t l) {
    return DefWindowProc(h, m, w, l);
}

class Display : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        WndClass wc;
        wc.proc = Proc;
        wc.className = "DisplayWindow";
        RegisterClass(wc);
    }
};

TEST_F(Display, PresentKeepsTheLastFrameAndCounts) {
    HWND w = CreateWindowEx(0, "DisplayWindow", "x", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0);
    // 3x2 pixels in rows of 4 (the pitch has one unused pixel).
    std::vector<uint16_t> pixels = {1, 2, 3, 0xDEAD, 4, 5, 6, 0xDEAD};
    // The pitch is in bytes: 8 for four 16-bit pixels. The 0xDEAD padding must not turn up in the
    // stored frame, which is packed.
    ASSERT_TRUE(PresentFrame(w, pixels.data(), 3, 2, 8));
    const headless::Frame& f = headless::LastFrame();
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.pixels, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(headless::PresentCount(), 1);
}

TEST_F(Display, PresentRefusesBadArguments) {
    uint16_t p[4] = {};
    EXPECT_FALSE(PresentFrame(nullptr, nullptr, 2, 2, 4));
    // Two pixels of 16 bits need 4 bytes, so a pitch of 2 would make rows overlap.
    EXPECT_FALSE(PresentFrame(nullptr, p, 2, 2, 2)); // pitch smaller than a row
    EXPECT_FALSE(PresentFrame(nullptr, p, 0, 2, 4));
    // Refused frames are not counted.
    EXPECT_EQ(headless::PresentCount(), 0);
}

TEST_F(Display, DisplayModeDecidesTheScreenMetricsUntilRestored) {
    HWND full = CreateWindowEx(WS_EX_TOPMOST, "DisplayWindow", "x", WS_POPUP, 0, 0, 1024, 768, 0);
    ASSERT_TRUE(SetDisplayMode(640, 480, 16));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    Rect r;
    GetClientRect(full, &r);
    EXPECT_EQ(r.right, 640); // a full-screen window covers the new screen
    ASSERT_TRUE(RestoreDisplayMode());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    GetClientRect(full, &r);
    EXPECT_EQ(r.right, 1024);
}

TEST_F(Display, SaveLastFramePngWritesAnRgbPng) {
    std::vector<uint16_t> pixels = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    ASSERT_TRUE(PresentFrame(nullptr, pixels.data(), 2, 2, 4));
    test::TempDir dir;
    ASSERT_TRUE(headless::SaveLastFramePng(dir / "shot.png"));
    std::string png = dir.Read("shot.png");
    // The 8-byte signature, a 25-byte IHDR chunk (13 data bytes plus 12 of framing) and an empty
    // 12-byte IEND; a larger file has something in between.
    ASSERT_GT(png.size(), 8u + 25 + 12);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // IHDR's data starts at byte 16, and width and height take 8 bytes, which puts the bit depth
    // at 24 and the colour type at 25.
    EXPECT_EQ(png[24], 8); // bit depth
    EXPECT_EQ(png[25], 2); // RGB
    // The final 8 bytes are IEND's type and its checksum.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST_F(Display, SaveWithoutAFrameFails) {
    test::TempDir dir;
    EXPECT_FALSE(headless::SaveLastFramePng(dir / "none.png"));
}

} // namespace
} // namespace plat

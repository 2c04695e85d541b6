/*
 * Checks the packing of 24-bit colours, red in the low byte, into 16-bit pixels and back. Each
 * case describes a format by its channel masks, hands it to SetDisplayMasks or SetTextureMasks,
 * and then reads the shifts left in gEngineGlobals or converts a colour with them. The masks are
 * shared global state, so they must be set before a conversion.
 */
#include <gtest/gtest.h>

#include "engine/EngineGlobals.h"
#include "engine/display/PixelMasks.h"

namespace {

plat::PixelFormat Format(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    plat::PixelFormat f;
    f.bitCount = 16;
    f.alphaMask = a;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    return f;
}

class PixelMasks : public ::testing::Test {
protected:
    // The masks set by one test would otherwise still be in the globals when the next one starts.
    void TearDown() override { ResetEngineGlobals(); }
};

TEST_F(PixelMasks, ShiftsFollowTheLeadingZerosOfEachMask) {
    const struct {
        const char* what;
        plat::PixelFormat f;
        // A shift is the distance between the top bit of a colour byte and the top bit of its
        // mask: red 0xF8 moves up 8 to 0xF800, blue 0xF8 moves down 3 to 0x1F.
        int red, green, blue;
    } cases[] = {{"565", Format(0, 0xF800, 0x07E0, 0x001F), 8, 3, 3},
                 {"555", Format(0, 0x7C00, 0x03E0, 0x001F), 7, 2, 3},
                 {"none", Format(0, 0, 0, 0), 0, 0, 0}};
    for (const auto& c : cases) {
        SetDisplayMasks(c.f);
        EXPECT_EQ(gEngineGlobals->redShift, c.red) << c.what;
        EXPECT_EQ(gEngineGlobals->greenShift, c.green) << c.what;
        EXPECT_EQ(gEngineGlobals->blueShift, c.blue) << c.what;
    }
    SetTextureMasks(Format(0xF000, 0x0F00, 0x00F0, 0x000F));
    EXPECT_EQ(gEngineGlobals->texAlphaShift, 8);
    EXPECT_EQ(gEngineGlobals->texRedShift, 4);
    EXPECT_EQ(gEngineGlobals->texGreenShift, 0);
    EXPECT_EQ(gEngineGlobals->texBlueShift, 4);
}

TEST_F(PixelMasks, ColoursBecomePixelsWithTheLowBitsDropped) {
    const struct {
        plat::PixelFormat f;
        uint32_t colour;
        uint16_t pixel;
    } cases[] = {
        {Format(0, 0xF800, 0x07E0, 0x001F), 0x0000FF, 0xF800}, {Format(0, 0xF800, 0x07E0, 0x001F), 0xFF0000, 0x001F},
        {Format(0, 0xF800, 0x07E0, 0x001F), 0xF800F8, 0xF81F}, {Format(0, 0xF800, 0x07E0, 0x001F), 0x030303, 0x0000},
        {Format(0, 0xF800, 0x07E0, 0x001F), 0x080408, 0x0821}, {Format(0, 0x7C00, 0x03E0, 0x001F), 0xFFFFFF, 0x7FFF},
    };
    for (const auto& c : cases) {
        SetDisplayMasks(c.f);
        EXPECT_EQ(ColorToDisplayPixel(c.colour), c.pixel) << std::hex << c.colour;
    }
    SetDisplayMasks(Format(0, 0xF800, 0x07E0, 0x001F));
    EXPECT_EQ(DisplayPixelToColor(0xFFFF), 0xF8FCF8u);
    EXPECT_EQ(DisplayPixelToColor(0xF800), 0x0000F8u);
    // Red 0x56 keeps five bits and becomes 0x50, green 0x34 fits in six, blue 0x12 becomes 0x10.
    EXPECT_EQ(DisplayPixelToColor(ColorToDisplayPixel(0x123456)), 0x103450u);
}

} // namespace

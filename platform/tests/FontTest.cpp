/*
 * Checks the built-in font in two stages: the glyph bitmaps on their own, then text drawn with
 * them through a device context onto a small 16-bit surface. The surface tests draw, release the
 * context and then read single pixels back, an order they must keep because the surface cannot be
 * locked while a context is out. Pixels still holding the fill value 0x1234 were not drawn on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/headless.h"
#include "platform/surface.h"

namespace plat {
namespace {

// Packs a glyph into a string with one byte per row, so glyphs can be compared, used as map keys
// and cut by rows: substr(2, 2) is rows 2 and 3.
std::string GlyphKey(unsigned char c) {
    uint8_t rows[kFontCellHeight];
    FontGlyph(c, rows);
    return std::string(reinterpret_cast<char*>(rows), kFontCellHeight);
}

TEST(FontGlyphs, EveryPrintableCharacterHasItsOwnGlyph) {
    // Code 0x01 serves as the placeholder shape that a character with a glyph of its own must not
    // have.
    const std::string box = GlyphKey(0x01);
    std::map<std::string, int> seen;
    for (int c = 0x21; c <= 0xFF; ++c) {
        // Unassigned in code page 1252, and the blank and dash look-alikes.
        if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c == 0xA0 || c == 0xAD ||
            c == 0x97)
            continue;
        std::string g = GlyphKey(static_cast<unsigned char>(c));
        EXPECT_NE(g, box) << "code " << c;
        // emplace keeps the earlier entry on a duplicate, so the message can name the code that
        // had this shape first.
        auto [it, fresh] = seen.emplace(g, c);
        EXPECT_TRUE(fresh) << "code " << c << " looks like code " << it->second;
    }
    EXPECT_EQ(GlyphKey(' '), std::string(kFontCellHeight, '\0'));
    EXPECT_EQ(GlyphKey(0xA0), GlyphKey(' '));
}

TEST(FontGlyphs, AccentedLettersAreTheBaseWithAnAccentAbove) {
    const struct {
        unsigned char accented;
        char base;
        int accentRow; // the capitals' accents sit above the letter rows
    } cases[] = {{0xC9, 'E', 0}, {0xD1, 'N', 0}, {0xE9, 'e', 2}, {0xFC, 'u', 2}};
    for (const auto& c : cases) {
        std::string accented = GlyphKey(c.accented), base = GlyphKey(static_cast<unsigned char>(c.base));
        // The accent takes two rows and the rest must equal the base letter: for 0xE9 the accent
        // is in rows 2 and 3, and rows 4 onwards match 'e'.
        EXPECT_EQ(accented.substr(c.accentRow + 2), base.substr(c.accentRow + 2)) << int(c.accented);
        EXPECT_NE(accented.substr(c.accentRow, 2), std::string(2, '\0')) << int(c.accented);
    }
    EXPECT_EQ(GlyphKey(0xC7).substr(0, 9), GlyphKey('C').substr(0, 9)); // cedilla below
}

class SurfaceText : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.caps = DDSCAPS_OFFSCREENPLAIN;
        // Slightly larger than one 6x10 character cell, which leaves pixels around it to check.
        d.width = 8;
        d.height = 12;
        ASSERT_EQ(dd->CreateSurface(d, &s), DD_OK);
        s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, 0x1234);
    }
    void TearDown() override {
        s->Release();
        dd->Release();
    }
    // Reads one pixel through a lock of its own, so the device context must have been released.
    // The pitch is in bytes and is halved to step in 16-bit pixels.
    uint16_t At(int x, int y) {
        SurfaceDesc d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DD_OK);
        uint16_t v = static_cast<uint16_t*>(d.pixels)[y * d.pitch / 2 + x];
        s->Unlock(nullptr);
        return v;
    }
    DirectDraw* dd = nullptr;
    DDSurface* s = nullptr;
};

TEST_F(SurfaceText, OpaqueTextFillsTheCellAndInksTheGlyph) {
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    // Text colours have red in the low byte, the reverse of the surface's layout: 0x0000FF ends up
    // as 0xF800.
    SetTextColor(dc, 0x0000FF); // red
    SetBkColor(dc, 0xFF0000);   // blue
    ASSERT_TRUE(TextOut(dc, 1, 1, "|", 1));
    SurfaceDesc d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DDERR_SURFACEBUSY); // the context holds the surface
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    // '|' is column 2 of the glyph, rows 2..8 of the cell.
    EXPECT_EQ(At(3, 3), 0xF800);
    // The cell starts at (1, 1), so the stroke is in column 1 + 2 = 3 and ends in row 1 + 8 = 9.
    EXPECT_EQ(At(3, 9), 0xF800);
    EXPECT_EQ(At(1, 1), 0x001F);
    EXPECT_EQ(At(6, 10), 0x001F); // the cell's last column and row
    EXPECT_EQ(At(7, 1), 0x1234);  // past the cell
    EXPECT_EQ(At(0, 0), 0x1234);
}

TEST_F(SurfaceText, TransparentTextLeavesThePixelsBetweenTheStrokes) {
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    // The background is not painted in this mode, so pixels beside and above the stroke keep the
    // fill.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0xFFFFFF);
    TextOut(dc, 0, 0, "|", 1);
    s->ReleaseDC(dc);
    EXPECT_EQ(At(2, 2), 0xFFFF);
    EXPECT_EQ(At(1, 2), 0x1234);
    EXPECT_EQ(At(2, 1), 0x1234);
}

TEST_F(SurfaceText, TextPastTheEdgesIsClipped) {
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SetTextColor(dc, 0xFFFFFF);
    // Six characters of 6 pixels from x = -4 reach x = 31 on a surface 8 wide, so both sides are
    // cut. Pixel (0, 0) falls on column 4, row 5 of the first glyph.
    EXPECT_TRUE(TextOut(dc, -4, -5, "HHHHHH", 6));
    EXPECT_TRUE(TextOut(dc, 6, 8, "W", 1));
    EXPECT_TRUE(TextOut(dc, 100, 100, "W", 1));
    // Drawing nothing succeeds, as does text wholly outside the surface; a null string with a
    // length is an error.
    EXPECT_TRUE(TextOut(dc, 0, 0, "", 0));
    EXPECT_FALSE(TextOut(dc, 0, 0, nullptr, 3));
    s->ReleaseDC(dc);
    EXPECT_EQ(At(0, 0), 0xFFFF); // the right stroke of the first H, row 5 of its glyph
    // Three cells of 6 pixels give 18, and the height is that of one cell.
    EXPECT_EQ(GetTextExtent("abc", 3).x, 18);
    EXPECT_EQ(GetTextExtent("abc", 3).y, 10);
}

} // namespace
} // namespace plat

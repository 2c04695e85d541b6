/*
 * These tests cover GBitmap: loading BMP files, refusing damaged ones, the fallback to
 * default.bmp, the colour key, fills, blending and saving. Files live in the fixture's in-memory
 * map, where LoadFile finds them by name with .bmp added. Pixels are kept as 5-6-5 and read back
 * as 0x00BBGGRR with the low bits zero, so expected colours are chosen or worked out to fit that.
 * Fatal errors are caught by FatalText, which gives back their message for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/2d/GBitmap.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/display/PixelMasks.h"

namespace {

// Colours that survive 5-6-5 unchanged (each channel's low bits are zero).
constexpr uint32_t kRed = 0x0000F8, kGreen = 0x00FC00, kBlue = 0xF80000, kMuddy = 0x306488;

std::string Bmp24(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    return bmptest::Make({.bitCount = 24, .width = width, .height = height}, pixel);
}

// The four colours sit at x 0 and 1, and larger x repeats the right column. A wider picture
// therefore still has a known colour everywhere, and a swap of rows, columns or channels shows up.
uint32_t Quadrants(int x, int y) {
    return x == 0 ? (y == 0 ? kRed : kGreen) : (y == 0 ? kBlue : kMuddy);
}

class Bitmap : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartGame();
    }
    // Copies the visible pixels row by row and leaves out the bytes between the row's end and the
    // pitch, so two bitmaps with different pitches can be compared.
    std::vector<uint16_t> Pixels(GBitmap& b) {
        std::vector<uint16_t> out;
        const uint16_t* p = b.Lock();
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                out.push_back(p[y * b.pitch / 2 + x]);
        b.Unlock();
        return out;
    }
};

TEST_F(Bitmap, LoadsEachStoredFormatTopRowFirst) {
    // The four indices used by the picture map to the colours of Quadrants and the others to
    // black, so a misread index shows as a wrong colour. Index 15 is also the last entry of the
    // 16-colour palette.
    auto paletteColour = [](int i) { return i == 3 ? kRed : i == 7 ? kGreen : i == 9 ? kBlue : i == 15 ? kMuddy : 0; };
    auto index = [](int x, int y) { return static_cast<uint32_t>(x == 0 ? (y == 0 ? 3 : 7) : (y == 0 ? 9 : 15)); };
    // At 24 bits a width of 3 gives 9 bytes padded to 12, and a width of 4 fills 12 exactly. The
    // 8-bit widths of 3 and 5 are padded to 4 and 8.
    const struct {
        const char* what;
        std::string file;
        int width;
    } cases[] = {
        {"24-bit, rows padded by 3", Bmp24(3, 2, Quadrants), 3},
        {"24-bit, rows without padding", Bmp24(4, 2, Quadrants), 4},
        {"8-bit, 256 colours", bmptest::Make({.bitCount = 8, .width = 3, .height = 2}, index, paletteColour), 3},
        {"8-bit, 16 colours used",
         bmptest::Make({.bitCount = 8, .width = 5, .height = 2, .coloursUsed = 16}, index, paletteColour), 5},
    };
    for (const auto& c : cases) {
        files["picture.bmp"] = c.file;
        GBitmap b;
        b.LoadFile("picture");
        ASSERT_EQ(b.width, c.width) << c.what;
        ASSERT_EQ(b.height, 2) << c.what;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(b.GetPixel(x, y), Quadrants(x, y)) << c.what << " at " << x << "," << y;
    }
    // The count stays at zero, which shows that the pictures came from their own files and not
    // from the default.
    EXPECT_EQ(game->resourceMissing, 0);
}

TEST_F(Bitmap, RefusesDamagedFilesWithoutMakingPixels) {
    const std::string good = Bmp24(2, 2, Quadrants);
    auto with = [](bmptest::Spec spec) { return bmptest::Make(spec, Quadrants); };
    // The palette case stores 20 entries, 80 bytes, where an 8-bit file that names no smaller
    // count needs 256 entries, 1024 bytes.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"run-length compression", with({.compression = 1})},
        {"16 bits per pixel", with({.bitCount = 16})},
        {"not BM", with({.magic = 0x4D43})},
        {"a 12-byte header", with({.headerSize = 12})},
        {"two planes", with({.planes = 2})},
        {"a cut file header", good.substr(0, 10)},
        {"a cut information header", good.substr(0, 40)},
        {"cut pixel rows", good.substr(0, good.size() - 1)},
        {"a cut palette", bmptest::Make({.bitCount = 8, .width = 2, .height = 2, .paletteEntries = 20}, Quadrants)},
        {"no pixels", with({.width = 0})},
    };
    for (const auto& c : cases) {
        // The case is const, so the stream gets a writable copy. It is declared before the stream
        // and so outlives it.
        std::string bytes = c.file;
        GMemStream stream;
        stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
        GBitmap b;
        EXPECT_EQ(b.ReadBMP(stream), 0) << c.what;
        EXPECT_EQ(b.surface, nullptr) << c.what;
    }
}

TEST_F(Bitmap, AnUnreadableFileIsTheFatalErrorReading) {
    files["bad.bmp"] = bmptest::Make({.compression = 1}, Quadrants);
    GBitmap b;
    // The file was found but could not be parsed, so the message says reading and gives the path;
    // a file that isn't found says opening.
    EXPECT_EQ(FatalText([&] { b.LoadFile("bad"); }), "Error reading data\\bad.bmp");
}

TEST_F(Bitmap, AMissingFileTakesTheDefaultOnlyWithTheFallbackBit) {
    files["default.bmp"] = Bmp24(2, 2, Quadrants);
    GBitmap b;
    b.LoadFile("gone");
    EXPECT_EQ(b.width, 2);
    EXPECT_EQ(b.GetPixel(1, 1), kMuddy);
    EXPECT_EQ(game->resourceMissing, 1);

    // Without the option bit the missing file itself is the fatal error, so the message names
    // gone.bmp even though default.bmp is there.
    game->textureOptionFlags = 0;
    EXPECT_EQ(FatalText([&] { b.LoadFile("gone"); }), "Error opening gone.bmp");

    // A new game has the fallback bit set again. Now the default is missing too, and the message
    // names default.bmp, the second file tried.
    StartGame();
    files.erase("default.bmp");
    EXPECT_EQ(FatalText([&] { b.LoadFile("gone"); }), "Error opening default.bmp");
}

TEST_F(Bitmap, TheColourKeyIsOnWhenTheTopLeftPixelIsTheTransparentColour) {
    // The corner is compared after packing to 5-6-5. 0xFF00FF packs to the same value as 0xF800F8
    // and so counts as transparent, while green 8 in 0xF808F8 survives as 2 in the six green bits
    // and does not.
    const struct {
        uint32_t topLeft;
        bool keyed;
    } cases[] = {{0xFF00FF, true}, {0xF800F8, true}, {0xF808F8, false}, {kRed, false}};
    for (const auto& c : cases) {
        files["corner.bmp"] = Bmp24(2, 1, [&](int x, int) { return x == 0 ? c.topLeft : kGreen; });
        GBitmap b;
        b.LoadFile("corner");
        EXPECT_EQ((b.flags & GSurface::kColorKeyOn) != 0, c.keyed) << std::hex << c.topLeft;
        EXPECT_EQ(b.GetColorKey(), c.keyed ? 0xF800F8u : 0u) << std::hex << c.topLeft;
    }
}

TEST_F(Bitmap, GetPixelUnpacksToTheTopBitsAndIsZeroOutside) {
    GBitmap b;
    b.Create(3, 2);
    b.FillRect(0xFFFFFF, nullptr, 1.0f);
    EXPECT_EQ(b.GetPixel(2, 1), 0xF8FCF8u);
    // One step past each of the four sides of the 3 by 2 bitmap.
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}};
    for (auto [x, y] : outside)
        EXPECT_EQ(b.GetPixel(x, y), 0u) << x << "," << y;
}

TEST_F(Bitmap, FillRectFillsTheRectangleClippedToTheBitmap) {
    GBitmap b;
    b.Create(4, 3);
    b.FillRect(kBlue, nullptr, 1.0f);
    // Right and bottom are exclusive, so after clipping this covers columns 2 and 3 of rows 0 and
    // 1. The next rectangle starts at column 4, just past the last one, and must fill nothing.
    const plat::Rect overhanging{2, -5, 9, 2};
    b.FillRect(kRed, &overhanging, 1.0f);
    const plat::Rect outside{4, 0, 6, 3};
    b.FillRect(kGreen, &outside, 1.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.GetPixel(x, y), x >= 2 && y < 2 ? kRed : kBlue) << x << "," << y;
}

TEST_F(Bitmap, FillRectBelowFullAlphaBlendsRoundingDown) {
    // 0x306488 unpacks to red 0x88, green 0x64, blue 0x30.
    const struct {
        float alpha;
        uint32_t colour, expected;
    } cases[] = {
        {0.5f, 0x000000, 0x183040},          // halves: 0x44 0x32 0x18, then 5-6-5
        {0.0f, 0x000000, 0x286080},          // x 255 / 256: 0x87 0x63 0x2F
        {-1.0f, 0x000000, 0x286080},         // as 0
        {std::nanf(""), 0x000000, 0x286080}, // as 0
        {0.999f, 0xFFFFFF, 0xF8FCF8},        // 254 of 255
        {1.0f, kGreen, kGreen},
    };
    for (const auto& c : cases) {
        GBitmap b;
        b.Create(2, 2);
        b.FillRect(kMuddy, nullptr, 1.0f);
        // Clipped to the 2 by 2 bitmap this covers one pixel, which leaves (0, 0) to show that the
        // rest is untouched.
        const plat::Rect one{1, 1, 5, 5};
        b.FillRect(c.colour, &one, c.alpha);
        EXPECT_EQ(b.GetPixel(1, 1), c.expected) << c.alpha;
        EXPECT_EQ(b.GetPixel(0, 0), kMuddy) << c.alpha;
    }
}

// A fill large enough to go through the blend table gives each pixel value what a small one gives it,
// whichever fill came before.
TEST_F(Bitmap, ALargeBlendedFillMatchesTheSmallOnesPixelForPixel) {
    constexpr int kSide = 512;
    // The whole bitmap must reach the table's threshold and a single row must stay below it. If
    // the threshold moves past either bound, the test would compare one method with itself, so the
    // build stops instead.
    static_assert(int64_t{kSide} * kSide >= GBitmap::kBlendTableArea && kSide < GBitmap::kBlendTableArea);
    // The second 0.3 case repeats the fill before it, and the last returns to the first after
    // others came between. A table kept from an earlier fill with another colour or alpha would
    // show here.
    const struct {
        float alpha;
        uint32_t colour;
    } cases[] = {{0.5f, 0x000000}, {0.3f, 0x3080F0}, {0.3f, 0x3080F0}, {0.999f, 0xFFFFFF}, {0.0f, kRed}, {0.5f, 0x000000}};
    for (const auto& c : cases) {
        GBitmap whole, rows;
        whole.Create(kSide, kSide);
        rows.Create(kSide, kSide);
        // Every 16-bit value, four times over.
        for (GBitmap* b : {&whole, &rows}) {
            uint16_t* p = b->Lock();
            ASSERT_NE(p, nullptr);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    p[static_cast<size_t>(y) * (b->pitch / 2) + x] = static_cast<uint16_t>(y * kSide + x);
            b->Unlock();
        }
        whole.FillRect(c.colour, nullptr, c.alpha);
        for (int y = 0; y < kSide; ++y) {
            const plat::Rect row{0, y, kSide, y + 1};
            rows.FillRect(c.colour, &row, c.alpha);
        }
        const uint16_t* a = whole.Lock();
        const uint16_t* b = rows.Lock();
        // Differences are counted and checked once, so a failure prints one line per case and not
        // one for each of 262144 pixels.
        int differ = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const size_t at = static_cast<size_t>(y) * (whole.pitch / 2) + x;
                differ += a[at] != b[static_cast<size_t>(y) * (rows.pitch / 2) + x];
            }
        whole.Unlock();
        rows.Unlock();
        EXPECT_EQ(differ, 0) << c.alpha;
    }
}

TEST_F(Bitmap, AddBlendSumsEachChannelUpTo255) {
    GBitmap a, b, other;
    a.Create(2, 1);
    b.Create(2, 1);
    other.Create(3, 1);
    // Blue 0x10 + 0xF8 and green 0x20 + 0xF8 pass 255 and stop there, reading back as 0xF8 and
    // 0xFC. Red 0x40 + 0x10 gives 0x50, which shows that no carry runs over from one channel into
    // the next.
    a.FillRect(0x102040, nullptr, 1.0f);
    b.FillRect(0xF8F810, nullptr, 1.0f);
    other.FillRect(0xFFFFFF, nullptr, 1.0f);
    a.AddBlend(&b);
    EXPECT_EQ(a.GetPixel(1, 0), 0xF8FC50u);
    a.AddBlend(&other); // another size: nothing
    EXPECT_EQ(a.GetPixel(1, 0), 0xF8FC50u);
}

TEST_F(Bitmap, SavingAndReloadingKeepsEveryPixel) {
    GBitmap b;
    b.Create(5, 3);
    uint16_t* p = b.Lock();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            p[y * b.pitch / 2 + x] = static_cast<uint16_t>(0x1234 * (x + 1) + 0x0F0F * y);
    b.Unlock();
    const std::string path = "bitmap-save-test.bmp";
    ASSERT_EQ(b.SaveBMP(path.c_str()), 1);
    std::ifstream in(path, std::ios::binary);
    // The saved bytes go into the map so that the reload takes the normal LoadFile path.
    files["saved.bmp"] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    EXPECT_EQ(files["saved.bmp"].size(), 54u + 16 * 3); // rows of 15 bytes padded to 16

    GBitmap back;
    back.LoadFile("saved");
    EXPECT_EQ(Pixels(back), Pixels(b));
    EXPECT_EQ(b.SaveBMP("no-such-directory/x.bmp"), 0);
}

} // namespace

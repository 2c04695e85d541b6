/*
 * These tests check both directions of the BMP code: ParseBmp, which turns the bytes of a file
 * into a BmpImage, and WriteBmp24, which saves a 16-bit surface as a 24-bit file. Input files are
 * built in memory by bmptest::Make from a Spec and a pixel function, so a test can change one
 * header field and leave the rest sound. ParseBmp answers null on success and a reason otherwise.
 * The BmpWriter tests fill a small 5-6-5 surface, write it to a memory stream and parse the result
 * again, so they rest on the parser being right.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/2d/BmpFile.h"
#include "engine/2d/GSurface.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "engine/EngineGlobals.h"
#include "engine/GMemStream.h"
#include "engine/display/PixelMasks.h"
#include "platform/headless.h"

namespace {

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Gives each pixel of a small image its own colour, with red in the low byte. The products must
// stay below 256 or they spill into the next channel: (2, 1) gives 80, 50 and 60, so 0x3C3250.
uint32_t Diagonal(int x, int y) {
    return static_cast<uint32_t>((x * 40) | ((y * 50) << 8) | (((x + y) * 20) << 16));
}

TEST(BmpFile, RowsArePaddedToFourBytes) {
    // Three 24-bit pixels take 9 bytes and are padded to 12, while four take exactly 12 and get no
    // padding. One pixel, 3 bytes, still makes a row of 4.
    const struct {
        uint32_t bits, width, bytes;
    } cases[] = {{24, 10, 32}, {24, 3, 12}, {24, 4, 12}, {8, 5, 8}, {8, 4, 4}, {24, 1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(BmpRowBytes(c.bits, c.width), c.bytes) << c.bits << " bits, width " << c.width;
}

TEST(BmpFile, BottomUpAndTopDownFilesGiveTheSameImage) {
    for (uint16_t bits : {uint16_t{24}, uint16_t{8}}) {
        // For 8 bits the function returns a palette index from 0 to 5 and not a colour; the
        // palette then gives each index a different colour, 5 becoming 0x050A0F.
        auto pixel = [bits](int x, int y) { return bits == 24 ? Diagonal(x, y) : static_cast<uint32_t>(x + 3 * y); };
        auto palette = [](int i) { return static_cast<uint32_t>(i * 0x010203); };
        bmptest::Spec up{.bitCount = bits, .width = 3, .height = 2};
        bmptest::Spec down = up;
        // A negative height marks rows stored from the top down. The parser splits this into a
        // positive height and the topDown flag, so Pixel can count y from the top in both files.
        down.height = -2;
        std::string a = bmptest::Make(up, pixel, palette), b = bmptest::Make(down, pixel, palette);
        BmpImage ia, ib;
        ASSERT_EQ(ParseBmp(Bytes(a), a.size(), &ia), nullptr);
        ASSERT_EQ(ParseBmp(Bytes(b), b.size(), &ib), nullptr);
        EXPECT_FALSE(ia.topDown);
        EXPECT_TRUE(ib.topDown);
        EXPECT_EQ(ib.height, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint32_t want = bits == 24 ? Diagonal(x, y) : palette(x + 3 * y);
                EXPECT_EQ(ia.Pixel(x, y), want) << bits << " " << x << "," << y;
                EXPECT_EQ(ib.Pixel(x, y), want) << bits << " " << x << "," << y;
            }
    }
}

TEST(BmpFile, ThePaletteHasColoursUsedEntriesOr256) {
    // The picture uses indices 0 to 3, but the palette still takes up 16 entries in the file, and
    // the pixel rows start after all of them.
    bmptest::Spec sixteen{.bitCount = 8, .width = 4, .height = 1, .coloursUsed = 16};
    std::string s = bmptest::Make(sixteen, [](int x, int) { return static_cast<uint32_t>(x); },
                                  [](int i) { return static_cast<uint32_t>(0x100 * i); });
    BmpImage image;
    ASSERT_EQ(ParseBmp(Bytes(s), s.size(), &image), nullptr);
    EXPECT_EQ(image.paletteCount, 16u);
    // 54 bytes of headers and 16 entries of 4 bytes come before the pixels. The image points into
    // the parsed bytes, so the string must stay alive and unchanged while the image is in use.
    EXPECT_EQ(image.bits, Bytes(s) + 54 + 64);
    EXPECT_EQ(image.Pixel(3, 0), 0x300u);

    bmptest::Spec all{.bitCount = 8, .width = 4, .height = 1};
    // Assigning to s drops the bytes the image pointed to, so the image is parsed again before it
    // is read.
    s = bmptest::Make(all, [](int, int) { return 255u; }, [](int i) { return static_cast<uint32_t>(i); });
    ASSERT_EQ(ParseBmp(Bytes(s), s.size(), &image), nullptr);
    EXPECT_EQ(image.paletteCount, 256u);
    EXPECT_EQ(image.Pixel(0, 0), 255u);
}

TEST(BmpFile, AnIndexPastAShortPaletteReadsBlack) {
    bmptest::Spec two{.bitCount = 8, .width = 2, .height = 1, .coloursUsed = 2};
    // Index 1 is the last entry of the two and 200 lies far past them. Every entry is white, so a
    // zero can't have come from the palette.
    std::string s = bmptest::Make(two, [](int x, int) { return x ? 200u : 1u; }, [](int) { return 0xFFFFFFu; });
    BmpImage image;
    ASSERT_EQ(ParseBmp(Bytes(s), s.size(), &image), nullptr);
    EXPECT_EQ(image.Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(image.Pixel(1, 0), 0u);
}

TEST(BmpFile, DamagedFilesAreRefusedWithAReason) {
    auto plain = [](int, int) { return 0u; };
    const std::string good = bmptest::Make({}, plain);
    struct Case {
        const char* what;
        std::string file;
    };
    // Each case spoils one thing. The file header is 14 bytes long and the information header 40,
    // so a cut at 10 falls in the first and a cut at 40 in the second. The last case writes 0x4000
    // into the height at offset 22, which claims 16384 rows where one is stored.
    std::vector<Case> cases = {
        {"empty", ""},
        {"short file header", good.substr(0, 10)},
        {"short information header", good.substr(0, 40)},
        {"not BM", bmptest::Make({.magic = 0x4142}, plain)},
        {"header size 12", bmptest::Make({.headerSize = 12}, plain)},
        {"two planes", bmptest::Make({.planes = 2}, plain)},
        {"run-length", bmptest::Make({.compression = 1}, plain)},
        {"16 bits", bmptest::Make({.bitCount = 16}, plain)},
        {"32 bits", bmptest::Make({.bitCount = 32}, plain)},
        {"zero width", bmptest::Make({.width = 0}, plain)},
        {"negative width", bmptest::Make({.width = -2}, plain)},
        {"zero height", bmptest::Make({.height = 0}, plain)},
        {"huge", bmptest::Make({.width = 20000, .height = 1}, plain)},
        {"pixels cut short", good.substr(0, good.size() - 1)},
        {"palette too long", bmptest::Make({.bitCount = 8, .coloursUsed = 300, .paletteEntries = 2}, plain)},
        {"palette cut short", bmptest::Make({.bitCount = 8, .coloursUsed = 16, .paletteEntries = 3}, plain)
                                  .substr(0, 54 + 12)},
        // Height claims far more rows than there are: no over-read, no huge allocation.
        {"rows claimed", bmptest::Make({.width = 2, .height = 1}, plain).replace(22, 4, std::string("\x00\x40\x00\x00", 4))},
    };
    for (const Case& c : cases) {
        BmpImage image;
        EXPECT_NE(ParseBmp(Bytes(c.file), c.file.size(), &image), nullptr) << c.what;
    }
    // The unchanged file must parse, otherwise the refusals above could come from the base file
    // and not from the change.
    BmpImage image;
    EXPECT_EQ(ParseBmp(Bytes(good), good.size(), &image), nullptr);
}

// Holds a 3 by 2 surface in 5-6-5 with known pixels, made on the headless display. The surface is
// released before the DirectDraw object that made it.
class BmpWriter : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        ResetEngineGlobals();
        SetDisplayMasks(plat::Rgb565Format());
        ASSERT_EQ(plat::DirectDrawCreate(nullptr, &dd), plat::DD_OK);
        plat::SurfaceDesc d;
        d.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
        d.caps = plat::DDSCAPS_OFFSCREENPLAIN;
        d.width = 3;
        d.height = 2;
        ASSERT_EQ(dd->CreateSurface(d, &surface.surface), plat::DD_OK);
        surface.Create(3, 2);
        uint16_t* p = surface.Lock();
        const uint16_t values[2][3] = {{0xFFFF, 0xF800, 0x07E0}, {0x001F, 0x1234, 0x0000}};
        // The pitch is in bytes and may be larger than a row's 6 bytes, so it is halved to step
        // through 16-bit pixels.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                p[y * surface.pitch / 2 + x] = values[y][x];
        surface.Unlock();
    }
    void TearDown() override {
        surface.Release();
        dd->Release();
        ResetEngineGlobals();
    }
    plat::DirectDraw* dd = nullptr;
    GSurface surface;
};

TEST_F(BmpWriter, ASavedSurfaceReadsBackWithEveryPixelKept) {
    // Two rows of 9 bytes, each padded to 12, follow the headers. The stream has room for exactly
    // this, so a writer that put out more would fail.
    const uint32_t size = 54 + 12 * 2;
    GMemStream out;
    ASSERT_TRUE(out.OpenOnBuffer(nullptr, size, true, GStream::kWrite));
    ASSERT_EQ(WriteBmp24(surface, out), 1);
    EXPECT_EQ(surface.lockDepth, 0u);
    BmpImage image;
    ASSERT_EQ(ParseBmp(out.Data(), size, &image), nullptr);
    EXPECT_EQ(image.bitCount, 24);
    EXPECT_FALSE(image.topDown);
    const uint16_t* p = surface.Lock();
    // Packing the 24-bit colours again must give the original 16-bit values, which holds as long
    // as the writer keeps each channel's top bits.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ColorToDisplayPixel(image.Pixel(x, y)), p[y * surface.pitch / 2 + x]) << x << "," << y;
    surface.Unlock();
    EXPECT_EQ(image.Pixel(0, 0), 0xF8FCF8u); // each channel's top bits, zeros below
}

TEST_F(BmpWriter, AShortWriteAnswersZeroAndUnlocks) {
    GMemStream out;
    // There is room for the headers and one of the two rows, so the write fails while the
    // surface's pixels are being copied out. The lock must be given back on that path too.
    ASSERT_TRUE(out.OpenOnBuffer(nullptr, 54 + 12, true, GStream::kWrite));
    EXPECT_EQ(WriteBmp24(surface, out), 0);
    EXPECT_EQ(surface.lockDepth, 0u);
    GMemStream tiny;
    // 20 bytes end inside the headers, so this write fails before any row.
    ASSERT_TRUE(tiny.OpenOnBuffer(nullptr, 20, true, GStream::kWrite));
    EXPECT_EQ(WriteBmp24(surface, tiny), 0);
}

} // namespace

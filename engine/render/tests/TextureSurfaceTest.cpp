/*
 * Checks how texture surfaces load, scale, convert, key and write their pixels by comparing raw
 * 16-bit texels with values worked out by hand. The fixture starts a game and selects 4-4-4-4 for
 * alpha surfaces, while opaque ones use 5-6-5. A test fills a surface through Fill or loads it
 * from a BMP or TGA image built in memory and wrapped by Stream, then reads single texels back
 * with At.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "engine/2d/tests/BmpBuilder.h"
#include "engine/GMemStream.h"
#include "engine/display/PixelMasks.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/render/GAlphaTextureSurface.h"
#include "engine/render/GOpaqueTextureSurface.h"
#include "engine/render/PixelFormats.h"

namespace {

// A game with its display object, the 565 display and the 4-4-4-4 alpha texture format.
class TextureSurface : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        game = Start(false);
        SetTextureMasks(Format4444());
    }
    // A memory stream over a copy of the bytes (the stream does not own them).
    GMemStream& Stream(const std::string& bytes) {
        buffers.push_back(bytes);
        streams.push_back(std::make_unique<GMemStream>());
        std::string& b = buffers.back();
        streams.back()->OpenOnBuffer(b.data(), static_cast<uint32_t>(b.size()), false, GStream::kRead);
        return *streams.back();
    }
    // The pitch counts bytes and can exceed the width, so it is halved to step in 16-bit texels.
    // With a pitch of 32, texel (3, 2) lies at index 2 * 16 + 3 = 35.
    static uint16_t At(GTextureSurface& s, int x, int y) {
        const uint16_t* p = s.Lock();
        uint16_t v = p[y * s.pitch / 2 + x];
        s.Unlock();
        return v;
    }
    static void Fill(GTextureSurface& s, const std::function<uint16_t(int, int)>& texel) {
        uint16_t* p = s.Lock();
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                p[y * s.pitch / 2 + x] = texel(x, y);
        s.Unlock();
    }
    RecordingGame* game = nullptr;
    // A list keeps earlier strings in place when one is added, which the open streams rely on for
    // their pointers. The streams are declared after it and so are destroyed first, while their
    // bytes still exist.
    std::list<std::string> buffers;
    std::vector<std::unique_ptr<GMemStream>> streams;
};

TEST_F(TextureSurface, ColoursPackAndUnpackWithEachFormat) {
    const TexelFormat opaque = OpaqueTexelFormat(), alpha = AlphaTexelFormat();
    EXPECT_EQ(PackTexel(opaque, 255, 255, 255), 0xFFFF);
    EXPECT_EQ(PackTexel(opaque, 255, 0, 0), 0xF800);
    EXPECT_EQ(PackTexel(alpha, 255, 0, 0, 255), 0xFF00);
    EXPECT_EQ(PackTexel(alpha, 0, 0, 255, 0x80), 0x800F);
    // Unpacking shifts a field back up and leaves its low bits zero: a full 5-bit field gives 31 *
    // 8 = 0xF8, a full 6-bit one 63 * 4 = 0xFC and a full 4-bit one 15 * 16 = 0xF0.
    EXPECT_EQ(UnpackColour(opaque, 0xFFFF), 0xF8FCF8u);
    EXPECT_EQ(UnpackColour(alpha, 0xFFFF), 0xF0F0F0u);
    EXPECT_EQ(UnpackTexel(alpha, 0x7000).a, 0x70u);
}

TEST_F(TextureSurface, A24BitBmpFillsTheSurfaceTopRowFirst) {
    // A positive BMP height stores the bottom row first and a negative one the top row first; both
    // must give the same surface. At 10 pixels a row has 30 bytes and is padded to 32, so a loader
    // that ignored the padding would shift the later rows.
    for (int32_t height : {3, -3}) {
        // The colours have red in the low byte: 0x0000FF is expected back as 0xF800 and 0xFF0000
        // as 0x001F.
        std::string file = bmptest::Make({.width = 10, .height = height}, [](int x, int y) {
            return (x == 0 && y == 0) ? 0x0000FFu : (y == 2 ? 0xFF0000u : 0x00FF00u);
        });
        GOpaqueTextureSurface s;
        ASSERT_EQ(s.LoadBMP(Stream(file), false), 1) << height;
        EXPECT_EQ(s.width, 10);
        EXPECT_EQ(s.height, 3);
        EXPECT_EQ(s.flags & GTextureSurface::kOpaqueKind, GTextureSurface::kOpaqueKind);
        EXPECT_EQ(At(s, 0, 0), 0xF800) << height;
        EXPECT_EQ(At(s, 9, 1), 0x07E0) << height;
        EXPECT_EQ(At(s, 5, 2), 0x001F) << height;
    }
}

TEST_F(TextureSurface, An8BitBmpReadsItsPaletteAndTheAlphaKindIsOpaque) {
    // In an 8-bit BMP a colour count of 0 stands for the full 256 entries, so the pixels start
    // further into the file than with 16. Pixel 2 has index 2 * 7 = 14, the white entry, which
    // both palettes contain.
    for (uint32_t used : {0u, 16u}) {
        std::string file = bmptest::Make({.bitCount = 8, .width = 3, .height = 1, .coloursUsed = used},
                                         [](int x, int) { return static_cast<uint32_t>(x * 7); },
                                         [](int i) { return i == 14 ? 0xFFFFFFu : 0x0000FFu; });
        GAlphaTextureSurface s;
        ASSERT_EQ(s.LoadBMP(Stream(file), false), 1) << used;
        EXPECT_EQ(At(s, 0, 0), 0xFF00) << used; // red, alpha 255
        EXPECT_EQ(At(s, 2, 0), 0xFFFF) << used;
    }
}

TEST_F(TextureSurface, RefusedFilesLeaveNoPixels) {
    auto plain = [](int, int) { return 0u; };
    const std::string good = bmptest::Make({}, plain);
    // In order: two unsupported depths, a compressed file, pixel data three bytes short, and a
    // file that ends inside its 54 bytes of headers.
    const std::vector<std::string> refused = {
        bmptest::Make({.bitCount = 16}, plain), bmptest::Make({.bitCount = 32}, plain),
        bmptest::Make({.compression = 1}, plain), good.substr(0, good.size() - 3), good.substr(0, 30)};
    for (const std::string& file : refused) {
        GOpaqueTextureSurface s;
        EXPECT_EQ(s.LoadBMP(Stream(file), false), 0);
        EXPECT_EQ(s.surface, nullptr);
    }
}

// Builds an 18-byte TGA header with little-endian sizes, then the pixels. Four bytes are written
// per pixel whatever depth is claimed, and cut removes bytes from the end to make a truncated
// file.
std::string Tga(uint8_t type, uint8_t depth, uint16_t w, uint16_t h, uint16_t mapLength = 0, size_t cut = 0) {
    std::string s(18, '\0');
    s[2] = static_cast<char>(type);
    s[5] = static_cast<char>(mapLength & 0xFF);
    s[6] = static_cast<char>(mapLength >> 8);
    s[12] = static_cast<char>(w & 0xFF);
    s[13] = static_cast<char>(w >> 8);
    s[14] = static_cast<char>(h & 0xFF);
    s[15] = static_cast<char>(h >> 8);
    s[16] = static_cast<char>(depth);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool first = y == 0;
            // The explicit length of 4 is needed because the pixels contain zero bytes, at which a
            // plain C string would end.
            s += first ? std::string("\x00\x00\xFF\x80", 4) : std::string("\xFF\x00\x00\xFF", 4); // B G R A
        }
    s.resize(s.size() - cut);
    return s;
}

TEST_F(TextureSurface, A32BitTgaKeepsItsAlphaAndStoresTheFirstRowAtTheBottom) {
    GAlphaTextureSurface s;
    ASSERT_EQ(s.LoadTGA(Stream(Tga(2, 32, 4, 5)), false), 1);
    EXPECT_EQ(s.height, 5);
    EXPECT_EQ(At(s, 0, 4), 0x8F00); // the first file row: red, alpha 0x80
    EXPECT_EQ(At(s, 3, 0), 0xF00F);

    // Each file departs from an accepted one in a single respect: 512x512 size, 24-bit depth,
    // run-length type 10, width 2, a colour map length of 1, or one missing byte. The last is
    // shorter than the header itself.
    const std::vector<std::string> refused = {Tga(2, 32, 512, 512), Tga(2, 24, 4, 4), Tga(10, 32, 4, 4),
                                              Tga(2, 32, 2, 4), Tga(2, 32, 4, 4, 1), Tga(2, 32, 4, 4, 0, 1),
                                              std::string(10, '\0')};
    for (const std::string& file : refused) {
        GAlphaTextureSurface r;
        EXPECT_EQ(r.LoadTGA(Stream(file), false), 0);
        EXPECT_EQ(r.surface, nullptr);
    }
    // The alpha kind accepts such a file; the opaque kind refuses it.
    GOpaqueTextureSurface opaque;
    EXPECT_EQ(opaque.LoadTGA(Stream(Tga(2, 32, 4, 4)), false), 0);
}

TEST_F(TextureSurface, TheHalfSizeFilterAveragesEachBlockRoundingDown) {
    GOpaqueTextureSurface source;
    ASSERT_TRUE(source.CreateTexture(16, 2, false));
    // Only the upper two texels of the leftmost 2x2 block are red, so that block mixes two red and
    // two black texels and its neighbour is all black.
    Fill(source, [](int x, int y) -> uint16_t { return y == 0 && x < 2 ? 0xF800 : 0x0000; });
    GOpaqueTextureSurface half;
    half.BuildHalfSize(source);
    ASSERT_EQ(half.width, 8);
    ASSERT_EQ(half.height, 1);
    // 248 + 248 + 0 + 0 = 496, / 4 = 124, packed to 15 in the 5-bit field.
    EXPECT_EQ(At(half, 0, 0), 15 << 11);
    EXPECT_EQ(At(half, 1, 0), 0);
}

TEST_F(TextureSurface, ASmallLevelIsScaledNotCut) {
    GOpaqueTextureSurface source;
    ASSERT_TRUE(source.CreateTexture(8, 8, false));
    Fill(source, [](int x, int y) -> uint16_t { return static_cast<uint16_t>(y * 8 + x); });
    GOpaqueTextureSurface half;
    half.BuildHalfSize(source);
    ASSERT_EQ(half.width, 4);
    // Texel (3, 3) takes the value 54 from source texel (6, 6). Cutting out the top left corner
    // would give 3 * 8 + 3 = 27, and averaging the block 54, 55, 62, 63 by colour field would give
    // 58.
    EXPECT_EQ(At(half, 3, 3), 6 * 8 + 6); // the whole level, every other texel

    GOpaqueTextureSurface single, next;
    ASSERT_TRUE(single.CreateTexture(1, 1, false));
    next.BuildHalfSize(single);
    EXPECT_EQ(next.width, 1); // never below one texel
}

TEST_F(TextureSurface, AlphaConversionsOfOpaqueLevels) {
    GOpaqueTextureSurface source;
    ASSERT_TRUE(source.CreateTexture(2, 1, false));
    Fill(source, [](int x, int) -> uint16_t { return x == 0 ? 0xFFFF : 0xF800; });
    GAlphaTextureSurface shadow, luminance;
    ConvertToShadowAlpha(shadow, source);
    // White unpacks to (248, 252, 248): alpha 255 - 250 = 5, which 4 bits keep as 0. Red: 255.
    EXPECT_EQ(At(shadow, 0, 0), 0x0000);
    EXPECT_EQ(At(shadow, 1, 0), 0xF000);
    EXPECT_EQ(shadow.flags & GTextureSurface::kAlphaKind, GTextureSurface::kAlphaKind);
    ConvertToLuminanceAlpha(luminance, source);
    EXPECT_EQ(At(luminance, 0, 0), 0xFFFF); // L = 250
    // 74 is 0x4A, whose upper four bits become alpha 4, while the red colour itself stays at full
    // strength.
    EXPECT_EQ(At(luminance, 1, 0), 0x4F00); // L = 30 * 248 / 100 = 74
}

TEST_F(TextureSurface, ColourKeysArePackedInTheSurfacesFormat) {
    GOpaqueTextureSurface opaque;
    GAlphaTextureSurface alpha;
    ASSERT_TRUE(opaque.CreateTexture(2, 2, false));
    ASSERT_TRUE(alpha.CreateTexture(2, 2, false));
    EXPECT_EQ(opaque.GetColorKey(), 0u); // none set
    opaque.SetColorKey(0xF800F8);
    alpha.SetColorKey(0xF800F8);
    plat::ColorKey key;
    ASSERT_EQ(alpha.surface->GetColorKey(plat::DDCKEY_SRCBLT, &key), plat::DD_OK);
    // Red 0xF8 and blue 0xF8 each keep their upper four bits, F, and the alpha field is filled,
    // giving 0xFF0F. Low and high are equal, so the key is one colour and not a range.
    EXPECT_EQ(key.low, 0xFF0Fu);
    EXPECT_EQ(key.high, 0xFF0Fu);
    EXPECT_EQ(opaque.GetColorKey(), 0xF800F8u);
    // Four bits per colour return 0xF0 for 0xF8, whereas the 5-bit fields of the opaque surface
    // return the key unchanged.
    EXPECT_EQ(alpha.GetColorKey(), 0xF000F0u);
}

TEST_F(TextureSurface, WithoutA4444FormatTheAlphaIsLost) {
    plat::PixelFormat opaqueOnly = plat::Rgb565Format();
    SetTextureMasks(opaqueOnly);
    GAlphaTextureSurface s;
    ASSERT_TRUE(s.CreateTexture(1, 1, false));
    // With 5-6-5 masks the alpha argument has no field to go to, so half-transparent red packs to
    // plain red.
    EXPECT_EQ(PackTexel(AlphaTexelFormat(), 255, 0, 0, 0x80), 0xF800);
}

TEST_F(TextureSurface, TheSecondStageBitNeedsAMultitextureShader) {
    GOpaqueTextureSurface s;
    ASSERT_TRUE(s.CreateTexture(4, 4, true));
    EXPECT_EQ(s.flags & GTextureSurface::kSecondStage, 0);
    // The bit is set while a texture is created, so the surface is created again after the hook
    // changes. The hook sits on shared device state and is cleared at the end for the tests that
    // follow.
    GTextureSurface::Device().multitextureShader = [] { return true; };
    ASSERT_TRUE(s.CreateTexture(4, 4, true));
    EXPECT_EQ(s.flags & GTextureSurface::kSecondStage, GTextureSurface::kSecondStage);
    GTextureSurface::Device().multitextureShader = nullptr;
}

TEST_F(TextureSurface, OnlyOpaqueLevelsWriteBmpFiles) {
    GOpaqueTextureSurface opaque;
    GAlphaTextureSurface alpha;
    ASSERT_TRUE(opaque.CreateTexture(3, 2, false));
    ASSERT_TRUE(alpha.CreateTexture(3, 2, false));
    GMemStream out;
    // Exactly the size of the expected file: 54 bytes of headers and two rows of 3 * 3 = 9 bytes,
    // each padded to 12.
    ASSERT_TRUE(out.OpenOnBuffer(nullptr, 54 + 24, true, GStream::kWrite));
    EXPECT_EQ(opaque.WriteBMP(out), 1);
    EXPECT_EQ(alpha.WriteBMP(out), 0);
    EXPECT_EQ(alpha.SaveBMP("never.bmp"), 0);
}

} // namespace

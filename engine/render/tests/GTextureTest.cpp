/*
 * Checks how textures are loaded from BMP and TGA data, sized, split into mip levels, copied,
 * converted to alpha and counted in the usage statistics. Image files are built in memory and put
 * in the files map; the game finds or creates a texture by name, and Texel reads single texels
 * back for comparison. Start4444 sets the 4-4-4-4 masks and runs again after an expected fatal
 * error, before the game is used further. Tests that reuse a name for a new image unload its
 * texture first.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/2d/tests/BmpBuilder.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/display/PixelMasks.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"
#include "engine/render/PixelFormats.h"

namespace {

// Red sits in the low byte and blue in the third. The low bits are left clear so that a colour
// comes back from a 16-bit opaque texel exactly as it went in.
constexpr uint32_t kRed = 0x0000F8, kGreen = 0x00FC00, kBlue = 0xF80000, kWhite = 0xF8FCF8, kMagenta = 0xF800F8;

using Sizes = std::vector<std::pair<int, int>>;

std::string Bmp(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    return bmptest::Make({.width = width, .height = height}, pixel);
}

std::string Plain(int width, int height) {
    return Bmp(width, height, [](int x, int y) { return (x + y) % 2 ? kRed : kBlue; });
}

// Uncompressed 32-bit true colour, rows bottom-up; pixel(x, y) is 0xAABBGGRR with y from the top.
std::string Tga(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    // The 18-byte header stays zero but for the type in byte 2, the sides as little-endian pairs
    // from byte 12 and the depth in byte 16. A width of 256 is stored as 0, 1.
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = static_cast<char>(width & 0xFF);
    s[13] = static_cast<char>(width >> 8);
    s[14] = static_cast<char>(height & 0xFF);
    s[15] = static_cast<char>(height >> 8);
    s[16] = 32;
    for (int row = height - 1; row >= 0; --row)
        for (int x = 0; x < width; ++x) {
            // TGA stores blue, green, red, alpha, and red is the low byte of c, hence the shifts
            // 16, 8, 0, 24: 0x80FF0000 is written as FF 00 00 80.
            const uint32_t c = pixel(x, row);
            for (int shift : {16, 8, 0, 24})
                s.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    return s;
}

class Textures : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        Start4444();
    }
    void Start4444() {
        StartGame();
        SetTextureMasks(Format4444());
    }
    // The true asks for the pixels at once; with false the texture gets a handle but no levels
    // until something loads it.
    GTexture* Load(const char* name) {
        GTexture* t = game->GetTexture(game->FindOrCreateTexture(name, true));
        EXPECT_TRUE(t && t->IsLoaded()) << name;
        return t;
    }
    static Sizes LevelSizes(const GTexture& t) {
        Sizes out;
        for (int i = 0; i < t.levelCount; ++i)
            out.emplace_back(t.levels[i]->width, t.levels[i]->height);
        return out;
    }
    // Texel x, y of level 0 unpacked with its kind's format, alpha in the top byte.
    static uint32_t Texel(GTexture& t, int x, int y) {
        GTextureSurface& s = *t.levels[0];
        const uint16_t* p = s.Lock();
        const uint16_t v = p[y * s.pitch / 2 + x];
        s.Unlock();
        // An opaque texel unpacks with zero alpha, so it can be compared with the colour constants
        // directly. In the 4-bit alpha format 0xFF comes back as 0xF0 and 0x80 unchanged.
        const Rgba c =
            UnpackTexel((s.flags & GTextureSurface::kAlphaKind) ? AlphaTexelFormat() : OpaqueTexelFormat(), v);
        return c.r | c.g << 8 | c.b << 16 | c.a << 24;
    }
};

TEST_F(Textures, ABmpIsTakenBeforeATgaOfTheSameName) {
    files["wall.bmp"] = Plain(16, 16);
    files["wall.tga"] = Tga(16, 16, [](int, int) { return 0x80FFFFFFu; });
    GTexture* t = Load("wall");
    EXPECT_TRUE(t->levels[0]->flags & GTextureSurface::kOpaqueKind);
    EXPECT_EQ(Texel(*t, 0, 0), kBlue);
}

TEST_F(Textures, ATgaTextureHasOneAlphaLevel) {
    files["glass.tga"] = Tga(64, 64, [](int x, int) { return x < 32 ? 0x80FF0000u : 0xF00000FFu; });
    GTexture* t = Load("glass");
    EXPECT_EQ(LevelSizes(*t), (Sizes{{64, 64}}));
    EXPECT_TRUE(t->levels[0]->flags & GTextureSurface::kAlphaKind);
    EXPECT_EQ(Texel(*t, 0, 0), 0x80F00000u);
    EXPECT_EQ(Texel(*t, 63, 63), 0xF00000F0u);
}

TEST_F(Textures, AMissingTextureTakesTheDefaultAndKeepsItsName) {
    files["default.bmp"] = Bmp(8, 8, [](int, int) { return kGreen; });
    const ResourceHandle h = game->FindOrCreateTexture("wall", true);
    GTexture* t = game->GetTexture(h);
    EXPECT_EQ(Texel(*t, 3, 3), kGreen);
    EXPECT_EQ(game->resourceMissing, 1);
    EXPECT_EQ(game->FindOrCreateTexture("wall", false), h);
    char name[3];
    game->GetTextureName(h, name, sizeof name);
    EXPECT_STREQ(name, "wa");
}

TEST_F(Textures, AMissingTextureWithoutTheFallbackOrDefaultIsFatal) {
    files["default.bmp"] = Plain(8, 8);
    // Clearing the flags turns the fallback off, so the file asked for is the fatal one even
    // though default.bmp exists.
    game->textureOptionFlags = 0;
    EXPECT_EQ(FatalText([&] { game->FindOrCreateTexture("wall", true); }), "Error opening wall.tga");
    Start4444();
    files.erase("default.bmp");
    EXPECT_EQ(FatalText([&] { game->FindOrCreateTexture("wall", true); }), "Error opening default.bmp");
}

TEST_F(Textures, ARefusedFileIsTheFatalErrorReading) {
    files["rle.bmp"] = bmptest::Make({.width = 8, .height = 8, .compression = 1}, [](int, int) { return 0u; });
    EXPECT_EQ(FatalText([&] { game->FindOrCreateTexture("rle", true); }), "Error reading data\\rle.bmp");
    Start4444();
    files["deep.tga"] = Tga(8, 8, [](int, int) { return 0u; });
    files["deep.tga"][16] = 24;
    EXPECT_EQ(FatalText([&] { game->FindOrCreateTexture("deep", true); }), "Error reading data\\deep.tga");
}

// 6 x 6 breaks both rules and must report the range, which fixes the order. 24 x 32 is within the
// range and so reaches the second check.
TEST_F(Textures, TheSizeIsCheckedForItsRangeFirstThenForPowersOfTwo) {
    const char* invalid = "Texture t is an invalid size.  Must be between 8 and 256";
    const char* notPower = "Texture t is not a power of 2";
    const struct {
        int width, height;
        const char* error; // null: loads
    } cases[] = {
        {2048, 8, invalid}, {8, 2048, invalid},  {4, 8, invalid},    {6, 6, invalid}, {24, 32, notPower},
        {8, 12, notPower},  {512, 512, nullptr}, {1024, 8, nullptr}, {8, 8, nullptr},
    };
    for (const auto& c : cases) {
        files["t.bmp"] = Plain(c.width, c.height);
        const std::string text = FatalText([&] { game->FindOrCreateTexture("t", true); });
        EXPECT_EQ(text, c.error ? c.error : "(none)") << c.width << "x" << c.height;
        // A fatal error needs a restart; a loaded texture only has to be unloaded so that the next
        // case reads its own t.bmp.
        if (c.error) {
            Start4444();
        } else {
            game->GetTexture(game->FindOrCreateTexture("t", false))->Unload();
        }
    }
}

// 6 x 6 breaks both rules here too but reports the power of two, the reverse of loading from a
// file. 2048 is a power of two and so gets as far as the range.
TEST_F(Textures, CreateChecksThePowerOfTwoBeforeTheRange) {
    EXPECT_EQ(FatalText([&] { game->CreateTexture("made", 6, 6); }), "Texture made is not a power of 2");
    Start4444();
    EXPECT_EQ(FatalText([&] { game->CreateTexture("made", 2048, 2048); }),
              "Texture made is an invalid size.  Must be between 8 and 256");
    Start4444();
    game->rendererKind = 3;
    const ResourceHandle h = game->CreateTexture("made", 16, 32);
    // Unlike FindOrCreateTexture, CreateTexture does not look for the name: the same one twice
    // gives two textures.
    const ResourceHandle again = game->CreateTexture("made", 16, 32);
    EXPECT_NE(h, again);
    GTexture* t = game->GetTexture(h);
    EXPECT_TRUE(t->IsLoaded());
    // A created texture starts out locked, which keeps UnloadAllTextures from dropping pixels that
    // no file could bring back.
    EXPECT_EQ(t->lockCount, 1);
    EXPECT_EQ(LevelSizes(*t), (Sizes{{16, 32}})); // not squared, whatever the renderer
}

// A chain stops at four levels or when a side reaches 8: 256 x 256 ends at 32 x 32, and 64 x 16 at
// 32 x 8. Low resolution can drop the first level of the full chain, so 128 x 128 starts at 64 x
// 64 and still ends at 16 x 16, but 128 x 64 keeps all four. The software renderer gets one
// full-size level even with low resolution on.
TEST_F(Textures, MipLevelsHalveWhileBothSidesExceedEight) {
    const struct {
        int width, height;
        bool lowRes, software;
        Sizes levels;
    } cases[] = {
        {256, 256, false, false, {{256, 256}, {128, 128}, {64, 64}, {32, 32}}},
        {256, 256, true, false, {{128, 128}, {64, 64}, {32, 32}}},
        {128, 128, true, false, {{64, 64}, {32, 32}, {16, 16}}},
        {128, 64, true, false, {{128, 64}, {64, 32}, {32, 16}, {16, 8}}},
        {256, 16, true, false, {{128, 8}}},
        {64, 16, false, false, {{64, 16}, {32, 8}}},
        {16, 8, false, false, {{16, 8}}},
        {256, 256, true, true, {{256, 256}}},
    };
    for (const auto& c : cases) {
        game->lowResTextures = c.lowRes;
        game->rendererKind = c.software ? 3 : 2;
        files["mip.bmp"] = Plain(c.width, c.height);
        GTexture* t = Load("mip");
        EXPECT_EQ(LevelSizes(*t), c.levels)
            << c.width << "x" << c.height << " low " << c.lowRes << " soft " << c.software;
        for (int i = 1; i < t->levelCount; ++i)
            EXPECT_TRUE(t->levels[i]->flags & GTextureSurface::kOpaqueKind);
        // Slots past the count must be empty. The second case has one level fewer than the first,
        // so a level left over from it would show here.
        for (int i = t->levelCount; i < GTexture::kMaxLevels; ++i)
            EXPECT_EQ(t->levels[i], nullptr);
        t->Unload();
    }
}

TEST_F(Textures, SquareOnlyDevicesGetSquaresThatKeepTheFirstTwoTexels) {
    game->squareTexturesOnly = 1;
    game->rendererKind = 3;
    // Sampling every other column would take (2, 0) for texel (1, 0).
    auto image = [](int x, int y) { return x == 0 && y == 0 ? kRed : x == 1 && y == 0 ? kGreen : kWhite; };
    // In these cases the side is the smallest power of two whose square holds at least as many
    // texels as the image. 256 x 64 has 16384, exactly 128 x 128; 16 x 8 has 128, too many for 8 x
    // 8, so it becomes 16 x 16.
    const struct {
        int width, height, side;
    } cases[] = {{256, 64, 128}, {256, 32, 128}, {32, 256, 128}, {16, 8, 16}, {64, 64, 64}, {8, 1024, 128}};
    for (const auto& c : cases) {
        files["sq.bmp"] = Bmp(c.width, c.height, image);
        GTexture* t = Load("sq");
        EXPECT_EQ(LevelSizes(*t), (Sizes{{c.side, c.side}})) << c.width << "x" << c.height;
        EXPECT_EQ(Texel(*t, 0, 0), kRed);
        EXPECT_EQ(Texel(*t, 1, 0), kGreen);
        t->Unload();
    }
}

TEST_F(Textures, MemoryUsageCountsEachLevelsPixels) {
    files["mem.bmp"] = Plain(64, 64);
    GTexture* t = game->GetTexture(game->FindOrCreateTexture("mem", false));
    // Starts at a value other than zero to show that MemoryUsage sets it and does not add to it.
    uint32_t extra = 99;
    EXPECT_EQ(t->MemoryUsage(extra), sizeof(GTexture));
    EXPECT_EQ(extra, 0u);
    t->Load();
    ASSERT_EQ(t->levelCount, 4);
    uint32_t expected = 0;
    for (int i = 0; i < 4; ++i)
        expected += static_cast<uint32_t>(t->levels[i]->pitch) * t->levels[i]->height + 92;
    EXPECT_EQ(t->MemoryUsage(extra), sizeof(GTexture) + 16);
    EXPECT_EQ(extra, expected);
}

TEST_F(Textures, UnloadingKeepsTheLevelsOfALockedTexture) {
    files["a.bmp"] = Plain(16, 16);
    files["b.bmp"] = Plain(16, 16);
    const ResourceHandle a = game->FindOrCreateTexture("a", true), b = game->FindOrCreateTexture("b", true);
    game->LockTexture(b);
    game->UnloadAllTextures();
    EXPECT_EQ(game->GetTexture(a)->levelCount, 0);
    EXPECT_EQ(game->GetTexture(a)->levels[0], nullptr);
    EXPECT_TRUE(game->GetTexture(b)->IsLoaded());
    EXPECT_EQ(game->GetTexture(b)->levelCount, 2);
}

TEST_F(Textures, CopiesGoFromLevelZeroToLevelZeroClippedAndKeyed) {
    files["src.bmp"] = Bmp(16, 16, [](int x, int y) { return x < 8 ? (y < 8 ? kMagenta : kGreen) : kRed; });
    const ResourceHandle src = game->FindOrCreateTexture("src", true);
    const ResourceHandle dst = game->CreateTexture("dst", 16, 16);
    // At (12, 4) only 4 columns and 12 rows fit, so target (12, 15) comes from source (0, 11),
    // which is green. The key is still off, so magenta is copied like the other colours.
    const plat::Point at{12, 4};
    game->BlitTexture(dst, src, &at, nullptr);
    GTexture* to = game->GetTexture(dst);
    EXPECT_EQ(game->GetTexture(src)->levelCount, 1);
    EXPECT_EQ(Texel(*to, 12, 4), kMagenta);
    EXPECT_EQ(Texel(*to, 12, 15), kGreen);
    EXPECT_EQ(Texel(*to, 11, 4), 0u);

    game->GetTexture(src)->levels[0]->SetColorKeyEnabled(true);
    const plat::Point origin{0, 0};
    uint16_t* p = to->levels[0]->Lock();
    for (int i = 0; i < 16 * to->levels[0]->pitch / 2; ++i)
        p[i] = PackTexel(OpaqueTexelFormat(), 0xF8, 0xFC, 0xF8);
    to->levels[0]->Unlock();
    // Against the white fill a skipped texel shows as white: source (0, 0) is the key colour and
    // leaves it, source (0, 8) is green and replaces it.
    game->BlitTexture(dst, src, &origin, nullptr);
    EXPECT_EQ(Texel(*to, 0, 0), kWhite);
    EXPECT_EQ(Texel(*to, 0, 8), kGreen);

    // The target reaches 4 pixels past both edges. Clipping has to cut the source in the same
    // proportion: with the whole 16 x 16 source, target columns 12 to 15 take source columns 0 to
    // 7, not all 16.
    const plat::Rect quarter{0, 0, 8, 8}, spill{12, 12, 20, 20};
    game->StretchBlitTexture(dst, src, &spill, &quarter);
    EXPECT_EQ(Texel(*to, 15, 15), kRed); // keyed: the magenta quarter leaves the copy above
    game->GetTexture(src)->levels[0]->SetColorKeyEnabled(false);
    game->StretchBlitTexture(dst, src, &spill, nullptr);
    EXPECT_EQ(Texel(*to, 12, 12), kMagenta);
    EXPECT_EQ(Texel(*to, 15, 15), kMagenta); // only the visible half of the source: 4 of 8 pixels per side
    game->StretchBlitTexture(dst, src, nullptr, nullptr);
    EXPECT_EQ(Texel(*to, 15, 0), kRed);
}

TEST_F(Textures, AlphaConversionsReplaceTheLevelsWithOneAlphaLevel) {
    files["lit.bmp"] = Bmp(16, 16, [](int x, int) { return x < 8 ? 0xFFFFFFu : 0x0000FFu; });
    GTexture* shadow = Load("lit");
    ASSERT_EQ(shadow->levelCount, 2);
    shadow->MakeShadowAlpha();
    EXPECT_EQ(shadow->levelCount, 1);
    EXPECT_TRUE(shadow->levels[0]->flags & GTextureSurface::kAlphaKind);
    EXPECT_EQ(Texel(*shadow, 0, 0), 0x00000000u);  // white: 255 - 250 keeps no 4-bit alpha
    EXPECT_EQ(Texel(*shadow, 15, 0), 0xF0000000u); // red: opaque black

    // MakeShadowAlpha replaced the levels, so the texture is dropped and read again to give the
    // next conversion the opaque image.
    game->UnloadAllTextures();
    GTexture* glow = Load("lit");
    glow->MakeLuminanceAlpha();
    EXPECT_EQ(LevelSizes(*glow), (Sizes{{16, 16}}));
    EXPECT_EQ(Texel(*glow, 0, 0), 0xF0F0F0F0u);
    // That is 74, or 0x4A, of which four bits keep 0x40. White comes to 250, 0xFA, and keeps 0xF0.
    EXPECT_EQ(Texel(*glow, 15, 0), 0x400000F0u); // 30% of 248
}

TEST_F(Textures, CopyTextureLoadsBothAndKeysTheSourceOnlyWhenAsked) {
    files["sign.bmp"] = Bmp(8, 8, [](int x, int) { return x < 4 ? kMagenta : kGreen; });
    files["board.bmp"] = Bmp(16, 16, [](int, int) { return kWhite; });
    const ResourceHandle sign = game->FindOrCreateTexture("sign", false);
    const ResourceHandle board = game->FindOrCreateTexture("board", false);

    // The sign covers columns 4 to 11 and rows 2 to 9, so (8, 9) is in its bottom row and (3, 2)
    // lies just outside. Neither texture is loaded yet; the copy has to load them.
    game->CopyTexture(board, sign, 4, 2, 0);
    GTexture* to = game->GetTexture(board);
    ASSERT_TRUE(to->IsLoaded() && game->GetTexture(sign)->IsLoaded());
    EXPECT_EQ(Texel(*to, 4, 2), kMagenta) << "without the key the key colour is copied";
    EXPECT_EQ(Texel(*to, 8, 9), kGreen);
    EXPECT_EQ(Texel(*to, 3, 2), kWhite);

    // Without this the magenta of the first copy would still be on the board and hide what the key
    // does.
    game->UnloadAllTextures();
    game->CopyTexture(board, sign, 4, 2, 1);
    to = game->GetTexture(board);
    EXPECT_TRUE(game->GetTexture(sign)->levels[0]->flags & GSurface::kColorKeyOn);
    EXPECT_EQ(Texel(*to, 4, 2), kWhite) << "keyed texels leave the destination";
    EXPECT_EQ(Texel(*to, 8, 2), kGreen);

    game->CopyTexture(0x00030009, sign, 0, 0, 1);
    game->CopyTexture(board, 0x00030009, 0, 0, 1);
    EXPECT_EQ(Texel(*to, 4, 2), kWhite);
}

TEST_F(Textures, BlendAndAdditiveConversionsGiveOpaqueTexturesAlpha) {
    files["flare.bmp"] = Bmp(16, 16, [](int x, int) { return x < 8 ? kMagenta : 0x0000F8u; });
    const ResourceHandle h = game->FindOrCreateTexture("flare", false);
    GTexture* blend = game->GetTexture(h);
    blend->ConvertForBlend();
    ASSERT_TRUE(blend->IsLoaded());
    EXPECT_EQ(blend->levelCount, 1);
    ASSERT_TRUE(blend->levels[0]->flags & GTextureSurface::kAlphaKind);
    EXPECT_EQ(Texel(*blend, 0, 0) >> 24, 0u) << "the key colour is transparent";
    EXPECT_EQ(Texel(*blend, 15, 0), 0xF00000F0u) << "other colours stay, opaque";
    EXPECT_EQ(game->GetTexture(h), blend) << "the same handle keeps working";

    // Reading the file again brings back the opaque image; a texture that already has alpha would
    // be left alone by ConvertForAdd.
    game->UnloadAllTextures();
    GTexture* add = game->GetTexture(h);
    add->ConvertForAdd();
    ASSERT_TRUE(add->levels[0]->flags & GTextureSurface::kAlphaKind);
    EXPECT_EQ(Texel(*add, 15, 0), 0x400000F0u) << "luminance as alpha";
}

TEST_F(Textures, ConvertingATextureThatHasAlphaChangesNothing) {
    files["glass.tga"] = Tga(16, 16, [](int x, int) { return x < 8 ? 0x80FFFFFFu : 0x10FF0000u; });
    GTexture* glass = Load("glass");
    // Comparing the pointer catches a surface that was rebuilt with equal texels.
    GTextureSurface* before = glass->levels[0].get();
    const uint32_t left = Texel(*glass, 0, 0), right = Texel(*glass, 15, 0);
    for (auto convert : {&GTexture::ConvertForBlend, &GTexture::ConvertForAdd}) {
        (glass->*convert)();
        EXPECT_EQ(glass->levels[0].get(), before);
        EXPECT_EQ(Texel(*glass, 0, 0), left);
        EXPECT_EQ(Texel(*glass, 15, 0), right);
    }
}

TEST_F(Textures, TextureStatisticsStartCleared) {
    game->textureUsage[7] = 3;
    game->BeginTextureStats(1);
    EXPECT_EQ(game->textureUsage[7], 0);
    EXPECT_EQ(game->textureStatsOn, 1);
    game->BeginTextureStats(0);
    EXPECT_EQ(game->textureStatsOn, 0);
}

// Each texture drawn counts once per pass, in the slot of its size; nothing counts while off.
TEST_F(Textures, TextureStatisticsCountEachDrawnTextureOnceBySize) {
    GTexture* wide = game->GetTexture(game->CreateTexture("wide", 64, 32));
    GTexture* other = game->GetTexture(game->CreateTexture("other", 64, 32));
    GTexture* small = game->GetTexture(game->CreateTexture("small", 8, 8));
    ASSERT_TRUE(wide && other && small);
    TextureSurfaceOf(wide, 0);
    // The slot is 16 times the base-2 logarithm of the height plus that of the width: 64 x 32
    // gives 5 * 16 + 6 = 86.
    EXPECT_EQ(game->textureUsage[5 * 16 + 6], 0) << "not counting yet";
    game->BeginTextureStats(1);
    for (GTexture* t : {wide, wide, other, small})
        TextureSurfaceOf(t, 1);
    EXPECT_EQ(game->textureUsage[5 * 16 + 6], 2) << "64x32 twice, the repeat not counted";
    EXPECT_EQ(game->textureUsage[3 * 16 + 3], 1);
    EXPECT_EQ(game->textureUsage[6 * 16 + 5], 0) << "row by height, column by width";
    game->BeginTextureStats(1);
    TextureSurfaceOf(wide, 0);
    EXPECT_EQ(game->textureUsage[5 * 16 + 6], 1) << "a new pass counts it again";
    game->BeginTextureStats(0);
    TextureSurfaceOf(small, 0);
    // The pass begun before this one had already emptied the slot and did not draw the small
    // texture, so zero means that nothing was counted while off.
    EXPECT_EQ(game->textureUsage[3 * 16 + 3], 0);
}

TEST_F(Textures, ABadHandleDoesNothing) {
    const ResourceHandle real = game->CreateTexture("real", 8, 8);
    game->BlitTexture(real, 0x00030009, nullptr, nullptr);
    game->StretchBlitTexture(0x00030009, real, nullptr, nullptr);
    // Filled beforehand, so an empty string proves that the call wrote the terminator.
    char name[4] = "abc";
    game->GetTextureName(0x00030009, name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(game->GetTexture(0x00030009), nullptr);
}

} // namespace

// What each render mode does to one pixel: depth order, depth writes, blends,
// addressing, and where texels land.
#include <cmath>

#include "engine/render/tests/GSoftRasterizerTest.h"

namespace {

using softtest::Flat;
using softtest::MakeSurface;
using softtest::Quad;

constexpr uint16_t kRed = 0xF800, kBlue = 0x001F;

class SoftPixels : public SoftRasterTest {
protected:
    // One frame: the draws, then the frame's end.
    template <typename Draws> void Frame(Draws draws) {
        r->BeginFrame();
        draws();
        r->EndFrame();
    }
};

TEST_F(SoftPixels, AtEqualDepthTheFirstOpaquePolygonKeepsThePixel) {
    struct Case {
        float secondDepth;
        bool list;
        uint16_t expected;
    };
    const Case cases[] = {{1000, false, kRed}, {999, false, kBlue}, {1001, false, kRed},
                          {1000, true, kRed},  {999, true, kBlue},  {1001, true, kRed}};
    auto red = Flat(8, kRed), blue = Flat(8, kBlue);
    for (const Case& c : cases) {
        Fill(kBackground);
        Frame([&] {
            if (c.list) {
                List(Quad(100, 100, 50, 50, 1000), 1, red.get());
                List(Quad(120, 120, 50, 50, c.secondDepth), 1, blue.get());
            } else {
                Fan(Quad(100, 100, 50, 50, 1000), 1, red.get());
                Fan(Quad(120, 120, 50, 50, c.secondDepth), 1, blue.get());
            }
        });
        EXPECT_EQ(Pixel(130, 130), c.expected) << c.secondDepth << (c.list ? " list" : " fan");
        EXPECT_EQ(Pixel(160, 160), kBlue);
    }
}

TEST_F(SoftPixels, WithoutMirrorsTheLaterOfTwoOpaquePolygonsOnOneRowIsWalkedFirst) {
    // Without mirrors the opaque modes share one key, so the later of two starting on one row is walked
    // first; blended modes keep the order they were drawn in.
    constexpr uint16_t kRedTexel = 0x8F00, kBlueTexel = 0x800F;
    auto red = Flat(8, kRedTexel, kAlphaTexture), blue = Flat(8, kBlueTexel, kAlphaTexture);
    auto blendInTurn = [&](GTextureSurface* first, GTextureSurface* second) {
        Fill(0);
        Frame([&] { Fan(Quad(100, 100, 20, 20, 1000), 9, first); });
        Frame([&] { Fan(Quad(100, 100, 20, 20, 1000), 9, second); });
        return Pixel(110, 110);
    };
    const uint16_t redThenBlue = blendInTurn(red.get(), blue.get());
    ASSERT_NE(redThenBlue, blendInTurn(blue.get(), red.get()));
    struct Case {
        int mirrors;
        int mode;
        uint16_t expected;
    };
    const Case cases[] = {{1, 1, kRedTexel},   // the first keeps the equal depth
                          {0, 1, kBlueTexel},  // the later is walked first and keeps it
                          {0, 2, kRedTexel},   // no depth write: the one walked last shows
                          {0, 9, redThenBlue}, // blends in the order drawn
                          {1, 9, redThenBlue}};
    for (const Case& c : cases) {
        game->mirrorsOn = c.mirrors;
        Fill(0);
        Frame([&] {
            Fan(Quad(100, 100, 20, 20, 1000), c.mode, red.get());
            Fan(Quad(100, 100, 20, 20, 1000), c.mode, blue.get());
        });
        EXPECT_EQ(Pixel(110, 110), c.expected) << "mirrors " << c.mirrors << " mode " << c.mode;
    }
    game->mirrorsOn = 1;
}

TEST_F(SoftPixels, OnlyModes1And10WriteDepth) {
    struct Case {
        int mode;
        bool writesDepth;
    };
    const Case cases[] = {{1, true},   {2, false},  {4, false},  {9, false},  {10, true},
                          {11, false}, {12, false}, {13, false}, {14, false}, {18, false}};
    // A fully opaque alpha texel, so that the blends draw it too.
    auto near = Flat(8, 0xFFFF, kAlphaTexture), far = Flat(8, kBlue);
    for (const Case& c : cases) {
        Fill(kBackground);
        Frame([&] {
            Fan(Quad(100, 100, 40, 40, 1000), c.mode, near.get());
            Fan(Quad(100, 100, 40, 40, 2000), 1, far.get());
        });
        EXPECT_EQ(Pixel(120, 120) != kBlue, c.writesDepth) << "mode " << c.mode;
    }
}

TEST_F(SoftPixels, ModesWithoutASpanModeDrawNothing) {
    auto texture = Flat(8, kRed);
    for (int mode : {0, 3, 5, 6, 7, 8, 15, 16, 17, -1, -9, 19}) {
        Frame([&] { Fan(Quad(100, 100, 40, 40, 1000), mode, texture.get()); });
        EXPECT_EQ(Changed(), 0) << "mode " << mode;
    }
}

TEST_F(SoftPixels, BlendsGiveTheTableResults) {
    struct Case {
        int mode;
        int kind;
        uint16_t texel, screen, expected;
    };
    const Case cases[] = {
        {9, kAlphaTexture, 0x8F00, 0x0000, 0x7800},  // half-transparent red over black
        {9, kAlphaTexture, 0x8F00, 0xFFFF, 0xE34D},  // ... over white: both weighted and added
        {9, kAlphaTexture, 0x0FFF, 0x1234, 0x1234},  // alpha 0 leaves the screen
        {9, kAlphaTexture, 0xFFFF, 0x1234, 0xE71C},  // full alpha: the texel at 240/256
        {18, kAlphaTexture, 0x8F00, 0xFFFF, 0xE34D}, // drawn as mode 9
        {10, kAlphaTexture, 0xFFFF, 0x1234, 0xE71C},
        {10, kAlphaTexture, 0x0FFF, 0x1234, 0x1234},
        {11, kAlphaTexture, 0x8F00, 0xFFFF, 0xE34D},
        {12, kOpaqueTexture, kRed, kBlue, 0x700E}, // the masked average, whatever the alpha
        {13, kAlphaTexture, 0x0000, 0xFFFF, 0x73CE},
        {14, kOpaqueTexture, 0xFFFF, 0xFFFF, 0xF7DE},
        {2, kAlphaTexture, 0x0FFF, 0x1234, 0x0FFF}, // copies ignore alpha
    };
    for (const Case& c : cases) {
        auto texture = Flat(8, c.texel, c.kind);
        Fill(c.screen);
        Frame([&] { Fan(Quad(100, 100, 20, 20, 1000), c.mode, texture.get()); });
        EXPECT_EQ(Pixel(110, 110), c.expected) << "mode " << c.mode << " texel " << std::hex << c.texel;
    }
}

TEST_F(SoftPixels, AnInvisibleTexelInMode10WritesNoDepth) {
    auto clear = Flat(8, 0x0FFF, kAlphaTexture), behind = Flat(8, kBlue);
    Frame([&] {
        Fan(Quad(100, 100, 40, 40, 1000), 10, clear.get());
        Fan(Quad(100, 100, 40, 40, 2000), 1, behind.get());
    });
    EXPECT_EQ(Pixel(120, 120), kBlue);
}

TEST_F(SoftPixels, Mode11SkipsTexelsOutsideTheTextureAndMode9Wraps) {
    struct Case {
        int mode;
        float uStart, uEnd;
        bool leftDrawn, rightDrawn;
    };
    const Case cases[] = {{11, 0, 2, true, false},
                          {11, -1, 1, false, true},
                          {9, 0, 2, true, true},
                          {9, -1, 1, true, true},
                          {11, 0, 1, true, true}};
    auto texture = Flat(32, 0xF0F0, kAlphaTexture);
    const uint16_t drawn = 0x0700; // full green at 240/256
    for (const Case& c : cases) {
        Fill(kBackground);
        Frame([&] {
            std::vector<GScreenVertex> q = Quad(100, 100, 64, 32, 1000);
            q[0].u = q[3].u = c.uStart;
            q[1].u = q[2].u = c.uEnd;
            Fan(q, c.mode, texture.get());
        });
        const std::string what = "mode " + std::to_string(c.mode) + " u " + std::to_string(c.uStart);
        EXPECT_EQ(Pixel(110, 116) == drawn, c.leftDrawn) << what;
        EXPECT_EQ(Pixel(154, 116) == drawn, c.rightDrawn) << what;
    }
}

TEST_F(SoftPixels, EachTextureSizeMapsTexelsOneToOne) {
    for (int n = 8; n <= 256; n *= 2) {
        // Every texel its own value: its index in the square.
        auto texture =
            MakeSurface(n, n, kOpaqueTexture, [n](int x, int y) { return static_cast<uint16_t>(y * n + x); });
        for (bool list : {false, true}) {
            Fill(kBackground);
            Frame([&] {
                const auto q = Quad(100, 50, static_cast<float>(n), static_cast<float>(n), 1000);
                list ? List(q, 1, texture.get()) : Fan(q, 1, texture.get());
            });
            const int points[][2] = {{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}, {n / 2, n / 3}, {n / 3, n / 2}};
            for (const auto& p : points)
                EXPECT_EQ(Pixel(100 + p[0], 50 + p[1]), p[1] * n + p[0])
                    << "size " << n << (list ? " list" : " fan") << " at " << p[0] << "," << p[1];
            EXPECT_EQ(Pixel(100 + n, 50), kBackground) << "size " << n;
            EXPECT_EQ(Pixel(100, 50 + n), kBackground) << "size " << n;
        }
    }
}

TEST_F(SoftPixels, AListWrapsCoordinatesPastTheFixedPointRange) {
    // 64.5 texels a pixel: the right end of the row lies beyond 32768 texels, where 16.16 runs out.
    auto texture = MakeSurface(256, 256, kOpaqueTexture, [](int x, int) { return static_cast<uint16_t>(x); });
    Frame([&] { List(Quad(0, 100, 512, 64, 1000, 512 * 64.5f / 256, 1), 1, texture.get()); });
    for (int x : {10, 300, 500})
        EXPECT_EQ(Pixel(x, 163), static_cast<int>(std::floor(64.5 * x)) % 256) << "x " << x;
}

TEST_F(SoftPixels, AFanIsDrawnInPerspectiveAndAListAffinely) {
    auto texture = MakeSurface(256, 256, kOpaqueTexture, [](int x, int) { return static_cast<uint16_t>(x); });
    // Far on the right (w a quarter of the left's): halfway across the screen is a fifth of the way into the texture.
    const std::vector<GScreenVertex> q = {
        softtest::V(0, 100, 1000, 0, 0, 1.0f), softtest::V(256, 100, 1000, 1, 0, 0.25f),
        softtest::V(256, 164, 1000, 1, 1, 0.25f), softtest::V(0, 164, 1000, 0, 1, 1.0f)};
    Frame([&] { Fan(q, 1, texture.get()); });
    EXPECT_NEAR(Pixel(128, 120), 51, 1);
    Frame([&] { List(q, 1, texture.get()); });
    EXPECT_NEAR(Pixel(128, 120), 128, 1);
}

} // namespace

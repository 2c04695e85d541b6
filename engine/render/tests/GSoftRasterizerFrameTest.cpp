// The software rasteriser's frame: the viewport walk, line-skip, the tint,
// nested ends, locks let go, the precision switch and the fatal path.
#include "engine/2d/GBitmap.h"
#include "engine/2d/GSprite.h"
#include "engine/math/FloatControl.h"
#include "engine/render/tests/GSoftRasterizerTest.h"
#include "platform/process.h"

namespace {

using softtest::Flat;
using softtest::Quad;

constexpr uint16_t kWhite = 0xFFFF;

class SoftFrame : public SoftRasterTest {
protected:
    void Viewport(int left, int top, int right, int bottom) {
        game->SetViewport(plat::Rect{left, top, right, bottom}, 6.0f, 2000.0f, 1.0f);
    }
    void Tint(float red, float green, float blue) {
        game->colourScale[0] = red;
        game->colourScale[1] = green;
        game->colourScale[2] = blue;
    }
    // One frame with a white quad over (100, 100)-(200, 200).
    void WhiteFrame() {
        r->BeginFrame();
        Fan(Quad(100, 100, 100, 100, 1000), 1, white.get());
        r->EndFrame();
    }
    uint32_t ScreenLocks() { return game->GetSprite(game->screenSprite)->GetSurface()->lockDepth; }
    void SetUp() override {
        SoftRasterTest::SetUp();
        white = Flat(8, kWhite);
    }
    void TearDown() override {
        // Released here because a member would otherwise live on until the destructor, after the
        // base TearDown has run.
        white.reset();
        SoftRasterTest::TearDown();
    }

    std::unique_ptr<GTextureSurface> white;
};

// The viewport starts on odd row 101 and that first row is blackened, so the parity is that of the
// screen row, not of the distance from the top edge. Right and bottom are exclusive: 299 is drawn,
// 300 is not.
TEST_F(SoftFrame, OnlyTheViewportIsDrawnAndLineSkipBlackensItsOddRows) {
    Tint(2.0f, 2.0f, 2.0f); // skipped rows are not tinted: black stays black
    for (int skip : {0, 1}) {
        Fill(kBackground);
        gEngineGlobals->lineSkip = skip;
        Viewport(100, 101, 300, 301);
        r->BeginFrame();
        Fan(Quad(20, 20, 400, 400, 1000), 1, white.get());
        r->EndFrame();
        for (int y = 101; y < 301; ++y) {
            const uint16_t inside = skip && (y & 1) ? 0 : kWhite;
            ASSERT_EQ(Pixel(100, y), inside) << "skip " << skip << " row " << y;
            ASSERT_EQ(Pixel(299, y), inside) << "skip " << skip << " row " << y;
            ASSERT_EQ(Pixel(99, y), kBackground) << "row " << y;
            ASSERT_EQ(Pixel(300, y), kBackground) << "row " << y;
        }
        EXPECT_EQ(Pixel(150, 100), kBackground);
        EXPECT_EQ(Pixel(150, 301), kBackground);
    }
}

TEST_F(SoftFrame, TexelsKeepTheirPlaceWhereTheViewportCutsASpan) {
    // Each texel holds its own column, so a pixel tells which texel it got: the quad starts at x
    // 50, and the viewport's first column, 100, must show texel 50, not 0.
    auto texture = softtest::MakeSurface(256, 256, kOpaqueTexture, [](int x, int) { return static_cast<uint16_t>(x); });
    Viewport(100, 100, 300, 300);
    for (bool list : {false, true}) {
        Fill(kBackground);
        r->BeginFrame();
        const auto q = Quad(50, 150, 256, 32, 1000);
        list ? List(q, 1, texture.get()) : Fan(q, 1, texture.get());
        r->EndFrame();
        for (int x : {100, 101, 117, 130, 200, 299})
            EXPECT_EQ(Pixel(x, 160), x - 50) << (list ? "list" : "fan") << " at " << x;
        EXPECT_EQ(Pixel(99, 160), kBackground);
        EXPECT_EQ(Pixel(300, 160), kBackground);
    }
}

TEST_F(SoftFrame, TintIsLaidOverTheViewportRowsAndSmallChangesKeepTheTable) {
    // storedRed is the red factor the rasteriser keeps; it lags behind the colour when a change is
    // too small to rebuild the table.
    struct Step {
        float colour[3];
        uint16_t quad;       // the white quad after the tint
        uint16_t background; // an empty part of the viewport
        int32_t tintOn;
        float storedRed;
    };
    // The order matters, since a step is measured against the tint left by the earlier ones. White
    // is 31, 63, 31 in 5-6-5 bits; halved and rounded down it is 15, 31, 15, or 0x7BEF. Red at
    // 0.52 would give 16, and at 0.6 gives 18, hence 0x93EF.
    const Step steps[] = {
        {{1.0005f, 1, 1}, kWhite, kBackground, 0, 1.0005f}, // counts as none
        {{0.5f, 0.5f, 0.5f}, 0x7BEF, 0x090A, 1, 0.5f},      // every channel halved
        {{0.51f, 0.5f, 0.5f}, 0x7BEF, 0x090A, 1, 0.5f},     // too small a change: the old table
        {{0.52f, 0.5f, 0.5f}, 0x7BEF, 0x090A, 1, 0.5f},     // still too small, though its own table would differ
        {{0.6f, 0.5f, 0.5f}, 0x93EF, 0x090A, 1, 0.6f},      // a real change rebuilds it
        {{2, 2, 2}, kWhite, kWhite, 1, 2.0f},               // brightening saturates towards white
        {{1, 1, 1}, kWhite, kBackground, 0, 1.0f},
    };
    for (const Step& s : steps) {
        Fill(kBackground);
        Tint(s.colour[0], s.colour[1], s.colour[2]);
        WhiteFrame();
        EXPECT_EQ(Pixel(150, 150), s.quad) << s.colour[0];
        // This pixel lies outside the quad, so a change here comes from the tint.
        EXPECT_EQ(Pixel(300, 300), s.background) << s.colour[0];
        EXPECT_EQ(r->tintOn, s.tintOn) << s.colour[0];
        EXPECT_FLOAT_EQ(r->tint[0], s.storedRed) << s.colour[0];
    }
}

TEST_F(SoftFrame, EveryEndDrawsWhatCameSinceAndNothingTwice) {
    // Half-transparent: a quad drawn twice would blend twice.
    auto glass = Flat(8, 0x8F00, kAlphaTexture);
    Fill(0);
    r->BeginFrame();
    r->BeginFrame();
    Fan(Quad(100, 100, 20, 20, 1000), 9, glass.get());
    // The inner end draws what has been collected but leaves the frame open, with the screen still
    // locked for the outer one. Red comes to 15 of 31; a second blend over it would make it
    // brighter.
    r->EndFrame();
    EXPECT_EQ(Pixel(110, 110), 0x7800);
    EXPECT_EQ(r->frameDepth, 1);
    EXPECT_GE(ScreenLocks(), 1u);
    Fan(Quad(200, 100, 20, 20, 1000), 9, glass.get());
    r->EndFrame();
    EXPECT_EQ(Pixel(110, 110), 0x7800);
    EXPECT_EQ(Pixel(210, 110), 0x7800);
    EXPECT_EQ(r->frameDepth, 0);
    EXPECT_EQ(ScreenLocks(), 0u);
    EXPECT_EQ(glass->lockDepth, 0u);
    // An end without a frame does nothing.
    r->EndFrame();
    // The depth stays at 0 and does not go negative.
    EXPECT_EQ(r->frameDepth, 0);
}

TEST_F(SoftFrame, EveryCollectedPolygonLetsGoOfItsTexture) {
    Viewport(100, 100, 300, 300);
    r->BeginFrame();
    Fan(Quad(150, 150, 20, 20, 1000), 1, white.get()); // inside
    Fan(Quad(50, 50, 100, 100, 1000), 1, white.get()); // across the corner
    Fan(Quad(10, 10, 40, 40, 1000), 1, white.get());   // above and left of it
    Fan(Quad(10, 400, 40, 40, 1000), 1, white.get());  // below it
    List(Quad(250, 250, 100, 100, 1000), 1, white.get());
    // Collected polygons are drawn at the frame's end, so their texture stays locked from the draw
    // until then.
    EXPECT_GE(white->lockDepth, 1u);
    r->EndFrame();
    // Polygons wholly outside the viewport must give their lock back too, though they draw no
    // pixel.
    EXPECT_EQ(white->lockDepth, 0u);
    EXPECT_EQ(Pixel(30, 30), kBackground);
    EXPECT_EQ(Pixel(120, 120), kWhite);
    EXPECT_EQ(Pixel(299, 299), kWhite);
}

TEST_F(SoftFrame, ThePrecisionSwitchIsUndoneAtTheEnd) {
    const uint16_t before = GetFPUControl();
    WhiteFrame();
    EXPECT_EQ(GetFPUControl(), before);
}

// Depth is worked out as zOffset + zScale / z, so putting farZ in for z gives the far end of the
// range.
TEST_F(SoftFrame, TheSoftwareRendererGetsThisRasteriserWithDepthIn16Bits) {
    EXPECT_TRUE(r->Software());
    r->BeginFrame();
    // A point at the far distance lands at the depth row's largest value.
    EXPECT_NEAR(r->zOffset + r->zScale / r->farZ, 65535.0f, 0.5f);
    r->EndFrame();
}

TEST_F(SoftFrame, AFatalErrorInAnOpenFrameClosesItBeforeTheBox) {
    // Starting values that match none of the expectations, so a handler that never ran shows up as
    // a failure.
    int depthAtBox = -1;
    uint32_t locksAtBox = 99;
    uint16_t pixelAtBox = 0;
    plat::headless::SetMessageBoxHandler([&](const plat::headless::BoxRecord&) {
        depthAtBox = r->frameDepth;
        locksAtBox = ScreenLocks();
        pixelAtBox = Pixel(150, 150);
        return plat::IDOK;
    });
    // Two levels, so the error path has to unwind the nesting completely, not just end one frame.
    game->BeginFrame();
    game->BeginFrame();
    // Still only collected at this point: white at the box shows that closing the frame also drew
    // it.
    Fan(Quad(100, 100, 100, 100, 1000), 1, white.get());
    int code = -1;
    // Under the headless platform the process exit arrives as an exception, which lets the test
    // read the exit code.
    try {
        GEngine::Error(game, "broken");
    } catch (const plat::ProcessExit& exit) {
        code = exit.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(depthAtBox, 0);
    EXPECT_EQ(locksAtBox, 0u);
    EXPECT_EQ(pixelAtBox, kWhite);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"broken"}));
}

} // namespace

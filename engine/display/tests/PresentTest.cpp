/*
 * Drives filling, blitting and presenting on the headless platform and checks the pixels that
 * result. A test starts a game through the fixture, draws into its back buffer and calls
 * PresentFrame. It then looks either at the back buffer, through a lock, or at the last frame and
 * the present count that the headless layer records. Expected values are 16-bit 565 pixels, while
 * fill colours have red in the low byte.
 */
#include <gtest/gtest.h>

#include "engine/display/PixelMasks.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/display/tests/Golden.h"
#include "platform/surface.h"

namespace {

class Present : public DisplayTest {
protected:
    // The back buffer's pixel at (x, y).
    uint16_t BackPixel(RecordingGame* game, int x, int y) {
        plat::SurfaceDesc d;
        EXPECT_EQ(game->backBuffer->Lock(nullptr, &d, plat::DDLOCK_WAIT), plat::DD_OK);
        // The pitch is in bytes and a pixel takes two, hence the halving. The value is copied out
        // before Unlock because the pointer only holds while the surface is locked.
        uint16_t v = static_cast<uint16_t*>(d.pixels)[y * d.pitch / 2 + x];
        game->backBuffer->Unlock(nullptr);
        return v;
    }
    static uint16_t FramePixel(int x, int y) {
        const plat::headless::Frame& f = plat::headless::LastFrame();
        return f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
    }
    // A 4x4 sprite-like surface: a magenta key frame around a white 2x2 core.
    plat::DDSurface* KeyedPatch(RecordingGame* game) {
        plat::SurfaceDesc d;
        d.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
        d.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
        d.width = d.height = 4;
        plat::DDSurface* s = nullptr;
        EXPECT_EQ(game->directDraw->CreateSurface(d, &s), plat::DD_OK);
        // A colour fill and a colour key take raw pixels, so the key goes through the display
        // masks first, which Start must therefore have set up: 0xF800F8 becomes 0xF81F.
        const uint16_t key = ColorToDisplayPixel(0xF800F8);
        s->Blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL, key);
        // Right and bottom are exclusive, so 1 to 3 covers pixels 1 and 2 and leaves a border one
        // pixel wide.
        plat::Rect core{1, 1, 3, 3};
        s->Blt(&core, nullptr, nullptr, plat::DDBLT_COLORFILL, 0xFFFF);
        // Low and high ends are equal, so exactly one pixel value is transparent. The caller
        // releases the returned surface.
        plat::ColorKey ck{key, key};
        s->SetColorKey(plat::DDCKEY_SRCBLT, &ck);
        return s;
    }
};

TEST_F(Present, FillColoursAreRedInTheLowByte) {
    RecordingGame* game = Start(false);
    const struct {
        uint32_t colour;
        uint16_t pixel;
    } cases[] = {{0x0000FF, 0xF800}, {0xFF0000, 0x001F}, {0x00FF00, 0x07E0}, {0xF800F8, 0xF81F}, {0x070307, 0}};
    for (const auto& c : cases) {
        game->FillScreenRects(c.colour, nullptr, 0);
        EXPECT_EQ(BackPixel(game, 10, 10), c.pixel) << std::hex << c.colour;
    }
}

TEST_F(Present, FillRectanglesAreClippedToTheScreen) {
    RecordingGame* game = Start(false);
    game->FillScreenRects(0x00FF00, nullptr, 0);
    plat::Rect rects[] = {{-10, -10, 2, 2}, {700, 0, 800, 10}};
    game->FillScreenRects(0x0000FF, rects, 2);
    // The first rectangle ends at 2, exclusive, so (1, 1) is its last pixel and (2, 2) still shows
    // the green fill.
    EXPECT_EQ(BackPixel(game, 1, 1), 0xF800);
    EXPECT_EQ(BackPixel(game, 2, 2), 0x07E0);
    game->FillScreenRects(0xFF0000, rects, 0); // a count of 0 fills nothing
    EXPECT_EQ(BackPixel(game, 1, 1), 0xF800);
}

TEST_F(Present, AWindowedFrameIsFilledBlittedAndPresented) {
    RecordingGame* game = Start(false);
    game->FillScreenRects(0x402010, nullptr, 0);
    plat::Rect bands[] = {{0, 0, 640, 40}, {600, 400, 700, 500}, {200, 200, 200, 300}};
    game->FillScreenRects(0x0000FF, &bands[0], 1);
    game->FillScreenRects(0xFF0000, &bands[1], 1);
    game->FillScreenRects(0xFFFFFF, &bands[2], 1); // empty: nothing
    plat::DDSurface* patch = KeyedPatch(game);
    for (int i = 0; i < 8; ++i) {
        // The 4x4 patch lands unscaled at i = 0 and grows by 4 each step, up to 32x32 at (380,
        // 100) for i = 7.
        plat::Rect at{100 + i * 40, 100, 104 + i * 40 + i * 4, 104 + i * 4}; // growing stretches
        game->backBuffer->Blt(&at, patch, nullptr, plat::DDBLT_WAIT | plat::DDBLT_KEYSRC);
    }
    patch->Release();
    const int before = plat::headless::PresentCount();
    // The qualified name calls the engine's own PresentFrame, whatever the game class overrides.
    game->GEngine::PresentFrame();
    EXPECT_EQ(plat::headless::PresentCount(), before + 1);
    EXPECT_EQ(FramePixel(101, 101), 0xFFFF);
    EXPECT_EQ(FramePixel(100, 100), ColorToDisplayPixel(0x402010)); // the key let the fill through
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "present_windowed.png");
}

TEST_F(Present, FullScreenPresentsByFlipOrByCopy) {
    for (int flip : {1, 0}) {
        RecordingGame* game = Start(true);
        game->pageFlip = flip;
        game->FillScreenRects(0x00FF00, nullptr, 0);
        game->GEngine::PresentFrame();
        ASSERT_EQ(plat::headless::LastFrame().width, 640) << flip;
        EXPECT_EQ(FramePixel(639, 479), 0x07E0) << flip;
        // Start runs again on the next pass, so the game, the global pointer to it and the window
        // are all cleared away here first.
        delete game;
        gEngineGlobals->game = nullptr;
        plat::DestroyWindow(window);
    }
}

TEST_F(Present, NothingIsShownWhilePausedOrMinimised) {
    RecordingGame* game = Start(false);
    const int before = plat::headless::PresentCount();
    game->pauseCount = 1;
    game->GEngine::PresentFrame();
    // The pause is lifted before the rectangle is emptied, so that each condition has to stop a
    // present by itself.
    game->pauseCount = 0;
    game->screenRect = plat::Rect{}; // what an empty client area leaves
    game->GEngine::PresentFrame();
    EXPECT_EQ(plat::headless::PresentCount(), before);
}

TEST_F(Present, LostSurfacesAreRestoredSilentlyAndTheNextFrameShows) {
    RecordingGame* game = Start(true);
    game->pageFlip = 1;
    plat::headless::LoseSurfaces();
    // Without a surface actually lost, the zero count expected after the present would prove
    // nothing.
    ASSERT_GT(plat::headless::LostSurfaceCount(), 0);
    game->GEngine::PresentFrame();
    EXPECT_EQ(plat::headless::LostSurfaceCount(), 0);
    EXPECT_TRUE(MessageTexts().empty());
    // Restoring a surface does not bring back its contents, so the frame is drawn again before its
    // pixels are checked.
    game->FillScreenRects(0x0000FF, nullptr, 0);
    game->GEngine::PresentFrame();
    EXPECT_EQ(FramePixel(0, 0), 0xF800);
}

TEST_F(Present, ABusyBackBufferSkipsTheFrameAfterTheRetries) {
    RecordingGame* game = Start(true);
    game->pageFlip = 1;
    plat::headless::FreezeClock(0);
    plat::SurfaceDesc d;
    // Holding this lock across PresentFrame is what makes the back buffer busy. It is released
    // only after the present count has been compared.
    ASSERT_EQ(game->backBuffer->Lock(nullptr, &d, plat::DDLOCK_WAIT), plat::DD_OK);
    const int before = plat::headless::PresentCount();
    game->GEngine::PresentFrame();
    EXPECT_EQ(plat::headless::PresentCount(), before);
    game->backBuffer->Unlock(nullptr);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(Present, TheScreenSizeIsTheScreenRectangle) {
    RecordingGame* game = Start(false);
    GameSize size;
    game->GetScreenSize(&size);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);
    plat::Rect r;
    game->GetScreenRect(&r);
    EXPECT_EQ(r.right, 640);
}

} // namespace

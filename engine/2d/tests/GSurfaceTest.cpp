/*
 * Checks GSurface against the headless driver, mostly by writing small pixel grids, blitting or
 * drawing, and reading the result back. The Surface fixture builds its surfaces in system memory
 * under RGB565 masks and owns them until the test ends; Set and Get go through the same Lock and
 * Unlock that the first tests examine. The last test instead draws on a running game's back buffer
 * and compares the presented frame with a stored picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/2d/GSurface.h"
#include "engine/EngineGlobals.h"
#include "engine/display/PixelMasks.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/display/tests/Golden.h"
#include "platform/clock.h"
#include "platform/headless.h"

namespace {

using Rows = std::vector<std::vector<uint16_t>>;

// A surface whose colour key slot converts as a bitmap's does.
class KeyedSurface : public GSurface {
public:
    // Both ends of the key range are the same converted pixel, so exactly one colour is
    // transparent.
    void SetColorKey(uint32_t colour) override {
        plat::ColorKey key{ColorToDisplayPixel(colour), ColorToDisplayPixel(colour)};
        surface->SetColorKey(plat::DDCKEY_SRCBLT, &key);
    }
};

class Surface : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        ResetEngineGlobals();
        SetDisplayMasks(plat::Rgb565Format());
        ASSERT_EQ(plat::DirectDrawCreate(nullptr, &dd), plat::DD_OK);
    }
    void TearDown() override {
        // The surfaces go before the DirectDraw object that created them.
        made.clear();
        dd->Release();
        ResetEngineGlobals();
    }
    // The fixture keeps ownership. The raw pointer survives later calls, since a growing vector
    // moves only the unique_ptrs, and dies in TearDown. The driver surface is attached before
    // Create is called.
    KeyedSurface* Make(int w, int h) {
        plat::SurfaceDesc d;
        d.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
        d.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
        d.width = static_cast<uint32_t>(w);
        d.height = static_cast<uint32_t>(h);
        auto s = std::make_unique<KeyedSurface>();
        EXPECT_EQ(dd->CreateSurface(d, &s->surface), plat::DD_OK);
        s->Create(w, h);
        made.push_back(std::move(s));
        return made.back().get();
    }
    // Rows are written from the top-left corner with no bounds check, so they must fit the
    // surface. The pitch is in bytes and may exceed the width, hence the division by 2 to step in
    // 16-bit pixels.
    static void Set(GSurface* s, const Rows& rows) {
        uint16_t* p = s->Lock();
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                p[y * s->pitch / 2 + x] = rows[y][x];
        s->Unlock();
    }
    static Rows Get(GSurface* s) {
        const uint16_t* p = s->Lock();
        Rows rows(s->height, std::vector<uint16_t>(s->width));
        for (size_t y = 0; y < s->height; ++y)
            for (size_t x = 0; x < s->width; ++x)
                rows[y][x] = p[y * s->pitch / 2 + x];
        s->Unlock();
        return rows;
    }
    plat::DirectDraw* dd = nullptr;
    std::vector<std::unique_ptr<KeyedSurface>> made;
};

TEST_F(Surface, NestedLocksLockTheDriverSurfaceOnce) {
    GSurface* s = Make(2, 2);
    uint16_t* first = s->Lock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s->Lock(), first);
    EXPECT_EQ(s->lockDepth, 2u);
    // The depth falls from 2 to 1, which must not unlock the driver surface: the direct lock below
    // is still refused.
    s->Unlock();
    plat::SurfaceDesc d;
    EXPECT_EQ(s->surface->Lock(nullptr, &d, plat::DDLOCK_WAIT), plat::DDERR_SURFACEBUSY); // still locked
    s->Unlock();
    EXPECT_EQ(s->pixels, nullptr);
    ASSERT_EQ(s->surface->Lock(nullptr, &d, plat::DDLOCK_WAIT), plat::DD_OK);
    s->surface->Unlock(nullptr);
    s->Unlock(); // unpaired: ignored
    EXPECT_EQ(s->lockDepth, 0u);
}

// One Release has to undo all three locks. The size outlives the driver surface: the width is
// still 2, and the pitch at least 4, two pixels of two bytes.
TEST_F(Surface, ReleaseUnlocksAllTheWayAndLetsGoOfTheSurface) {
    GSurface* s = Make(2, 2);
    s->Lock();
    s->Lock();
    s->Lock();
    s->Release();
    EXPECT_EQ(s->lockDepth, 0u);
    EXPECT_EQ(s->surface, nullptr);
    uint32_t w = 0, h = 0, pitch = 0;
    s->GetDimensions(&w, &h, &pitch);
    EXPECT_EQ(w, 2u);
    EXPECT_GE(pitch, 4u);
    s->GetDimensions(nullptr, nullptr, nullptr);
}

TEST_F(Surface, BlitClipsToBothSurfacesAndTakesTheMatchingSourcePart) {
    // A false flag makes the loop pass null: without a point the pixels keep the rectangle's own
    // place, without a rectangle the whole source is used. In the case cut by the source, {1, -5,
    // 9, 1} shrinks to {1, 0, 2, 1}, so the single pixel 2 lands at column 1 of row 0. With the
    // point {-1, -1} only source pixel (1, 1), the 4, stays on the destination, at its origin.
    const struct {
        const char* what;
        bool hasPoint;
        plat::Point p;
        bool hasRect;
        plat::Rect r;
        Rows expected;
    } cases[] = {
        {"whole at the origin", false, {}, false, {}, {{1, 2, 0}, {3, 4, 0}, {0, 0, 0}}},
        {"negative point", true, {-1, -1}, false, {}, {{4, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"past the far edge", true, {2, 1}, false, {}, {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}}},
        {"rectangle in its own place", false, {}, true, {1, 1, 2, 2}, {{0, 0, 0}, {0, 4, 0}, {0, 0, 0}}},
        {"rectangle to a point", true, {2, 2}, true, {0, 1, 1, 2}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}}},
        {"rectangle cut by the source", false, {}, true, {1, -5, 9, 1}, {{0, 2, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"rectangle outside the source", false, {}, true, {5, 5, 8, 8}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"wholly off the destination", true, {3, 0}, false, {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    GSurface* src = Make(2, 2);
    Set(src, {{1, 2}, {3, 4}});
    for (const auto& c : cases) {
        // A new destination for each case, so that no pixel of an earlier blit can show up;
        // untouched ones are expected to read 0.
        GSurface* dst = Make(3, 3);
        dst->Blit(src, c.hasPoint ? &c.p : nullptr, c.hasRect ? &c.r : nullptr);
        EXPECT_EQ(Get(dst), c.expected) << c.what;
    }
}

TEST_F(Surface, AKeyedSourceSkipsTheTransparentColour) {
    GSurface* src = Make(3, 1);
    const uint16_t magenta = ColorToDisplayPixel(kTransparentColour);
    Set(src, {{magenta, 0x1234, magenta}});
    GSurface* dst = Make(3, 1);
    Set(dst, {{7, 7, 7}});
    // The key is switched on the source, and the 7s under its magenta pixels survive. Once it is
    // off, magenta is copied like any other value.
    src->SetColorKeyEnabled(true);
    EXPECT_EQ(src->flags & GSurface::kColorKeyOn, GSurface::kColorKeyOn);
    dst->Blit(src, nullptr, nullptr);
    EXPECT_EQ(Get(dst)[0], (std::vector<uint16_t>{7, 0x1234, 7}));
    src->SetColorKeyEnabled(false);
    dst->Blit(src, nullptr, nullptr);
    EXPECT_EQ(Get(dst)[0], (std::vector<uint16_t>{magenta, 0x1234, magenta}));
}

TEST_F(Surface, StretchBlitScalesWholeSurfacesOrRectangles) {
    GSurface* src = Make(2, 2);
    Set(src, {{1, 2}, {3, 4}});
    GSurface* dst = Make(4, 2);
    dst->StretchBlit(src, nullptr, nullptr);
    EXPECT_EQ(Get(dst), (Rows{{1, 1, 2, 2}, {3, 3, 4, 4}}));
    // The source part is one column holding 2 and 4, the target three pixels of row 0, which take
    // the 2. The fourth 2 in the expected row is left from the first stretch.
    plat::Rect to{0, 0, 3, 1}, from{1, 0, 2, 2};
    dst->StretchBlit(src, &to, &from);
    EXPECT_EQ(Get(dst)[0], (std::vector<uint16_t>{2, 2, 2, 2}));
    plat::Rect outside{2, 0, 6, 2}; // not clipped: the driver refuses it and nothing changes
    dst->StretchBlit(src, &outside, nullptr);
    EXPECT_EQ(Get(dst)[1], (std::vector<uint16_t>{3, 3, 4, 4}));
}

TEST_F(Surface, ABlitRefusedAsBusyIsTriedAHundredThousandTimes) {
    GSurface* src = Make(1, 1);
    GSurface* dst = Make(1, 1);
    // With the clock frozen at 0, time moves only by what is slept, so the final reading counts
    // the refusals.
    plat::headless::FreezeClock(0);
    plat::SurfaceDesc d;
    ASSERT_EQ(dst->surface->Lock(nullptr, &d, plat::DDLOCK_WAIT), plat::DD_OK);
    dst->Blit(src, nullptr, nullptr);
    EXPECT_EQ(plat::timeGetTime(), 100000u); // one millisecond asleep after each refusal
    dst->surface->Unlock(nullptr);
}

TEST_F(Surface, TextOnATransparentBackgroundLeavesThePixelsBetweenTheStrokes) {
    GSurface* s = Make(12, 10);
    // The pixels pointer is usable only while locked; the last Unlock sets it to null.
    s->Lock();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            s->pixels[y * s->pitch / 2 + x] = 0x1111;
    s->Unlock();
    plat::Point at{0, 0};
    EXPECT_EQ(s->DrawText("l", &at, 0xFFFFFF, kTransparentTextBackground), 0);
    Rows rows = Get(s);
    EXPECT_EQ(rows[2][1], 0xFFFF); // the top of 'l'
    EXPECT_EQ(rows[2][0], 0x1111);
    EXPECT_EQ(rows[0][0], 0x1111);
    // No point means the origin: pixel (0, 0) turns to the background colour.
    EXPECT_EQ(s->DrawText("l", nullptr, 0xFFFFFF, 0x000000), 0);
    EXPECT_EQ(Get(s)[0][0], 0x0000); // an opaque background fills the cell
    EXPECT_EQ(Get(s)[0][6], 0x1111); // ... and only the cell
}

class SurfaceText : public DisplayTest {};

TEST_F(SurfaceText, TextOnTheScreenInTheBuiltInFont) {
    RecordingGame* game = Start(false);
    game->FillScreenRects(0x403020, nullptr, 0);
    GSurface screen;
    screen.surface = game->backBuffer;
    // The Release below gives up one reference; this one is added so that the game's own remains.
    screen.surface->AddRef();
    screen.Create(640, 480);
    // Some literals are split after a hex escape because it would otherwise swallow a following
    // hex digit: \xE7 and the a of "ais" would be read as one number.
    const char* lines[] = {
        "The quick brown fox jumps over the lazy dog.",
        "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG!",
        "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
        "Fran\xE7" "ais: \xC0 \xE9t\xE9, na\xEFve \xC7" "a; Espa\xF1ol: \xA1Se\xF1or! \xBFQu\xE9?",
        "Deutsch: \xC4rger \xFC" "ber \xDF" "e \xD6l; \x80 9,99 \xA3 5 \xA9 \xAE \xB0 \xB1 \xAB\xBB",
    };
    plat::Point at{8, 8};
    for (const char* line : lines) {
        EXPECT_EQ(screen.DrawText(line, &at, 0xFFFFFF, 0x000000), 0);
        at.y += 13;
    }
    plat::Rect band{0, 100, 640, 140};
    game->FillScreenRects(0x0000C0, &band, 1);
    plat::Point keyed{8, 110};
    screen.DrawText("Transparent background over a band", &keyed, 0x00FFFF, kTransparentTextBackground);
    // Starts 9 pixels left of the screen and has 10 of its 480 rows left, fewer than the 13 each
    // line is given above.
    plat::Point edge{-9, 470};
    screen.DrawText("Clipped at the left and bottom edges", &edge, 0x80FF80, 0x000000);
    screen.Release();
    // The qualified name calls the base class version directly, past any override in
    // RecordingGame.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "text_builtin_font.png");
}

} // namespace

// The statistics overlay: its sprite, its two-second refresh and its copy onto the screen.
#include <gtest/gtest.h>

#include <string>

#include "engine/2d/GSprite.h"
#include "engine/render/tests/RenderFixture.h"
#include "platform/headless.h"

namespace {

// Red sits in the low byte. Painted over the screen before a call, it shows which pixels the
// overlay left alone.
constexpr uint32_t kRed = 0x0000F8;

class StatsOverlay : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // With the clock frozen, time moves only through AdvanceTime, so the intervals below are
        // exact.
        plat::headless::FreezeClock(1000);
        GRasterizer* r = gEngineGlobals->rasterizer;
        r->lightmapsRebuilt = 3;
        r->polysInView = 120;
        // This and the next counter add up to the total rendered that the overlay prints: 40 + 75
        // = 115.
        r->polysClipped = 40;
        r->polysUnclipped = 75;
        r->mapPolys = 900;
    }
    // One call per frame, 41 ms apart, until the call at which more than 2000 ms have passed.
    void RunPastFirstRefresh(const char* extra) {
        // This call lets no time pass and starts the interval. After 48 steps 1968 ms have gone
        // by; the 49th makes it 2009 and sets off the refresh, which counts 50 frames in all.
        game->DrawStats(extra);
        for (int i = 0; i < 49; ++i) {
            plat::headless::AdvanceTime(41);
            game->DrawStats(extra);
        }
    }
    // The lines as the overlay should hold them, drawn on a sprite of its own.
    ResourceHandle Expected(const std::vector<std::string>& lines) {
        const ResourceHandle h = game->CreateSprite("expected", 640, 200);
        game->FillSprite(h, 0, nullptr, 1.0f);
        int y = 0;
        for (const std::string& line : lines) {
            const plat::Point at{0, y};
            game->DrawSpriteText(h, line.c_str(), &at, 0xFFFFFF, 0);
            // Lines sit 13 rows apart, hence a lineY of 26 after two lines and 39 after three.
            y += 13;
        }
        return h;
    }
    // The first row from the top at which the two sprites differ, -1 when none within the rows.
    int FirstDifferentRow(ResourceHandle a, ResourceHandle b, int rows) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 640; ++x)
                if (game->GetSpritePixel(a, x, y) != game->GetSpritePixel(b, x, y)) return y;
        return -1;
    }
    void PaintScreen(uint32_t colour) { game->FillSprite(game->screenSprite, colour, nullptr, 1.0f); }
};

// No interval has run out yet, so lineY is still 0 and no row is copied: opposite corners of the
// overlay's area keep their red.
TEST_F(StatsOverlay, TheFirstCallMakesTheSpriteAndShowsNothing) {
    PaintScreen(kRed);
    game->DrawStats(nullptr);
    GSprite* sprite = game->GetSprite(game->stats.sprite);
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->name, "__stats__");
    GameSize size;
    game->GetSpriteSize(game->stats.sprite, &size);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 200);
    EXPECT_EQ(game->stats.lineY, 0);
    EXPECT_EQ(game->GetSpritePixel(game->screenSprite, 0, 0), kRed);
    EXPECT_EQ(game->GetSpritePixel(game->screenSprite, 639, 199), kRed);
}

TEST_F(StatsOverlay, ARefreshWritesTheRateTheCountersAndTheExtraLine) {
    PaintScreen(kRed);
    RunPastFirstRefresh("cell 4: lobby");
    // 50 frames over 2009 ms.
    EXPECT_FLOAT_EQ(game->stats.fps, 50 * 1000.0f / 2009);
    EXPECT_EQ(game->stats.frames, 0u);
    EXPECT_EQ(game->stats.lineY, 39);
    // The rate is 50000 / 2009 = 24.888, printed as 24.9.
    const ResourceHandle expected =
        Expected({"fps=24.9, lmaps rebuilt=3, map polys in pvs=120, rendered clipped=40, rendered unclipped=75, "
                  "total rendered=115",
                  "Total map polys=900", "cell 4: lobby"});
    EXPECT_EQ(FirstDifferentRow(game->stats.sprite, expected, 200), -1);
    // Two blank sprites would pass the check above, so a first line with another rate has to
    // differ within its 13 rows.
    EXPECT_NE(FirstDifferentRow(game->stats.sprite, Expected({"fps=25.0"}), 13), -1) << "the text is really drawn";
    EXPECT_EQ(FirstDifferentRow(game->screenSprite, expected, 39), -1) << "the drawn rows reach the screen";
    EXPECT_EQ(game->GetSpritePixel(game->screenSprite, 0, 39), kRed) << "rows below the lines stay";
}

TEST_F(StatsOverlay, WithoutAnExtraLineTwoLinesAreDrawn) {
    RunPastFirstRefresh(nullptr);
    EXPECT_EQ(game->stats.lineY, 26);
}

// The refresh starts a new interval, and exactly 2000 ms later is not yet past it. The changed
// counter and the extra line would both show in the sprite if this call redrew it.
TEST_F(StatsOverlay, CallsBetweenRefreshesOnlyCopyTheDrawnRows) {
    RunPastFirstRefresh(nullptr);
    const ResourceHandle before = game->CreateSprite("before", 640, 200);
    game->BlitSprite(before, game->stats.sprite, nullptr, nullptr);
    gEngineGlobals->rasterizer->mapPolys = 5;
    // Wipes the copy left by the refresh, so the 26 matching rows must come from the last call.
    PaintScreen(kRed);
    plat::headless::AdvanceTime(2000);
    game->DrawStats("not drawn yet");

    EXPECT_EQ(game->stats.lineY, 26);
    EXPECT_EQ(FirstDifferentRow(game->stats.sprite, before, 200), -1) << "the sprite is not redrawn";
    EXPECT_EQ(FirstDifferentRow(game->screenSprite, before, 26), -1);
    EXPECT_EQ(game->GetSpritePixel(game->screenSprite, 5, 26), kRed);
    EXPECT_EQ(game->stats.frames, 1u);
}

TEST_F(StatsOverlay, TheNextRefreshCountsFromTheLastOne) {
    RunPastFirstRefresh(nullptr);
    // The eighth step lands on exactly 2000 ms and does not refresh; the ninth does, at a rate of
    // 4. The tenth call is then the one frame counted.
    for (int i = 0; i < 10; ++i) {
        plat::headless::AdvanceTime(250);
        game->DrawStats(nullptr);
    }
    // Frames at +250 .. +2250: the ninth (2250 ms) is the first past 2000 ms.
    EXPECT_FLOAT_EQ(game->stats.fps, 9 * 1000.0f / 2250);
    EXPECT_EQ(game->stats.frames, 1u);
}

} // namespace

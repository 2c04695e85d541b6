/*
 * These tests use sprites the way a game does, through handles and the game's sprite calls, and
 * check loading, unloading, blits, fills, outlines, text, pixel locks and saving. Small pictures
 * are written as rows of letters: File turns letters into a BMP in the in-memory file map, and
 * Letters reads a sprite back into the same form, so expected results can be seen in the test. A
 * sprite found by name reads its file on first use, while one made by CreateSprite has no file
 * behind it and stays locked. The second fixture covers the sprites that wrap the display's
 * surfaces and compares a whole composed frame with a stored image.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/2d/GSprite.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/display/PixelMasks.h"
#include "engine/display/tests/Golden.h"

namespace {

// Red is in the low byte. Each colour survives 5-6-5 unchanged, which Letter needs because it
// compares exact values. Magenta is the transparent colour.
constexpr uint32_t kMagenta = 0xF800F8, kRed = 0x0000F8, kGreen = 0x00FC00, kBlue = 0xF80000, kGrey = 0x808080;

using Rows = std::vector<std::string>;

// Starts a game for every test and turns letters into pixels and back.
class Sprites : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartGame();
    }
    // A 24-bit file from rows of letters: R red, G green, B blue, M magenta, anything else grey.
    void File(const char* name, const Rows& rows) {
        files[name] =
            bmptest::Make({.width = static_cast<int32_t>(rows[0].size()), .height = static_cast<int32_t>(rows.size())},
                          [&](int x, int y) { return Colour(rows[y][x]); });
    }
    static uint32_t Colour(char c) {
        return c == 'R' ? kRed : c == 'G' ? kGreen : c == 'B' ? kBlue : c == 'M' ? kMagenta : kGrey;
    }
    // The reverse of Colour for the five known colours. A question mark stands for any other
    // value, such as the result of a blend, so it can't pass for an expected letter.
    static char Letter(uint32_t colour) {
        return colour == kRed       ? 'R'
               : colour == kGreen   ? 'G'
               : colour == kBlue    ? 'B'
               : colour == kMagenta ? 'M'
               : colour == kGrey    ? '.'
                                    : '?';
    }
    // A new sprite of that size filled with one colour.
    ResourceHandle Filled(int width, int height, uint32_t colour) {
        // Each call makes a new sprite although the name is the same, so canvases do not share
        // pixels.
        const ResourceHandle h = game->CreateSprite("canvas", width, height);
        game->FillSprite(h, colour, nullptr, 1.0f);
        return h;
    }
    Rows Letters(ResourceHandle h) {
        GameSize size;
        // Asking for the size loads a sprite that isn't loaded yet, so Letters also works on one
        // that was just found.
        game->GetSpriteSize(h, &size);
        Rows rows(size.height, std::string(size.width, ' '));
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                rows[y][x] = Letter(game->GetSpritePixel(h, x, y));
        return rows;
    }
};

TEST_F(Sprites, ASpriteLoadsTheFileNamedAfterItOnFirstUse) {
    File("menu.bmp", {"RG", "BM", ".."});
    const ResourceHandle h = game->FindOrCreateSprite("menu", false);
    // With false, finding a sprite makes the entry but reads no file. The size query below is the
    // first use and loads it; its result, 3, matches the height.
    EXPECT_FALSE(game->GetSprite(h)->IsLoaded());
    GameSize size;
    EXPECT_EQ(game->GetSpriteSize(h, &size), 3);
    EXPECT_EQ(size.width, 2);
    EXPECT_EQ(Letters(h), (Rows{"RG", "BM", ".."}));
    // Names are compared without regard to case, so no second sprite is made.
    EXPECT_EQ(game->FindOrCreateSprite("MENU", true), h);
    EXPECT_EQ(game->resourceMissing, 0);
}

TEST_F(Sprites, AMissingFileGivesTheDefaultBitmapUnderTheSpritesOwnName) {
    File("default.bmp", {"GG"});
    const ResourceHandle h = game->FindOrCreateSprite("nowhere", true);
    EXPECT_EQ(Letters(h), (Rows{"GG"}));
    EXPECT_EQ(game->resourceMissing, 1);
    // Exactly room for the seven letters and the terminator. With a size of 4 the name is cut to
    // three letters and still terminated.
    char name[8];
    game->GetSpriteName(h, name, sizeof name);
    EXPECT_STREQ(name, "nowhere");
    game->GetSpriteName(h, name, 4);
    EXPECT_STREQ(name, "now");

    files.erase("default.bmp");
    // Passing true loads at once, so the error comes from the find itself. The name has to be new,
    // because "nowhere" already has its bitmap.
    EXPECT_EQ(FatalText([&] { game->FindOrCreateSprite("nowhere either", true); }), "Error opening default.bmp");
}

TEST_F(Sprites, CreateSpriteMakesANewLockedSpriteEvenForAKnownName) {
    const ResourceHandle a = game->CreateSprite("panel", 5, 4);
    const ResourceHandle b = game->CreateSprite("panel", 5, 4);
    EXPECT_NE(a, b);
    GSprite* sprite = game->GetSprite(a);
    EXPECT_TRUE(sprite->IsLoaded());
    // The lock from CreateSprite guards pixels that no file could bring back, which is why the
    // unload below leaves the bitmap in place.
    EXPECT_EQ(sprite->lockCount, 1);
    EXPECT_EQ(sprite->GetWidth(), 5);
    EXPECT_EQ(sprite->GetHeight(), 4);
    game->UnloadSprite(a); // locked: kept
    EXPECT_NE(sprite->bitmap, nullptr);
}

TEST_F(Sprites, UnloadingDropsThePixelsUntilTheNextUse) {
    File("icon.bmp", {"RB"});
    const ResourceHandle h = game->FindOrCreateSprite("icon", true);
    game->UnloadSprite(h);
    EXPECT_EQ(game->GetSprite(h)->bitmap, nullptr);
    // Reading a pixel is a use like any other: the sprite loads its file again without being
    // asked.
    EXPECT_EQ(game->GetSpritePixel(h, 1, 0), kBlue);
}

TEST_F(Sprites, HitTestsLookAtThePixelOnlyWhenAsked) {
    File("button.bmp", {"MRR", "RRM"});
    const ResourceHandle h = game->FindOrCreateSprite("button", false);
    // Coordinates just outside the 3 by 2 picture miss with either setting. (2, 1) is magenta and
    // so is hit by its rectangle alone, but missed when the pixel is looked at.
    const struct {
        int x, y;
        bool pixels, hit;
    } cases[] = {
        {3, 0, true, false}, {3, 0, false, false}, {-1, 0, false, false}, {0, 2, false, false},
        {2, 0, true, true},  {2, 1, true, false},  {2, 1, false, true},   {0, 0, true, false},
    };
    for (const auto& c : cases) {
        GSprite* sprite = game->GetSprite(h);
        // The flag is set or cleared for every case, so the order of the cases doesn't matter.
        sprite->flags =
            c.pixels ? (sprite->flags | GSprite::kHitTestPixels) : (sprite->flags & ~GSprite::kHitTestPixels);
        EXPECT_EQ(game->SpriteHitTest(h, plat::Point{c.x, c.y}), c.hit) << c.x << "," << c.y << " " << c.pixels;
    }
}

TEST_F(Sprites, AMagentaCornerKeysTheSpriteAndBlitsSkipTheMagentaPixels) {
    File("cursor.bmp", {"MR", "GM"});
    const ResourceHandle cursor = game->FindOrCreateSprite("cursor", true);
    EXPECT_TRUE(game->GetSprite(cursor)->flags & GSprite::kColorKeyOn);
    const ResourceHandle screen = Filled(3, 3, kBlue);
    const plat::Point at{1, 1};
    game->BlitSprite(screen, cursor, &at, nullptr);
    // Placed at (1, 1), the red and green pixels land at (2, 1) and (1, 2), and the blue shows
    // through the two magenta ones. With the key off they are copied like any other colour.
    EXPECT_EQ(Letters(screen), (Rows{"BBB", "BBR", "BGB"}));

    game->SetSpriteColorKey(cursor, false);
    game->BlitSprite(screen, cursor, &at, nullptr);
    EXPECT_EQ(Letters(screen), (Rows{"BBB", "BMR", "BGM"}));
}

TEST_F(Sprites, AColourKeySetBeforeTheFirstLoadAppliesToTheFileAndSurvivesAReload) {
    // The top-left pixel is red, so the file doesn't turn the key on by itself and it can only
    // come from the call below.
    File("hole.bmp", {"RM"});
    const ResourceHandle hole = game->FindOrCreateSprite("hole", false);
    game->SetSpriteColorKey(hole, true);
    const ResourceHandle screen = Filled(2, 1, kGreen);
    game->BlitSprite(screen, hole, nullptr, nullptr);
    EXPECT_EQ(Letters(screen), (Rows{"RG"}));

    game->UnloadSprite(hole);
    // Filling the screen again removes the first result, so the second check depends on the blit
    // made after the reload.
    game->FillSprite(screen, kGreen, nullptr, 1.0f);
    game->BlitSprite(screen, hole, nullptr, nullptr);
    EXPECT_EQ(Letters(screen), (Rows{"RG"}));
}

TEST_F(Sprites, BlitSpritePlacesAndClipsTheSourceRectangle) {
    File("tile.bmp", {"RG", "B."});
    const ResourceHandle tile = game->FindOrCreateSprite("tile", true);
    // The extreme values make sums such as left + width leave the range of int unless the clipping
    // is done with care.
    const plat::Point negative{-1, -1}, corner{3, 2}, far{INT_MAX, 0}, farLeft{INT_MIN, INT_MIN};
    // Without a point, a source rectangle lands at its own left and top: column 1 of the tile goes
    // to column 1 of the screen. Clipping a rectangle to the source does not move the point, so
    // the huge one at (3, 2) still puts the tile's first pixel there.
    const plat::Rect right{1, 0, 2, 2}, beyond{2, 0, 9, 9}, huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    const struct {
        const char* what;
        const plat::Point* point;
        const plat::Rect* rect;
        Rows expected;
    } cases[] = {
        {"whole at (0, 0)", nullptr, nullptr, {"RGMM", "B.MM", "MMMM"}},
        {"a rectangle at its own place", nullptr, &right, {"MGMM", "M.MM", "MMMM"}},
        {"a negative point", &negative, nullptr, {".MMM", "MMMM", "MMMM"}},
        {"over the corner", &corner, nullptr, {"MMMM", "MMMM", "MMMR"}},
        {"a rectangle outside the source", nullptr, &beyond, {"MMMM", "MMMM", "MMMM"}},
        {"a rectangle larger than everything", &corner, &huge, {"MMMM", "MMMM", "MMMR"}},
        {"a point far to the right", &far, nullptr, {"MMMM", "MMMM", "MMMM"}},
        {"a point far up and left", &farLeft, &huge, {"MMMM", "MMMM", "MMMM"}},
    };
    for (const auto& c : cases) {
        // The tile has no magenta, so an M in the result is a pixel the blit left alone.
        const ResourceHandle screen = Filled(4, 3, kMagenta);
        game->BlitSprite(screen, tile, c.point, c.rect);
        EXPECT_EQ(Letters(screen), c.expected) << c.what;
    }
}

TEST_F(Sprites, StretchBlitScalesAndClipsBothRectangles) {
    File("dot.bmp", {"RG", "B."});
    const ResourceHandle dot = game->FindOrCreateSprite("dot", true);
    // The scale comes from the full rectangles, before clipping. The overhanging 4 by 4 target
    // shows its first quarter, which is the red pixel doubled. The source that starts at column -1
    // leaves the target's left half untouched, since that half belongs to the column outside the
    // picture.
    const plat::Rect half{0, 0, 2, 2}, overhang{2, 2, 6, 6}, outside{4, 0, 8, 4}, leftColumn{-1, 0, 1, 2};
    const struct {
        const char* what;
        const plat::Rect* dst;
        const plat::Rect* src;
        Rows expected;
    } cases[] = {
        {"whole onto whole", nullptr, nullptr, {"RRGG", "RRGG", "BB..", "BB.."}},
        {"onto a corner", &half, nullptr, {"RGMM", "B.MM", "MMMM", "MMMM"}},
        {"over the edge", &overhang, nullptr, {"MMMM", "MMMM", "MMRR", "MMRR"}},
        {"wholly outside", &outside, nullptr, {"MMMM", "MMMM", "MMMM", "MMMM"}},
        {"a source column half outside", nullptr, &leftColumn, {"MMRR", "MMRR", "MMBB", "MMBB"}},
    };
    for (const auto& c : cases) {
        const ResourceHandle screen = Filled(4, 4, kMagenta);
        game->StretchBlitSprite(screen, dot, c.dst, c.src);
        EXPECT_EQ(Letters(screen), c.expected) << c.what;
    }
}

TEST_F(Sprites, FillSpriteFillsOrBlendsTheClippedRectangle) {
    const ResourceHandle h = Filled(3, 2, kGrey);
    const plat::Rect corner{2, 1, 10, 10};
    game->FillSprite(h, kRed, &corner, 1.0f);
    // Half black over everything: grey 0x80 becomes 0x40. The corner's red 0xF8 becomes 0x7C,
    // which five bits keep as 0x78.
    game->FillSprite(h, 0x000000, nullptr, 0.5f);
    EXPECT_EQ(game->GetSpritePixel(h, 0, 0), 0x404040u);
    EXPECT_EQ(game->GetSpritePixel(h, 2, 1), 0x000078u);
}

TEST_F(Sprites, FrameSpriteRectDrawsAOnePixelOutline) {
    // In a single pixel all four edges fall together, and it must still be drawn.
    const ResourceHandle one = Filled(1, 1, kGrey);
    game->FrameSpriteRect(one, kRed, nullptr);
    EXPECT_EQ(Letters(one), (Rows{"R"}));

    const ResourceHandle box = Filled(6, 5, kGrey);
    // Right and bottom are exclusive, so the inner outline runs over columns 1 to 4 and rows 1 to
    // 3. The overhanging one has its edges at x 3 and 8 and y -2 and 1, of which x 3 and y 1 lie
    // inside the sprite. Edges that are cut off are not moved to the sprite's border.
    const plat::Rect inner{1, 1, 5, 4}, overhanging{3, -2, 9, 2}, extreme{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    game->FrameSpriteRect(box, kBlue, &inner);
    EXPECT_EQ(Letters(box), (Rows{"......", ".BBBB.", ".B..B.", ".BBBB.", "......"}));
    game->FrameSpriteRect(box, kGreen, &overhanging); // only the bottom and left strips fall inside
    EXPECT_EQ(Letters(box), (Rows{"...G..", ".BBGGG", ".B..B.", ".BBBB.", "......"}));
    game->FrameSpriteRect(box, kRed, &extreme); // every edge outside the sprite
    EXPECT_EQ(Letters(box), (Rows{"...G..", ".BBGGG", ".B..B.", ".BBBB.", "......"}));
}

TEST_F(Sprites, LockingThePixelsTwiceAndUnlockingTwiceLeavesTheSpriteAsBefore) {
    const ResourceHandle h = Filled(3, 2, kGrey);
    GSprite* sprite = game->GetSprite(h);
    const int32_t before = sprite->lockCount;
    int32_t pitch = 0;
    uint16_t* first = game->LockSpritePixels(h, &pitch);
    ASSERT_NE(first, nullptr);
    // Three pixels of two bytes are the least a row can take; the pitch may be larger.
    EXPECT_GE(pitch, 6);
    // A second lock gives the same pixels, and the pitch may be left out. Each lock counts on the
    // sprite and needs its own unlock.
    EXPECT_EQ(game->LockSpritePixels(h, nullptr), first);
    EXPECT_EQ(sprite->lockCount, before + 2);
    first[1] = ColorToDisplayPixel(kGreen);
    game->UnlockSpritePixels(h);
    game->UnlockSpritePixels(h);
    EXPECT_EQ(sprite->lockCount, before);
    EXPECT_EQ(sprite->bitmap->lockDepth, 0u);
    EXPECT_EQ(game->GetSpritePixel(h, 1, 0), kGreen);
    game->UnlockSpritePixels(h); // one too many: the sprite's own lock goes, the pixels stay usable
    EXPECT_EQ(sprite->bitmap->lockDepth, 0u);
}

TEST_F(Sprites, GetSpritePixelOutsideTheSpriteIsZero) {
    const ResourceHandle h = Filled(2, 2, kRed);
    EXPECT_EQ(game->GetSpritePixel(h, -1, 0), 0u);
    EXPECT_EQ(game->GetSpritePixel(h, 2, 0), 0u);
    EXPECT_EQ(game->GetSpritePixel(h, 1, 1), kRed);
}

TEST_F(Sprites, ABadHandleDoesNothing) {
    const ResourceHandle bad = 0x00050007;
    const ResourceHandle real = Filled(2, 2, kRed);
    // The outputs start with values other than zero, so the checks show that a bad handle clears
    // them and does not just leave them alone.
    GameSize size{9, 9};
    EXPECT_EQ(game->GetSpriteSize(bad, &size), 0);
    EXPECT_EQ(size.width, 0);
    int32_t pitch = 9;
    EXPECT_EQ(game->LockSpritePixels(bad, &pitch), nullptr);
    EXPECT_EQ(pitch, 0);
    game->UnlockSpritePixels(bad);
    EXPECT_FALSE(game->SpriteHitTest(bad, plat::Point{0, 0}));
    EXPECT_EQ(game->GetSpritePixel(bad, 0, 0), 0u);
    EXPECT_EQ(game->SaveSpriteBMP(bad, "never.bmp"), 0);
    // Text drawing answers 0 for success, the other way round from the save above.
    EXPECT_NE(game->DrawSpriteText(bad, "x", nullptr, 0, 0), 0);
    char name[4] = "abc";
    game->GetSpriteName(bad, name, sizeof name);
    EXPECT_STREQ(name, "");
    game->FillSprite(bad, kGreen, nullptr, 1.0f);
    game->FrameSpriteRect(bad, kGreen, nullptr);
    game->SetSpriteColorKey(bad, true);
    game->BlitSprite(real, bad, nullptr, nullptr);
    game->BlitSprite(bad, real, nullptr, nullptr);
    game->StretchBlitSprite(real, bad, nullptr, nullptr);
    // Neither a blit from the bad handle nor the calls made on it may change the one real sprite.
    EXPECT_EQ(Letters(real), (Rows{"RR", "RR"}));
}

TEST_F(Sprites, TextIsDrawnWithOrWithoutItsBackground) {
    const ResourceHandle h = Filled(14, 10, kGrey);
    // One column further than the glyph's cell of 6, so the two letters have a grey column between
    // them.
    const plat::Point second{7, 0};
    EXPECT_EQ(game->DrawSpriteText(h, "l", nullptr, 0xFFFFFF, kBlue), 0);
    EXPECT_EQ(game->DrawSpriteText(h, "l", &second, 0xFFFFFF, kTransparentTextBackground), 0);
    int lit = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 6; ++x) {
            const uint32_t left = game->GetSpritePixel(h, x, y), right = game->GetSpritePixel(h, x + 7, y);
            lit += left == 0xF8FCF8;
            // The two letters must agree except where the left one has its blue background; there
            // the right one keeps the grey of the sprite.
            EXPECT_EQ(right, left == kBlue ? kGrey : left) << x << "," << y; // the same glyph, background kept
        }
    // Without this the comparison would also pass if no glyph had been drawn.
    EXPECT_GT(lit, 0);
    EXPECT_EQ(game->GetSpritePixel(h, 6, 0), kGrey); // outside the cell
}

TEST_F(Sprites, ASavedSpriteLoadsBackUnderAnotherName) {
    File("source.bmp", {"RGB", "MMR"});
    const ResourceHandle h = game->FindOrCreateSprite("source", true);
    const char* path = "sprite-save-test.bmp";
    ASSERT_EQ(game->SaveSpriteBMP(h, path), 1);
    std::FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes;
    for (int c; (c = std::fgetc(f)) != EOF;)
        bytes.push_back(static_cast<char>(c));
    std::fclose(f);
    std::remove(path);
    // The saved bytes are put into the map under a new name, so the reload goes through the normal
    // file loading and can't find the sprite already loaded.
    files["copy.bmp"] = bytes;
    EXPECT_EQ(Letters(game->FindOrCreateSprite("copy", true)), (Rows{"RGB", "MMR"}));
}

// A save replaces the old picture whole; one that cannot be written keeps it.
TEST_F(Sprites, ASaveReplacesTheOldFileWholeAndAFailedOneKeepsIt) {
    File("small.bmp", {"RG"});
    const ResourceHandle h = game->FindOrCreateSprite("small", true);
    const char* path = "sprite-replace-test.bmp";
    {
        std::FILE* old = std::fopen(path, "wb");
        ASSERT_NE(old, nullptr);
        // The old file is much longer than the new picture's 62 bytes, so anything left of it
        // would show in the size.
        std::fputs(std::string(4096, 'x').c_str(), old);
        std::fclose(old);
    }
    ASSERT_EQ(game->SaveSpriteBMP(h, path), 1);
    std::FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 54 + 8); // one row of two pixels, padded to four bytes: nothing of the old file left
    std::fclose(f);
    std::remove(path);

    // The folder doesn't exist, so the save must report failure with 0.
    EXPECT_EQ(game->SaveSpriteBMP(h, "no-such-folder/picture.bmp"), 0);
}

TEST_F(Sprites, MemoryUsageCountsThePixelsOfLoadedSprites) {
    File("wide.bmp", {"RRRRR"});
    const ResourceHandle h = game->FindOrCreateSprite("wide", false);
    GSprite* sprite = game->GetSprite(h);
    // A value that can't be right, to show that the call sets it even when there are no pixels to
    // count.
    uint32_t second = 99;
    EXPECT_EQ(sprite->MemoryUsage(second), sizeof(GSprite));
    EXPECT_EQ(second, 0u);
    // Loading adds the bitmap object to the first figure and the pixel rows to the second: here
    // the pitch times one row, plus 64.
    sprite->Load();
    EXPECT_EQ(sprite->MemoryUsage(second), sizeof(GSprite) + sizeof(GBitmap));
    EXPECT_EQ(second, static_cast<uint32_t>(sprite->GetPitch()) * 1 + 64);
}

// Starts no game in SetUp, because each test starts one with a 640 by 480 display.
class ScreenSprites : public SpriteTest {};

TEST_F(ScreenSprites, TheDisplaySetUpWrapsItsSurfacesInTheTwoScreenSprites) {
    StartGame(640, 480);
    ASSERT_NE(game->screenSprite, 0u);
    ASSERT_NE(game->primarySprite, 0u);
    GSprite* screen = game->GetSprite(game->screenSprite);
    GSprite* primary = game->GetSprite(game->primarySprite);
    EXPECT_STREQ(screen->name, "(ScreenSprite)");
    EXPECT_STREQ(primary->name, "(PrimarySprite)");
    EXPECT_EQ(screen->bitmap->surface, game->backBuffer);
    EXPECT_EQ(primary->bitmap->surface, game->primarySurface);
    EXPECT_EQ(screen->lockCount, 1);
    EXPECT_EQ(screen->GetWidth(), 640);
    EXPECT_EQ(screen->GetHeight(), 480);
    // The screen sprites can be found by name like others, and the find gives the existing one
    // without looking for a file.
    EXPECT_EQ(game->FindOrCreateSprite("(ScreenSprite)", false), game->screenSprite);

    uint32_t second = 0;
    primary->MemoryUsage(second);
    // With the renderer the fixture starts, neither screen sprite counts its pixels, as the
    // surfaces belong to the display.
    EXPECT_EQ(second, 0u);
    screen->MemoryUsage(second);
    EXPECT_EQ(second, 0u);
    const int32_t kind = game->rendererKind;
    // With this kind the screen's pixels are counted after all. The old value is put back because
    // the window change below depends on the real renderer.
    game->rendererKind = 3;
    screen->MemoryUsage(second);
    EXPECT_EQ(second, static_cast<uint32_t>(screen->GetPitch()) * 480 + 64);
    game->rendererKind = kind;

    // A new window size gives the same sprites the new surfaces.
    const ResourceHandle before = game->screenSprite;
    ASSERT_EQ(game->SetWindowSize(640, 480, 0, 1), 1);
    // Handles held by a game stay valid over the change: the sprite is kept and its bitmap is
    // given the new back buffer. The lock count must not grow with each change.
    EXPECT_EQ(game->screenSprite, before);
    EXPECT_EQ(game->GetSprite(before)->bitmap->surface, game->backBuffer);
    EXPECT_EQ(game->GetSprite(before)->lockCount, 1);
}

TEST_F(ScreenSprites, AComposedFrame) {
    StartGame(640, 480);
    const ResourceHandle screen = game->screenSprite;
    game->FillSprite(screen, 0x402010, nullptr, 1.0f);

    // A gradient drawn through the pixel lock.
    const ResourceHandle gradient = game->CreateSprite("gradient", 64, 48);
    int32_t pitch = 0;
    uint16_t* p = game->LockSpritePixels(gradient, &pitch);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            p[y * pitch / 2 + x] = ColorToDisplayPixel(static_cast<uint32_t>(x * 4 | (y * 5) << 8 | 0x600000));
    game->UnlockSpritePixels(gradient);
    const plat::Point gradientAt{16, 16};
    game->BlitSprite(screen, gradient, &gradientAt, nullptr);

    // A keyed shape from a file, the last one partly over the right edge.
    std::string shape = bmptest::Make({.width = 24, .height = 24}, [](int x, int y) {
        const int dx = x - 12, dy = y - 12;
        // A disc with a radius of just under 10. The corner lies at a squared distance of 288, so
        // it is magenta and turns the colour key on when the file loads.
        return dx * dx + dy * dy < 100 ? (dx * dy > 0 ? 0x00C0FFu : 0x2040F0u) : kMagenta;
    });
    files["ball.bmp"] = shape;
    const ResourceHandle ball = game->FindOrCreateSprite("ball", true);
    for (int i = 0; i < 4; ++i) {
        // The last ball starts at 100 + 180 + 350 = 630, so 10 of its 24 columns fit on the
        // screen.
        const plat::Point at{100 + 60 * i + (i == 3 ? 350 : 0), 40 + 20 * i};
        game->BlitSprite(screen, ball, &at, nullptr);
    }

    // A checker stretched four times, and a half-transparent band over everything.
    files["checker.bmp"] =
        bmptest::Make({.width = 4, .height = 4}, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0x000000u; });
    const ResourceHandle checker = game->FindOrCreateSprite("checker", true);
    const plat::Rect big{400, 240, 528, 368};
    game->StretchBlitSprite(screen, checker, &big, nullptr);
    const plat::Rect band{0, 200, 640, 260};
    // The band covers rows 200 to 259 and so tints the top 20 rows of the checker. It has to be
    // drawn after the stretch, since the stored image depends on this order.
    game->FillSprite(screen, 0x00FFFF, &band, 0.25f);
    const plat::Rect frame{8, 8, 632, 472};
    game->FrameSpriteRect(screen, 0x00FF00, &frame);
    game->FrameSpriteRect(screen, 0xFF00FF, nullptr);

    const plat::Point title{20, 440}, keyed{20, 454};
    game->DrawSpriteText(screen, "Sprites: blit, key, stretch, fill", &title, 0xFFFFFF, 0x000000);
    game->DrawSpriteText(screen, "Transparent background", &keyed, 0x00FFFF, kTransparentTextBackground);

    // Calls the engine's own version directly, so nothing a game class adds when presenting gets
    // into the compared image.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "sprites_composed_frame.png");
}

} // namespace

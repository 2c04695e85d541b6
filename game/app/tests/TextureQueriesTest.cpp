// The texture helpers of the queries over a display-initialised engine.
#include <gtest/gtest.h>

#include "engine/2d/tests/BmpBuilder.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/display/PixelMasks.h"
#include "engine/render/GTexture.h"
#include "game/app/GameQueries.h"
#include "game/data/GameFont.h"
#include "game/data/tests/TextLayoutTestSupport.h"

namespace {

// Red is in the lowest byte and blue in the highest, so magenta has both outer bytes set.
constexpr uint32_t kRed = 0x0000F8, kGreen = 0x00FC00, kMagenta = 0xF800F8;

// Each test starts with a running game, 16-bit textures and a small source picture with three
// colours to tell apart.
class TextureQueriesTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartGame();
        SetTextureMasks(Format4444());
        // Left half magenta (the key colour), right half green, one red corner.
        files["src.bmp"] = bmptest::Make({.width = 16, .height = 8}, [](int x, int y) {
            // The corner is tested first; otherwise it would fall into the green half.
            return x == 15 && y == 7 ? kRed : x < 8 ? kMagenta : kGreen;
        });
    }
    // Reads one texel of the top level, which must be loaded already. The pitch is in bytes and a
    // texel takes two, hence the halving: with a pitch of 32, (15, 7) is element 7 * 16 + 15 =
    // 127. The value is copied out before the surface is unlocked.
    uint16_t Raw(ResourceHandle texture, int x, int y) {
        GTextureSurface& s = *game->GetTexture(texture)->levels[0];
        const uint16_t v = s.Lock()[y * s.pitch / 2 + x];
        s.Unlock();
        return v;
    }
};

} // namespace

TEST_F(TextureQueriesTest, SizesLoadTheTexture) {
    const ResourceHandle src = game->FindOrCreateTexture("src", false);
    int32_t width = 0, height = 0;
    // Nothing has loaded the picture explicitly, so the size query itself must do it.
    GetTextureSize(src, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    EXPECT_TRUE(game->GetTexture(src)->IsLoaded());
    // The outputs still hold 16 and 8 here, so a width of 0 shows that the call wrote it.
    GetTextureSize(0, &width, &height);
    EXPECT_EQ(width, 0) << "no texture";
}

TEST_F(TextureQueriesTest, DuplicatesAreNumberedCopiesOfTheSameSize) {
    const ResourceHandle src = game->FindOrCreateTexture("src", false);
    // Declarators in one statement are evaluated from left to right, so the first copy gets the
    // lower number.
    const ResourceHandle first = DuplicateTexture(src), second = DuplicateTexture(src);
    ASSERT_NE(first, 0u);
    char a[40], b[40];
    game->GetTextureName(first, a, sizeof a);
    game->GetTextureName(second, b, sizeof b);
    int na = 0, nb = 0;
    ASSERT_EQ(std::sscanf(a, "(CreateTexture%d)", &na), 1) << a;
    ASSERT_EQ(std::sscanf(b, "(CreateTexture%d)", &nb), 1) << b;
    EXPECT_EQ(nb, na + 1);
    int32_t width = 0, height = 0;
    GetTextureSize(first, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    // One sample from each colour area: magenta, green and the red corner.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{9, 3}, std::pair{15, 7}})
        EXPECT_EQ(Raw(first, x, y), Raw(src, x, y));
    EXPECT_EQ(DuplicateTexture(0), 0u);
}

TEST_F(TextureQueriesTest, CopyingWithLoadSkipsTheKeyColour) {
    const ResourceHandle src = game->FindOrCreateTexture("src", false);
    const ResourceHandle plain = game->CreateTexture("plain", 32, 32);
    const ResourceHandle keyed = game->CreateTexture("keyed", 32, 32);
    // The value of an untouched texel, used below to tell copied from skipped.
    const uint16_t empty = Raw(plain, 4, 2);
    EXPECT_EQ(CopyTexture(plain, src, 4, 2, false), 1);
    EXPECT_NE(Raw(plain, 4, 2), empty) << "the magenta half is copied too";
    // With the offset (4, 2), source texel (15, 7) lands on (19, 9).
    EXPECT_EQ(Raw(plain, 19, 9), Raw(src, 15, 7));
    // The next copy starts from an unloaded source and has to load it itself.
    game->GetTexture(src)->Unload();
    EXPECT_EQ(CopyTexture(keyed, src, 4, 2, true), 1);
    EXPECT_EQ(Raw(keyed, 4, 2), empty) << "key colour skipped";
    EXPECT_EQ(Raw(keyed, 19, 9), Raw(src, 15, 7));
}

namespace {

// Only the font cache matters here.
class FontSource : public GameStateSource {
public:
    // There is no setup to return a reference to, so a drawing path that asked for it would stop
    // the test run at once.
    const GameSetup& GetQuerySetup() const override { std::abort(); }
    const Preferences& GetQueryPrefs() const override { std::abort(); }
    int32_t GetDisplayDevice() const override { return 2; }
    bool IsChangeTrackingOn() const override { return true; }
    bool IsCustomCampaignPlaying() const override { return false; }
    Font* GetQueryFont(const char* name) const override { return std::string(name) == "plain" ? font : nullptr; }
    Font* font = nullptr;
};

} // namespace

TEST_F(TextureQueriesTest, TextIsDrawnCentredIntoTheTexture) {
    files["plain.bmp"] = ui_test::MakeFontFile(ui_test::PlainFont());
    files["plate.bmp"] = bmptest::Make({.width = 32, .height = 8}, [](int, int) { return kGreen; });
    Font font("plain");
    FontSource source;
    source.font = &font;
    SetGameStateSource(&source);
    const ResourceHandle plate = game->FindOrCreateTexture("plate", false);
    // Called only to load the plate, so that Raw can read it; both outputs may be null.
    GetTextureSize(plate, nullptr, nullptr);
    const uint16_t green = Raw(plate, 0, 0);
    DrawTextOnTexture(plate, "missing", "D", 0);
    EXPECT_EQ(Raw(plate, 15, 3), green) << "no such font: nothing drawn";
    DrawTextOnTexture(plate, "plain", "D", 0);
    // Font and source are locals of this test, so the global pointer is cleared before they go.
    SetGameStateSource(nullptr);
    // The start values lie outside the plate's 32 columns, so the first differing texel replaces
    // both.
    int drawn = 0, firstX = 99, lastX = -1;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            if (Raw(plate, x, y) != green) {
                ++drawn;
                firstX = std::min(firstX, x);
                lastX = std::max(lastX, x);
            }
    EXPECT_GT(drawn, 0);
    // Columns run from 0 to 31, so centred text has first + last = 31. An odd width cannot meet
    // that exactly: 14..18 gives 32, which the tolerance of 1 allows.
    EXPECT_LE(std::abs(firstX + lastX - 31), 1) << "centred: " << firstX << ".." << lastX;
}

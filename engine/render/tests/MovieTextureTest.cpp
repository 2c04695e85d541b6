#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/2d/GMovie.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/display/PixelMasks.h"
#include "engine/render/GTexture.h"

namespace {

// bars.avi (made by avimake): 8 frames of 32x24, bars of 8 pixels (red, green,
// blue, yellow) moving 4 pixels a frame, a 4x4 grey marker (level 32 x frame) top-left.
const std::string kBars = std::string(VESK_TEST_FIXTURES) + "/bars.avi";
constexpr uint32_t kRed = 0x0000F8, kYellow = 0x00FCF8, kWhite = 0xF8FCF8;

// The movie found as a native path, as a directory of the search paths gives it.
class MovieFile : public FileManager {
public:
    GMemStream* Open(const char*) override { return nullptr; }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        const bool found = std::string(name) == "intro.avi";
        std::snprintf(buffer, size, "%s", found ? kBars.c_str() : "");
        return found;
    }
};

// A game with a white 64x64 texture of four mip levels and the movie, silent.
class MovieTexture : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        gEngineGlobals->fileManager->Add(new MovieFile);
        StartGame(640, 480);
        textureHandle = game->CreateTexture("wall", 64, 64);
        GTexture& t = Texture();
        GSurface* top = t.Level(0);
        ASSERT_NE(top, nullptr);
        uint16_t* p = top->Lock();
        for (int y = 0; y < top->height; ++y)
            for (int x = 0; x < top->width; ++x)
                p[static_cast<size_t>(y) * (top->pitch / 2) + x] = ColorToDisplayPixel(0xFFFFFF);
        top->Unlock();
        t.levelCount = GTexture::kMaxLevels;
        t.BuildMipChain();
        ASSERT_EQ(t.levelCount, 4);
        movie = game->FindOrCreateMovie("intro.avi", false, true);
    }
    GTexture& Texture() { return *game->GetTexture(textureHandle); }
    // The colour 0x00BBGGRR of a texel of the first level.
    uint32_t Texel(int x, int y) {
        GSurface& level = *Texture().Level(0);
        const uint16_t* p = level.Lock();
        const uint16_t v = p[static_cast<size_t>(y) * (level.pitch / 2) + x];
        level.Unlock();
        return DisplayPixelToColor(v);
    }
    // The frame whose marker the first level shows at (x, y).
    int MarkerFrame(int x, int y) { return static_cast<int>(Texel(x, y) & 0xFF) / 32; }

    ResourceHandle textureHandle = 0, movie = 0;
};

TEST_F(MovieTexture, AMoviePlaysIntoTheFirstLevelOfATextureAtItsPosition) {
    game->PlayMovie(movie, textureHandle, {8, 4}, 0, nullptr, 0, 1);
    EXPECT_EQ(Texture().levelCount, 1) << "the mip levels are dropped: they would show the old image";
    EXPECT_EQ(MarkerFrame(8, 4), 0);
    EXPECT_EQ(Texel(8, 10), kRed);
    EXPECT_EQ(Texel(7, 10), kWhite) << "outside the frame the texture keeps its texels";
    EXPECT_EQ(Texel(40, 28), kWhite);
    for (int i = 0; i < 3; ++i)
        game->UpdateMovie(movie);
    EXPECT_EQ(MarkerFrame(8, 4), 3);
    EXPECT_EQ(game->GetSpritePixel(game->screenSprite, 0, 0) & 0xFF, 0u) << "not the screen";
}

TEST_F(MovieTexture, AStretchedMovieCoversTheWholeTextureWhateverThePosition) {
    game->PlayMovie(movie, textureHandle, {50, 50}, 0, nullptr, 1, 1);
    EXPECT_EQ(MarkerFrame(0, 0), 0);
    EXPECT_EQ(Texel(63, 63), kYellow); // the frame's last column, scaled by two
    EXPECT_EQ(Texel(0, 20), kRed);
}

} // namespace

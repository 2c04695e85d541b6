// The sprite table's alpha questions answered by real textures on a display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/2d/tests/BmpBuilder.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/display/PixelMasks.h"
#include "engine/render/GTexture.h"
#include "game/app/GameTableAssets.h"
#include "game/data/GameTables.h"
#include "game/data/SpriteDataTable.h"

namespace {

constexpr uint32_t kKey = 0xF800F8, kRed = 0x0000F8;

// Uncompressed 32-bit true colour with alpha, rows bottom-up.
std::string Tga(int side, uint8_t alpha) {
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = static_cast<char>(side);
    s[14] = static_cast<char>(side);
    s[16] = 32;
    for (int i = 0; i < side * side; ++i)
        s += std::string{'\0', '\0', '\xF8', static_cast<char>(alpha)};
    return s;
}

class GameTableAssetsAlpha : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartGame();
        SetTextureMasks(Format4444());
        // Half the texels are the colour key.
        files["flare.bmp"] = bmptest::Make({.width = 16, .height = 16}, [](int x, int) { return x < 8 ? kKey : kRed; });
        files["glass.tga"] = Tga(16, 0x80);
        assets = std::make_unique<GameTableAssets>(*game);
        SetTableAssets(assets.get());
        SetGameTables(&tables);
    }
    void TearDown() override {
        SetGameTables(nullptr);
        tables.Registry().Clear();
        SetTableAssets(nullptr);
        assets.reset();
        SpriteTest::TearDown();
    }
    SpriteData* Sprite(const char* name) {
        files["sprites.dat"] = "Sprites\n{\n default flare 0 facing 0 0 8 8 1.0 255 add\n"
                               " glow flare 0 facing 0 0 8 8 1.0 255 blend\n"
                               " pane glass 0 facing 0 0 8 8 1.0 255 normal\n"
                               " haze flare 0 facing 0 0 8 8 1.0 128 normal\n}\n";
        return GetSpriteData(name);
    }
    // The alpha of texel (x, 0) of level 0, in 4 bits.
    int AlphaAt(const char* texture, int x) {
        GTexture* t = game->GetTexture(game->FindOrCreateTexture(texture, true));
        GTextureSurface& level = *t->levels[0];
        const uint16_t texel = level.Lock()[x];
        level.Unlock();
        return texel >> 12; // 4-4-4-4, alpha on top
    }
    bool HasAlpha(const char* texture) {
        GTexture* t = game->GetTexture(game->FindOrCreateTexture(texture, true));
        return t && t->Level(0) && (t->Level(0)->flags & GTextureSurface::kAlphaKind);
    }

    std::unique_ptr<GameTableAssets> assets;
    GameTables tables;
};

} // namespace

// With the engine's alpha blending on, a blended sprite's texture gets the colour key as its alpha.
TEST_F(GameTableAssetsAlpha, ABlendedSpriteOverAnOpaqueTextureGetsAnAlphaChannelWhenTheEngineAsks) {
    game->alphaBlending = 1;
    SpriteData* glow = Sprite("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->alphaMode, kAlphaChannel);
    ASSERT_TRUE(HasAlpha("flare"));
    EXPECT_EQ(AlphaAt("flare", 0), 0) << "the key is see-through";
    EXPECT_EQ(AlphaAt("flare", 12), 15) << "the rest is solid, not luminance";
}

TEST_F(GameTableAssetsAlpha, WithoutTheEnginesAskingTheTextureStaysOpaque) {
    game->alphaBlending = 0;
    SpriteData* glow = Sprite("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->alphaMode, kAlphaBlend);
    EXPECT_FALSE(HasAlpha("flare"));
}

// A plain sprite learns from its texture whether it has an alpha channel.
TEST_F(GameTableAssetsAlpha, APlainSpriteTakesTheTexturesOwnAlpha) {
    game->alphaBlending = 0; // the blended sprite of the file leaves its texture alone
    SpriteData* pane = Sprite("pane");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->alphaMode, kAlphaChannel);
    SpriteData* haze = Sprite("haze");
    ASSERT_NE(haze, nullptr);
    EXPECT_EQ(haze->alphaMode, kAlphaConstant);
}

/*
 * Checks the three ways a GPolySprite can reach the screen: a blit when it has a sprite, a blended
 * fill for a flat rectangle under a software rasteriser, and otherwise a four-vertex fan handed to
 * the rasteriser. A recording rasteriser is swapped into the engine globals, so a test can count
 * draws and read the vertices, while blits and fills are read back from the screen sprite. The
 * fixture has to start the engine before it can save the engine's rasteriser, and puts that back
 * before shutdown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/2d/GSprite.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/render/GPolySprite.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GTexture.h"

namespace {

// Keeps the last quad it was asked to draw.
class RecordingRasterizer : public GRasterizer {
public:
    // The two kinds differ in this argument alone, so the choice Render makes between fill and
    // quad rests on it.
    explicit RecordingRasterizer(bool software) : GRasterizer(1024, software ? 65535.0f : 1.0f) {}
    void SetMode(int m) override { mode = m; }
    void SetTexture(GTextureSurface* surface, int) override { bound = surface; }
    void DrawPrimitive(uint32_t type, uint32_t, const void* vertices, uint32_t count, uint32_t) override {
        ++draws;
        primitive = type;
        // The vertices are copied because the caller's array need not outlive the call; the cast
        // relies on them being GScreenVertex.
        const auto* v = static_cast<const GScreenVertex*>(vertices);
        quad.assign(v, v + count);
    }
    void DrawIndexedPrimitive(uint32_t, uint32_t, const void*, uint32_t, const uint16_t*, uint32_t, uint32_t) override {
    }

    int mode = -1, draws = 0;
    uint32_t primitive = 0;
    GTextureSurface* bound = nullptr;
    std::vector<GScreenVertex> quad;
};

class PolySprites : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartGame(640, 480);
        engineRasterizer_ = gEngineGlobals->rasterizer;
    }
    // Runs after the test body, when a recorder on its stack is already gone but the global still
    // points to it.
    void TearDown() override {
        // The engine deletes its own rasteriser at shutdown; hand it back.
        gEngineGlobals->rasterizer = engineRasterizer_;
        SpriteTest::TearDown();
    }
    void Use(RecordingRasterizer& r) { gEngineGlobals->rasterizer = &r; }
    uint32_t ScreenPixel(int x, int y) { return game->GetSpritePixel(game->screenSprite, x, y); }

private:
    GRasterizer* engineRasterizer_ = nullptr;
};

TEST_F(PolySprites, SetStoresEverythingAndAMissingRectangleIsEmpty) {
    GPolySprite p("hud");
    const plat::Rect r{1, 2, 3, 4};
    EXPECT_EQ(p.Set(plat::Point{5, 6}, &r, 0x80FF0000, 7, 9), 9u);
    EXPECT_EQ(p.rect.right, 3);
    EXPECT_EQ(p.position.y, 6);
    EXPECT_EQ(p.sprite, 7u);
    // The rectangle still holds 1, 2, 3, 4 here, so null has to clear it, not leave it alone.
    p.Set(plat::Point{5, 6}, nullptr, 0, 0, 0);
    EXPECT_EQ(p.rect.left | p.rect.top | p.rect.right | p.rect.bottom, 0);
    EXPECT_STREQ(p.TypeName(), "polysprite");
}

TEST_F(PolySprites, WithASpriteOnlyTheSpriteIsBlitted) {
    RecordingRasterizer hardware(false);
    Use(hardware);
    files["icon.bmp"] =
        bmptest::Make({.width = 4, .height = 2}, [](int x, int) { return x < 2 ? 0x0000F8u : 0xF80000u; });
    const ResourceHandle icon = game->FindOrCreateSprite("icon", true);
    GPolySprite p("hud");
    // Picks the part of the sprite to show: columns 2 and 3, the blue half, which land on x 100
    // and 101 and leave 102 untouched.
    const plat::Rect right{2, 0, 4, 2};
    p.Set(plat::Point{100, 50}, &right, 0xFFFFFFFF, icon, 0);
    p.Render(nullptr);
    EXPECT_EQ(hardware.draws, 0);
    EXPECT_EQ(ScreenPixel(100, 50), 0xF80000u);
    EXPECT_EQ(ScreenPixel(101, 51), 0xF80000u);
    EXPECT_EQ(ScreenPixel(102, 50), 0u);
}

TEST_F(PolySprites, UnderTheSoftwareRasteriserAFlatRectangleIsAFill) {
    RecordingRasterizer software(true);
    Use(software);
    game->FillSprite(game->screenSprite, 0x000000, nullptr, 1.0f);
    GPolySprite p("tint");
    // Offsets from the position, right and bottom exclusive: -2 to 2 around x 10 fills columns 8
    // to 11, and -1 to 1 around y 10 fills rows 9 and 10.
    const plat::Rect r{-2, -1, 2, 1};
    p.Set(plat::Point{10, 10}, &r, 0x80F80000, 0, 0); // half-opaque red, ARGB
    p.Render(nullptr);
    EXPECT_EQ(software.draws, 0);
    EXPECT_EQ(ScreenPixel(8, 9), 0x000078u); // red blended halfway, red in the low byte
    EXPECT_EQ(ScreenPixel(11, 10), 0x000078u);
    EXPECT_EQ(ScreenPixel(12, 10), 0u);
    // Position plus edge passes INT32_MAX, so the sum does not fit in 32 bits.
    const plat::Rect far{INT32_MAX - 1, 0, INT32_MAX, 1};
    p.Set(plat::Point{INT32_MAX, 0}, &far, 0xFFFFFFFF, 0, 0);
    p.Render(nullptr); // far outside: nothing, and no overflow
    EXPECT_EQ(ScreenPixel(639, 0), 0u);
}

TEST_F(PolySprites, OtherwiseAQuadWithTheColourAndTextureCoordinates) {
    RecordingRasterizer hardware(false);
    Use(hardware);
    GPolySprite flat("flat");
    const plat::Rect r{0, 0, 16, 8};
    flat.Set(plat::Point{20, 30}, &r, 0x40112233, 0, 0);
    flat.Render(nullptr);
    ASSERT_EQ(hardware.draws, 1);
    EXPECT_EQ(hardware.primitive, kTriangleFan);
    EXPECT_EQ(hardware.bound, nullptr);
    ASSERT_EQ(hardware.quad.size(), 4u);
    // x, y, u, v, from the top left corner round the rectangle; without a texture the coordinates
    // run from 0 to 1.
    const float corners[4][4] = {{20, 30, 0, 0}, {36, 30, 1, 0}, {36, 38, 1, 1}, {20, 38, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        const GScreenVertex& v = hardware.quad[i];
        EXPECT_EQ(v.x, corners[i][0]) << i;
        EXPECT_EQ(v.y, corners[i][1]) << i;
        EXPECT_EQ(v.u, corners[i][2]) << i;
        EXPECT_EQ(v.v, corners[i][3]) << i;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.diffuse, 0x40112233u);
        EXPECT_EQ(v.specular, 0xFF000000u);
    }

    // A texture, loaded on first use, maps the rectangle onto its pixels.
    files["panel.bmp"] = bmptest::Make({.width = 32, .height = 16}, [](int, int) { return 0x808080u; });
    const ResourceHandle panel = game->FindOrCreateTexture("panel", false);
    GPolySprite textured("textured");
    const plat::Rect part{8, 4, 24, 12};
    textured.Set(plat::Point{0, 0}, &part, 0xFFFFFFFF, 0, panel);
    textured.Render(nullptr);
    ASSERT_EQ(hardware.draws, 2);
    EXPECT_TRUE(game->GetTexture(panel)->IsLoaded());
    EXPECT_EQ(hardware.bound, game->GetTexture(panel)->levels[0].get());
    // Rectangle edges divided by the texture's size: 8 / 32 and 4 / 16 give 0.25, 24 / 32 and 12 /
    // 16 give 0.75.
    EXPECT_EQ(hardware.quad[0].u, 0.25f);
    EXPECT_EQ(hardware.quad[0].v, 0.25f);
    EXPECT_EQ(hardware.quad[2].u, 0.75f);
    EXPECT_EQ(hardware.quad[2].v, 0.75f);
}

} // namespace

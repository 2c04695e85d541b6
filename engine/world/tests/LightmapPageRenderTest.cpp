// Lightmap pages reach the device as texture surfaces holding their texels.
#include "engine/render/GTextureSurface.h"
#include "engine/render/tests/RenderFixture.h"
#include "engine/world/GLightmapPage.h"
#include "engine/world/WorldRender.h"

namespace {

// Checks that a lightmap page turns into a texture surface with the same texels, that a changed
// page updates that surface, and that mono pages are marked differently from coloured ones.
// Surfaces are kept between calls, so they are released after each test, before the base class
// tears down.
class LightmapPageRenderTest : public RenderTest {
protected:
    void TearDown() override {
        ReleaseLightmapPageSurfaces();
        RenderTest::TearDown();
    }
    static uint16_t TexelOf(GTextureSurface& s, int x, int y) {
        const uint16_t* p = s.Lock();
        // The pitch is in bytes and a texel takes two, hence the division by 2.
        const uint16_t texel = p ? p[y * s.pitch / 2 + x] : 0;
        s.Unlock();
        return texel;
    }
};

TEST_F(LightmapPageRenderTest, SurfaceHoldsThePageTexelsAndFollowsItsRewrites) {
    GLightmapPage page(false);
    page.texels[0] = 0x1234;
    page.texels[5 * GLightmapPage::kSize + 7] = 0xBEEF;
    GTextureSurface* surface = LightmapPageSurface(&page);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, GLightmapPage::kSize);
    EXPECT_EQ(TexelOf(*surface, 0, 0), 0x1234);
    EXPECT_EQ(TexelOf(*surface, 7, 5), 0xBEEF) << "row by row, whatever the surface's pitch";
    page.texels[0] = 0x4321;
    // The raised revision tells the next call that the texels changed and the kept surface must be
    // refilled.
    ++page.revision;
    EXPECT_EQ(LightmapPageSurface(&page), surface) << "one surface per page";
    EXPECT_EQ(TexelOf(*surface, 0, 0), 0x4321);
    EXPECT_EQ(LightmapPageSurface(nullptr), nullptr);
}

TEST_F(LightmapPageRenderTest, MonoPagesTakeTheAlphaKind) {
    GLightmapPage colour(false), mono(true);
    GTextureSurface* a = LightmapPageSurface(&colour);
    GTextureSurface* b = LightmapPageSurface(&mono);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->flags & GTextureSurface::kAlphaKind);
    EXPECT_TRUE(b->flags & GTextureSurface::kAlphaKind);
}

} // namespace

/*
 * Feeds polygons, lines and boxes to render contexts and checks what reaches the rasteriser. A
 * recording rasteriser keeps each draw in one list and each polygon held back for later in
 * another, so the tests can read back projected positions, colours, modes and textures. Contexts
 * come from the rasteriser's own pool and need Init before use, which sets their clip planes,
 * colour scale and parent. On the way through, vertices are clipped if asked, projected, given
 * their colour and fog, and then drawn or deferred. Corner limits, portal planes and the ordering
 * of faces by texture are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/Clip.h"
#include "engine/render/GTexture.h"
#include "engine/render/tests/RenderFixture.h"

namespace {

// The recording rasteriser inside a frame and one context of its pool.
class Pipeline : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        fake = UseFake();
    }
    // Takes the next context of the pool and has Init build the view's own six planes: near, far
    // and four sides. A null scale means the engine's colour scale is used.
    GRenderContext& Frustum(const float* scale = nullptr) {
        GRenderContext& c = fake->contexts[fake->contextCount++];
        EXPECT_EQ(c.Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 0, 6, 1, nullptr, scale), 1);
        return c;
    }
    // With no planes at all, points at any depth reach projection, which the tests of projection
    // and fog rely on.
    GRenderContext& Unclipped() {
        GRenderContext& c = fake->contexts[fake->contextCount++];
        EXPECT_EQ(c.Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 0, 0, 0, nullptr, nullptr), 1);
        return c;
    }
    // A regular polygon of n corners around (0, 0) at depth z.
    static std::vector<GScreenVertex> Ring(int n, float radius, float z) {
        std::vector<GScreenVertex> v;
        for (int i = 0; i < n; ++i) {
            // Corner 0 lies at angle 0, at (radius, 0), which lets a test push that one corner
            // through the right plane.
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
            v.push_back(At(radius * std::cos(a), radius * std::sin(a), z));
        }
        return v;
    }

    FakeRasterizer* fake = nullptr;
};

TEST_F(Pipeline, ProjectionPutsTheViewEdgesOnTheViewportEdges) {
    GRenderContext& c = Unclipped();
    for (float z : {10.0f, 100.0f, 1500.0f}) {
        // The view's edges lie at x = z and y = z, so these points project to the centre, the
        // right edge and the top at every depth: x is 320 + 320 * z / z = 640.
        const GScreenVertex v[3] = {At(0, 0, z), At(z, 0, z), At(0, z, z)};
        fake->draws.clear();
        c.DrawPolygon(v, 3, nullptr, 0, 1, 255, 0, 0);
        ASSERT_EQ(fake->draws.size(), 1u);
        const auto& p = fake->draws[0].vertices;
        EXPECT_FLOAT_EQ(p[0].x, 320.0f) << z;
        EXPECT_FLOAT_EQ(p[0].y, 240.0f) << z;
        EXPECT_FLOAT_EQ(p[1].x, 640.0f) << z;
        EXPECT_FLOAT_EQ(p[1].y, 240.0f) << z;
        EXPECT_FLOAT_EQ(p[2].x, 320.0f) << z;
        EXPECT_FLOAT_EQ(p[2].y, 0.0f) << z;
        // Only the depth value is biased, not the position. At z = 10 rhw is 1 / 8.5, while x
        // stays at 640; dividing by 8.5 there too would give about 696.
        EXPECT_FLOAT_EQ(p[0].rhw, 1.0f / (z - 1.5f)) << "world faces are biased by 1.5";
        EXPECT_FLOAT_EQ(p[0].z, fake->zOffset + fake->zScale * p[0].rhw);
    }
    EXPECT_EQ(fake->polysUnclipped, 3);
}

TEST_F(Pipeline, CullBoxTellsOutsideInsideAndCrossing) {
    GRenderContext& c = Frustum();
    // The expected answer is 0 for a box wholly outside, 1 for wholly inside and 2 for one that
    // crosses a plane. In the third case the left plane runs through x = -100 at z = 100, between
    // -150 and -50.
    struct Case {
        GBounds box;
        int expected;
    };
    const Case cases[] = {
        {{{-1, -1, -10}, {1, 1, -5}}, 0},      // behind the near plane
        {{{-1, -1, 100}, {1, 1, 110}}, 1},     // straight ahead
        {{{-150, -1, 100}, {-50, 1, 110}}, 2}, // across the left plane
        {{{-1, -1, 2500}, {1, 1, 2600}}, 0},   // past the far plane
        {{{-5, -5, 0}, {5, 5, 20}}, 2},        // across the near plane
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.CullBox(k.box), k.expected) << k.box.min.x << " " << k.box.min.z;
}

TEST_F(Pipeline, ColourScaleSplitsIntoDiffuseAndOverbright) {
    GRenderContext& c = Unclipped();
    // Each channel is split at 1. Red 1.5 gives a full 0xFF in diffuse and the excess 0.5 as 0x7F
    // in overbright; blue 0.5 gives 0x7F and no excess. The stored scale is the clamped one, so
    // red reads back as 1.
    c.SetColorScale(1.5f, 1.0f, 0.5f);
    EXPECT_EQ(c.diffuse, 0xFFFFFF7Fu);
    EXPECT_EQ(c.overbright, 0xFF7F0000u);
    EXPECT_EQ(fake->overBright, 1);
    EXPECT_FLOAT_EQ(c.colourScale[0], 1.0f);
    EXPECT_FLOAT_EQ(c.colourScale[2], 0.5f);
    // A scale with no excess has to clear the rasteriser's flag again, or it would stay set from
    // the call before.
    c.SetColorScale(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(c.diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(c.overbright, 0xFF000000u);
    EXPECT_EQ(fake->overBright, 0);
}

TEST_F(Pipeline, InitTakesTheEnginesScaleAndFailsWithoutPlaneMemory) {
    // Set before the context is made, because Init reads the engine's scale when it is given none.
    game->colourScale[1] = 0.5f;
    GRenderContext& c = Unclipped();
    EXPECT_EQ(c.diffuse, 0xFFFF7FFFu);
    EXPECT_EQ(c.parent, &c);
    // Leaves about 1024 bytes of scratch memory, too few for a hundred planes but enough for six.
    // The failed Init does not keep the same context from being set up afterwards.
    ASSERT_NE(fake->AllocScratch(GRasterizer::kDirect3DScratchBytes - 1024), nullptr);
    GRenderContext& d = fake->contexts[5];
    EXPECT_EQ(d.Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 0, 100, 0, &c, nullptr), 0);
    EXPECT_EQ(d.Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 0, 6, 1, &c, nullptr), 1);
    EXPECT_EQ(d.parent, &c);
    // A plane's distance is normal · point + d, so -6 puts the near plane at z = 6, and 1990 with
    // a normal facing back puts the far plane at z = 1990.
    EXPECT_FLOAT_EQ(d.planes[0].d, -6.0f);
    EXPECT_FLOAT_EQ(d.planes[1].d, 1990.0f);
}

TEST_F(Pipeline, ModeSixteenDrawsWhiteWhateverTheScale) {
    const float half[3] = {0.5f, 0.5f, 0.5f};
    GRenderContext& c = Frustum(half);
    const GScreenVertex v[3] = {At(0, 0, 50), At(10, 0, 50), At(0, 10, 50)};
    c.DrawPolygon(v, 3, nullptr, 0, 16, 0x80, 1, 1);
    c.DrawPolygon(v, 3, nullptr, 0, 1, 0x80, 1, 1);
    ASSERT_EQ(fake->draws.size(), 2u);
    // Mode 16 ignores the scale of a half but still takes its alpha from the argument, 0x80. Mode
    // 1 scales the colour: 0.5 * 255 is cut to 0x7F.
    EXPECT_EQ(fake->draws[0].vertices[0].diffuse, 0x80FFFFFFu);
    EXPECT_EQ(fake->draws[1].vertices[0].diffuse, 0x807F7F7Fu);
    EXPECT_EQ(fake->polysClipped, 2);
}

TEST_F(Pipeline, ADeferrablePolygonIsDeferredOnlyWithTheFlag) {
    GRenderContext& c = Frustum();
    const GScreenVertex v[3] = {At(0, 0, 50), At(10, 0, 50), At(0, 10, 50)};
    c.DrawPolygon(v, 3, nullptr, 0, 9, 255, 1, 0);
    EXPECT_EQ(fake->draws.size(), 1u);
    EXPECT_EQ(fake->deferredCount, 0);
    // The fourth argument allows deferring, but the mode decides too: mode 9 is held back here,
    // and mode 1 on the next line is still drawn at once.
    c.DrawPolygon(v, 3, nullptr, 1, 9, 255, 1, 0);
    c.DrawPolygon(v, 3, nullptr, 1, 1, 255, 1, 0); // opaque: never deferred
    EXPECT_EQ(fake->draws.size(), 2u);
    ASSERT_EQ(fake->deferredCount, 1);
    const DeferredPolygon& d = fake->deferred[0];
    EXPECT_EQ(d.mode, 9);
    EXPECT_EQ(d.depth, 0.0f);
    EXPECT_EQ(d.vertexCount, 3);
    EXPECT_EQ(d.face, nullptr);
    // The record keeps the transform's address, so the transform has to live until the deferred
    // polygons are drawn. The vertices are already projected, as x = 320 shows.
    EXPECT_EQ(d.transform, &kIdentityTransform);
    EXPECT_FLOAT_EQ(d.vertices[0].x, 320.0f);
}

TEST_F(Pipeline, FogStartsAtSevenTenthsOfTheFarDistance) {
    GRenderContext& c = Unclipped();
    c.SetColorScale(1.5f, 1, 1);
    struct Case {
        float z;
        uint32_t specular;
    };
    // Fog takes only the top byte, from 0xFF at 1400 down to 0x00 at 2000, so 1700 is halfway at
    // 0x80 and 5000 stays at 0. The lower bytes keep the overbright red of the 1.5 scale.
    const Case cases[] = {{100, 0xFF7F0000}, {1400, 0xFF7F0000}, {1700, 0x807F0000}, {5000, 0x007F0000}};
    for (const Case& k : cases) {
        const GScreenVertex v[3] = {At(0, 0, k.z), At(1, 0, k.z), At(0, 1, k.z)};
        fake->draws.clear();
        c.DrawTexturedPolygon(v, 3, nullptr, 0, 0xFFFFFFFF, 1);
        ASSERT_EQ(fake->draws.size(), 1u);
        EXPECT_EQ(fake->draws[0].vertices[0].specular, k.specular) << k.z;
        EXPECT_FLOAT_EQ(fake->draws[0].vertices[0].rhw, 1.0f / k.z) << "sprites have no bias";
    }
}

TEST_F(Pipeline, PolygonsWithMoreCornersThanTheBuffersHoldAreRefused) {
    GRenderContext& c = Frustum();
    // One corner too many and exactly the limit. A radius of 10 at depth 100 is well inside the
    // view, so clipping adds no corners and the count alone decides.
    const auto big = Ring(kPipelineVertices + 1, 10, 100), fits = Ring(kPipelineVertices, 10, 100);
    std::vector<GVector> bigPoints, fitPoints;
    for (const GScreenVertex& v : big)
        bigPoints.push_back(GVector{v.x, v.y, v.z});
    for (const GScreenVertex& v : fits)
        fitPoints.push_back(GVector{v.x, v.y, v.z});
    // Each case takes both forms of the polygon, because the seal wants plain points and the
    // others want vertices.
    struct Case {
        const char* name;
        std::function<void(const std::vector<GScreenVertex>&, const std::vector<GVector>&)> draw;
    };
    const Case cases[] = {
        {"polygon", [&](auto& v, auto&) { c.DrawPolygon(v.data(), int(v.size()), nullptr, 0, 1, 255, 1, 0); }},
        {"textured", [&](auto& v, auto&) { c.DrawTexturedPolygon(v.data(), int(v.size()), nullptr, 0, ~0u, 1); }},
        {"sky", [&](auto& v, auto&) { c.DrawSkyPolygon(v.data(), int(v.size()), nullptr); }},
        {"seal", [&](auto&, auto& p) { DrawMirrorSeal(p.data(), int(p.size())); }},
    };
    for (const Case& k : cases) {
        fake->draws.clear();
        k.draw(big, bigPoints);
        EXPECT_TRUE(fake->draws.empty()) << k.name;
        // The same call with one corner fewer has to draw, which shows that the refusal came from
        // the count.
        k.draw(fits, fitPoints);
        EXPECT_EQ(fake->draws.size(), 1u) << k.name;
    }
    // Defer has a limit of its own, that of the clip buffer, and reports a refusal by returning
    // false.
    EXPECT_FALSE(fake->Defer(Ring(kClipBufferVertices + 1, 10, 100).data(), kClipBufferVertices + 1, nullptr, nullptr,
                             0, 0, 9, nullptr));
    EXPECT_EQ(fake->deferredCount, 0);
}

TEST_F(Pipeline, APolygonThatClippingWouldGrowPastTheBufferIsDropped) {
    GRenderContext& c = Frustum();
    // 99 corners, the one at angle 0 poking through the right plane: the cut adds a corner.
    auto ring = Ring(kPipelineVertices, 10, 100);
    // At depth 100 the right plane is at x = 100. Clipping swaps this corner for two points on the
    // plane, 99 - 1 + 2 = 100, one more than fits, and the whole polygon is given up rather than
    // cut short.
    ring[0].x = 101;
    c.DrawPolygon(ring.data(), kPipelineVertices, nullptr, 0, 1, 255, 1, 0);
    EXPECT_TRUE(fake->draws.empty());
}

TEST_F(Pipeline, PortalPlanesOfAMirroredParentFaceTheOtherWay) {
    GRenderContext& parent = Frustum();
    GRenderContext& mirroredParent = Frustum();
    mirroredParent.mirrored = 1;
    // Wound clockwise as the eye sees it, as portals are.
    const GVector portal[4] = {{-10, -10, 50}, {-10, 10, 50}, {10, 10, 50}, {10, -10, 50}};
    const GPlane plane{{0, 0, 1}, -50};
    // Set up with room for six planes but without the view's own, since BuildPortalPlanes fills
    // them: the portal's plane, the far plane and one for each of the four edges.
    GRenderContext& a = fake->contexts[fake->contextCount++];
    GRenderContext& b = fake->contexts[fake->contextCount++];
    ASSERT_EQ(a.Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 0, 6, 0, &parent, nullptr), 1);
    ASSERT_EQ(b.Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 1, 6, 0, &mirroredParent, nullptr), 1);
    a.BuildPortalPlanes(parent, portal, 4, plane);
    b.BuildPortalPlanes(mirroredParent, portal, 4, plane);
    // The far plane is taken over from the parent; the sides, 2 to 5, come from the portal's edges
    // and are turned round under a mirrored parent.
    EXPECT_FLOAT_EQ(a.planes[1].d, parent.planes[1].d);
    for (int i = 2; i < 6; ++i) {
        EXPECT_FLOAT_EQ(a.planes[i].normal.x, -b.planes[i].normal.x) << i;
        EXPECT_FLOAT_EQ(a.planes[i].normal.z, -b.planes[i].normal.z) << i;
        EXPECT_NEAR(a.planes[i].normal.Length(), 1.0f, 1e-6) << i;
    }
    EXPECT_FLOAT_EQ(a.planes[0].normal.z, 1.0f);
    EXPECT_FLOAT_EQ(b.planes[0].normal.z, -1.0f);
    // The first plane sits 0.001 from the portal along its own normal, at z = 50.001 for a and
    // 49.999 for b. A corner moved by that much must lie on it, and the tolerance is small enough
    // to notice a missing offset.
    for (const GRenderContext* ctx : {&a, &b}) {
        GVector beyond;
        portal[0].Add(GVector{ctx->planes[0].normal.x * 0.001f, 0, ctx->planes[0].normal.z * 0.001f}, beyond);
        EXPECT_NEAR(ctx->planes[0].Distance(beyond), 0.0f, 1e-5);
    }
    // A point inside the portal's pyramid, past the portal, is in front of every plane.
    const GVector inside{0, 0, 80};
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(a.planes[i].Distance(inside), 0.0f) << i;
}

TEST_F(Pipeline, IndexedTrianglesDrawAtOnceOrDeferByTextureAndAlpha) {
    GRenderContext& c = Unclipped();
    GTexture opaque("opaque"), alpha("alpha");
    opaque.Create(8, 8, kOpaqueTexture);
    alpha.Create(8, 8, kAlphaTexture);
    std::vector<GScreenVertex> v = {{10, 10, 0.5f, 0.01f, 0xFFFFFFFF, 0, 0, 0},
                                    {20, 10, 0.5f, 0.01f, 0xFFFFFFFF, 0, 0, 0},
                                    {20, 20, 0.5f, 0.01f, 0xFFFFFFFF, 0, 0, 0},
                                    {10, 20, 0.5f, 0.01f, 0xFFFFFFFF, 0, 0, 0}};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 9, 0, 2, 3, 1};
    c.DrawIndexedTriangles(v.data(), 4, indices, 10, &opaque, 0);
    ASSERT_EQ(fake->draws.size(), 1u);
    EXPECT_EQ(fake->draws[0].type, kTriangleList);
    EXPECT_EQ(fake->draws[0].indices.size(), 9u); // whole triples only
    EXPECT_EQ(fake->modes.back(), 1);
    // The fog is written into the caller's own vertices. Depth is 1 / rhw, here 1 / 0.01 = 100,
    // far short of the 1400 where fog begins.
    EXPECT_EQ(v[0].specular, 0xFF000000u); // depth 100: no fog

    c.DrawIndexedTriangles(v.data(), 4, indices, 10, &alpha, 0);
    ASSERT_EQ(fake->deferredCount, 2); // the triple with index 9 is skipped
    EXPECT_EQ(fake->deferred[0].mode, 9);
    EXPECT_FLOAT_EQ(fake->deferred[1].depth, 100.0f);
    // The second record is the triple 0, 2, 3, so its last vertex is v[3], with x = 10.
    EXPECT_EQ(fake->deferred[1].vertices[2].x, 10.0f);

    // One translucent vertex is enough to defer this triangle although its texture is opaque, and
    // it gets mode 12 instead of the alpha texture's 9. Four indices make one triple.
    v[0].diffuse = 0x80FFFFFF;
    c.DrawIndexedTriangles(v.data(), 4, indices, 4, &opaque, 0);
    ASSERT_EQ(fake->deferredCount, 3);
    EXPECT_EQ(fake->deferred[2].mode, 12);
    EXPECT_EQ(fake->draws.size(), 1u);
}

TEST_F(Pipeline, LinesAreClippedAsSegmentsAndDrawnUntextured) {
    GRenderContext& c = Frustum();
    // The last point is in front of the eye but short of the near plane at z = 6, so the segment
    // from -50 to 1 has no part left to draw.
    const GScreenVertex v[4] = {At(0, 0, 50), At(10, 0, 50), At(0, 0, -50), At(0, 0, 1)};
    const uint16_t pairs[] = {0, 1, 2, 3, 0, 7, 1};
    c.DrawLines(v, 4, pairs, 7, 0xFF00FF00);
    ASSERT_EQ(fake->draws.size(), 1u); // behind the eye: gone; index 7: skipped; the odd index: no pair
    EXPECT_EQ(fake->draws[0].type, kLineList);
    EXPECT_EQ(fake->draws[0].vertices[1].specular, 0xFFFFFFFFu);
    EXPECT_EQ(fake->draws[0].vertices[1].diffuse, 0xFF00FF00u);
    EXPECT_EQ(fake->draws[0].mode, 3);
    EXPECT_EQ(fake->draws[0].stage0, nullptr);
    // One call shows that the draw itself set the null texture, rather than finding the stage
    // empty.
    EXPECT_EQ(fake->textureCalls, 1);
}

TEST_F(Pipeline, TheSkyIsNotClippedByNearOrFarAndDrawsAtTheFarDepth) {
    const float bright[3] = {1.25f, 1, 1};
    GRenderContext& c = Frustum(bright);
    // Depth 5000 is far beyond the far plane at 1990, so an ordinary clip would remove the whole
    // triangle.
    const GScreenVertex v[3] = {At(-10, -10, 5000), At(10, -10, 5000), At(0, 10, 5000)};
    c.DrawSkyPolygon(v, 3, nullptr);
    ASSERT_EQ(fake->draws.size(), 1u);
    const GScreenVertex& p = fake->draws[0].vertices[0];
    EXPECT_EQ(p.z, 1.0f);
    EXPECT_EQ(p.diffuse, c.diffuse);
    // The red excess 0.25 * 255 is cut to 0x3F. The top byte stays 0xFF: the sky takes no fog,
    // though other polygons at this depth are fully fogged.
    EXPECT_EQ(p.specular, 0xFF3F0000u);
    EXPECT_EQ(fake->draws[0].mode, 4);
}

TEST_F(Pipeline, MirrorSealsAndScreenQuadsUseTheirModes) {
    const GVector seal[3] = {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}};
    DrawMirrorSeal(seal, 3);
    ASSERT_EQ(fake->draws.size(), 1u);
    EXPECT_EQ(fake->draws[0].mode, 6);
    EXPECT_EQ(fake->draws[0].vertices[0].diffuse, 0x08FF0000u);
    // Seals are biased by half a unit away from the eye, the opposite way to world faces: depth 10
    // gives 1 / 10.5.
    EXPECT_FLOAT_EQ(fake->draws[0].vertices[0].rhw, 1.0f / 10.5f);
    const GScreenVertex quad[4] = {At(0, 0, 0), At(10, 0, 0), At(10, 10, 0), At(0, 10, 0)};
    // The 99 shows up neither in the mode, which is 5, nor in the number of vertices, which is 4.
    DrawScreenQuad(quad, 99, nullptr);
    ASSERT_EQ(fake->draws.size(), 2u);
    EXPECT_EQ(fake->draws[1].mode, 5);
    EXPECT_EQ(fake->draws[1].vertices.size(), 4u);
}

TEST_F(Pipeline, VertexColoursAreScaledChannelByChannel) {
    const float scale[3] = {0.5f, 1.0f, 0.25f};
    GRenderContext& c = Frustum(scale);
    GScreenVertex v[2] = {At(0, 0, 1, 0x80FF8040), At(0, 0, 1, 0x01010101)};
    // For the first vertex red 0xFF halves to 0x7F, green 0x80 stays and blue 0x40 drops to 0x10.
    // Alpha is left alone.
    c.ScaleVertexColours(v, 2);
    EXPECT_EQ(v[0].diffuse, 0x807F8010u);
    EXPECT_EQ(v[1].diffuse, 0x01000100u); // scaled in place: red's half step falls below its field
}

TEST_F(Pipeline, TheMultitextureDrawUsesTheTwoTextureBuffer) {
    GRenderContext& c = Frustum();
    GTexture texture("t");
    texture.Create(8, 8, kOpaqueTexture);
    GTextureSurface* lightmap = texture.Level(0);
    // This draw takes no vertex pointer, only a count, so the rasteriser's shared buffer has to be
    // filled before the call. The last two values are the second texture's coordinates.
    fake->twoTextureVertices[0] = GScreenVertex2{0, 0, 50, 1, 0xFFFFFFFF, 0, 0, 0, 0.25f, 0.5f};
    fake->twoTextureVertices[1] = GScreenVertex2{10, 0, 50, 1, 0xFFFFFFFF, 0, 1, 0, 0.75f, 0.5f};
    fake->twoTextureVertices[2] = GScreenVertex2{0, 10, 50, 1, 0xFFFFFFFF, 0, 0, 1, 0.25f, 1.0f};
    c.DrawPolygonMultitexture(3, &texture, lightmap, 1, 255, 1, 0);
    ASSERT_EQ(fake->draws.size(), 1u);
    EXPECT_EQ(fake->draws[0].format, kScreenVertex2Format);
    EXPECT_EQ(fake->draws[0].mode, -1);
    EXPECT_EQ(fake->draws[0].stage1, lightmap);
    EXPECT_FLOAT_EQ(fake->draws[0].vertices2[1].u2, 0.75f);
    // A single draw adds two to the count when it carries two textures.
    EXPECT_EQ(fake->polysClipped, 2);
}

// Faces 0 and 2 share a texture, which gives the equal case. At namespace scope the lambda can
// read the table without a capture.
const uint32_t gFaceTextures[3] = {3, 1, 3};

TEST_F(Pipeline, FacesCompareByTheirTextures) {
    // With no lookup set, all faces must compare as equal instead of calling through null.
    EXPECT_EQ(CompareFacesByTexture(0, 1), 0); // no cell being read
    SetFaceTextureLookup([](uint16_t f) { return gFaceTextures[f]; });
    EXPECT_EQ(CompareFacesByTexture(0, 1), 1);
    EXPECT_EQ(CompareFacesByTexture(1, 0), -1);
    EXPECT_EQ(CompareFacesByTexture(0, 2), 0);
    // The lookup outlives the test unless it is cleared here.
    SetFaceTextureLookup(nullptr);
}

} // namespace

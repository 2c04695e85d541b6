// Drawing the pieces of decals after their face, through a render context.
#include "GDecalTestSupport.h"
#include "engine/render/tests/RenderFixture.h"
#include "engine/world/WorldRender.h"

namespace {

constexpr GVector kWestNormal{1, 0, 0};
constexpr GVector kWestMiddle{0, 64, 128};

class DecalDrawTest : public DecalTest {
protected:
    void SetUp() override {
        DecalTest::SetUp();
        LoadScene(kHall);
        face = &world->faces[FaceAt(*world, kWestMiddle, kWestNormal)];
        raster = new FakeRasterizer;
        gEngineGlobals->rasterizer = raster;
        context.transform = &kIdentityTransform;
        context.world = world; // the decals' records are found through the world's scene
    }
    void TearDown() override {
        delete raster;
        gEngineGlobals->rasterizer = nullptr;
        DecalTest::TearDown();
    }
    // A decal on the west wall, shifted along it so that pieces do not cover each other.
    uint32_t Stamp(int kind, int value, float shift) {
        GDecal decal(scene.Add(nullptr, kind, 0, value), {0, 64, 128 + shift}, {-1, 0, 0}, {0, 1, 0}, 32, 16, 8, 0, 0);
        Apply(decal);
        return decal.handle;
    }

    GSolidFace* face = nullptr;
    FakeRasterizer* raster = nullptr;
    GRenderContext context;
};

TEST_F(DecalDrawTest, PiecesAreDrawnInTheirOrderWithTheirRecordsModeAndValue) {
    Stamp(9, 0x80, -40);
    Stamp(0, 0x40, 40);
    DrawDecalFragments(context, *face, false, nullptr);
    ASSERT_EQ(raster->draws.size(), 2u);
    const struct {
        int mode;
        uint32_t alpha;
    } expected[] = {{11, 0x80}, {2, 0x40}};
    for (size_t i = 0; i < 2; ++i) {
        const DrawRecord& d = raster->draws[i];
        EXPECT_EQ(d.mode, expected[i].mode) << i;
        EXPECT_EQ(d.format, kScreenVertexFormat);
        ASSERT_EQ(d.vertices.size(), 4u);
        EXPECT_EQ(d.vertices[0].diffuse >> 24, expected[i].alpha) << i;
    }
}

TEST_F(DecalDrawTest, APieceWhoseDecalWasRemovedIsDroppedWhenDrawn) {
    const uint32_t gone = Stamp(2, 255, -40);
    const uint32_t kept = Stamp(2, 255, 40);
    scene.Remove(gone);
    ASSERT_EQ(Fragments(*face).size(), 2u) << "nothing goes before the face is drawn";
    DrawDecalFragments(context, *face, false, nullptr);
    EXPECT_EQ(raster->draws.size(), 1u);
    const auto left = Fragments(*face);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->handle, kept);
    // A decal whose slot was taken again by another record stays gone too.
    scene.Remove(kept);
    scene.records[static_cast<size_t>(DecalHandleIndex(kept))] = std::make_unique<DecalRecord>(nullptr, 2, 0, 0);
    DrawDecalFragments(context, *face, false, nullptr);
    EXPECT_EQ(face->decals, nullptr);
}

TEST_F(DecalDrawTest, WithALightmapPageThePieceTakesTwoStagesUnlessItModulates) {
    auto* page = reinterpret_cast<GTextureSurface*>(0x1000);
    Stamp(12, 255, -40); // drawn in mode 14, with the page
    Stamp(15, 255, 40);  // mode 16: one stage
    const GDecalFragment& first = *face->decals;
    DrawDecalFragments(context, *face, false, page);
    ASSERT_EQ(raster->draws.size(), 2u);
    const DrawRecord& both = raster->draws[0];
    EXPECT_EQ(both.mode, -14);
    EXPECT_EQ(both.format, kScreenVertex2Format);
    EXPECT_EQ(both.stage1, page);
    ASSERT_EQ(both.vertices2.size(), first.count);
    for (uint32_t i = 0; i < first.count; ++i) {
        EXPECT_FLOAT_EQ(both.vertices2[i].u, first.vertices[i].u);
        EXPECT_FLOAT_EQ(both.vertices2[i].u2, first.second[2 * i]);
        EXPECT_FLOAT_EQ(both.vertices2[i].v2, first.second[2 * i + 1]);
    }
    EXPECT_EQ(raster->draws[1].mode, 16);
    EXPECT_EQ(raster->draws[1].format, kScreenVertexFormat);
}

TEST_F(DecalDrawTest, FaceDrawingDrawsPiecesThroughTheFacesOwnView) {
    Stamp(2, 255, 0);
    const GDecalFragment& piece = *face->decals;
    // The view of a moved solid: its own frame put before the camera's.
    GFaceView view;
    view.transform.Translate(0, 0, 500);
    RenderFaceRasterizer faces(*raster, context, nullptr);
    faces.DrawDecals(*face, view, false, nullptr);
    ASSERT_EQ(raster->draws.size(), 1u);
    ASSERT_EQ(raster->draws[0].vertices.size(), piece.count);
    // Projected with rhw = 1 / (z - 1.5), which the placement moved.
    EXPECT_NEAR(raster->draws[0].vertices[0].rhw, 1 / (piece.vertices[0].z + 500 - 1.5f), 1e-6f);
}

} // namespace

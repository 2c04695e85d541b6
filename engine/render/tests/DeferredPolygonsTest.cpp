/*
 * Checks the list of deferred polygons: the order they are drawn in, its limits, and how
 * lightmaps, decals and transforms are applied to each record. The tests add triangles to a fake
 * rasteriser, have a context draw the list and then inspect the recorded draws. A triangle carries
 * its id in its first x, which is how the order is read back. Faces are stubs, and a stub source,
 * registered for the length of each test, answers the list's questions about them and notes what
 * it was asked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/display/GMultitextureShader.h"
#include "engine/render/GTexture.h"
#include "engine/render/tests/RenderFixture.h"

namespace {

// A world face as the list sees it; the list only passes its address back to the source.
struct FaceStub {
    DeferredFaceInfo info;
    // Null stands for a face whose lightmap page cannot be had.
    GTextureSurface* page = nullptr;
    int pageLookups = 0;
    std::vector<GTextureSurface*> decalPages; // the page each decal drawing was given
    // The context's transform at the moment of each decal drawing.
    std::vector<const GTransform*> transforms;
};

// A stub is not a real face, so the pointer must not be dereferenced as one. StubSource casts it
// back to FaceStub before use.
GSolidFace* AsFace(FaceStub& stub) {
    return reinterpret_cast<GSolidFace*>(&stub);
}

class StubSource : public DeferredFaceSource {
public:
    DeferredFaceInfo Describe(const GSolidFace& face) override { return reinterpret_cast<const FaceStub&>(face).info; }
    GTextureSurface* LightmapPage(GRenderContext&, GSolidFace& face) override {
        auto& stub = reinterpret_cast<FaceStub&>(face);
        ++stub.pageLookups;
        return stub.page;
    }
    void DrawDecals(GRenderContext& context, GSolidFace& face, GTextureSurface* page) override {
        auto& stub = reinterpret_cast<FaceStub&>(face);
        stub.decalPages.push_back(page);
        stub.transforms.push_back(context.transform);
    }
};

class Deferred : public RenderTest {
protected:
    // The base set-up comes first, as it makes the game that the rest relies on. The context is
    // taken from the fake's pool by hand, so contextCount is raised here to mark the slot as used.
    void SetUp() override {
        RenderTest::SetUp();
        SetDeferredFaceSource(&source);
        fake = UseFake();
        context = &fake->contexts[fake->contextCount++];
        ASSERT_EQ(context->Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 0, 0, 0, nullptr, nullptr), 1);
        texture.Create(8, 8, kOpaqueTexture);
        page.Create(8, 8, kOpaqueTexture);
    }
    void TearDown() override {
        // The source is a member of this fixture, so the list must let go of it before the fixture
        // is destroyed.
        SetDeferredFaceSource(nullptr);
        RenderTest::TearDown();
    }
    // A triangle whose first x is its id.
    bool Add(int id, int mode, float depth, FaceStub* face = nullptr, float u = 0,
             const GTransform* transform = &kIdentityTransform) {
        // The texture coordinates run from u to u + 1 and from 0.5 to 1.5; the lightmap tests
        // compute their expected values from these.
        const GScreenVertex v[3] = {{static_cast<float>(id), 0, 0.5f, 1, 0xFFFFFFFF, 0, u, 0.5f},
                                    {static_cast<float>(id) + 1, 0, 0.5f, 1, 0xFFFFFFFF, 0, u + 1, 0.5f},
                                    {static_cast<float>(id), 1, 0.5f, 1, 0xFFFFFFFF, 0, u, 1.5f}};
        // False when the list or the scratch arena has no room.
        return fake->Defer(v, 3, &texture, face ? AsFace(*face) : nullptr, depth, 0, mode, transform);
    }
    void DrawAll() { context->DrawDeferredList(fake->deferred, fake->deferredCount); }
    // A draw with two coordinate sets fills vertices2 and leaves vertices empty, so the id is read
    // from whichever is there.
    std::vector<int> DrawnIds() const {
        std::vector<int> ids;
        for (const DrawRecord& d : fake->draws)
            ids.push_back(static_cast<int>(d.vertices.empty() ? d.vertices2[0].x : d.vertices[0].x));
        return ids;
    }
    // Without the shader a lightmap needs a pass of its own. The pointer is cleared so that
    // nothing uses or deletes the shader again.
    void NoShader() {
        delete game->multitextureShader;
        game->multitextureShader = nullptr;
    }

    StubSource source;
    FakeRasterizer* fake = nullptr;
    GRenderContext* context = nullptr;
    GTexture texture{"texture"};
    GTexture page{"page"};
};

// By depth alone polygon 1 at 100 would go first; its mode 17 outranks that.
TEST_F(Deferred, AdditivePolygonsGoLastWhateverTheirDepth) {
    Add(1, 17, 100);
    Add(2, 9, 1);
    DrawAll();
    EXPECT_EQ(DrawnIds(), (std::vector<int>{2, 1}));
    EXPECT_EQ(fake->modes, (std::vector<int>{9, 17}));
}

// The mirror is the nearer of the two and was added last, so only its flag can bring it to the
// front.
TEST_F(Deferred, AMirrorFaceGoesFirst) {
    FaceStub mirror;
    mirror.info.flags = kDeferredFaceMirror;
    Add(1, 9, 100);
    Add(2, 12, 1, &mirror);
    DrawAll();
    EXPECT_EQ(DrawnIds(), (std::vector<int>{2, 1}));
}

TEST_F(Deferred, FartherPolygonsAreDrawnFirst) {
    Add(50, 9, 50);
    Add(10, 9, 10);
    Add(30, 9, 30);
    DrawAll();
    EXPECT_EQ(DrawnIds(), (std::vector<int>{50, 30, 10}));
    // The list sets a transform for each record and must put the context's own back at the end.
    EXPECT_EQ(context->transform, &kIdentityTransform);
}

// A comparison with NaN is false both ways, which would make the order inconsistent if NaN were
// not given a fixed depth.
TEST_F(Deferred, EqualDepthsKeepTheOrderTheyWereAddedIn) {
    for (int id = 1; id <= 6; ++id)
        Add(id, 9, id % 2 ? 5.0f : NAN);
    DrawAll();
    EXPECT_EQ(DrawnIds(), (std::vector<int>{1, 3, 5, 2, 4, 6})); // NaN sorts as depth 0
}

// Sorting needs a consistent order, so every pair and triple of a mixed list is tried: additive
// and mirror records, repeated depths, NaN and a negative. The check is stricter than the name
// says: of two different records exactly one goes before the other, so there are no ties.
TEST_F(Deferred, TheOrderIsAStrictWeakOrder) {
    FaceStub mirror;
    mirror.info.flags = kDeferredFaceMirror;
    const float depths[] = {3, 3, 1, NAN, 7, 0, 3, -2};
    for (int i = 0; i < 16; ++i)
        Add(i, i % 5 == 0 ? 17 : 9, depths[i % 8], i % 3 == 0 ? &mirror : nullptr);
    const int n = fake->deferredCount;
    auto before = [&](int a, int b) { return DeferredDrawsBefore(&fake->deferred[a], &fake->deferred[b]); };
    for (int a = 0; a < n; ++a) {
        EXPECT_FALSE(before(a, a));
        for (int b = 0; b < n; ++b) {
            if (a != b) {
                EXPECT_NE(before(a, b), before(b, a)) << a << " " << b;
            }
            for (int c = 0; c < n; ++c) {
                if (before(a, b) && before(b, c)) {
                    EXPECT_TRUE(before(a, c)) << a << " " << b << " " << c;
                }
            }
        }
    }
}

TEST_F(Deferred, TheListHoldsFiveThousandAndDropsTheNext) {
    // Depths fall from 5000 to 1 as the ids rise, so id 4999 is the nearest and must be drawn
    // last. The refused polygon at depth 0 would otherwise have followed it.
    for (int i = 0; i < GRasterizer::kDeferredCapacity; ++i)
        ASSERT_TRUE(Add(i, 9, static_cast<float>(GRasterizer::kDeferredCapacity - i)));
    EXPECT_FALSE(Add(5000, 9, 0));
    EXPECT_EQ(fake->deferredCount, GRasterizer::kDeferredCapacity);
    DrawAll();
    ASSERT_EQ(fake->draws.size(), 5000u);
    EXPECT_EQ(DrawnIds().back(), 4999);
}

TEST_F(Deferred, AFullScratchArenaDropsThePolygon) {
    // Uses up the arena from which Defer takes room for a polygon. A refused polygon must not be
    // counted either.
    while (fake->AllocScratch(4096)) {
    }
    EXPECT_FALSE(Add(1, 9, 1));
    EXPECT_EQ(fake->deferredCount, 0);
}

TEST_F(Deferred, NothingHappensWithoutRecordsOrWithoutBlending) {
    context->DrawDeferredList(fake->deferred, 0);
    EXPECT_TRUE(fake->Untouched());
    Add(1, 9, 1);
    game->alphaBlending = 0;
    DrawAll();
    EXPECT_TRUE(fake->Untouched());
}

// The flow offset is taken off u before the lightmap's scale and offset are applied: at phase
// 0.25, (1.25 - 0.25) * 0.5 + 0.1 = 0.6, and at phase 0.5 the same. The v coordinate does not
// scroll: 1.5 * 0.25 + 0.2 = 0.575.
TEST_F(Deferred, AScrollingFacesLightmapStaysFixedOnTheWall) {
    ASSERT_NE(game->multitextureShader, nullptr);
    game->lightingMode = 4;
    FaceStub face;
    face.info = DeferredFaceInfo{kDeferredFaceFlowing, true, 0.5f, 0.25f, 0.1f, 0.2f};
    face.page = page.Level(0);
    std::vector<float> lightmapU;
    for (float phase : {0.25f, 0.5f}) {
        game->textureFlowOffset = phase;
        // Each round must see only its own polygon. The face's decalPages is not cleared, so it
        // holds two entries at the end.
        fake->deferredCount = 0;
        fake->draws.clear();
        Add(1, 9, 1, &face, 1.0f + phase); // the texture has moved with the phase
        DrawAll();
        ASSERT_EQ(fake->draws.size(), 1u);
        const DrawRecord& d = fake->draws[0];
        EXPECT_EQ(d.format, kScreenVertex2Format);
        // The minus sign means mode 9 with the lightmap on the second stage, all in one draw.
        EXPECT_EQ(d.mode, -9);
        EXPECT_EQ(d.stage1, face.page);
        EXPECT_FLOAT_EQ(d.vertices2[0].u, 1.0f + phase);
        EXPECT_FLOAT_EQ(d.vertices2[2].v2, 1.5f * 0.25f + 0.2f);
        lightmapU.push_back(d.vertices2[0].u2);
    }
    EXPECT_FLOAT_EQ(lightmapU[0], 0.6f);
    EXPECT_FLOAT_EQ(lightmapU[1], 0.6f);
    EXPECT_EQ(face.decalPages, (std::vector<GTextureSurface*>{face.page, face.page}));
}

// The second draw repeats the polygon in mode 7 with the page as its texture and the lightmap
// coordinates as its only set. The u is 1.0 * 0.5 + 0.1 = 0.6; had the flow offset been taken off,
// it would be 0.35. The decals are given no page in this case.
TEST_F(Deferred, WithoutAShaderTheLightmapIsASecondPass) {
    NoShader();
    game->lightingMode = 4;
    game->textureFlowOffset = 0.5f;
    FaceStub face;
    face.info = DeferredFaceInfo{0, true, 0.5f, 0.25f, 0.1f, 0.2f}; // not flowing: no scroll
    face.page = page.Level(0);
    Add(1, 9, 1, &face, 1.0f);
    DrawAll();
    ASSERT_EQ(fake->draws.size(), 2u);
    EXPECT_EQ(fake->draws[0].mode, 9);
    EXPECT_EQ(fake->draws[0].stage0, texture.Level(0));
    EXPECT_EQ(fake->draws[1].mode, 7);
    EXPECT_EQ(fake->draws[1].stage0, face.page);
    EXPECT_FLOAT_EQ(fake->draws[1].vertices[0].u, 1.0f * 0.5f + 0.1f);
    EXPECT_EQ(face.decalPages, (std::vector<GTextureSurface*>{nullptr}));
}

// The page is asked for once, and a null answer leaves the mode positive: one plain draw in mode
// 12.
TEST_F(Deferred, AFaceWhoseCellLacksThePageIsDrawnWithoutItsLightmap) {
    game->lightingMode = 4;
    FaceStub face;
    face.info = DeferredFaceInfo{0, true, 1, 1, 0, 0};
    Add(1, 12, 1, &face);
    DrawAll();
    ASSERT_EQ(fake->draws.size(), 1u);
    EXPECT_EQ(fake->draws[0].mode, 12);
    EXPECT_EQ(face.pageLookups, 1);
}

// The page is still looked up once, although lighting mode 3 draws nothing with it.
TEST_F(Deferred, OutsideLightmappedLightingTheCellIsStampedButNoLightmapDrawn) {
    NoShader();
    game->lightingMode = 3;
    FaceStub face;
    face.info = DeferredFaceInfo{0, true, 1, 1, 0, 0};
    face.page = page.Level(0);
    Add(1, 9, 1, &face);
    DrawAll();
    EXPECT_EQ(fake->draws.size(), 1u);
    EXPECT_EQ(face.pageLookups, 1);
}

// A null transform is passed on as null and not replaced by the identity or by the previous
// record's transform.
TEST_F(Deferred, EachRecordIsDrawnWithItsOwnTransform) {
    GTransform moved = kIdentityTransform;
    moved.Translate(1, 2, 3);
    FaceStub a, b;
    Add(1, 9, 2, &a, 0, &moved);
    Add(2, 9, 1, &b, 0, nullptr);
    DrawAll();
    EXPECT_EQ(a.transforms, (std::vector<const GTransform*>{&moved}));
    EXPECT_EQ(b.transforms, (std::vector<const GTransform*>{nullptr}));
    EXPECT_EQ(context->transform, &kIdentityTransform);
}

} // namespace

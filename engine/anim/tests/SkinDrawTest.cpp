#include "SkinTestSupport.h"

namespace {

class SkinDrawTest : public SkinTest {
protected:
    // The triangle seen from the eye, and the same triangle wound the other way.
    static figgen::MeshDesc TwoSided() {
        figgen::MeshDesc m = TriangleMesh();
        m.corners.insert(m.corners.end(), {{0, 0, 1, 0}, {1, 1, 1, 0}, {2, 2, 1, 0}});
        m.faces = {{0, 1, 2}, {3, 5, 4}};
        m.groups = {{0, 0, 2, 0}};
        m.normalLists = {{0}, {1}};
        return m;
    }
    RecordingTarget Draw(GSkin* skin, const GSkinView& view) {
        RecordingTarget target;
        skin->Draw(view, target);
        return target;
    }
};

TEST_F(SkinDrawTest, OutsideLightmappedModeEveryVertexIsWhite) {
    GSkin* skin = MakeSkin(TriangleMesh());
    game->lightingMode = 3;
    skin->vertexColours[0] = 0x12345678;
    GSkinView view = View();
    view.lightmapsLoaded = true;
    const RecordingTarget target = Draw(skin, view);
    EXPECT_EQ(skin->vertexColours[0], 0xFFFFFFFFu);
    ASSERT_EQ(target.calls.size(), 1u);
    for (const GScreenVertex& v : target.calls[0].vertices)
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
}

TEST_F(SkinDrawTest, OpacityGoesIntoEveryVertexAlpha) {
    for (uint32_t opacity : {128u, 255u}) {
        GSkin* skin = MakeSkin(TriangleMesh());
        skin->materials.At(0)->opacity = opacity;
        const RecordingTarget target = Draw(skin, View());
        ASSERT_EQ(target.calls.size(), 1u);
        for (const GScreenVertex& v : target.calls[0].vertices)
            EXPECT_EQ(v.diffuse, opacity == 128 ? 0x80FFFFFFu : 0xFFFFFFFFu) << opacity;
    }
}

TEST_F(SkinDrawTest, MappingTenDrawsAsEnvironmentMapping) {
    GSkin* skin = MakeSkin(TriangleMesh());
    GSkinView view = View();
    // A view turned a little about y, so that the normal has a share of both columns.
    view.transform = {{{0.6f, 0, -0.8f}, {0, 1, 0}, {0.8f, 0, 0.6f}, {0, 0, 5}}};
    std::vector<std::pair<float, float>> uv[3];
    for (uint32_t mapping : {1u, 9u, 10u}) {
        skin->materials.At(0)->mapping = mapping;
        const RecordingTarget target = Draw(skin, view);
        ASSERT_EQ(target.calls.size(), 1u);
        for (const GScreenVertex& v : target.calls[0].vertices)
            uv[mapping == 1 ? 0 : mapping - 8].push_back({v.u, v.v});
    }
    EXPECT_EQ(uv[1], uv[2]);
    EXPECT_NE(uv[0], uv[1]);
    // n = (1, 0, 0): u = 0.5 + 0.5 * 0.6.
    EXPECT_FLOAT_EQ(uv[1][0].first, 0.8f);
    EXPECT_FLOAT_EQ(uv[1][0].second, 0.5f);
}

TEST_F(SkinDrawTest, BackFacingTriangleIsCulledButItsNormalStillCounts) {
    GSkin* skin = MakeSkin(TwoSided());
    const RecordingTarget target = Draw(skin, View());
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(game->GetSkinRes(dataHandle)->faces[1].visibility, 0);
    EXPECT_NEAR(skin->normals[1].x, -1.0f, 1e-6f);
    EXPECT_NEAR(skin->normals[0].x, 1.0f, 1e-6f);
}

TEST_F(SkinDrawTest, ClipPlanesDecideBetweenWholeClippedAndCulled) {
    struct Case {
        const char* what;
        std::vector<GPlane> planes;
        int visibility;
        uint32_t unclipped, clipped;
    };
    // View y is world y; the triangle spans y 0 to 1.
    const Case cases[] = {
        {"inside every plane", {{{0, 0, 1}, -1}, {{0, 1, 0}, 1}}, 1, 1, 0},
        {"crossing one plane", {{{0, 0, 1}, -1}, {{0, 1, 0}, -0.5f}}, 2, 0, 1},
        {"outside one, crossing another", {{{0, 1, 0}, -0.5f}, {{0, 1, 0}, -2}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GSkin* skin = MakeSkin(TriangleMesh());
        planes = c.planes;
        const RecordingTarget target = Draw(skin, View());
        EXPECT_EQ(game->GetSkinRes(dataHandle)->faces[0].visibility, c.visibility) << c.what;
        EXPECT_EQ(target.unclipped, c.unclipped) << c.what;
        EXPECT_EQ(target.clipped, c.clipped) << c.what;
        EXPECT_EQ(target.calls.size(), c.visibility == 0 ? 0u : 1u) << c.what;
    }
}

TEST_F(SkinDrawTest, ClippedTriangleKeepsOnlyThePartInside) {
    GSkin* skin = MakeSkin(TriangleMesh());
    planes = {{{0, 1, 0}, -0.5f}};
    const RecordingTarget target = Draw(skin, View());
    ASSERT_EQ(target.calls.size(), 1u);
    ASSERT_EQ(target.calls[0].vertices.size(), 3u);
    // Every vertex lies at view y 0.5 or above; projected, sy is centreY - halfHeight * y / z.
    for (const GScreenVertex& v : target.calls[0].vertices)
        EXPECT_LE(v.y, 240.0f - 240.0f * 0.5f / 6.0f + 1e-3f);
}

TEST_F(SkinDrawTest, SkinOutsideTheViewDrawsNothingAndKeepsItsDrawTime) {
    plat::headless::SetTime(3000);
    GSkin* skin = MakeSkin(TriangleMesh());
    RecordingTarget target;
    target.cullAll = true;
    skin->Draw(View(), target);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(skin->drawTime, 0.0f);
}

TEST_F(SkinDrawTest, LargeGroupIsDrawnInSeveralBatches) {
    figgen::MeshDesc desc = TriangleMesh();
    desc.faces.assign(900, {0, 1, 2});
    desc.groups = {{0, 0, 900, 0}};
    GSkin* skin = MakeSkin(desc);
    const RecordingTarget target = Draw(skin, View());
    ASSERT_EQ(target.calls.size(), 2u);
    size_t indices = 0;
    for (const auto& call : target.calls) {
        EXPECT_LE(call.indices.size(), 2500u);
        indices += call.indices.size();
    }
    EXPECT_EQ(indices, 2700u);
}

TEST_F(SkinDrawTest, ProjectVertexUsesTheRasteriserConstants) {
    GSkinView view;
    view.centreX = 100, view.centreY = 50, view.halfWidth = 80, view.halfHeight = 40;
    view.zScale = 1.0f, view.zOffset = -2.0f;
    float v[4] = {1.0f, 2.0f, 4.0f, 0.0f};
    GSkin::ProjectVertex(view, v);
    EXPECT_FLOAT_EQ(v[0], 120.0f);
    EXPECT_FLOAT_EQ(v[1], 30.0f);
    EXPECT_FLOAT_EQ(v[2], 0.5f);
    EXPECT_FLOAT_EQ(v[3], 0.25f);
}

class SkinLightTest : public SkinDrawTest {
protected:
    void SetUp() override {
        SkinDrawTest::SetUp();
        game->lightingMode = 4;
    }
    uint32_t LitColour(const std::vector<GSkinLight>& lights) {
        scene.lights = lights;
        GSkin* skin = MakeSkin(TriangleMesh());
        GSkinView view = View();
        view.lightmapsLoaded = true;
        Draw(skin, view);
        return skin->vertexColours[0];
    }
    static GSkinLight Light(uint32_t flags, GVector origin, float r, float g, float b, float range) {
        GSkinLight l;
        l.flags = flags;
        l.origin = origin;
        l.colour[0] = r, l.colour[1] = g, l.colour[2] = b;
        l.boxMin = {origin.x - range, origin.y - range, origin.z - range};
        l.boxMax = {origin.x + range, origin.y + range, origin.z + range};
        l.rangeSquared = range * range;
        l.inverseRangeSquared = 1.0f / (range * range);
        return l;
    }
    static uint32_t Pack(double r, double g, double b) {
        const auto byte = [](double c) { return static_cast<uint32_t>(255.0f * static_cast<float>(std::min(c, 1.0))); };
        return 0xFF000000u + byte(r) * 0x10000 + byte(g) * 0x100 + byte(b);
    }
    // The directional share of a light at origin for normal (1, 0, 0) at the corner (-1, 0, 0).
    static double Directional(const GVector& origin, float range) {
        const GVector centre = {-1.0f, 0.5f, 0.5f};
        GVector d;
        centre.Subtract(origin, d);
        d.Normalize();
        const GVector corner = {-1.0f, 0.0f, 0.0f};
        GVector q;
        corner.Subtract(origin, q);
        return (1.0 - q.LengthSquared() / (range * range)) * -d.x;
    }
};

TEST_F(SkinLightTest, DynamicLightGivesAmbientAndDirectionalAtOnce) {
    const GVector at = {4.0f, 0.5f, 0.5f};
    const uint32_t colour = LitColour({Light(GSkinLight::kOn | GSkinLight::kDynamic, at, 0.5f, 0.25f, 0.0f, 20.0f)});
    const double s = Directional(at, 20.0f);
    EXPECT_EQ(colour, Pack(0.8 * 0.5 + 0.5 * s, 0.8 * 0.25 + 0.25 * s, 0.0));
}

TEST_F(SkinLightTest, StaticLightsAddTheirAttenuatedShare) {
    const GVector mainAt = {4.0f, 0.5f, 0.5f}, otherAt = {-1.0f, 0.5f, 6.5f};
    const uint32_t colour =
        LitColour({Light(GSkinLight::kOn, otherAt, 0.0f, 0.0f, 0.4f, 10.0f),
                   Light(GSkinLight::kOn, mainAt, 1.0f, 1.0f, 1.0f, 10.0f), Light(0, mainAt, 1.0f, 1.0f, 1.0f, 10.0f)});
    // The brighter light is the main one; the other, 6 units from the centre, adds 64 % of its colour.
    const double s = Directional(mainAt, 10.0f);
    const double ambientBlue = 0.4 * (1.0 - 36.0 / 100.0);
    EXPECT_EQ(colour, Pack(s, s, ambientBlue + s));
}

TEST_F(SkinLightTest, LightsOutOfReachOrOffAddNothing) {
    EXPECT_EQ(LitColour({Light(GSkinLight::kOn, {40, 0, 0}, 1, 1, 1, 10.0f), Light(0, {0, 0, 0}, 1, 1, 1, 50.0f)}),
              0xFF000000u);
    GSkinLight ambient;
    ambient.type = GSkinLight::kAmbient;
    ambient.flags = GSkinLight::kOn;
    ambient.colour[0] = 0.9f; // capped at 0.6
    EXPECT_EQ(LitColour({ambient}), Pack(0.6, 0.0, 0.0));
}

TEST_F(SkinLightTest, SkinInNoCellKeepsItsColours) {
    scene.inCell = false;
    GSkin* skin = MakeSkin(TriangleMesh());
    skin->vertexColours[0] = 0x11223344;
    GSkinView view = View();
    view.lightmapsLoaded = true;
    Draw(skin, view);
    EXPECT_EQ(skin->vertexColours[0], 0x11223344u);
}

} // namespace

/*
 * Checks what a skin hands to the rasteriser and how it colours its vertices, on small meshes
 * built from one triangle that lies in the plane x = -1 and faces +x. The rendering tests set
 * planes, view, time or lights, call Render, and then read the recorded draws, the polygon
 * counters and the visibility left on the faces of the mesh data. The lighting tests compare the
 * colour of one vertex with a value worked out beside them. Game, scene, rasteriser and engine
 * globals live on through a test's loop, so whatever a pass counts or records has to be reset
 * before the next.
 */
#include "SkinDrawSupport.h"

namespace {

class SkinRenderTest : public SkinDrawTest {
protected:
    // The triangle seen from the eye, and the same triangle wound the other way.
    static figgen::MeshDesc TwoSided() {
        figgen::MeshDesc m = TriangleMesh();
        // The added corners reuse positions 0 to 2 but name normal 1, so the two faces share no
        // normal and each normal can be checked alone.
        m.corners.insert(m.corners.end(), {{0, 0, 1, 0}, {1, 1, 1, 0}, {2, 2, 1, 0}});
        // Swapping the last two corners reverses the winding, which turns the second face's normal
        // to -x.
        m.faces = {{0, 1, 2}, {3, 5, 4}};
        m.groups = {{0, 0, 2, 0}};
        // Entry i lists the faces that make up normal i: face 0 gives normal 0 and face 1 gives
        // normal 1.
        m.normalLists = {{0}, {1}};
        return m;
    }
};

TEST_F(SkinRenderTest, VerticesAreWhiteUnlessLightmappedWithLightmapsLoaded) {
    struct Case {
        int32_t mode;
        uint32_t lightmapsLoaded;
        uint32_t colour; // no lights: lit is black
    };
    // Only mode 4 with lightmaps loaded takes the lit path, and with no lights in the scene that
    // path gives opaque black. The other two cases must give plain white.
    const Case cases[] = {{3, 1, 0xFFFFFFFF}, {4, 0, 0xFFFFFFFF}, {4, 1, 0xFF000000}};
    for (const Case& c : cases) {
        game->lightingMode = c.mode;
        world.lightmapsLoaded = c.lightmapsLoaded;
        GSkin* skin = MakeSkin(TriangleMesh());
        // A marker that none of the cases expects, so a Render that left the colour untouched
        // would fail the check.
        skin->vertexColours[0] = 0x12345678;
        rasterizer->draws.clear();
        Render(skin);
        EXPECT_EQ(skin->vertexColours[0], c.colour) << c.mode << " " << c.lightmapsLoaded;
        ASSERT_EQ(rasterizer->draws.size(), 1u);
        for (const GScreenVertex& v : rasterizer->draws[0].vertices)
            EXPECT_EQ(v.diffuse, c.colour);
    }
}

TEST_F(SkinRenderTest, OpacityGoesIntoEveryVertexAlpha) {
    for (uint32_t opacity : {128u, 255u}) {
        GSkin* skin = MakeSkin(TriangleMesh());
        skin->materials.At(0)->opacity = opacity;
        rasterizer->draws.clear();
        // The translucent pass runs first and leaves a count of 1, which would spoil the 0
        // expected of the opaque pass.
        rasterizer->deferredCount = 0;
        Render(skin);
        // A translucent batch waits in the deferred list; an opaque one is drawn at once.
        EXPECT_EQ(rasterizer->deferredCount, opacity == 128 ? 1 : 0);
        // The translucent batch is not yet among the immediate draws, so the vertices are fetched
        // through Drawn() for both opacities. 128 is 0x80 and ends up in the top byte; 255 gives
        // 0xFF.
        const std::vector<GScreenVertex> drawn = Drawn();
        ASSERT_EQ(drawn.size(), 3u) << opacity;
        for (const GScreenVertex& v : drawn)
            EXPECT_EQ(v.diffuse, opacity == 128 ? 0x80FFFFFFu : 0xFFFFFFFFu) << opacity;
    }
}

TEST_F(SkinRenderTest, MappingTenDrawsAsEnvironmentMapping) {
    GSkin* skin = MakeSkin(TriangleMesh());
    // A view turned a little about y, so that the normal has a share of both columns.
    viewTransform = {{{0.6f, 0, -0.8f}, {0, 1, 0}, {0.8f, 0, 0.6f}, {0, 0, 5}}};
    std::vector<std::pair<float, float>> uv[3];
    // Mapping 1 is the plain case to differ from; 9 and 10 must agree with each other. The index
    // below stores 1, 9 and 10 in slots 0, 1 and 2.
    for (uint32_t mapping : {1u, 9u, 10u}) {
        skin->materials.At(0)->mapping = mapping;
        rasterizer->draws.clear();
        Render(skin);
        ASSERT_EQ(rasterizer->draws.size(), 1u);
        for (const GScreenVertex& v : rasterizer->draws[0].vertices)
            uv[mapping == 1 ? 0 : mapping - 8].push_back({v.u, v.v});
    }
    // Exact equality is wanted here, since both mappings should run the same arithmetic; the plain
    // mapping must give something else, or the agreement would prove nothing.
    EXPECT_EQ(uv[1], uv[2]);
    EXPECT_NE(uv[0], uv[1]);
    // n = (1, 0, 0): u = 0.5 + 0.5 * 0.6.
    EXPECT_FLOAT_EQ(uv[1][0].first, 0.8f);
    // The view turns the normal (1, 0, 0) into (0.6, 0, -0.8). Its y share is 0, so v stays at the
    // middle, 0.5.
    EXPECT_FLOAT_EQ(uv[1][0].second, 0.5f);
}

TEST_F(SkinRenderTest, BackFacingTriangleIsCulledButItsNormalStillCounts) {
    GSkin* skin = MakeSkin(TwoSided());
    Render(skin);
    ASSERT_EQ(rasterizer->draws.size(), 1u);
    EXPECT_EQ(rasterizer->draws[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    // Culling is recorded on the face in the mesh data, not in the skin, so it is read through the
    // resource handle.
    EXPECT_EQ(game->GetSkinRes(dataHandle)->faces[1].visibility, 0);
    // Normals are built from the faces before visibility matters: the culled face still gives its
    // own normal, -x, while normal 0 keeps +x. Skipping culled faces there would leave normal 1
    // wrong.
    EXPECT_NEAR(skin->normals[1].x, -1.0f, 1e-6f);
    EXPECT_NEAR(skin->normals[0].x, 1.0f, 1e-6f);
}

// A plane keeps points where normal · p + distance is at least 0, so {{0, 1, 0}, -0.5} keeps y
// from 0.5 up. Visibility 1 means whole, 2 clipped and 0 culled, and the two polygon counters must
// follow it.
TEST_F(SkinRenderTest, ClipPlanesDecideBetweenWholeClippedAndCulled) {
    struct Case {
        const char* what;
        std::vector<GPlane> planes;
        int visibility;
        int32_t unclipped, clipped;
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
        rasterizer->draws.clear();
        // The counters add up over renders, so without this the second case would still hold the
        // one whole triangle of the first.
        rasterizer->polysUnclipped = rasterizer->polysClipped = 0;
        // The bounds are tested against the planes first: a triangle outside one plane is culled by them.
        Render(skin);
        EXPECT_EQ(rasterizer->polysUnclipped, c.unclipped) << c.what;
        EXPECT_EQ(rasterizer->polysClipped, c.clipped) << c.what;
        EXPECT_EQ(rasterizer->draws.size(), c.visibility == 0 ? 0u : 1u) << c.what;
        // When the bounds are culled the face pass is not reached, so the face's visibility says
        // nothing about this render and is not read.
        if (c.visibility != 0) {
            EXPECT_EQ(game->GetSkinRes(dataHandle)->faces[0].visibility, c.visibility) << c.what;
        }
    }
}

TEST_F(SkinRenderTest, FaceOutsideOnePlaneIsCulledInTheFacePassWhenTheBoundsCross) {
    // Two triangles: one below view y 0.5 wholly, one above; the plane y >= 0.5 crosses the bounds.
    figgen::MeshDesc m = TriangleMesh();
    // The first triangle ends at y 0.4 and the second starts at 0.6. The joint bounds run from 0
    // to 1, so the bounds test cannot reject the skin and the decision falls to the single faces.
    m.positions = {{0, 0, 0}, {0, 0.4f, 0}, {0, 0, 1}, {0, 0.6f, 0}, {0, 1.0f, 0}, {0, 0.6f, 1}};
    // Bone 1 moves all six positions, starting at position 0; the blends are dropped because this
    // mesh needs none.
    m.boneRanges = {{1, 0, 6, 0}};
    m.blends.clear();
    m.corners.insert(m.corners.end(), {{0, 3, 0, 0}, {1, 4, 0, 0}, {2, 5, 0, 0}});
    m.faces = {{0, 1, 2}, {3, 4, 5}};
    m.groups = {{0, 0, 2, 0}};
    m.normalLists = {{0, 1}};
    GSkin* skin = MakeSkin(m);
    planes = {{{0, 1, 0}, -0.5f}};
    Render(skin);
    EXPECT_EQ(game->GetSkinRes(dataHandle)->faces[0].visibility, 0);
    EXPECT_EQ(game->GetSkinRes(dataHandle)->faces[1].visibility, 1);
    ASSERT_EQ(rasterizer->draws.size(), 1u);
    // Three indices are one triangle: the culled face adds none to the batch, though it shares the
    // group with the drawn one.
    EXPECT_EQ(rasterizer->draws[0].indices.size(), 3u);
}

TEST_F(SkinRenderTest, ClippedTriangleKeepsOnlyThePartInside) {
    GSkin* skin = MakeSkin(TriangleMesh());
    planes = {{{0, 1, 0}, -0.5f}};
    Render(skin);
    ASSERT_EQ(rasterizer->draws.size(), 1u);
    // Only the corner at y 1 lies inside. The plane cuts the two edges that meet there, and the
    // corner with the two cut points makes three vertices again.
    ASSERT_EQ(rasterizer->draws[0].vertices.size(), 3u);
    // Every vertex lies at view y 0.5 or above; projected, sy is centreY - halfHeight * y / z.
    for (const GScreenVertex& v : rasterizer->draws[0].vertices)
        EXPECT_LE(v.y, 240.0f - 240.0f * 0.5f / 6.0f + 1e-3f);
}

TEST_F(SkinRenderTest, SkinOutsideTheViewDrawsNothingAndKeepsItsDrawTime) {
    plat::headless::SetTime(3000);
    GSkin* skin = MakeSkin(TriangleMesh());
    // The plane keeps z up to 1, so the whole skin fails it.
    planes = {{{0, 0, -1}, 1.0f}}; // only view z below 1: the skin lies at z 5 to 6
    Render(skin);
    EXPECT_TRUE(rasterizer->draws.empty());
    // The draw time is stamped only when the skin passes the cull. A skin out of view must not
    // look freshly drawn, because the time since its last draw decides when its deformation
    // freezes.
    EXPECT_EQ(skin->drawTime, 0.0f);
    planes = {{{0, 0, 1}, -1.0f}};
    Render(skin);
    EXPECT_EQ(rasterizer->draws.size(), 1u);
    // The clock is set in milliseconds and the draw time is kept in seconds: 3000 gives 3.0.
    EXPECT_EQ(skin->drawTime, 3.0f);
}

TEST_F(SkinRenderTest, LargeGroupIsDrawnInSeveralBatches) {
    figgen::MeshDesc desc = TriangleMesh();
    // 900 triangles need 2700 indices. A batch holds at most 2500, so the group has to be split in
    // two.
    desc.faces.assign(900, {0, 1, 2});
    desc.groups = {{0, 0, 900, 0}};
    GSkin* skin = MakeSkin(desc);
    Render(skin);
    ASSERT_EQ(rasterizer->draws.size(), 2u);
    size_t indices = 0;
    for (const DrawRecord& d : rasterizer->draws) {
        EXPECT_LE(d.indices.size(), 2500u);
        indices += d.indices.size();
    }
    // The sum shows that no triangle is lost or drawn twice where one batch ends and the next
    // begins.
    EXPECT_EQ(indices, 2700u);
    EXPECT_EQ(rasterizer->polysUnclipped, 900);
}

TEST_F(SkinRenderTest, SkinsShareThePipelineDepthScale) {
    // A skin vertex and a pipeline vertex at the same view depth land at the same screen depth:
    // 0 at the near plane, 1 at the far plane.
    const GSkinView view = GSkin::ViewOf(Context());
    for (float z : {1.0f, 6.0f, 1000.0f}) {
        float v[4] = {1.0f, 2.0f, z, 0.0f};
        // Works in place: x, y and view depth go in, screen x, y and depth come out, and the
        // fourth value becomes 1 / z. The same point then goes through the pipeline's own Project
        // for comparison.
        GSkin::ProjectVertex(view, v);
        GScreenVertex p = {1.0f, 2.0f, z, 0, 0, 0, 0, 0};
        Context().Project(p, 0.0f);
        EXPECT_FLOAT_EQ(v[0], p.x) << z;
        EXPECT_FLOAT_EQ(v[1], p.y) << z;
        EXPECT_NEAR(v[2], p.z, 1e-6f) << z;
        EXPECT_FLOAT_EQ(v[3], 1.0f / z) << z;
    }
    float nearPoint[4] = {0, 0, 1.0f, 0}, farPoint[4] = {0, 0, 1000.0f, 0};
    GSkin::ProjectVertex(view, nearPoint);
    GSkin::ProjectVertex(view, farPoint);
    EXPECT_NEAR(nearPoint[2], 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint[2], 1.0f, 1e-6f);
}

// Render takes the culling planes and the mirror pass stamp from the context it is given, but a
// context with a parent draws with the parent's view. The first render gives the vertices that the
// child must reproduce.
TEST_F(SkinRenderTest, ContextCullsAndStampsItsPassButTheParentGivesTheView) {
    GSkin* skin = MakeSkin(TriangleMesh());
    GRenderContext& parent = Context();
    skin->Render(&parent, nullptr, 0);
    ASSERT_EQ(rasterizer->draws.size(), 1u);
    const std::vector<GScreenVertex> throughParent = rasterizer->draws[0].vertices;

    struct Case {
        const char* what;
        float childZ; // the child's view of the skin lies at z + childZ
        bool drawn;
    };
    const Case cases[] = {{"child sees the skin", 0.0f, true}, {"child culls the skin", -100.0f, false}};
    for (const Case& c : cases) {
        rasterizer->draws.clear();
        GRenderContext* child = rasterizer->NextContext();
        ++rasterizer->contextCount;
        const GTransform own = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, c.childZ}}};
        // The point (-50, 0, 0) lies behind the face, so a triangle drawn through the child also
        // shows that its facing was not judged from there.
        child->Init(&decals, {-50, 0, 0}, &own, 1, 1, 0, &parent, nullptr);
        // The plane keeps z from -0.5 up in the child's own space. With childZ 0 the skin lies at
        // z 0 to 1 and passes; with -100 it lies at -100 to -99 and is culled.
        child->planes[0] = {{0, 0, 1}, 0.5f};
        gEngineGlobals->mirrorPassNumber = 7;
        // Cleared each time, so that the 7 of the drawn case cannot be mistaken for a stamp in the
        // culled one.
        skin->drawMirrorPass = 0;
        skin->Render(child, nullptr, 0);
        ASSERT_EQ(rasterizer->draws.size(), c.drawn ? 1u : 0u) << c.what;
        EXPECT_EQ(skin->drawMirrorPass, c.drawn ? 7u : 0u) << c.what;
        if (c.drawn) {
            ASSERT_EQ(rasterizer->draws[0].vertices.size(), throughParent.size());
            for (size_t i = 0; i < throughParent.size(); ++i) {
                // Exact equality holds only if the parent's transform was used for both renders,
                // not one multiplied by the child's.
                EXPECT_EQ(rasterizer->draws[0].vertices[i].x, throughParent[i].x) << i;
                EXPECT_EQ(rasterizer->draws[0].vertices[i].y, throughParent[i].y) << i;
            }
        }
    }
}

// Lit colours are kept for two frames: a change of light shows at frame 12, not at 11. Bytes are
// cut off, not rounded: 0.5 x 255 = 127.5 gives 0x7F and 0.25 x 255 = 63.75 gives 0x3F.
TEST_F(SkinRenderTest, LightingRunsEverySecondFrameOrEveryFrameUnderAColourScale) {
    game->lightingMode = 4;
    world.lightmapsLoaded = 1;
    GSkinLight ambient;
    ambient.type = GSkinLight::kAmbient;
    ambient.flags = GSkinLight::kOn;
    ambient.colour[0] = 0.5f;
    scene.lights = {ambient};
    gEngineGlobals->frameNumber = 10;
    GSkin* skin = MakeSkin(TriangleMesh());
    Render(skin);
    EXPECT_EQ(skin->vertexColours[0], 0xFF7F0000u);
    scene.lights[0].colour[0] = 0.25f;
    gEngineGlobals->frameNumber = 11;
    Render(skin);
    EXPECT_EQ(skin->vertexColours[0], 0xFF7F0000u) << "lit again after one frame";
    gEngineGlobals->frameNumber = 12;
    Render(skin);
    EXPECT_EQ(skin->vertexColours[0], 0xFF3F0000u);
    // A colour scale relights at once, and scales the lit colour.
    scene.lights[0].colour[0] = 1.0f;
    GRenderContext& tinted = Context();
    tinted.SetColorScale(0.5f, 1.0f, 1.0f);
    // The frame number is still 12, when the skin has just been lit, so only the colour scale can
    // cause this relight. The ambient light of 1.0 is first capped at 0.6, and 76.5 is cut to
    // 0x4C.
    skin->Render(&tinted, nullptr, 0);
    EXPECT_EQ(skin->vertexColours[0], 0xFF4C0000u); // 0.5 * 255 * 0.6
}

// Lighting alone, from the skin's face normals.
class SkinLightTest : public SkinDrawTest {
protected:
    void SetUp() override {
        SkinDrawTest::SetUp();
        game->lightingMode = 4;
    }
    // Makes a new skin for each list of lights, so that no colour kept from an earlier lighting
    // can be returned.
    uint32_t LitColour(const std::vector<GSkinLight>& lights) {
        scene.lights = lights;
        return LitColourOf(*MakeSkin(TriangleMesh()));
    }
    static GSkinLight Light(uint32_t flags, GVector origin, float r, float g, float b, float range) {
        return RoomLight(0, flags, origin, r, g, b, range);
    }
    // Caps each channel at 1 and cuts off the fraction in float, as the expected bytes need: 0.005
    // gives 1.275 and so 1. Red goes into the third byte, blue into the lowest.
    static uint32_t Pack(double r, double g, double b) {
        const auto byte = [](double c) { return static_cast<uint32_t>(255.0f * static_cast<float>(std::min(c, 1.0))); };
        return 0xFF000000u + byte(r) * 0x10000 + byte(g) * 0x100 + byte(b);
    }
    // The directional share of a light at origin for normal (1, 0, 0) at the corner (-1, 0, 0).
    static double Directional(const GVector& origin, float range) {
        // The direction is taken once from the centre of the bounds, but the falloff from the
        // corner itself. For a light at (4, 0.5, 0.5) the direction is (-1, 0, 0) and the squared
        // distance 25 + 0.25 + 0.25 = 25.5, so range 10 gives 1 - 0.255 = 0.745.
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

// A dynamic light counts twice, as 0.8 of its colour without direction and once more by angle and
// falloff. With s = 1 - 25.5 / 400 = 0.93625, red is 0.4 + 0.468 = 0.868, which makes byte 221.
TEST_F(SkinLightTest, DynamicLightGivesAmbientAndDirectionalAtOnce) {
    const GVector at = {4.0f, 0.5f, 0.5f};
    const uint32_t colour = LitColour({Light(GSkinLight::kOn | GSkinLight::kDynamic, at, 0.5f, 0.25f, 0.0f, 20.0f)});
    const double s = Directional(at, 20.0f);
    EXPECT_EQ(colour, Pack(0.8 * 0.5 + 0.5 * s, 0.8 * 0.25 + 0.25 * s, 0.0));
}

TEST_F(SkinLightTest, StaticLightsAddTheirAttenuatedShare) {
    // The main light is second in the list, so it must be chosen by strength and not by order. The
    // third light stands at the same place but is switched off and must add nothing.
    const GVector mainAt = {4.0f, 0.5f, 0.5f}, otherAt = {-1.0f, 0.5f, 6.5f};
    const uint32_t colour =
        LitColour({Light(GSkinLight::kOn, otherAt, 0.0f, 0.0f, 0.4f, 10.0f),
                   Light(GSkinLight::kOn, mainAt, 1.0f, 1.0f, 1.0f, 10.0f), Light(0, mainAt, 1.0f, 1.0f, 1.0f, 10.0f)});
    // The brighter light is the main one; the other, 6 units from the centre, adds 64 % of its colour.
    const double s = Directional(mainAt, 10.0f);
    const double ambientBlue = 0.4 * (1.0 - 36.0 / 100.0);
    // Blue reaches 0.256 + 0.745 = 1.001 and is capped at 255; red and green stay at 0.745, which
    // gives 189.
    EXPECT_EQ(colour, Pack(s, s, ambientBlue + s));
}

TEST_F(SkinLightTest, LightsOutOfReachOrOffAddNothing) {
    // The first light is 41 units away with a range of 10; the second is within its range but not
    // switched on.
    EXPECT_EQ(LitColour({Light(GSkinLight::kOn, {40, 0, 0}, 1, 1, 1, 10.0f), Light(0, {0, 0, 0}, 1, 1, 1, 50.0f)}),
              0xFF000000u);
    GSkinLight ambient;
    ambient.type = GSkinLight::kAmbient;
    ambient.flags = GSkinLight::kOn;
    ambient.colour[0] = 0.9f; // capped at 0.6
    EXPECT_EQ(LitColour({ambient}), Pack(0.6, 0.0, 0.0));
}

// The limit of 64 applies to lights that contribute, not to entries looked at. In the first case
// the ambient light is the 81st entry and must still show as one step of red.
TEST_F(SkinLightTest, OnlyLightsThatAddColourCountTowardsTheSixtyFour) {
    const GSkinLight ambient = RoomLight(GSkinLight::kAmbient, GSkinLight::kOn, {0, 0, 0}, 0.005f, 0, 0, 1.0f);
    GSkinLight off = ambient;
    off.flags = 0;
    const GSkinLight far = Light(GSkinLight::kOn, {400, 0, 0}, 1, 1, 1, 10.0f);
    struct Case {
        const char* what;
        std::vector<GSkinLight> lights;
        uint32_t colour;
    };
    std::vector<GSkinLight> skippedFirst(40, off);
    skippedFirst.insert(skippedFirst.end(), 40, far);
    skippedFirst.push_back(ambient);
    const Case cases[] = {
        {"after eighty lights that add nothing", skippedFirst, Pack(0.005, 0, 0)},
        // 64 x 0.005 = 0.32 gives 81; a 65th would give 82.
        {"sixty-five that add", std::vector<GSkinLight>(65, ambient), 0xFF000000u + 81 * 0x10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LitColour(c.lights), c.colour) << c.what;
}

TEST_F(SkinLightTest, AColourScaleAboveOneSaturatesEachByte) {
    scene.lights = {RoomLight(GSkinLight::kAmbient, GSkinLight::kOn, {0, 0, 0}, 0.6f, 0.6f, 0, 1.0f)};
    GSkin* skin = MakeSkin(TriangleMesh());
    GSkinView view;
    view.lightmapsLoaded = true;
    view.diffuse = 0xFF808080;
    view.colourScale[0] = 2.0f, view.colourScale[1] = 0.5f;
    std::vector<GVector> faceNormals(skin->data->faces.size());
    // Light reads the face normals from this array, so they have to be computed before it is
    // called.
    skin->ComputeFaceNormals(faceNormals.data());
    skin->Light(view, faceNormals.data());
    // Red 2 x 255 x 0.6 stays within its byte; green 0.5 x 255 x 0.6 = 76.
    EXPECT_EQ(skin->vertexColours[0], 0xFFFF4C00u);
}

TEST_F(SkinLightTest, SkinInNoCellKeepsItsColours) {
    // Set before the skin is made, so that it is never placed in the cell. Without a cell there is
    // no light list to ask for, and the old colour stays.
    scene.inCell = false;
    GSkin* skin = MakeSkin(TriangleMesh());
    skin->vertexColours[0] = 0x11223344;
    EXPECT_EQ(LitColourOf(*skin), 0x11223344u);
}

} // namespace

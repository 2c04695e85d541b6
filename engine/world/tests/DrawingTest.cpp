// Drawing faces through a face view into a rasteriser that records what it is asked to do.
#include <cmath>

#include "FaceSoup.h"
#include "SceneFileFixture.h"
#include "engine/world/SolidDrawing.h"

namespace {

// Answers the drawing code's questions from plain fields that a test may set, and appends what it
// is told to draw to lists. Assigning {} between draws empties the lists but also puts projection,
// levels and alphaTextures back to their defaults.
class RecordingRasterizer : public GFaceRasterizer {
public:
    struct Deferred {
        int count, mode, level;
        float depth;
    };

    const Projection& GetProjection() const override { return projection; }
    void SetBlendMode(int mode) override { blendModes.push_back(mode); }
    void SetLightmapBlendMode() override { ++lightmapBlends; }
    int TextureLevelCount(GResource*) override { return levels; }
    bool TextureHasAlpha(GResource*) override { return alphaTextures; }
    void SetTexture(int stage, GResource*, int level) override {
        // Textures of other stages are left out, so one pass over one face adds one entry.
        if (stage == 0) textureLevels.push_back(level);
    }
    void SetLightmapPage(int, GLightmapPage* page) override { pages.push_back(page); }
    // Copies the vertices, since the pointer need not be valid after the call and the tests read
    // them later.
    void DrawFan(const GScreenVertex* v, int count) override { fans.emplace_back(v, v + count); }
    void DrawFan2(const GScreenVertex2*, int count) override { fans2.push_back(count); }
    bool DeferPolygon(const GScreenVertex*, int count, float depth, int mode, int level, GResource*, GSolidFace*,
                      const GTransform&) override {
        // The depth arrives before mode and level but is the last field of the record, so the
        // order here differs from the parameters.
        deferred.push_back({count, mode, level, depth});
        return true;
    }

    // A view point lands at x = 320 + 320 x / z and y = 240 - 320 y / z. The edge of the 90 degree
    // view, x = z, is therefore at 640.
    Projection projection{320, 240, 320, 320, 1, 0, 1, 1e8f, 0};
    int levels = 4;
    bool alphaTextures = false;
    std::vector<int> blendModes, textureLevels;
    std::vector<GLightmapPage*> pages;
    int lightmapBlends = 0;
    std::vector<std::vector<GScreenVertex>> fans;
    std::vector<int> fans2;
    std::vector<Deferred> deferred;
};

// View space is the world moved by -eye: looking down +z, a 90 degree view.
struct LookAlongZ {
    // A point is inside a plane when normal · p + d is not negative: z from 1 to 5000, and x and y
    // between -z and z. The factor k gives the side normals unit length.
    explicit LookAlongZ(const GVector& eye) {
        view.transform.Translate(-eye.x, -eye.y, -eye.z);
        view.eye = eye;
        const float k = 1 / std::sqrt(2.0f);
        planes[0] = {{0, 0, 1}, -1};
        planes[1] = {{0, 0, -1}, 5000};
        planes[2] = {{-k, 0, k}, 0};
        planes[3] = {{k, 0, k}, 0};
        planes[4] = {{0, -k, k}, 0};
        planes[5] = {{0, k, k}, 0};
        // Points into this object's own array, so the view can be used only while this object
        // lives, and a copy would still refer to the first one's planes.
        view.planes = planes;
        view.planeCount = 6;
    }
    GPlane planes[6];
    GFaceView view;
};

// A square of half size h at depth z facing the eye at the origin.
FaceSoup Facing(float z, float h = 10, uint16_t flags = 0) {
    // This corner order makes (c1 - c0) x (c2 - c0) point to -z, towards the eye. The reverse
    // order would show the face from behind and nothing would be drawn.
    FaceSoup soup;
    soup.Face({{-h, -h, z}, {-h, h, z}, {h, h, z}, {h, -h, z}}, flags);
    return soup;
}

class DrawingTest : public WorldTest {
protected:
    // Draws face 0 of a solid built anew, so no stamp or cached vertex carries over from an
    // earlier call.
    void Draw(const FaceSoup& soup, const GFaceView& view, uint16_t alpha = 255) {
        GSolid solid("solid", nullptr);
        GCollisionNode node;
        soup.Build(solid, node);
        // FaceSoup::Build leaves these three arrays alone, so they are sized here before drawing:
        // two by vertex, the colours by face. The colour entries stay empty, which means no vertex
        // colours.
        solid.vertexStamps.Allocate(solid.vertexCount);
        solid.vertexCache.Allocate(solid.vertexCount);
        solid.vertexColours.SetSize(static_cast<int32_t>(solid.faceCount));
        solid.faces[0].alpha = alpha;
        const uint16_t face = 0;
        solid.DrawFaces(view, &face, 1, true, raster);
    }

    RecordingRasterizer raster;
    LookAlongZ look{{0, 0, 0}};
};

// A depth right on a limit belongs to the coarser level: 320 gives 1 and 560 gives 2. Low
// resolution switches sooner, so 300 is level 2 there instead of 0.
TEST_F(DrawingTest, TextureLevelFollowsTheNearestDepth) {
    struct Case {
        float depth;
        bool lowRes;
        int level;
    } cases[] = {{319.9f, false, 0}, {320, false, 1}, {559, false, 1}, {560, false, 2}, {800, false, 3},
                 {159, true, 0},     {160, true, 1},  {300, true, 2},  {600, true, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(TextureLevelForDepth(c.depth, c.lowRes), c.level) << c.depth << " " << c.lowRes;
    // The same limit seen through a real draw. The face is parallel to the screen, so its nearest
    // depth is simply its z.
    for (float depth : {319.9f, 320.0f}) {
        raster = {};
        Draw(Facing(depth), look.view);
        ASSERT_EQ(raster.textureLevels.size(), 1u);
        EXPECT_EQ(raster.textureLevels[0], depth < 320 ? 0 : 1) << depth;
    }
}

TEST_F(DrawingTest, LevelBeyondTheTexturesLevelsUsesItsLast) {
    raster.levels = 2;
    // A depth of 900 asks for level 3, but a texture of 2 levels ends at index 1.
    Draw(Facing(900), look.view);
    ASSERT_EQ(raster.textureLevels.size(), 1u);
    EXPECT_EQ(raster.textureLevels[0], 1);
}

TEST_F(DrawingTest, OpaqueFaceIsOneFanProjectedToTheScreen) {
    Draw(Facing(100), look.view);
    ASSERT_EQ(raster.fans.size(), 1u);
    ASSERT_EQ(raster.fans[0].size(), 4u);
    EXPECT_EQ(raster.blendModes, std::vector<int>{1});
    // The first corner is (-10, -10, 100), which lands at x = 288, y = 272; screen y grows
    // downwards, so the lower corner has the larger y.
    const GScreenVertex& v = raster.fans[0][0];
    EXPECT_FLOAT_EQ(v.x, 320 * -10 / 100.0f + 320);
    EXPECT_FLOAT_EQ(v.y, 240 - 320 * -10 / 100.0f);
    EXPECT_FLOAT_EQ(v.rhw, 0.01f);
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu) << "no vertex colours, no light colour: white, opaque";
    look.view.lightColour = 0x102030;
    raster = {};
    Draw(Facing(100), look.view, 200);
    // Alpha 200 is 0xC8 and takes the top byte above the colour 0x102030.
    EXPECT_EQ(raster.fans[0][0].diffuse, 0xC8102030u) << "the face's alpha over the context's light colour";
}

// The eye must be clearly in front of the face's plane: 0.02 away is enough, 0.005 is not. Only
// view.eye moves; the transform stays, so the face remains at depth 100 and clipping cannot be
// what removes it.
TEST_F(DrawingTest, FacesSeenFromBehindOrEdgeOnAreNotDrawn) {
    struct Case {
        float eyeZ;
        bool drawn;
    } cases[] = {{0, true}, {99.98f, true}, {99.995f, false}, {100, false}, {150, false}};
    for (const Case& c : cases) {
        raster = {};
        look.view.eye = {0, 0, c.eyeZ};
        Draw(Facing(100), look.view);
        EXPECT_EQ(raster.fans.size(), c.drawn ? 1u : 0u) << c.eyeZ;
    }
}

TEST_F(DrawingTest, HiddenFacesAreNotDrawn) {
    Draw(Facing(100, 10, kFaceHidden), look.view);
    EXPECT_TRUE(raster.fans.empty());
}

// The limit is on the face's alpha: 4 is dropped, 5 is kept. A deferred face goes to DeferPolygon
// instead of DrawFan, hence no fans in either case.
TEST_F(DrawingTest, TranslucentFaceFainterThanFiveIsDroppedElseDeferred) {
    Draw(Facing(100, 10, kFaceTranslucent), look.view, 4);
    EXPECT_TRUE(raster.deferred.empty());
    EXPECT_TRUE(raster.fans.empty());
    Draw(Facing(100, 10, kFaceTranslucent), look.view, 5);
    ASSERT_EQ(raster.deferred.size(), 1u);
    EXPECT_EQ(raster.deferred[0].mode, GFaceRasterizer::kModeTranslucent);
    EXPECT_FLOAT_EQ(raster.deferred[0].depth, 100.0f);
    EXPECT_TRUE(raster.fans.empty());
    raster.alphaTextures = true;
    Draw(Facing(100, 10, kFaceTranslucent), look.view, 5);
    // The recorder was not reset, so the entry of the draw before is still there and the new one
    // is the last.
    EXPECT_EQ(raster.deferred.back().mode, GFaceRasterizer::kModeAlphaTexture);
}

TEST_F(DrawingTest, FaceCutByASidePlaneIsClippedToIt) {
    FaceSoup soup;
    // Runs from x = 50 to 150 at depth 100, so the plane x = z cuts it at x = 100, which is 640 on
    // the screen. The second face starts at 150 and lies wholly outside.
    soup.Face({{50, -10, 100}, {50, 10, 100}, {150, 10, 100}, {150, -10, 100}});
    Draw(soup, look.view);
    ASSERT_EQ(raster.fans.size(), 1u);
    for (const GScreenVertex& v : raster.fans[0])
        EXPECT_LE(v.x, 320 + 320 + 0.01f) << "x / z stays within 1";
    raster = {};
    FaceSoup outside;
    outside.Face({{150, -10, 100}, {150, 10, 100}, {250, 10, 100}, {250, -10, 100}});
    Draw(outside, look.view);
    EXPECT_TRUE(raster.fans.empty());
}

// The specular alpha is what remains clear of fog, 255 for none and 0 for full. At depth 300 it is
// 255 - (300 - 100) x 0.5 = 155, or 0x9B, above the low 24 bits of the fog colour.
TEST_F(DrawingTest, DepthBeyondTheFogStartFadesTheSpecularAlpha) {
    raster.projection.fogStart = 100;
    raster.projection.fogScale = 0.5f;
    look.view.fogColour = 0xFF123456;
    look.view.fogValue = 0xFF000000;
    Draw(Facing(300), look.view);
    EXPECT_EQ(raster.fans[0][0].specular, 0x9B123456u) << "255 - trunc(200 x 0.5)";
    raster = {};
    Draw(Facing(90), look.view);
    EXPECT_EQ(raster.fans[0][0].specular, 0xFF000000u) << "nearer than the fog start: the context's value";
    // Far beyond the fog's end: full fog, not a factor wrapped round to clear (nor an undefined conversion).
    for (const float scale : {2.0f, 1e36f}) {
        // The reset restores the default projection, so start and scale are set again each time
        // round. With scale 2 the fog is 200 x 2 = 400, and 255 - 400 kept to one byte would be
        // 0x6F instead of 0.
        raster = {};
        raster.projection.fogStart = 100;
        raster.projection.fogScale = scale;
        Draw(Facing(300), look.view);
        EXPECT_EQ(raster.fans[0][0].specular, 0x00123456u) << scale;
    }
}

// The tree remembers the pass it was last drawn in, so solid and node are kept across the three
// calls here instead of using Draw, which builds new ones. Raising the pass number lets the tree
// be drawn again.
TEST_F(DrawingTest, TreeDrawnWholeIsNotDrawnAgainInThePass) {
    GSolid solid("solid", nullptr);
    GCollisionNode node;
    Facing(100).Build(solid, node);
    solid.vertexStamps.Allocate(solid.vertexCount);
    solid.vertexCache.Allocate(solid.vertexCount);
    solid.vertexColours.SetSize(1);
    const GFaceView* views[] = {&look.view};
    solid.DrawCollisionTree(views, 1, node, true, raster);
    solid.DrawCollisionTree(views, 1, node, true, raster);
    EXPECT_EQ(raster.fans.size(), 1u);
    ++gEngineGlobals->viewPassNumber;
    solid.DrawCollisionTree(views, 1, node, true, raster);
    EXPECT_EQ(raster.fans.size(), 2u);
}

// The lit building: a face of cell 0 with its lightmap in page 0.
class LightmappedDrawingTest : public WorldTest {
protected:
    // The file is loaded twice: the first load gives AddOneLightmap the scene it needs to choose a
    // face, and the second reads the bytes after that call. Both face indices come from the first
    // load and are used on the second, which has the same faces.
    void SetUp() override {
        WorldTest::SetUp();
        std::vector<uint8_t> file = Compile(kLitRooms);
        SceneFileContents probe;
        ASSERT_TRUE(Load(file, probe));
        lit = AddOneLightmap(file, probe);
        other = probe.World()->Cell(0)->faces[1];
        ASSERT_TRUE(Load(file, scene));
        world = scene.World();
        MakeGame()->lightingMode = 4;
        // Starts without multitexture, so that a lightmap needs a pass of its own; a test that
        // wants one pass turns it on.
        game->multitextureAllowed = 0;
    }
    void DrawOne(uint32_t face) {
        // From 50 units in front of the face's first corner; everything well ahead in view space.
        GVector corners[kMaxFaceCorners];
        world->FaceCorners(face, corners);
        const GVector& corner = corners[0];
        const GVector& n = world->FacePlane(face).normal;
        GFaceView view;
        // The eye decides whether the face is seen from the front, so it is placed along the
        // normal. The transform is not derived from it and merely pushes the world 1000 ahead.
        view.eye = {corner.x + 50 * n.x, corner.y + 50 * n.y, corner.z + 50 * n.z};
        view.transform.Translate(0, 0, 1000);
        const auto index = static_cast<uint16_t>(face);
        world->DrawFaces(view, &index, 1, false, raster);
        // Makes the vertices cached for this view out of date, so that the next draw transforms
        // its own.
        ++world->vertexStamp;
    }

    SceneFileContents scene;
    GWSolid* world = nullptr;
    uint32_t lit = 0, other = 0;
    RecordingRasterizer raster;
};

// The first fan is the texture and the second the lightmap, drawn in white so that the page is not
// tinted.
TEST_F(LightmappedDrawingTest, FaceWithAPageGetsALightmapPassAndOneWithoutDoesNot) {
    DrawOne(lit);
    EXPECT_EQ(raster.fans.size(), 2u);
    EXPECT_EQ(raster.lightmapBlends, 1);
    ASSERT_EQ(raster.pages.size(), 1u);
    EXPECT_EQ(raster.pages[0], world->Cell(0)->GetPage(0));
    EXPECT_EQ(raster.fans[1][0].diffuse, 0xFFFFFFFFu);
    raster = {};
    DrawOne(other);
    EXPECT_EQ(raster.fans.size(), 1u) << "no page: the texture pass alone";
    EXPECT_EQ(raster.lightmapBlends, 0);
}

TEST_F(LightmappedDrawingTest, MultitextureDrawsOnePassUnlessTheFaceHasVertexColours) {
    game->multitextureAllowed = 1;
    DrawOne(lit);
    EXPECT_EQ(raster.fans.size(), 2u) << "scenec gives every face vertex colours: two passes";
    EXPECT_TRUE(raster.fans2.empty());
    // Removes the colours, then makes one empty entry per face again, as the array is kept at one
    // entry for each face. With no colours left, texture and lightmap fit into a single
    // four-cornered fan.
    world->vertexColours.Clear(true);
    world->vertexColours.SetSize(static_cast<int32_t>(world->faceCount));
    raster = {};
    DrawOne(lit);
    EXPECT_TRUE(raster.fans.empty());
    EXPECT_EQ(raster.fans2, std::vector<int>{4});
}

TEST_F(LightmappedDrawingTest, CameraInTheVoidDrawsEveryCellTintedWithoutLightmaps) {
    GPlane nearPlane{{0, 0, 1}, -1};
    GFaceView view;
    // The transform is exactly the world moved by -eye, so depths are true here, unlike in
    // DrawOne. The view keeps a pointer to the plane, which must outlive the draw.
    view.eye = {264, 64, -2000};
    view.transform.Translate(-264, -64, 2000);
    view.planes = &nearPlane;
    view.planeCount = 1;
    // The case needs an eye outside all cells; inside one, the test would say nothing about the
    // void.
    ASSERT_EQ(world->FindCellAt(view.eye), nullptr);
    world->DrawFromTheVoid(view, raster);
    EXPECT_FALSE(raster.fans.empty());
    EXPECT_EQ(raster.lightmapBlends, 0) << "plain lighting for the view";
    EXPECT_EQ(game->lightingMode, 4) << "and back afterwards";
    EXPECT_EQ(view.lightColour, GFaceView::kNoLightColour);
    for (const auto& fan : raster.fans)
        EXPECT_EQ(fan[0].diffuse, 0xFFFF3F3Fu);
    // Each cell's tree carries the current pass number, so none was left out and none would be
    // drawn again in this pass.
    for (uint32_t c = 0; c < world->CellCount(); ++c)
        EXPECT_EQ(world->Cell(c)->CollisionTree().viewPassStamp, gEngineGlobals->viewPassNumber) << c;
}

} // namespace

namespace {

TEST_F(LightmappedDrawingTest, MovableSolidLightsItselfOncePerGameTime) {
    GDSolid* door = static_cast<GDSolid*>(scene.SolidAt(1));
    GWorldLight light;
    light.flags = GWorldLight::kOn | GWorldLight::kDynamic;
    light.origin = light.aim = {400, 64, 128};
    light.endRange = 300;
    ASSERT_EQ(door->cells.Count(), 1);
    door->cells.At(0)->AddLight(&light);
    GFaceView view;
    view.eye = {100, 48, 128};
    view.transform.Translate(0, 0, 1000);
    door->DrawInView(view, raster, 5.0f);
    door->DrawInView(view, raster, 5.0f);
    EXPECT_EQ(scene.DynamicLights().EntriesUsed(), 1) << "two views at one game time";
    door->DrawInView(view, raster, 5.5f);
    EXPECT_EQ(scene.DynamicLights().EntriesUsed(), 2);
    EXPECT_EQ(door->drawViewPass, gEngineGlobals->viewPassNumber);
    // The light is a local that the cell was given by address, so it is taken out before it goes
    // out of scope.
    door->cells.At(0)->RemoveLight(&light);
}

TEST_F(LightmappedDrawingTest, MovedSolidIsDrawnWhereItsTransformPutsIt) {
    GDSolid* door = static_cast<GDSolid*>(scene.SolidAt(1));
    const GVector eye{100, 48, 128};
    GFaceView view;
    view.eye = eye;
    view.transform.Translate(0, 0, 1000);
    door->DrawInView(view, raster, 1.0f);
    ASSERT_FALSE(raster.fans.empty());
    // The first corner's 1 / depth. The recorder is emptied before the second draw, so the same
    // index then reads the moved door.
    const float before = raster.fans[0][0].rhw;
    GTransform moved = kIdentityTransform;
    moved.Translate(0, 0, 500);
    door->SetTransform(moved);
    raster = {};
    ++gEngineGlobals->viewPassNumber; // drawn whole once per pass
    door->DrawInView(view, raster, 2.0f);
    ASSERT_FALSE(raster.fans.empty());
    EXPECT_LT(raster.fans[0][0].rhw, before) << "pushed 500 further away";
    // DrawInView takes a view it can change, so eye and transform are compared with what was set
    // before the calls.
    EXPECT_FLOAT_EQ(view.eye.x, eye.x) << "the view's eye is given back";
    EXPECT_TRUE(view.transform.m[3][2] == 1000);
}

} // namespace

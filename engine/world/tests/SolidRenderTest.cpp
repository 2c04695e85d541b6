// A movable solid drawn through render contexts, faces reaching the
// rasteriser and its deferred list, and the hooks the world installs.
#include "SceneFileFixture.h"
#include "WorldRenderFixture.h"

namespace {

// Loads a small compiled building, renders its door or its world through contexts from Camera,
// then reads the recorded draws, the deferred list and the pass stamps. DrawDoor calls the door's
// Render directly, so the world's own walk has no say in whether the door is reached. Two tests
// draw nothing: they check the world found at Init and the deferred order. LightmappedRenderTest
// renders whole views instead.
class SolidRenderTest : public WorldRenderTest {
protected:
    void SetUp() override {
        WorldRenderTest::SetUp();
        ASSERT_TRUE(LoadBuilding(kTwoRooms));
        door = dynamic_cast<GDSolid*>(scene.SolidAt(1));
        ASSERT_NE(door, nullptr);
    }
    // Draws of the door alone, through the context, in a pass of its own.
    int DrawDoor(GRenderContext& context) {
        raster.draws.clear();
        // Both numbers move on before each draw, so that work stamped by an earlier draw is not
        // taken as done in this one.
        ++gEngineGlobals->viewPassNumber;
        ++door->vertexStamp;
        door->Render(&context, nullptr, 0);
        return static_cast<int>(raster.draws.size());
    }
    // Repeats each size until it is refused, then halves it, from 1 MiB down to 16 bytes, so in
    // the end even a 16-byte request fails. AllocScratch has to return null when full, or this
    // would not end.
    void FillScratch() {
        for (uint32_t bytes = 1u << 20; bytes >= 16; bytes /= 2)
            while (raster.AllocScratch(bytes)) {
            }
    }
    static void MakeTranslucent(GSolid& solid) {
        for (uint32_t f = 0; f < solid.faceCount; ++f) {
            solid.faces[f].flags |= kFaceTranslucent;
            solid.faces[f].alpha = 128;
        }
    }

    GDSolid* door = nullptr;
    const GVector eye{100, 48, 128};
};

TEST_F(SolidRenderTest, MovableSolidIsDrawnOnlyWhenTheViewMeetsItsBounds) {
    struct Case {
        bool lookEast;
        bool drawn;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        GRenderContext& camera = Camera(eye, c.lookEast ? LookEast(eye) : LookWest(eye));
        const uint32_t before = door->drawViewPass;
        EXPECT_EQ(DrawDoor(camera) > 0, c.drawn) << c.lookEast;
        EXPECT_EQ(door->drawViewPass != before, c.drawn) << "stamped when drawn";
    }
}

TEST_F(SolidRenderTest, MovableSolidIsDrawnInTheFullViewNotThePortalWindow) {
    GRenderContext& camera = Camera(eye, LookEast(eye));
    const int whole = DrawDoor(camera);
    ASSERT_GT(whole, 0);
    // A window around the middle of the door alone: the box crosses it, the faces reach beyond it.
    GRenderContext* window = raster.NextContext();
    ASSERT_EQ(window->Init(nullptr, eye, &view, 0, 6, 0, &camera, nullptr), 1);
    ++raster.contextCount;
    // The door's west face is at x 262 and the eye at x 100, so it lies at view depth 162. View x
    // is 128 - z and view y is y - 48, so the window covers only z 126..130 and y 46..50 of a door
    // 64 wide and 96 high.
    GVector quad[4] = {{-2, -2, 162}, {2, -2, 162}, {2, 2, 162}, {-2, 2, 162}};
    window->BuildPortalPlanes(camera, quad, 4, GPlane{{0, 0, 1}, -162});
    EXPECT_EQ(DrawDoor(*window), whole);
}

TEST_F(SolidRenderTest, MovedSolidNeedsScratchRoomForItsView) {
    struct Case {
        bool moved, drawn;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        GTransform t = kIdentityTransform;
        if (c.moved) t.Translate(0, 0, 8);
        door->SetTransform(t);
        GRenderContext& camera = Camera(eye, LookEast(eye));
        // Filled after the camera is set up, so the shortage falls on the door's own draw. An
        // unmoved door must still draw with no scratch left; one moved by 8 must not.
        FillScratch();
        EXPECT_EQ(DrawDoor(camera) > 0, c.drawn) << c.moved;
    }
}

TEST_F(SolidRenderTest, DeferredFacesKeepTheViewTheyWereSeenIn) {
    MakeTranslucent(*door);
    MakeTranslucent(*world);
    GTransform moved = kIdentityTransform;
    moved.Translate(0, 0, 8);
    door->SetTransform(moved);
    GRenderContext& camera = Camera(eye, LookEast(eye));
    world->Render(&camera, nullptr, 0);
    // The world renders first, so the door's entries start at this index.
    const int worldFaces = raster.deferredCount;
    ASSERT_GT(worldFaces, 0);
    for (int i = 0; i < worldFaces; ++i)
        EXPECT_EQ(raster.deferred[i].transform, &view) << "the context's own transform";
    DrawDoor(camera);
    ASSERT_GT(raster.deferredCount, worldFaces);
    // Order matters: a door corner at z 96 moves to 104, and the view then puts it at x 128 - 104
    // = 24. The comparison is byte for byte, so the product has to be formed in the same order as
    // the renderer's.
    GTransform placed = moved;
    placed.Multiply(view);
    const GTransform* kept = raster.deferred[worldFaces].transform;
    EXPECT_NE(kept, &view);
    EXPECT_EQ(std::memcmp(kept, &placed, sizeof placed), 0) << "the door's transform, then the view";
}

// A scene resource the way the scene library makes one: a resource that is a world scene.
class ResourceScene : public GResource, public SceneFileContents {
public:
    ResourceScene() : GResource("rooms") {}
    const char* TypeName() const override { return "scene"; }
};

class NotAScene : public GResource {
public:
    NotAScene() : GResource("texture") {}
    const char* TypeName() const override { return "texture"; }
};

TEST_F(SolidRenderTest, ContextsFindTheWorldOfTheirScene) {
    ResourceScene rooms;
    ASSERT_TRUE(Load(Compile(kTwoRooms), rooms));
    NotAScene other;
    GRenderContext& camera = Camera(eye, LookEast(eye));
    camera.Init(&rooms, eye, &view, 0, 6, 1, nullptr, nullptr);
    EXPECT_EQ(camera.world, rooms.World());
    // The same context is initialised again, so this also shows that the world found before does
    // not linger.
    camera.Init(&other, eye, &view, 0, 6, 1, nullptr, nullptr);
    EXPECT_EQ(camera.world, nullptr);
}

TEST_F(SolidRenderTest, DeferredMirrorFacesOfTheWorldDrawFirst) {
    DeferredPolygon nearer, farther;
    nearer.face = &world->faces[0];
    nearer.depth = 10;
    farther.face = &world->faces[1];
    farther.depth = 500;
    EXPECT_TRUE(DeferredDrawsBefore(&farther, &nearer)) << "far to near";
    world->faces[0].flags |= kFaceMirror;
    EXPECT_TRUE(DeferredDrawsBefore(&nearer, &farther)) << "a mirror face first, however near";
}

// The lit building with the first face of cell 0 lightmapped, drawn lightmapped.
class LightmappedRenderTest : public WorldRenderTest {
protected:
    void SetUp() override {
        WorldRenderTest::SetUp();
        std::vector<uint8_t> file = Compile(kLitRooms);
        SceneFileContents probe;
        ASSERT_TRUE(Load(file, probe));
        // The probe load only supplies the layout for patching the file's bytes; the patched file
        // is then loaded afresh into the scene that is drawn.
        AddOneLightmap(file, probe);
        ASSERT_TRUE(Load(file, scene));
        world = scene.World();
        game->lightingMode = 4;
        game->multitextureAllowed = 1;
        // Without vertex colours a lightmapped face takes one two-stage pass.
        world->vertexColours.Clear(true);
        world->vertexColours.SetSize(static_cast<int32_t>(world->faceCount));
    }
};

TEST_F(LightmappedRenderTest, TwoStageFacesDrawThroughTheMultitextureRow) {
    const GVector eye{128, 64, 128};
    int twoStage = 0;
    for (const GTransform& look : {LookEast(eye), LookWest(eye)}) {
        RenderView(Camera(eye, look));
        for (const DrawCall& d : raster.draws)
            if (d.format == kScreenVertex2Format) {
                ++twoStage;
                EXPECT_LT(d.mode, 0) << "the row through the multitexture shader";
            }
    }
    // Without this, the test would pass when no two-stage face was drawn at all.
    EXPECT_GT(twoStage, 0);
}

} // namespace

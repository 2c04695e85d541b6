// The world drawn from the camera's cell: the walk through doorways, the
// windows it narrows the view to, mirrors, the view from the void, and the
// objects and skies of the cells it reaches.
#include "WorldRenderFixture.h"

namespace {

// The point, in world space, lies inside every plane of the context.
bool Sees(const GRenderContext& c, const GVector& point) {
    // The planes are kept in the context's own transformed space, so a world point goes through
    // the transform first. A point exactly on a plane counts as inside.
    GVector p;
    c.transform->TransformPoint(p, point);
    for (int i = 0; i < c.planeCount; ++i)
        if (c.planes[i].Distance(p) < 0) return false;
    return true;
}

// West and east rooms (as kTwoRooms) joined by n doorways, 16 wide, 27 apart, from z 8.
std::string Doorways(int n) {
    std::string text = R"(
entity
    key classname worldspawn
end
room west
    box 0 0 0  256 128 256
end
room east
    box 272 0 0  528 128 256
end
)";
    for (int k = 0; k < n; ++k) {
        // Doorway 0 spans z 8 to 24 and doorway 1 spans 35 to 51, leaving 11 units of wall whose
        // middle is 29.5. Doorway 8 ends at 240; a tenth would reach 267, past the rooms' depth of
        // 256.
        const int z = 8 + 27 * k;
        text += "doorway gap" + std::to_string(k) + " west east\n    box 256 0 " + std::to_string(z) + "  272 96 " +
                std::to_string(z + 16) + "\nend\n";
    }
    return text;
}

// Three rooms in a row along x, each joined to the next by a doorway.
const char* const kThreeRooms = R"(
entity
    key classname worldspawn
end
room a
    box 0 0 0  256 128 256
end
room b
    box 272 0 0  528 128 256
end
room c
    box 544 0 0  800 128 256
end
doorway ab a b
    box 256 0 96  272 96 160
end
doorway bc b c
    box 528 0 96  544 96 160
end
)";

// From the eye (100, 48, 128) through (264, 48, z), a little further on.
GVector Beyond(float z) {
    // The doorways' plane, x 264, is 164 ahead of the eye. Going on by a tenth gives x 280.4, just
    // inside the east room; z 16 becomes 4.8, still within the room.
    return {100 + 1.1f * 164, 48, 128 - 1.1f * (128 - z)};
}

class PortalRenderTest : public WorldRenderTest {
protected:
    void SetUp() override {
        WorldRenderTest::SetUp();
        ASSERT_TRUE(LoadBuilding(kTwoRooms));
        west = CellNamed("west");
        east = CellNamed("east");
        // A fatal failure here leaves SetUp before the next line dereferences west, and the test
        // body is then not run.
        ASSERT_TRUE(west && east);
        doorway = west->Portal(0);
    }
    // The pointer and the index change together: the portal no longer leads to a room, and the
    // index marks it as a mirror. The open count is left alone, so a mirror can still be closed
    // like a doorway.
    static void MakeMirror(GPortal& portal) {
        portal.neighbour = nullptr;
        portal.neighbourIndex = GPortal::kMirror;
    }

    // These point into the building loaded by SetUp. A test that loads another building has to
    // look its cells up again.
    GCell* west = nullptr;
    GCell* east = nullptr;
    GPortal* doorway = nullptr;
};

TEST_F(PortalRenderTest, DoorwayNarrowsTheViewIntoTheNextRoom) {
    ProbeRenderable here(west), there(east);
    GRenderContext& camera = Camera({100, 48, 128}, LookEast({100, 48, 128}));
    RenderView(camera, {&here, &there});
    ASSERT_EQ(here.contexts.size(), 1u);
    EXPECT_EQ(here.contexts[0], &camera) << "the camera's room: the whole view";
    ASSERT_EQ(there.contexts.size(), 1u);
    const GRenderContext& window = *there.contexts[0];
    EXPECT_NE(&window, &camera);
    EXPECT_EQ(window.parent, &camera) << "its root is the full view";
    EXPECT_TRUE(Sees(window, {400, 48, 128})) << "straight through the doorway";
    // The line of sight to this point crosses the doorway's plane, x 264, at about z 69.
    EXPECT_FALSE(Sees(window, {400, 48, 20})) << "behind the wall beside it";
    // This point is in line with the opening, so the window's side planes alone would let it in. A
    // plane at the doorway itself has to cut it off.
    EXPECT_FALSE(Sees(window, {200, 48, 128})) << "this side of the doorway";
    EXPECT_FALSE(raster.draws.empty());
}

TEST_F(PortalRenderTest, EyeNearTheDoorwayPlaneSeesTheNextRoomWithTheWholeView) {
    // The west doorway's plane is x = 264, facing west.
    struct Case {
        // The eye stands at x 264 minus this value: 0.4 gives 263.6, and -0.4 gives 264.4, already
        // past the plane. The cases pin the limit behind the plane between 0.4 and 0.5.
        float inFront; // negative: behind the plane
        bool seen, whole;
    } cases[] = {
        {0.4f, true, true}, {-0.4f, true, true}, {-0.5f, false, false}, {-3.0f, false, false}, {100.0f, true, false}};
    for (const Case& c : cases) {
        ProbeRenderable there(east);
        GRenderable* objects[] = {&there};
        const GVector eye{264 - c.inFront, 48, 128};
        GRenderContext& camera = Camera(eye, LookEast(eye));
        // The starting cell is passed in, so the walk begins in west even when the eye has crossed
        // the doorway's plane.
        world->RenderFromCell(*west, camera, objects, 1);
        // Portals and cells are stamped with the pass number, so each case needs a fresh one;
        // under the old number the doorway could pass for already walked.
        ++gEngineGlobals->viewPassNumber;
        ASSERT_EQ(there.contexts.size(), c.seen ? 1u : 0u) << c.inFront;
        if (c.seen) {
            // Pointers are compared: the whole view means the camera's very context is handed on,
            // not an equal copy.
            EXPECT_EQ(there.contexts[0] == &camera, c.whole) << c.inFront;
        }
    }
}

TEST_F(PortalRenderTest, OpenCountDecidesWhetherTheNextRoomIsDrawn) {
    struct Case {
        // From an open count of 1, the third case runs 2, 3, 2 and stays open. The last runs 0, 0,
        // 1; without the floor at zero it would run 0, -1, 0 and end closed.
        std::vector<bool> changes; // true opens, false closes
        bool seen;
    } cases[] = {{{}, true},
                 {{false}, false},
                 {{true, true, false}, true},
                 {{false, false, true}, true}}; // closing a closed doorway keeps it at 0
    for (const Case& c : cases) {
        // The doorway keeps its count from case to case, so each one starts again from 1.
        doorway->openCount = 1;
        for (bool open : c.changes)
            doorway->SetOpen(open);
        ProbeRenderable there(east);
        RenderView(Camera({100, 48, 128}, LookEast({100, 48, 128})), {&there});
        EXPECT_EQ(there.contexts.size(), c.seen ? 1u : 0u) << c.changes.size();
    }
}

TEST_F(PortalRenderTest, RoomSeenThroughManyDoorwaysIsDrawnOnceThroughOneWindow) {
    struct Case {
        int doorways;
        // Two to eight doorways share one window wide enough to take in the wall between them.
        // With nine, the room gets the camera's own context instead.
        bool whole, between; // the whole view; the wall between the first two doorways inside the window
    } cases[] = {{1, false, false}, {2, false, true}, {8, false, true}, {9, true, true}};
    for (const Case& c : cases) {
        // Declared before the probe, the building outlives it in each round of the loop.
        SceneFileContents building;
        ASSERT_TRUE(Load(Compile(Doorways(c.doorways)), building)) << c.doorways;
        GWSolid* w = building.World();
        ProbeRenderable there(w->Cell(1));
        GRenderable* objects[] = {&there};
        GRenderContext& camera = Camera({100, 48, 128}, LookEast({100, 48, 128}));
        w->Render(&camera, objects, 1);
        ++gEngineGlobals->viewPassNumber;
        ASSERT_EQ(there.contexts.size(), 1u) << c.doorways;
        EXPECT_EQ(there.contexts[0] == &camera, c.whole) << c.doorways;
        // Just beyond the wall, on the lines of sight through z 29.5 and z 16 at the doorways' plane.
        EXPECT_EQ(Sees(*there.contexts[0], Beyond(29.5f)), c.between) << c.doorways;
        EXPECT_TRUE(Sees(*there.contexts[0], Beyond(16))) << c.doorways;
    }
}

// Two narrow doorways from west into east; one wide doorway from east on into far.
const std::string kTwoWaysIn = Doorways(2) + R"(
room far
    box 544 0 0  800 128 256
end
doorway wide east far
    box 528 0 8  544 120 248
end
)";

TEST_F(PortalRenderTest, DoorwayReachedAlongTwoPathsIsWalkedOnceMoreThroughTheFullView) {
    SceneFileContents building;
    ASSERT_TRUE(Load(Compile(kTwoWaysIn), building));
    // CellNamed must search this building, the only one with a room called far, so the fixture's
    // world is redirected before the lookup.
    world = building.World();
    GCell* far = CellNamed("far");
    ASSERT_NE(far, nullptr);
    ProbeRenderable there(far);
    GRenderable* objects[] = {&there};
    // At z 30 the eye is level with the wall between the narrow doorways, which runs from 24 to
    // 35, and sees east through both.
    const GVector eye{100, 48, 30};
    GRenderContext& camera = Camera(eye, LookEast(eye));
    world->Render(&camera, objects, 1);
    ASSERT_EQ(there.contexts.size(), 1u) << "drawn once";
    const GRenderContext& window = *there.contexts[0];
    // The sight line tested next crosses x 264 at about z 75, beyond the second narrow doorway's
    // end at 51. Only a window cut from the full view can contain it; one nested in a narrow
    // doorway's window would not.
    EXPECT_EQ(window.parent, &camera);
    // Through the wide doorway at z 150: beside both narrow doorways, inside the full view.
    EXPECT_TRUE(Sees(window, {600, 48, 30 + (150 - 30) * 500.0f / 436}));
    // The line to this point crosses the wide doorway's plane, x 536, at about z 265, past its
    // edge at 248.
    EXPECT_FALSE(Sees(window, {600, 48, 300})) << "beside the wide doorway";
    // This hides the fixture's east, which belongs to the building loaded in SetUp.
    const GCell* east = CellNamed("east");
    for (int32_t i = 0; i < east->PortalCount(); ++i)
        if (east->Portal(i)->neighbour == far) {
            // The pass number has not been advanced since the render, so the stamp can be compared
            // with it directly.
            EXPECT_EQ(east->Portal(i)->viewPassStamp, gEngineGlobals->viewPassNumber) << "stamped: walked no more";
        }
}

TEST_F(PortalRenderTest, ExhaustedContextPoolStillDrawsTheCameraRoom) {
    ProbeRenderable here(west), there(east);
    GRenderContext& camera = Camera({100, 48, 128}, LookEast({100, 48, 128}));
    // With the count at the pool's size no window can be had. The eye is too far from the doorway
    // to pass on its own context, so the walk has to stop there.
    raster.contextCount = GRasterizer::kContextPoolSize;
    RenderView(camera, {&here, &there});
    EXPECT_EQ(here.contexts.size(), 1u);
    EXPECT_TRUE(there.contexts.empty());
    EXPECT_FALSE(raster.draws.empty());
}

TEST_F(PortalRenderTest, CameraInTheVoidDrawsEveryCellTintedWithoutObjects) {
    game->lightingMode = 4;
    ProbeRenderable here(west), there(east);
    GRenderable* objects[] = {&here, &there};
    GRenderContext& camera = Camera({-1000, 64, 128}, LookEast({-1000, 64, 128}));
    // The void view depends on the eye lying in no cell; were this to fail, the checks below would
    // be testing an ordinary walk.
    ASSERT_EQ(world->FindCellAt(camera.eye), nullptr);
    world->Render(&camera, objects, 2);
    // No doorway leads in from the void, so the stamps are what show that both cells were drawn.
    for (GCell* cell : {west, east})
        EXPECT_EQ(cell->CollisionTree().viewPassStamp, gEngineGlobals->viewPassNumber) << cell->name;
    ASSERT_FALSE(raster.draws.empty());
    // The mask drops the top byte, so the tint is compared without it.
    for (const DrawCall& d : raster.draws)
        EXPECT_EQ(d.diffuse & 0xFFFFFF, 0xFF3F3Fu);
    EXPECT_EQ(raster.Count(raster.lightmapMode), 0) << "plain lighting";
    // The void view draws without lightmaps, yet the game's own lighting mode must come out of it
    // unchanged.
    EXPECT_EQ(game->lightingMode, 4);
    EXPECT_EQ(camera.diffuse, 0xFFFFFFFFu) << "the context keeps its colour";
    EXPECT_TRUE(here.contexts.empty());
    EXPECT_TRUE(there.contexts.empty());
}

TEST_F(PortalRenderTest, MirrorDrawsTheRoomReflectedThenSealsIt) {
    MakeMirror(*doorway);
    struct Case {
        float distance; // of the eye from the mirror
        // A nonzero value leaves out the seal but not the reflection, as the second case shows.
        uint32_t sealOff;
        bool reflected, sealed;
    } cases[] = {{164, 0, true, true}, {164, 1, true, false}, {0.4f, 0, false, false}};
    for (const Case& c : cases) {
        doorway->sealOff = c.sealOff;
        ProbeRenderable here(west);
        const uint32_t mirrorPass = gEngineGlobals->mirrorPassNumber;
        const GVector eye{264 - c.distance, 48, 128};
        GRenderContext& camera = Camera(eye, LookEast(eye));
        RenderView(camera, {&here});
        // A reflected room is drawn twice, first through the mirror and then directly, so
        // contexts[0] is the reflection and contexts[1] the camera.
        ASSERT_EQ(here.contexts.size(), c.reflected ? 2u : 1u) << c.distance;
        EXPECT_EQ(gEngineGlobals->mirrorPassNumber, mirrorPass + (c.reflected ? 1 : 0));
        int seals = 0;
        // Both mode and colour must match for a draw to count as the seal. The second case expects
        // none after the first had one, so the recorded draws have to start afresh with each view.
        for (const DrawCall& d : raster.draws)
            seals += d.mode == 6 && d.diffuse == 0x08FF0000 ? 1 : 0;
        EXPECT_EQ(seals, c.sealed ? 1 : 0) << c.distance;
        // Without a reflection contexts[0] is the camera itself and there is no second entry.
        if (!c.reflected) continue;
        const GRenderContext& mirrored = *here.contexts[0];
        EXPECT_NE(mirrored.mirrored, 0);
        EXPECT_EQ(mirrored.parent, &mirrored) << "a reflected view is its own root";
        // With the mirror at x 264, an eye 164 in front of it at x 100 is reflected to x 428, from
        // where the view runs back west through the glass.
        EXPECT_FLOAT_EQ(mirrored.eye.x, 264 + c.distance) << "the eye reflected in the mirror";
        EXPECT_TRUE(Sees(mirrored, {200, 48, 128})) << "the room, in the glass";
        EXPECT_FALSE(Sees(mirrored, {200, 48, 20})) << "the room, beside the glass";
        // This point stands between the reflected eye at x 428 and the glass at 264. It is in line
        // with the view, so a plane at the glass must reject it.
        EXPECT_FALSE(Sees(mirrored, {300, 48, 128})) << "what lies behind the glass";
        EXPECT_EQ(here.contexts[1], &camera);
    }
}

TEST_F(PortalRenderTest, TranslucentFacesOfAReflectionAreDrawnWithIt) {
    MakeMirror(*doorway);
    for (uint32_t k = 0; k < west->faceCount; ++k) {
        // A cell lists its faces as indices into the world's array, so the change is made to the
        // shared face itself.
        GSolidFace& f = world->faces[west->faces[k]];
        f.flags |= kFaceTranslucent;
        f.alpha = 128;
    }
    RenderView(Camera({100, 48, 128}, LookEast({100, 48, 128})));
    const int withMirror = raster.deferredCount;
    // The camera's own translucent faces stay on the deferred list after RenderView, as the closed
    // case below shows with a count of zero. Any drawn here must therefore come from the
    // reflection.
    EXPECT_GT(raster.Count(GFaceRasterizer::kModeTranslucent), 0) << "the reflection's, drawn after it";
    // Closing the mirror takes the reflection away while the camera's view of the room stays the
    // same, which gives the count to compare with.
    doorway->openCount = 0;
    RenderView(Camera({100, 48, 128}, LookEast({100, 48, 128})));
    EXPECT_EQ(raster.Count(GFaceRasterizer::kModeTranslucent), 0);
    EXPECT_EQ(withMirror, raster.deferredCount) << "the list keeps the camera's view alone";
}

TEST_F(PortalRenderTest, ObjectsAreDrawnOncePerPassWhenTheyMayBe) {
    struct Case {
        uint32_t flags;
        bool lookEast; // looking west, the east room is not reached
        // The walk reaches the object from both rooms in one pass, and the second meeting must not
        // draw it again.
        bool alsoWest; // in both rooms: drawn once all the same
        bool drawn;
    } cases[] = {{0x3FFFFFF, true, false, true},
                 {0x3FFFFFF, true, true, true},
                 {0x3FFFFFF & ~GRenderable::kDrawable, true, false, false},
                 {GRenderable::kDrawable | 0x2, true, false, false}, // a class the view does not show
                 {0x3FFFFFF, false, false, false}};
    for (const Case& c : cases) {
        ProbeRenderable object(east);
        if (c.alsoWest) object.cells.Add(west);
        object.flags = c.flags;
        const GVector eye{100, 48, 128};
        RenderView(Camera(eye, c.lookEast ? LookEast(eye) : LookWest(eye)), {&object});
        EXPECT_EQ(object.contexts.size(), c.drawn ? 1u : 0u) << std::hex << c.flags << " " << c.lookEast;
    }
}

TEST_F(PortalRenderTest, ReflectionShowsEveryClassOfObject) {
    MakeMirror(*doorway);
    ProbeRenderable object(west);
    object.flags = GRenderable::kDrawable | 0x2;
    RenderView(Camera({100, 48, 128}, LookEast({100, 48, 128})), {&object});
    // A single context, and a mirrored one, means the direct view skipped this class while the
    // reflection drew it.
    ASSERT_EQ(object.contexts.size(), 1u);
    EXPECT_NE(object.contexts[0]->mirrored, 0);
}

TEST_F(PortalRenderTest, SkyOfAReachedCellIsDrawnThroughItsView) {
    // The sky belongs to no cell and is not passed among the objects, so it can be drawn only
    // through east's sky pointer.
    ProbeRenderable sky(nullptr);
    east->sky = &sky;
    RenderView(Camera({100, 48, 128}, LookEast({100, 48, 128})));
    ASSERT_EQ(sky.contexts.size(), 1u);
    EXPECT_TRUE(Sees(*sky.contexts[0], {400, 48, 128}));
    doorway->SetOpen(false);
    RenderView(Camera({100, 48, 128}, LookEast({100, 48, 128})));
    // The same probe serves both views and keeps its record, so a count still at 1 means the
    // second view added nothing.
    EXPECT_EQ(sky.contexts.size(), 1u) << "not reached: no sky";
    // The sky is local to the test, so the cell must let go of it before it is destroyed.
    east->sky = nullptr;
}

class MirrorRoomTest : public WorldRenderTest {};

TEST_F(MirrorRoomTest, MirrorSeenInAMirrorIsNotReflectedAgain) {
    ASSERT_TRUE(LoadBuilding(kThreeRooms));
    GCell* b = CellNamed("b");
    ASSERT_EQ(b->PortalCount(), 2);
    // Both ends of b become mirrors facing each other, at x 264 and 536. The reflected eye, at x
    // 772, looks west straight at the other one.
    for (int32_t i = 0; i < 2; ++i) {
        b->Portal(i)->neighbour = nullptr;
        b->Portal(i)->neighbourIndex = GPortal::kMirror;
    }
    ProbeRenderable inB(b), inA(CellNamed("a")), inC(CellNamed("c"));
    const uint32_t mirrorPass = gEngineGlobals->mirrorPassNumber;
    RenderView(Camera({300, 48, 128}, LookEast({300, 48, 128})), {&inB, &inA, &inC});
    EXPECT_EQ(gEngineGlobals->mirrorPassNumber, mirrorPass + 1) << "the mirror ahead alone";
    EXPECT_EQ(raster.Count(6), 1) << "one seal";
    EXPECT_EQ(inB.contexts.size(), 2u);
    EXPECT_TRUE(inA.contexts.empty());
    EXPECT_TRUE(inC.contexts.empty());
}

TEST_F(MirrorRoomTest, ReflectionLooksThroughTheDoorwaysItShows) {
    ASSERT_TRUE(LoadBuilding(kThreeRooms));
    GCell* b = CellNamed("b");
    // The order of b's portals is not relied on; the one that leads to c is the one ahead of the
    // camera.
    GPortal* glass = b->Portal(0)->neighbour == CellNamed("c") ? b->Portal(0) : b->Portal(1);
    glass->neighbour = nullptr;
    glass->neighbourIndex = GPortal::kMirror;
    ProbeRenderable inA(CellNamed("a"));
    RenderView(Camera({300, 48, 128}, LookEast({300, 48, 128})), {&inA});
    ASSERT_EQ(inA.contexts.size(), 1u) << "behind the camera, seen in the glass";
    const GRenderContext& window = *inA.contexts[0];
    EXPECT_NE(window.mirrored, 0);
    EXPECT_NE(window.parent, &window) << "its root is the reflected view";
    EXPECT_TRUE(Sees(window, {200, 48, 128}));
    // From the reflected eye at x 772, the line to this point crosses the glass at about z 100,
    // inside its 96 to 160, but reaches the doorway at about z 68, below its edge. The root view
    // therefore holds the point and the window does not.
    EXPECT_FALSE(Sees(window, {200, 48, 60})) << "in the glass, but beside the doorway";
    EXPECT_TRUE(Sees(*window.parent, {200, 48, 60}));
}

} // namespace

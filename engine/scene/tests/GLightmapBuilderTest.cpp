// The lightmap builder on compiled buildings: how lightmaps are packed into
// pages, what the lights give each face, refusing a lit scene, cancelling,
// the progress report, and the rewritten file loading back the same.
#include "engine/scene/GLightmapBuilder.h"
#include "SceneTestSupport.h"
#include "engine/scene/GLight.h"
#include "engine/world/GLightLink.h"
#include "engine/world/tests/GDecalTestSupport.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

struct Size {
    uint8_t w, h;
};
// A page of -1 stands for a face that got no place. The offset counts texels in a page whose rows
// are 128 wide, so column 0 of row 20 is 20 × 128 = 2560.
struct Place {
    int32_t page;
    uint16_t offset;
    bool operator==(const Place&) const = default;
};

// A key press queued for the thread, as the window would queue it.
void PushKeyDown(uint32_t key) {
    plat::Msg msg;
    msg.message = plat::WM_KEYDOWN;
    msg.wParam = key;
    plat::headless::PushMessage(msg);
}

// Stands in the same namespace as Place, where the test library's printing finds it, so a failed
// comparison shows pages and offsets instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "page " << p.page << " at " << p.offset;
}

} // namespace

// Writes a scene source as a file, loads it through the engine and runs the builder on it. scene
// and world belong to the last load, so a test that unloads or reloads has to fetch them again
// before it reads faces or cells.
class LightmapBuild : public SceneTest {
protected:
    GScene* LoadRooms(const std::string& source) {
        WriteScene("rooms", source);
        handle = engine->FindOrCreateScene("rooms", 1, 0);
        scene = Scene(handle);
        world = scene->World();
        return scene;
    }
    // Each call uses a builder of its own, so nothing carries over from an earlier build. Quality
    // 1 is the normal build and 0 the fast one; 1 comes back when it ran to its end.
    int Build(int quality) {
        GLightmapBuilder builder;
        return builder.Build(scene, scene->Lights(), quality);
    }
    // The colour lightmap of a world face in its cell's block.
    std::vector<uint8_t> FaceTexels(uint32_t face) const {
        // Needs a built scene, since the offsets lead into the cell's data block. Three bytes
        // belong to a texel, so a face of 4 by 4 gives 48. The bytes are copied and stay valid
        // after the scene is unloaded.
        const GSolidFace& f = world->faces[face];
        const GCell* cell = world->Cell(f.lightmapCell);
        const uint8_t* at = cell->lightmapData + f.lightmapDataOffset;
        return std::vector<uint8_t>(at, at + 3 * f.lightmapWidth * f.lightmapHeight);
    }
    // The largest face of the cell whose plane faces the direction (the room's floor faces up, not a doorway's).
    uint32_t FaceFacing(uint32_t cell, const GVector& normal) const {
        const GCell* c = world->Cell(cell);
        // Starts from the first face with 0 texels, so a matching face needs at least one texel to
        // win, and of equals the first one stays. If none matches, the expectation below fails and
        // the first face is returned.
        uint32_t best = c->faces[0], bestTexels = 0;
        for (uint32_t k = 0; k < c->faceCount; ++k) {
            const GSolidFace& f = world->faces[c->faces[k]];
            const uint32_t texels = uint32_t{f.lightmapWidth} * f.lightmapHeight;
            if (world->FacePlane(c->faces[k]).normal.Dot(normal) > 0.99f && texels > bestTexels)
                best = c->faces[k], bestTexels = texels;
        }
        EXPECT_GT(bestTexels, 0u) << "no such face";
        return best;
    }

    ResourceHandle handle = 0;
    GScene* scene = nullptr;
    GWSolid* world = nullptr;
};

TEST_F(LightmapBuild, LightmapsArePackedIntoTheFirstFreeRectangleOfTheCellsPages) {
    // Two maps 64 wide fill a row of 128, so a third goes below at 64 × 128. Two of 124 cannot
    // share a page. After a map of 100 by 20, one 30 wide does not fit the 28 columns left and
    // goes to row 20, while one of 28 by 1 still fits at column 100. A map 129 wide is larger than
    // a page and gets none.
    const struct {
        std::vector<Size> sizes;
        std::vector<Place> expected;
        uint32_t pages;
    } cases[] = {
        {{{64, 64}, {64, 64}}, {{0, 0}, {0, 64}}, 1},
        {{{124, 124}, {124, 124}}, {{0, 0}, {1, 0}}, 2},
        {{{64, 64}, {64, 64}, {64, 64}}, {{0, 0}, {0, 64}, {0, 64 * 128}}, 1},
        {{{100, 20}, {30, 30}, {28, 1}}, {{0, 0}, {0, 20 * 128}, {0, 100}}, 1},
        {{{129, 4}, {4, 4}}, {{-1, 0}, {0, 0}}, 1},
    };
    for (const auto& c : cases) {
        LoadRooms(kLitTwoRooms);
        GCell* cell = world->Cell(0);
        ASSERT_GE(cell->faceCount, c.sizes.size());
        for (uint32_t k = 0; k < cell->faceCount; ++k) {
            GSolidFace& f = world->faces[cell->faces[k]];
            if (k < c.sizes.size()) {
                f.lightmapWidth = c.sizes[k].w;
                f.lightmapHeight = c.sizes[k].h;
            } else {
                // The remaining faces are taken out of the packing, so the pages hold just the
                // sizes of the case.
                f.flags |= kFaceNoLightmap;
            }
        }
        ASSERT_EQ(Build(0), 1);
        std::vector<Place> placed;
        for (uint32_t k = 0; k < c.sizes.size(); ++k) {
            const GSolidFace& f = world->faces[cell->faces[k]];
            // A face without a page reports offset 0, so the expected value does not depend on
            // what its offset field holds.
            placed.push_back({f.pageIndex, f.pageIndex < 0 ? uint16_t{0} : f.pageTexelOffset});
        }
        EXPECT_EQ(placed, c.expected);
        EXPECT_EQ(cell->pageCount, c.pages);
        // Build refuses a scene that already has lightmaps, so the next case must start from a
        // fresh load.
        engine->UnloadScene(handle);
    }
}

TEST_F(LightmapBuild, AmbientLightAddsItsColourToEveryFaceWhateverItsSide) {
    LoadRooms(std::string(kTwoRooms) + R"(
entity
    key classname light_ambient
    key color "0.5 0.25 1"
end
)");
    ASSERT_EQ(Build(1), 1);
    for (uint32_t c = 0; c < world->CellCount(); ++c)
        for (uint32_t k = 0; k < world->Cell(c)->faceCount; ++k) {
            const uint32_t face = world->Cell(c)->faces[k];
            const std::vector<uint8_t> texels = FaceTexels(face);
            // An empty list would pass the loop below without a single check.
            ASSERT_FALSE(texels.empty());
            for (size_t t = 0; t < texels.size(); t += 3) {
                // The colour times 255 with the fraction dropped: 0.5 gives 127, 0.25 gives 63 and
                // 1 gives 255.
                ASSERT_EQ(texels[t], 127) << "face " << face;
                ASSERT_EQ(texels[t + 1], 63);
                ASSERT_EQ(texels[t + 2], 255);
            }
        }
}

TEST_F(LightmapBuild, PointLightLightsTheFacesItSeesInItsCellsOnly) {
    // The range of 400 extends well into the east room, so darkness there can come from the list
    // of cells alone.
    const std::string source = std::string(kTwoRooms) + R"(
entity
    key classname light
    key origin "128 100 128"
    key endrange "400"
    key cells "west"
end
)";
    LoadRooms(source);
    for (int quality : {1, 0}) {
        ASSERT_EQ(Build(quality), 1);
        const std::vector<uint8_t> floor = FaceTexels(FaceFacing(0, {0, 1, 0}));
        EXPECT_GT(*std::max_element(floor.begin(), floor.end()), 150) << "the west floor, below the light";
        const std::vector<uint8_t> ceiling = FaceTexels(FaceFacing(0, {0, -1, 0}));
        EXPECT_GT(*std::max_element(ceiling.begin(), ceiling.end()), 0);
        for (uint32_t k = 0; k < world->Cell(1)->faceCount; ++k) {
            const std::vector<uint8_t> east = FaceTexels(world->Cell(1)->faces[k]);
            // This also holds for a face with no texels.
            EXPECT_TRUE(std::all_of(east.begin(), east.end(), [](uint8_t b) { return b == 0; }))
                << "the east room is not among the light's cells";
        }
        engine->UnloadScene(handle);
        // The build has put lightmaps into the file, so the unlit source is written again before
        // the reload. After that the world is fetched anew.
        WriteScene("rooms", source);
        scene->LoadFile(0);
        world = scene->World();
    }
}

TEST_F(LightmapBuild, ALightOnAFacesPlaneGivesItNothing) {
    // 0.005 in front of the west room's west wall, whose plane is x = 0.
    LoadRooms(std::string(kTwoRooms) + R"(
entity
    key classname light
    key origin "0.005 64 128"
    key endrange "400"
    key cells "west"
end
)");
    ASSERT_EQ(Build(0), 1);
    // The wall looks along +x, and 0.005 in front of it still counts as on its plane. The floor
    // checked afterwards shows that the light works as such.
    const std::vector<uint8_t> wall = FaceTexels(FaceFacing(0, {1, 0, 0}));
    EXPECT_TRUE(std::all_of(wall.begin(), wall.end(), [](uint8_t b) { return b == 0; }));
    const std::vector<uint8_t> floor = FaceTexels(FaceFacing(0, {0, 1, 0}));
    EXPECT_GT(*std::max_element(floor.begin(), floor.end()), 0);
}

TEST_F(LightmapBuild, SwitchableLightKeepsAMapOnlyWhereItIsNotUniform) {
    // Full intensity to the end of its range: every face of the room it sees is lit evenly.
    LoadRooms(std::string(kTwoRooms) + R"(
entity
    key classname light
    key origin "128 64 128"
    key startrange "2000"
    key endrange "2000"
    key style "1"
    key enabled "0"
    key cells "west"
end
)");
    GLight* light = scene->Light(0);
    ASSERT_EQ(Build(0), 1);
    // The light is off in the file and yet gets links, so the build cannot go by its state at the
    // start, and it has to leave that state as it found it.
    EXPECT_FALSE(light->IsOn()) << "switched back as it was";
    ASSERT_GT(light->links.Count(), 0);
    const GCell* west = world->Cell(0);
    uint32_t colourBytes = 0;
    for (uint32_t k = 0; k < west->faceCount; ++k) {
        const GSolidFace& f = world->faces[west->faces[k]];
        colourBytes += 3 * f.lightmapWidth * f.lightmapHeight;
    }
    uint32_t mapBytes = 0;
    for (int32_t i = 0; i < light->links.Count(); ++i) {
        const GLightLink* link = light->links.At(i);
        EXPECT_EQ(link->face->staticLinks.IndexOf(link) >= 0, true);
        // An offset of 0 means that the link has no map. The others take one byte for each texel,
        // against three for the colour map.
        if (link->mapOffset) mapBytes += uint32_t{link->width} * link->height;
    }
    // A face of 4 by 4 adds 48 bytes of colour and each link with a map on it 16 more; the block
    // has one byte beyond these sums.
    EXPECT_EQ(west->lightmapDataSize, 1 + colourBytes + mapBytes) << "uniform links take no space";
    const std::vector<uint8_t> floor = FaceTexels(FaceFacing(0, {0, 1, 0}));
    EXPECT_TRUE(std::all_of(floor.begin(), floor.end(), [](uint8_t b) { return b == 0; }))
        << "a switchable light is not baked";
    const GSolidFace& lit = world->faces[FaceFacing(0, {0, 1, 0})];
    ASSERT_EQ(lit.staticLinks.Count(), 1);
    EXPECT_EQ(lit.staticLinks.At(0)->mapOffset, 0u);
}

TEST_F(LightmapBuild, ALitSceneIsRefusedAndItsFileLeftAlone) {
    LoadRooms(kLitTwoRooms);
    ASSERT_EQ(Build(0), 1);
    // Read after the first build, so the comparison at the end shows that the refused second one
    // wrote nothing.
    const std::vector<uint8_t> built = ReadBytes("rooms.scn");
    plat::headless::ClearMessageBoxes();
    EXPECT_EQ(Build(0), 0);
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Lightmaps have already been created for this scene.");
    EXPECT_EQ(boxes[0].caption, "Create lightmaps");
    EXPECT_EQ(boxes[0].style, plat::MB_OK);
    EXPECT_EQ(ReadBytes("rooms.scn"), built);
    EXPECT_EQ(scene->lockCount, 0) << "unlocked on the way out";
}

TEST_F(LightmapBuild, EscapeThenYesCancelsAndLeavesTheSceneUnlit) {
    LoadRooms(kLitTwoRooms);
    const std::vector<uint8_t> before = ReadBytes("rooms.scn");
    // Yes has to come first: a cancelled build leaves the scene unlit, so the second pass can
    // build the same scene. After No it is lit, and another build would be refused.
    for (int answer : {plat::IDYES, plat::IDNO}) {
        plat::headless::ClearMessageBoxes();
        plat::headless::SetMessageBoxHandler([answer](const plat::headless::BoxRecord&) { return answer; });
        // Queued before the build starts; the builder finds it when it reports progress at a step
        // where cancelling is allowed.
        PushKeyDown(plat::VK_ESCAPE);
        const int result = Build(1);
        const auto boxes = plat::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Cancel lightmap creation?");
        EXPECT_EQ(boxes[0].style, plat::MB_YESNO | plat::MB_ICONQUESTION);
        if (answer == plat::IDYES) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(world->lightmapsLoaded, 0u);
            EXPECT_EQ(ReadBytes("rooms.scn"), before) << "not rewritten";
            EXPECT_EQ(scene->lockCount, 0);
        } else {
            EXPECT_EQ(result, 1) << "No goes on";
        }
    }
    // The handler outlives the loop, so it is taken out before other tests show boxes.
    plat::headless::SetMessageBoxHandler(nullptr);
}

TEST_F(LightmapBuild, TheRewrittenFileLoadsBackTheSameLightmaps) {
    LoadRooms(kLitTwoRooms);
    ASSERT_EQ(Build(1), 1);
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"rooms.scn"})) << "no scratch file is left";
    // Copies, because loading the scene again replaces the data the cells point to.
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::pair<int32_t, uint16_t>> places;
    for (uint32_t c = 0; c < world->CellCount(); ++c) {
        const GCell* cell = world->Cell(c);
        blocks.emplace_back(cell->lightmapData, cell->lightmapData + cell->lightmapDataSize);
    }
    for (uint32_t f = 0; f < world->faceCount; ++f)
        places.emplace_back(world->faces[f].pageIndex, world->faces[f].pageTexelOffset);
    const int32_t links = scene->Light(0)->links.Count();

    engine->rendererKind = 2;
    // The name leads back to the same handle, but the world behind it has been loaded from the
    // rewritten file, so the pointer is fetched again.
    ASSERT_EQ(engine->FindOrCreateScene("rooms", 2, 0), handle);
    world = scene->World();
    EXPECT_EQ(world->lightmapsLoaded, 1u);
    EXPECT_EQ(scene->Light(0)->links.Count(), links);
    for (uint32_t c = 0; c < world->CellCount(); ++c) {
        GCell* cell = world->Cell(c);
        // Brings the cell's data in from the file before its block is compared.
        cell->BuildPages(nullptr);
        EXPECT_EQ(std::vector<uint8_t>(cell->lightmapData, cell->lightmapData + cell->lightmapDataSize), blocks[c]);
    }
    for (uint32_t f = 0; f < world->faceCount; ++f)
        EXPECT_EQ(std::make_pair(world->faces[f].pageIndex, world->faces[f].pageTexelOffset), places[f]);
}

// Calls Progress directly on a window of its own, without a scene, so steps and totals can be
// chosen freely. The percentage last shown belongs to the class and not to a builder, so it is
// reset before each test; otherwise a 30 left by one test would keep the next from showing it.
class LightmapProgress : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        plat::WndClass wc;
        wc.proc = [](plat::HWND h, uint32_t m, uintptr_t w, intptr_t l) { return plat::DefWindowProc(h, m, w, l); };
        wc.className = "ProgressTest";
        plat::RegisterClass(wc);
        engine->window = plat::CreateWindowEx(0, "ProgressTest", "game", 0, 0, 0, 640, 480, 0);
        ASSERT_NE(engine->window, nullptr);
        gEngineGlobals->fullScreen = 0;
        GLightmapBuilder::ResetShownPercent();
    }
    // Looks the window up by its title, so it holds only when the whole text matches.
    bool TitleIs(const char* text) const { return plat::FindWindow(nullptr, text) == engine->window; }
    GLightmapBuilder builder;
};

TEST_F(LightmapProgress, ShownInTheTitleAtEveryHundredthStepWhenThePercentChanges) {
    // 250 is no multiple of 100, so the title stays and the last percentage is still the -1 of the
    // reset. 300 is one, and 300 of 1000 gives 30.
    EXPECT_EQ(builder.Progress("Calculating lightmaps", true, 250, 1000), 1);
    EXPECT_TRUE(TitleIs("game"));
    EXPECT_EQ(GLightmapBuilder::LastShownPercent(), -1);
    EXPECT_EQ(builder.Progress("Calculating lightmaps", true, 300, 1000), 1);
    EXPECT_TRUE(TitleIs("Calculating lightmaps: 30% complete"));
    // Putting the old title back by hand makes a second write visible: the next call must leave it
    // alone.
    plat::SetWindowText(engine->window, "game");
    EXPECT_EQ(builder.Progress("Calculating lightmaps", true, 300, 1000), 1);
    EXPECT_TRUE(TitleIs("game")) << "the same percent is not shown again";
    EXPECT_EQ(builder.Progress("Assigning lightmap surfaces", false, 0, 0), 1) << "no total: nothing to show";
}

TEST_F(LightmapProgress, OnlyAKeyDownIsTakenAndOnlyWhenCancellingIsAllowed) {
    // One key press goes through three calls: the first may not cancel, the second is at step 150,
    // and the third at step 200 takes the key and returns 0.
    PushKeyDown(plat::VK_ESCAPE);
    EXPECT_EQ(builder.Progress("Assigning lightmap surfaces", false, 100, 1000), 1);
    EXPECT_EQ(builder.Progress("Calculating lightmaps", true, 150, 1000), 1) << "not a hundredth step";
    plat::Msg msg;
    // Peeking with false leaves the message in the queue for the call that follows.
    ASSERT_TRUE(plat::PeekMessage(&msg, false)) << "still queued";
    plat::headless::SetMessageBoxHandler([](const plat::headless::BoxRecord&) { return plat::IDYES; });
    EXPECT_EQ(builder.Progress("Calculating lightmaps", true, 200, 1000), 0);
    EXPECT_FALSE(plat::PeekMessage(&msg, false)) << "taken";
    PushKeyDown('A');
    EXPECT_EQ(builder.Progress("Calculating lightmaps", true, 300, 1000), 1);
    EXPECT_FALSE(plat::PeekMessage(&msg, false)) << "another key is taken and ignored";
    plat::headless::SetMessageBoxHandler(nullptr);
    // One box in all: the key A was taken from the queue but asked no question.
    EXPECT_EQ(plat::headless::MessageBoxes().size(), 1u);
}

TEST_F(LightmapProgress, AnEscapeBehindOtherMessagesIsFoundAndTheOthersStay) {
    // Posted first, so the Escape is not at the head of the queue and has to be searched for by
    // its kind.
    plat::PostMessage(nullptr, plat::WM_MOUSEMOVE, 0, 0);
    PushKeyDown(plat::VK_ESCAPE);
    plat::headless::SetMessageBoxHandler([](const plat::headless::BoxRecord&) { return plat::IDYES; });
    EXPECT_EQ(builder.Progress("Calculating lightmaps", true, 100, 1000), 0);
    plat::headless::SetMessageBoxHandler(nullptr);
    plat::Msg msg;
    ASSERT_TRUE(plat::PeekMessage(&msg, true));
    EXPECT_EQ(msg.message, plat::WM_MOUSEMOVE);
    // The mouse message was the only one left, so the key press was removed and not merely read.
    EXPECT_FALSE(plat::PeekMessage(&msg, true));
}

TEST_F(LightmapBuild, TexelsThatSeeTheLightWholeCastNoRaysBeyondTheirProbes) {
    // Inside one bare box every texel sees the light: five probe rays each in the normal build, one in the fast.
    const std::string source = std::string(kHall) + R"(
entity
    key classname light
    key origin "128 64 128"
    key endrange "1000"
end
)";
    for (const auto& [quality, raysPerTexel] : {std::pair{1, 5u}, std::pair{0, 1u}}) {
        LoadRooms(source);
        uint32_t texels = 0;
        for (uint32_t f = 0; f < world->faceCount; ++f)
            texels += uint32_t{world->faces[f].lightmapWidth} * world->faces[f].lightmapHeight;
        // Made here instead of through the fixture's helper, because the ray count is read from
        // the builder after the build.
        GLightmapBuilder builder;
        ASSERT_EQ(builder.Build(scene, scene->Lights(), quality), 1);
        // The count must match exactly: 1000 texels mean 5000 rays in the normal build and 1000 in
        // the fast one, and a single extra ray for a texel fails the test.
        EXPECT_EQ(builder.ShadowRays(), uint64_t{raysPerTexel} * texels) << "quality " << quality;
        engine->UnloadScene(handle);
    }
}

TEST_F(LightmapBuild, TheWorldCastsShadowsInBothBuilds) {
    // The east ceiling faces the light but sees it only through the wall above the doorway;
    // the east floor behind the doorway sees it through the gap. The door is no world solid.
    const std::string source = std::string(kTwoRooms) + R"(
entity
    key classname light
    key origin "128 100 128"
    key endrange "450"
end
)";
    for (int quality : {1, 0}) {
        LoadRooms(source);
        ASSERT_EQ(Build(quality), 1);
        const std::vector<uint8_t> ceiling = FaceTexels(FaceFacing(1, {0, -1, 0}));
        EXPECT_TRUE(std::all_of(ceiling.begin(), ceiling.end(), [](uint8_t b) { return b == 0; }))
            << "quality " << quality;
        const std::vector<uint8_t> floor = FaceTexels(FaceFacing(1, {0, 1, 0}));
        // Light on this floor shows that the east room is within reach, so the dark ceiling is due
        // to the wall.
        EXPECT_GT(*std::max_element(floor.begin(), floor.end()), 0) << "quality " << quality;
        engine->UnloadScene(handle);
    }
}

// The scene resource: loading with the game's entities, the copy of the
// lightmap section, unloading, the memory step, the decal registry and the
// engine's scene operations.
#include "SceneTestSupport.h"
#include "engine/GCamera.h"
#include "engine/scene/GLight.h"
#include "engine/world/tests/SceneFileFixture.h"
#include "engine/world/tests/WorldRenderFixture.h"

namespace {

// The calls LoadFile should make for the file's entities.
std::vector<SpawnCall> ExpectedSpawns(const std::vector<uint8_t>& bytes, uint32_t handle, bool withServer) {
    // The expectation comes from a second, separate parse of the same bytes, so a test compares
    // what the engine spawned with what the file itself holds.
    SceneFileContents probe;
    GMemStream stream;
    // The stream gets a tracked copy of the bytes, so the caller's vector stays untouched and can
    // be probed again or cut later. The block is not freed in this function.
    void* block = TrackedNew(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    stream.OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
    EXPECT_TRUE(probe.Load(stream, "probe.scn", "probe")) << probe.Problem();
    std::vector<SpawnCall> calls;
    for (const auto& e : probe.entities) {
        // Indexes in the file count from zero, while the spawn call counts from one: light 0 is
        // expected as 1 and solid 1 as tag 2. The classname is dereferenced unchecked, so an
        // entity without one must not be in the compiled map.
        const SpawnCall call{handle, *e.Find("classname"), static_cast<int>(e.tag + 1), e.light + 1, 0};
        // The last number tells the two sides apart, 1 for the server and 0 for the client. The
        // pair is pushed entity by entity, so three entities give six calls in the order server,
        // client, server, client, server, client.
        if (withServer) calls.push_back({call.scene, call.classname, call.tag, call.light, 1});
        calls.push_back(call);
    }
    return calls;
}

} // namespace

class GSceneLoad : public SceneTest {
protected:
    // The base set-up has to run first, because the compiled map is written out for the engine it
    // prepares. The tests then open it by the bare name "rooms".
    void SetUp() override {
        SceneTest::SetUp();
        bytes = Compile(kLitTwoRooms);
        WriteBytes("rooms.scn", bytes);
    }
    // Kept after the file is written, so that tests can work out the expected spawns from the same
    // bytes or write a shortened version.
    std::vector<uint8_t> bytes;
};

TEST_F(GSceneLoad, ClientOnlyLoadSpawnsEachEntityOnce) {
    // The second argument decides about loading: 0 creates the scene unloaded, 1 loads it at once
    // and 2 reloads it. The third adds the server side to the load.
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 0);
    const auto expected = ExpectedSpawns(bytes, h, false);
    // This has to stop the test on failure, because the next two checks index entries 1 and 2.
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(expected[1].light, 1) << "the light entity is light 0";
    EXPECT_EQ(expected[2].tag, 2) << "the door's tag names solid 1";
    EXPECT_EQ(engine->spawns, expected);
    GScene* scene = Scene(h);
    EXPECT_EQ(scene->SolidCount(), 2);
    EXPECT_EQ(scene->LightCount(), 1);
    // The total is taken over both solids, the world at index 0 and the door at index 1, not over
    // the world alone.
    EXPECT_EQ(scene->FaceTotal(), scene->SolidAt(0)->faceCount + scene->SolidAt(1)->faceCount);
}

TEST_F(GSceneLoad, ServerLoadSpawnsEachEntityTwiceServerFirst) {
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 1);
    EXPECT_EQ(engine->spawns, ExpectedSpawns(bytes, h, true));
}

TEST_F(GSceneLoad, LoadingALoadedSceneDoesNothing) {
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 0);
    // A load that ran again would add its spawns to the three already recorded, so an unchanged
    // count of 3 shows that the call returned early.
    Scene(h)->LoadFile(1);
    EXPECT_EQ(engine->spawns.size(), 3u);
}

TEST_F(GSceneLoad, FirstRenderLoadsWithTheServerSide) {
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 0, 0);
    EXPECT_FALSE(Scene(h)->IsLoaded());
    EXPECT_TRUE(engine->spawns.empty());
    // The pass number is shared engine state with no fixed starting value, so it is read before
    // the view and compared as a difference.
    const uint32_t pass = gEngineGlobals->viewPassNumber;
    // Rendering is what triggers the load here. Although the scene was created with 0 for the
    // server side, the spawns that follow match the list with server calls, six for the three
    // entities.
    engine->RenderScene(h, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(Scene(h)->IsLoaded());
    EXPECT_EQ(engine->spawns, ExpectedSpawns(bytes, h, true));
    EXPECT_EQ(gEngineGlobals->viewPassNumber, pass + 1);
}

TEST_F(GSceneLoad, ReloadUnlocksUnloadsAndLoadsAgain) {
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 0);
    engine->LockScene(h);
    // Two locks are taken so that a reload which dropped just one would leave a lock count of 1
    // and fail below.
    engine->LockScene(h);
    engine->UnloadScene(h);
    EXPECT_EQ(engine->spawns.size(), 3u) << "a locked scene stays";
    // The name differs in case and must still find the same scene and give the same handle. Mode 2
    // overrides the locks, where the plain unload above was refused, and the new load takes the
    // recorded spawns from 3 to 6.
    EXPECT_EQ(engine->FindOrCreateScene("ROOMS", 2, 0), h);
    EXPECT_EQ(Scene(h)->lockCount, 0);
    EXPECT_EQ(engine->spawns.size(), 6u);
    EXPECT_EQ(Scene(h)->SolidCount(), 2) << "the old solids went with the unload";
}

TEST_F(GSceneLoad, UnloadLeavesAnEmptySceneThatReportsItsOwnSize) {
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 0);
    // The pointer is used on both sides of the unload: unloading empties the scene but keeps the
    // object, and so its handle, in place.
    GScene* scene = Scene(h);
    // Starts at a nonzero value so that the final 0 has to be written by MemoryUsage.
    uint32_t second = 99;
    EXPECT_GT(scene->MemoryUsage(second), sizeof(GScene) + sizeof(GDynamicLightPool));
    engine->UnloadScene(h);
    EXPECT_EQ(scene->SolidCount(), 0);
    EXPECT_EQ(scene->LightCount(), 0);
    EXPECT_EQ(scene->World(), nullptr);
    // With the solids, lights and light pool gone, the size falls to the bare object. The loaded
    // figure above had to exceed the object and the pool together.
    EXPECT_EQ(scene->MemoryUsage(second), sizeof(GScene));
    EXPECT_EQ(second, 0u);
}

TEST_F(GSceneLoad, MissingAndBrokenFilesAreFatal) {
    EXPECT_EQ(FatalText([&] { engine->FindOrCreateScene("nowhere", 1, 0); }), "Error opening nowhere.scn");
    // The second case runs on a new engine, so both fixture pointers and the global one are moved
    // to it, and the texture names the map uses are stubbed again.
    engine = new SceneTestGame;
    game = engine;
    gEngineGlobals->game = engine;
    StubTextures(engine, {"default", "plaster", "panel", "frame", "oak"});
    // Ten bytes off the end leave a file that opens but runs out while being read. That gives the
    // other message, which names the full path where the first case gives just the file name.
    bytes.resize(bytes.size() - 10);
    WriteBytes("cut.scn", bytes);
    EXPECT_EQ(FatalText([&] { engine->FindOrCreateScene("cut", 1, 0); }), "Error reading " + folder + "/cut.scn");
    engine = nullptr;
}

// Scenes whose file has a lightmap section: cell 0 lit by light 0 through one link.
class GSceneLightmaps : public SceneTest {
protected:
    // The section is built against a probe load, because its links and face records need the face
    // numbers and lightmap sizes that the compiled map ended up with.
    void SetUp() override {
        SceneTest::SetUp();
        std::vector<uint8_t> file = Compile(kLitRooms);
        SceneFileContents probe;
        ASSERT_TRUE(Load(file, probe));
        LightmapSection section = EmptySection(probe);
        for (uint32_t c = 0; c < 2; ++c) {
            const uint32_t face = probe.World()->Cell(c)->faces[0];
            const GSolidFace& f = probe.World()->faces[face];
            section.cells[c].pages = 1;
            // One leading byte is followed by three bytes for each lightmap element, so a lightmap
            // of 4 by 4 would take 1 + 3 * 16 = 49 bytes. Cell 0 is filled with 40 and cell 1 with
            // 41, which keeps their data distinct.
            section.cells[c].data.assign(1 + 3 * f.lightmapWidth * f.lightmapHeight, static_cast<uint8_t>(40 + c));
            section.solids[0][face] = {0, 1, static_cast<uint16_t>(c), 0};
        }
        const uint32_t lit = probe.World()->Cell(0)->faces[0];
        const GSolidFace& f = probe.World()->faces[lit];
        // The link is as wide and high as the lightmap of the first face in cell 0. Cell 1 gets
        // lightmap data but no link, so light 0 ends up with a single link after loading.
        section.links.push_back({0, lit, 0, f.lightmapWidth, f.lightmapHeight, 0});
        // The section goes on the end once it is complete. Both files then get identical bytes, so
        // two loaded scenes differ in name alone and their copies must still be separate files.
        section.AppendTo(file);
        WriteBytes("lit.scn", file);
        WriteBytes("other.scn", file);
        // This must be set before a scene loads, since the load looks at the renderer kind to
        // decide whether to read lightmaps. Kind 2 reads them and kind 3 does not.
        engine->rendererKind = 2;
    }
};

TEST_F(GSceneLightmaps, EachLoadedSceneCopiesItsSectionToAFileOfItsOwn) {
    const ResourceHandle a = engine->FindOrCreateScene("lit", 1, 0);
    const ResourceHandle b = engine->FindOrCreateScene("other", 1, 0);
    const std::string copyA = Scene(a)->CopyFileName(), copyB = Scene(b)->CopyFileName();
    // Without a copy name the later checks for an existing file would mean nothing, so the test
    // stops here.
    ASSERT_FALSE(copyA.empty());
    EXPECT_NE(copyA, copyB);
    for (const std::string& copy : {copyA, copyB}) {
        const std::filesystem::path path(copy);
        EXPECT_EQ(path.parent_path(), std::filesystem::path(folder)) << "in the current directory";
        EXPECT_EQ(path.extension(), ".$$$");
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    GScene* scene = Scene(a);
    EXPECT_NE(scene->LightmapStream(), nullptr);
    EXPECT_EQ(scene->Light(0)->links.Count(), 1);
    EXPECT_EQ(scene->World()->lightmapsLoaded, 1u);

    // Just one of the two scenes is unloaded, so the copy of the other must survive this step and
    // go later with the engine.
    engine->UnloadScene(a);
    EXPECT_FALSE(std::filesystem::exists(copyA)) << "deleted at unload";
    EXPECT_TRUE(scene->CopyFileName().empty());
    EXPECT_TRUE(std::filesystem::exists(copyB));
    // The scenes go with the engine, and their remaining copies with them. The three pointers are
    // cleared straight after, so nothing can reach the deleted engine through them.
    delete engine;
    engine = nullptr;
    game = nullptr;
    gEngineGlobals->game = nullptr;
    EXPECT_FALSE(std::filesystem::exists(copyB)) << "and when the engine goes";
}

TEST_F(GSceneLightmaps, SoftwareRendererReadsNoLightmaps) {
    // Overrides the kind chosen in the set-up, and does so ahead of the load, where the choice
    // takes effect.
    engine->rendererKind = 3;
    GScene* scene = Scene(engine->FindOrCreateScene("lit", 1, 0));
    EXPECT_TRUE(scene->CopyFileName().empty());
    EXPECT_EQ(scene->LightmapStream(), nullptr);
    EXPECT_EQ(scene->Light(0)->links.Count(), 0);
    EXPECT_EQ(scene->World()->lightmapsLoaded, 0u);
    // The listing shows the two files written by the set-up and nothing else, so no copy was made
    // under some other name either.
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"lit.scn", "other.scn"}));
}

TEST_F(GSceneLightmaps, ReleaseRunsEvery64thFrameOldestFirstAndSparesRecentCells) {
    const ResourceHandle h = engine->FindOrCreateScene("lit", 1, 0);
    GScene* scene = Scene(h);
    GCell* cell0 = scene->World()->Cell(0);
    GCell* cell1 = scene->World()->Cell(1);
    ASSERT_GT(cell0->PageMemory(), 0u);
    ASSERT_GT(cell1->PageMemory(), 0u);
    // A budget of 1 is exceeded by the pages of either cell alone, so here the age of a cell, not
    // the amount of memory, decides whether it is kept.
    engine->lightmapBudget = 1;
    cell0->lastUsedFrame = 120;
    cell1->lastUsedFrame = 100;

    // 127 leaves a remainder of 63 when divided by 64, so the release step is skipped although
    // memory is over budget.
    gEngineGlobals->frameNumber = 127;
    engine->RenderScene(h, nullptr, 0, nullptr, 0);
    EXPECT_GT(cell1->PageMemory(), 0u) << "not a 64th frame";

    // 128 is a multiple of 64, so release runs. Cell 1 was last used 28 frames ago and loses its
    // pages; cell 0, at 8 frames, keeps them even though the budget is still exceeded.
    gEngineGlobals->frameNumber = 128;
    engine->RenderScene(h, nullptr, 0, nullptr, 0);
    EXPECT_EQ(cell1->PageMemory(), 0u) << "the older cell goes";
    EXPECT_GT(cell0->PageMemory(), 0u) << "drawn 8 frames ago";

    // Cell 1 has to hold pages again before the next budget is worked out, because the sum below
    // needs both cells filled.
    cell1->BuildPages(nullptr);
    cell0->lastUsedFrame = 110;
    cell1->lastUsedFrame = 100;
    // One less than both cells together, so dropping either is enough. Cell 1 is older, 28 frames
    // against 18, and goes first; the total is then under the budget and cell 0 stays.
    engine->lightmapBudget = cell0->PageMemory() + cell1->PageMemory() - 1;
    // Called directly, which leaves the frame test in RenderScene out of this part.
    scene->ReleaseLightmaps();
    EXPECT_EQ(cell1->PageMemory(), 0u);
    EXPECT_GT(cell0->PageMemory(), 0u) << "stops once below the budget";
    cell1->BuildPages(nullptr);
    EXPECT_GT(cell1->PageMemory(), 0u) << "read again from the copy";

    engine->lightmapBudget = 16000001;
    scene->ReleaseLightmaps();
    EXPECT_GT(cell1->PageMemory(), 0u) << "a budget above 16,000,000 turns release off";
}

class GSceneDecals : public SceneTest {
protected:
    // The serial counter is shared beyond a single scene. Without the reset, the serial half of
    // the expected handles would depend on which tests ran earlier. The scene is created unloaded,
    // so the registry is tried without any scene file.
    void SetUp() override {
        SceneTest::SetUp();
        DecalRecord::ResetSerialCounter();
        scene = Scene(engine->FindOrCreateScene("decals", 0, 0));
    }
    GScene* scene = nullptr;
};

TEST_F(GSceneDecals, HandlesNameSlotAndSerialAndFreedSlotsAreReused) {
    const uint32_t first = scene->AddDecal(nullptr, 2, 100, 0);
    const uint32_t second = scene->AddDecal(nullptr, 2, 100, 0);
    // A handle holds the serial in its upper 16 bits and the slot, counted from one, in the lower
    // 16. The first record is 0x10001 and the second 0x20002.
    EXPECT_EQ(first, 1u << 16 | 1);
    EXPECT_EQ(second, 2u << 16 | 2);
    ASSERT_NE(scene->FindDecal(second), nullptr);
    EXPECT_EQ(scene->FindDecal(second)->value, 100);
    scene->RemoveDecal(first);
    EXPECT_EQ(scene->FindDecal(first), nullptr);
    const uint32_t third = scene->AddDecal(nullptr, 2, 0, 0);
    // The slot number goes back to 1 while the serial moves on to 3, giving 0x30001. The old
    // handle 0x10001 names the same slot with another serial, and that mismatch is what makes it
    // find nothing.
    EXPECT_EQ(third, 3u << 16 | 1) << "the freed slot first";
    EXPECT_EQ(scene->FindDecal(first), nullptr) << "the old handle finds nothing in the reused slot";
}

TEST_F(GSceneDecals, HandlesThatNameNoRecordAreIgnored) {
    const uint32_t kept = scene->AddDecal(nullptr, 2, 0, 0);
    // The live record is 0x10001. The bad handles are zero, a right serial with slot 0, with slot
    // 2 just past the end and with slot 0xFFFF far past it, and the live slot with the wrong
    // serial 9.
    for (uint32_t bad : {0u, 1u << 16, (1u << 16) | 2, (1u << 16) | 0xFFFF, (9u << 16) | 1}) {
        EXPECT_EQ(scene->FindDecal(bad), nullptr) << std::hex << bad;
        scene->RemoveDecal(bad);
    }
    EXPECT_NE(scene->FindDecal(kept), nullptr);
    // Neither the lookups nor the removals may add or free a slot.
    EXPECT_EQ(scene->DecalSlotCount(), 1);
}

TEST_F(GSceneDecals, AFullRegistryReplacesTheOldestReplaceableRecord) {
    std::vector<uint32_t> handles;
    // The first record is kept: the oldest replaceable one is the second.
    for (int i = 0; i < GScene::kDecalLimit; ++i)
        handles.push_back(scene->AddDecal(nullptr, 2, i, i == 0 ? 1 : 0));
    // The last argument marks a record as kept, and the loop sets it for record 0 alone. The
    // registry is full, so this call takes over slot 1 and the slot count stays at the limit.
    const uint32_t next = scene->AddDecal(nullptr, 2, 0, 0);
    EXPECT_EQ(scene->DecalSlotCount(), GScene::kDecalLimit);
    EXPECT_EQ(DecalHandleIndex(next), 1);
    EXPECT_EQ(scene->FindDecal(handles[1]), nullptr);
    EXPECT_NE(scene->FindDecal(handles[0]), nullptr) << "a kept decal is never replaced";
    EXPECT_NE(scene->FindDecal(handles[2]), nullptr);
    // Slot 1 now holds the newest record, so the oldest replaceable one is in slot 2. Going by
    // slot order instead of age would pick slot 1 again.
    EXPECT_EQ(DecalHandleIndex(scene->AddDecal(nullptr, 2, 0, 0)), 2);
}

TEST_F(GSceneDecals, ARegistryOfKeptRecordsGrowsPastItsLimit) {
    for (int i = 0; i < GScene::kDecalLimit; ++i)
        scene->AddDecal(nullptr, 2, 0, 1);
    // No slot is free and none may be replaced, so the record is appended at index kDecalLimit,
    // the first one past the limit, rather than being refused.
    const uint32_t next = scene->AddDecal(nullptr, 2, 0, 0);
    EXPECT_EQ(DecalHandleIndex(next), GScene::kDecalLimit);
    EXPECT_EQ(scene->DecalSlotCount(), GScene::kDecalLimit + 1);
}

TEST_F(GSceneLoad, EngineSceneOperationsCountFromOne) {
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 0);
    GScene* scene = Scene(h);
    GWSolid* world = engine->GetSceneWorld(h);
    ASSERT_EQ(world, scene->World());
    EXPECT_EQ(engine->GetSceneSolid(h, 1), world);
    EXPECT_EQ(engine->GetSceneSolid(h, 2), scene->SolidAt(1));
    // The scene has two solids, so 3 is just past the end and 0 is below the first number; both
    // give null.
    EXPECT_EQ(engine->GetSceneSolid(h, 3), nullptr);
    EXPECT_EQ(engine->GetSceneSolid(h, 0), nullptr);
    // The first two points lie in different cells, numbered from one. The third is outside the
    // map, where the answer is 0, the number for no cell.
    const struct {
        GVector point;
        uint32_t cell;
    } cells[] = {{{128, 64, 128}, 1}, {{400, 64, 128}, 2}, {{-500, 64, 128}, 0}};
    for (const auto& c : cells) {
        EXPECT_EQ(engine->FindSceneCell(h, c.point), c.cell);
        // The number is turned into an object and back. The last row takes this round trip with 0,
        // so a missing cell has to come back as 0 too.
        EXPECT_EQ(engine->GetSceneCellNumber(h, engine->GetSceneCellObject(h, c.cell)), c.cell);
    }
    EXPECT_EQ(engine->GetSceneCellObject(h, 1), world->Cell(0));

    GPortal* portal = world->GetPortal(1u << 16 | 1);
    ASSERT_NE(portal, nullptr);
    // Read first because the portal may start with any count; the test looks at the change.
    const int32_t open = portal->openCount;
    engine->SetScenePortalOpen(h, 1u << 16 | 1, 1);
    EXPECT_EQ(portal->openCount, open + 1);
    // No check follows this call with a different portal number: it passes by returning.
    engine->SetScenePortalOpen(h, 9u << 16 | 1, 1);

    EXPECT_EQ(engine->GetSceneWorld(0), nullptr) << "no scene";
    EXPECT_EQ(engine->FindSceneCell(0, {128, 64, 128}), 0u);
    EXPECT_EQ(engine->AddSceneDecal(0, 0, 2, 0, 0), 0u);
}

TEST_F(GSceneLoad, SceneLightsOfTheGameAreDynamicAndPlaced) {
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 0);
    const float colour[3] = {1, 0.5f, 0.25f};
    // The caller owns the returned light, hence the unique_ptr. The scene counts just the lights
    // from its file, which is why LightCount stays at 1 below.
    std::unique_ptr<GLight> light(engine->AddSceneLight(h, {128, 64, 128}, colour, 200, nullptr));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->flags, 0x8003u);
    EXPECT_EQ(light->type, GLight::kPoint);
    EXPECT_EQ(light->aim.x, 128.0f);
    // The range is 200, and 200 * 200 = 40000.
    EXPECT_FLOAT_EQ(light->inverseEndRangeSquared, 1.0f / 40000);
    EXPECT_EQ(light->colourBytes[1], 31);
    // A range of 200 reaches from cell 1 into cell 2, so the light is listed in both, with the
    // cell it stands in first.
    ASSERT_EQ(light->cells.Count(), 2);
    EXPECT_EQ(light->cells.At(0), engine->GetSceneCellObject(h, 1));
    EXPECT_EQ(Scene(h)->LightCount(), 1) << "the game's lights are not the scene's";
    EXPECT_EQ(engine->AddSceneLight(0, {0, 0, 0}, colour, 1, nullptr), nullptr);

    // The scene may unload before the game deletes its light: the light then is in no cell.
    engine->UnloadScene(h);
    EXPECT_EQ(light->cells.Count(), 0);
    engine->FindOrCreateScene("rooms", 1, 0);
    // Unloading left the light in no cell and the reload does not place it again, so it is set
    // once more to find its cell in the new world.
    light->Set({400, 64, 128}, colour, 20, nullptr);
    EXPECT_EQ(light->cells.At(0), engine->GetSceneCellObject(h, 2));
    std::unique_ptr<GLight> second(engine->AddSceneLight(h, {128, 64, 128}, colour, 20, nullptr));
    // Both lights outlive the engine, since their pointers release them at the end of the test. A
    // light still tied to a cell by then would refer to a destroyed one.
    delete engine;
    engine = nullptr;
    game = nullptr;
    gEngineGlobals->game = nullptr;
    EXPECT_EQ(second->cells.Count(), 0) << "and when the engine goes with its scenes";
}

TEST_F(GSceneLoad, DecalOperationsByHandle) {
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 0);
    const uint32_t decal = engine->AddSceneDecal(h, 0, 12, 200, 0);
    DecalRecord* record = engine->GetSceneDecal(h, decal);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, DecalRecord::kKindBlend);
    // Texture handle 0 clears the texture of the record.
    engine->SetSceneDecalTexture(h, decal, 0);
    EXPECT_EQ(record->texture, nullptr);
    engine->RemoveSceneDecal(h, decal);
    EXPECT_EQ(engine->GetSceneDecal(h, decal), nullptr);
    // The decal is already removed, so its handle finds nothing and the call has to return without
    // touching the old record.
    engine->SetSceneDecalTexture(h, decal, 0);
}

namespace {

// An object drawn after the world; notes the context and whether the frame was still open.
class Overlay : public GRenderable {
public:
    Overlay() : GRenderable("overlay") {}
    const char* TypeName() const override { return "overlay"; }
    // The context and frame depth are noted during the call because both are gone or changed once
    // RenderScene returns.
    void Render(GRenderContext* context, GRenderable**, int32_t) override {
        contexts.push_back(context);
        frameDepths.push_back(CurrentRasterizer()->frameDepth);
    }
    void ClearDynamicLights() override { ++clears; }
    std::vector<GRenderContext*> contexts;
    std::vector<int32_t> frameDepths;
    int clears = 0;
};

} // namespace

class GSceneRender : public GSceneLoad {
protected:
    // UpdateView comes after the target and the eye so that the view is built from both. The eye
    // stands in cell 1 and looks along +x, towards cell 2.
    void SetUp() override {
        GSceneLoad::SetUp();
        gEngineGlobals->rasterizer = &raster;
        engine->camera = std::make_unique<GCamera>();
        engine->camera->SetTarget({300, 64, 128}, false);
        engine->camera->SetEye({128, 64, 128});
        engine->camera->UpdateView();
        h = engine->FindOrCreateScene("rooms", 1, 0);
    }
    void TearDown() override {
        // The rasterizer is a member of this fixture, so the global pointer to it is cleared
        // before the fixture goes.
        gEngineGlobals->rasterizer = nullptr;
        GSceneLoad::TearDown();
    }
    RecordingRasterizer3D raster;
    ResourceHandle h = 0;
};

TEST_F(GSceneRender, AViewDrawsTheWorldThenTheOverlaysAndLeavesTheFrameClean) {
    GScene* scene = Scene(h);
    Overlay placed, overlay;
    GRenderable* placedList[] = {&placed};
    GRenderable* overlayList[] = {&overlay};
    // Takes one entry from the light pool beforehand, so that the 0 checked after the first view
    // shows a real emptying.
    scene->TakeDynamicLightEntry();
    const uint32_t pass = gEngineGlobals->viewPassNumber;
    for (int kind : {2, 3}) {
        engine->rendererKind = kind;
        raster.draws.clear();
        engine->RenderScene(h, placedList, 1, overlayList, 1);
        EXPECT_FALSE(raster.draws.empty()) << "the world is drawn";
        // The draw list is cleared between the two passes but this counter is not, so equality in
        // both shows that it is counted per view.
        EXPECT_EQ(raster.mapPolys, static_cast<int32_t>(scene->FaceTotal()));
        EXPECT_EQ(raster.deferredCount, 0);
        EXPECT_EQ(scene->DynamicLights().EntriesUsed(), 0) << "the pools are emptied after every view";
        ASSERT_EQ(overlay.contexts.size(), kind == 2 ? 1u : 2u);
        EXPECT_EQ(overlay.contexts.back()->scene, scene);
        // With kind 2 the overlay is drawn inside the open frame, at depth 1. With kind 3 the
        // frame has already been closed, at depth 0. Either way the depth must be back at 0 after
        // the view.
        EXPECT_EQ(overlay.frameDepths.back(), kind == 3 ? 0 : 1) << "the software renderer ends its frame first";
        EXPECT_EQ(raster.frameDepth, 0);
    }
    // Two views were drawn, so this is one clear for each.
    EXPECT_EQ(placed.clears, 2) << "placed objects drop their dynamic lights";
    EXPECT_EQ(gEngineGlobals->viewPassNumber, pass + 2);
}

TEST_F(GSceneRender, WithoutAContextTheWorldIsNotDrawn) {
    Overlay overlay;
    GRenderable* overlayList[] = {&overlay};
    // Marks the whole context pool as used, so the request for a context made during the view
    // fails.
    raster.contextCount = GRasterizer::kContextPoolSize;
    raster.frameDepth = 1; // an open frame keeps its used contexts
    engine->RenderScene(h, nullptr, 0, overlayList, 1);
    EXPECT_TRUE(raster.draws.empty());
    EXPECT_TRUE(overlay.contexts.empty());
    // The depth is back at the 1 it was set to, so the early way out still leaves the caller's
    // frame open and balanced.
    EXPECT_EQ(raster.frameDepth, 1);
}

// The demo building, lit by the lightmap builder, drawn by the scene with the
// Direct3D rasteriser on the reference device from a fixed camera.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "SceneTestSupport.h"
#include "engine/GCamera.h"
#include "engine/display/tests/Golden.h"
#include "engine/render/GTexture.h"
#include "engine/render/tests/RenderFixture.h"
#include "engine/scene/GLightmapBuilder.h"
#include "engine/world/WorldRender.h"
#include "platform/headless.h"

namespace {

// Cells keep their faces in the order of their textures' addresses, which depends on what the heap
// held before; by texture name and face the order is the same in every run, and so are the pages.
void OrderCellFacesByTextureName(GWSolid& world) {
    for (uint32_t c = 0; c < world.CellCount(); ++c) {
        GCell* cell = world.Cell(c);
        std::sort(cell->faces, cell->faces + cell->faceCount, [&world](uint16_t a, uint16_t b) {
            const int order = std::strcmp(world.faces[a].texture->name, world.faces[b].texture->name);
            return order != 0 ? order < 0 : a < b;
        });
    }
}

class SceneGolden : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        InstallWorldRenderHooks();
        previous = std::filesystem::current_path().string();
        folder = (std::filesystem::temp_directory_path() / ("vesk-golden-" + std::to_string(std::random_device{}())))
                     .string();
        std::filesystem::create_directories(folder);
        plat::SetCurrentDirectory(folder);
        list = new FileManagerList;
        list->Add(new FolderFiles(folder));
        gEngineGlobals->fileManager = list;

        const std::string source = golden::ReadFile(std::string(VESK_TEST_FIXTURES) + "/../../../../data/src/demo.bld");
        ASSERT_FALSE(source.empty());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(scenec::CompileBuilding(source, "demo.bld", bytes, error)) << error;
        std::ofstream(folder + "/demo.scn", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

        // A checkerboard of its own shade for each texture the building names; the rooms' colours tint them.
        ASSERT_TRUE(MakeCheckerTextures(*game, kDemoTextures, std::size(kDemoTextures)));
    }
    void TearDown() override {
        // The engine and its scenes go first: the scene deletes its copy file in the folder.
        RenderTest::TearDown();
        delete list;
        plat::SetCurrentDirectory(previous);
        std::filesystem::remove_all(folder);
    }

    std::string previous;
    std::string folder;
    FileManagerList* list = nullptr;
};

TEST_F(SceneGolden, LitDemoLobbyFromItsSouthWestCorner) {
    const ResourceHandle h = game->FindOrCreateScene("demo", 1, 0);
    GScene* scene = game->GetScene(h);
    ASSERT_NE(scene->World(), nullptr);
    OrderCellFacesByTextureName(*scene->World());
    {
        GLightmapBuilder builder;
        ASSERT_EQ(builder.Build(scene, scene->Lights(), 1), 1);
    }
    // Drawn from the file the builder wrote, as a game that loads it again would.
    game->rendererKind = 2;
    ASSERT_EQ(game->FindOrCreateScene("demo", 2, 0), h);
    ASSERT_EQ(scene->World()->lightmapsLoaded, 1u);
    OrderCellFacesByTextureName(*scene->World());
    game->lightingMode = 4;
    game->colourModulation = 1;

    game->camera->SetTarget({330, 40, 250}, false);
    game->camera->SetEye({24, 100, 24});
    game->camera->UpdateView();
    GRenderable* placed[] = {scene->SolidAt(1)};
    game->BeginFrame();
    game->ClearViewport(0xFF000000, 1, 1);
    game->RenderScene(h, placed, 1, nullptr, 0);
    game->EndFrame();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "scene_demo_lit.png");
}

TEST_F(SceneGolden, StatisticsOverlayOverTheDemoLobby) {
    const ResourceHandle h = game->FindOrCreateScene("demo", 1, 0);
    GScene* scene = game->GetScene(h);
    ASSERT_NE(scene->World(), nullptr);
    OrderCellFacesByTextureName(*scene->World());
    game->rendererKind = 2;
    game->camera->SetTarget({330, 40, 250}, false);
    game->camera->SetEye({24, 100, 24});
    game->camera->UpdateView();
    GRenderable* placed[] = {scene->SolidAt(1)};

    // 52 frames 40 ms apart: the last one is the first more than 2000 ms after the first.
    plat::headless::FreezeClock(5000);
    for (int frame = 0; frame <= 51; ++frame) {
        game->BeginFrame();
        game->ClearViewport(0xFF000000, 1, 1);
        game->RenderScene(h, placed, 1, nullptr, 0);
        game->EndFrame();
        game->DrawStats("camera (24, 100, 24)");
        plat::headless::AdvanceTime(40);
    }
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "scene_demo_stats.png");
}

} // namespace

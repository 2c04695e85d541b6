// The office door drawn from a fixed camera in the lobby, on the reference
// device: open, the office beyond and its lamp-lit floor show through the
// doorway; shut, the door fills it and nothing of the office is drawn.
#include <cstring>
#include <filesystem>

#include "DoorTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GCamera.h"
#include "engine/display/tests/Golden.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GTexture.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/scene/tests/SceneTestSupport.h"
#include "engine/world/WorldRender.h"
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/window.h"

// The runner's window procedure and services (its header clashes with the entity layer's names).
intptr_t AppWindowProc(plat::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void CreateEngineServices();

using namespace doortest;

namespace {

class DoorGolden : public DoorWorld {
protected:
    void SetUp() override {
        DoorWorld::SetUp();
        CreateEngineServices();
        plat::refdevice::Reset();
        InstallRasterizerHooks();
        InstallWorldRenderHooks();
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "DoorGoldenWindow";
        plat::RegisterClass(wc);
        gEngineGlobals->fullScreen = 0;
        window =
            plat::CreateWindowEx(0, wc.className, "test", plat::WS_OVERLAPPEDWINDOW, 10, 20, 640 + 8, 480 + 8 + 19, 0);
        ASSERT_TRUE(engine->Init(window, 0));
        engine->SelectRenderer(0);
        ASSERT_TRUE(engine->SetWindowSize(640, 480, 1, 0));
        ASSERT_NE(engine->device3D, nullptr);
        // A checkerboard of its own shade for each texture the building names; the rooms' colours tint them.
        ASSERT_TRUE(MakeCheckerTextures(*engine, kDemoTextures, std::size(kDemoTextures)));
        engine->rendererKind = 2;
        engine->lightingMode = 4;
        engine->colourModulation = 1;
        ASSERT_TRUE(LoadScene("demo"));
        office = AsDoor(FindServer("door", "office_door"));
        ASSERT_NE(office, nullptr);
    }
    void TearDown() override {
        DoorWorld::TearDown();
        plat::refdevice::Reset();
    }
    // The lobby seen from its south-west, looking east through the doorway.
    void DrawFromTheLobby() {
        engine->camera->SetTarget({560, 40, 128}, false);
        engine->camera->SetEye({180, 56, 120});
        engine->camera->UpdateView();
        GRenderable* placed[64];
        int32_t n = 0;
        for (int32_t i = 0; i < client.main.Count(); ++i)
            if (EntityRecord* r = client.main.At(i); r && r->entity)
                n += r->entity->GetRenderObjects(placed + n, 64 - n);
        engine->BeginFrame();
        engine->ClearViewport(0xFF000000, 1, 1);
        engine->RenderScene(scene, placed, n, nullptr, 0);
        engine->EndFrame();
        engine->GEngine::PresentFrame();
    }

    plat::HWND window = 0;
    door* office = nullptr;
};

} // namespace

TEST_F(DoorGolden, TheOfficeShowsThroughTheDoorwayOnlyWhileTheDoorIsOpen) {
    Step();
    DrawFromTheLobby();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "door_shut_from_lobby.png");
    const int shutPolys = gEngineGlobals->rasterizer->polysInView;
    office->RunCommandText("open", nullptr);
    ASSERT_TRUE(StepUntil(*office, kDoorOpen));
    Step();
    DrawFromTheLobby();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "door_open_from_lobby.png");
    // The office's floor, walls and ceiling join the walk (the door's own faces count either way).
    EXPECT_GE(gEngineGlobals->rasterizer->polysInView - shutPolys, 5) << shutPolys;
}

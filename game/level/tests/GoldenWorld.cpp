/*
 * Puts a window and an engine on the reference device under the door world, and draws single
 * frames of the client's entities. SetUp resets the device and installs the hooks before Init, and
 * makes the textures only once the 3D device is known to exist. DrawFrom reads the client's entity
 * list at the moment of the call, so a test steps the world first and draws afterwards.
 */
#include "GoldenWorld.h"

#include "engine/EngineGlobals.h"
#include "engine/GCamera.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/scene/tests/SceneTestSupport.h"
#include "engine/world/WorldRender.h"
#include "game/entity/EntityRecord.h"
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/window.h"

namespace doortest {

void GoldenWorld::SetUp() {
    DoorWorld::SetUp();
    CreateEngineServices();
    plat::refdevice::Reset();
    InstallRasterizerHooks();
    InstallWorldRenderHooks();
    plat::WndClass wc;
    wc.proc = AppWindowProc;
    wc.className = "GoldenWorldWindow";
    plat::RegisterClass(wc);
    gEngineGlobals->fullScreen = 0;
    // The outer size is larger than the 640 by 480 that SetWindowSize asks for below.
    window = plat::CreateWindowEx(0, wc.className, "test", plat::WS_OVERLAPPEDWINDOW, 10, 20, 640 + 8, 480 + 8 + 19, 0);
    ASSERT_TRUE(engine->Init(window, 0));
    engine->SelectRenderer(0);
    ASSERT_TRUE(engine->SetWindowSize(640, 480, 1, 0));
    ASSERT_NE(engine->device3D, nullptr);
    // A checkerboard of its own shade for each texture the building names; the rooms' colours tint them.
    ASSERT_TRUE(MakeCheckerTextures(*engine, kDemoTextures, std::size(kDemoTextures)));
    engine->rendererKind = 2;
    engine->lightingMode = 4;
    engine->colourModulation = 1;
}

void GoldenWorld::TearDown() {
    DoorWorld::TearDown();
    plat::refdevice::Reset();
}

void GoldenWorld::DrawFrom(const GVector& eye, const GVector& target, GRenderable* const* extra,
                           int32_t extraCount) {
    engine->camera->SetTarget(target, false);
    engine->camera->SetEye(eye);
    engine->camera->UpdateView();
    GRenderable* placed[64];
    int32_t n = 0;
    // Each entity is told only the room left in the array, and its count moves n on to the next
    // free slot.
    for (int32_t i = 0; i < client.main.Count(); ++i)
        if (EntityRecord* r = client.main.At(i); r && r->entity) n += r->entity->GetRenderObjects(placed + n, 64 - n);
    // Extra objects take the slots that remain; beyond 64 they are dropped without an error.
    for (int32_t i = 0; i < extraCount && n < 64; ++i)
        placed[n++] = extra[i];
    engine->BeginFrame();
    engine->ClearViewport(0xFF000000, 1, 1);
    engine->RenderScene(scene, placed, n, nullptr, 0);
    engine->EndFrame();
    engine->GEngine::PresentFrame();
}

} // namespace doortest

// The effects drawn in the demo's lobby from a fixed camera, on both
// rasterisers: a flash at its peak on a wall with a laser line and a tracer in
// flight; a burst, sparks and smoke with shells resting on the floor; a
// replayed shot's holes in the office wall beside an officer's muzzle flash.
#include <memory>

#include "DoorTestSupport.h"
#include "ShotTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GCamera.h"
#include "engine/display/tests/Golden.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/scene/tests/SceneTestSupport.h"
#include "engine/world/WorldRender.h"
#include "game/app/GameClient.h"
#include "game/app/GameTableAssets.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/characters/GunItem.h"
#include "game/characters/ShotReplay.h"
#include "game/data/Random.h"
#include "game/data/TableAssets.h"
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/window.h"

// Declared outside the unnamed namespace, as inside it these would name different functions local
// to this file.
intptr_t AppWindowProc(plat::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void CreateEngineServices();

namespace {

// What the characters start goes to a client game of its own, which draws it.
class ForwardingEffects : public EffectsView {
public:
    // Keeps only a reference, so the client game must outlive this object; TearDown resets the
    // forwarder first.
    explicit ForwardingEffects(GameClient& client) : client_(client) {}
    void SpawnEffect(const char* name, const GVector& position, const GVector& direction, const char* extra) override {
        client_.StartNamedEffect(name, position, direction, extra);
    }
    void StartEffectOnClient(int32_t index, const GVector& position, const GVector& direction,
                             const char* extra) override {
        client_.StartEffect(index, position, direction, extra);
    }
    // Sounds, server effects and game events leave no mark on the picture, so they are dropped.
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char*, const GVector*, const GVector*, const char*) override {}
    void SendGameEvent(int32_t, GameEntity&, GameEntity*) override {}

private:
    GameClient& client_;
};

// The game's own texture handling (so sprites load and convert their textures), the door
// tests' sounds.
class TexturedAssets : public doortest::NamedSoundAssets {
public:
    // The engine goes to both halves: the base class answers for the sounds, and real_ answers for
    // each texture call overridden below.
    explicit TexturedAssets(GEngine& engine) : NamedSoundAssets(engine), real_(engine) {}
    ResourceHandle FindTexture(const char* name, bool load) override { return real_.FindTexture(name, load); }
    const char* TextureName(ResourceHandle h) override { return real_.TextureName(h); }
    bool TextureHasAlpha(ResourceHandle h) override { return real_.TextureHasAlpha(h); }
    void ConvertTextureToAlpha(ResourceHandle h, bool add) override { real_.ConvertTextureToAlpha(h, add); }
    void LockTexture(ResourceHandle h) override { real_.LockTexture(h); }
    void UnlockTexture(ResourceHandle h) override { real_.UnlockTexture(h); }
    bool BlendSpritesNeedAlpha() override { return real_.BlendSpritesNeedAlpha(); }
    bool AddSpritesNeedAlpha() override { return real_.AddSpritesNeedAlpha(); }

private:
    GameTableAssets real_;
};

// One rasteriser to test; the suffix ends up both in the test's name and in the file name of its
// reference picture.
struct Renderer {
    int kind; // for SelectRenderer
    const char* suffix;
};

// Sets up a real window, engine and demo scene for one rasteriser, lets the effects run on a fixed
// clock and random seed, and compares one drawn frame with a stored picture. The effects live in
// their own GameClient, while entities stay in the client of the door tests' world.
class EffectGolden : public doortest::DoorWorld, public ::testing::WithParamInterface<Renderer> {
protected:
    void SetUp() override {
        DoorWorld::SetUp();
        CreateEngineServices();
        plat::refdevice::Reset();
        // The hooks are in place before the engine is initialised and a renderer is chosen.
        InstallRasterizerHooks();
        InstallWorldRenderHooks();
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "EffectGoldenWindow";
        plat::RegisterClass(wc);
        gEngineGlobals->fullScreen = 0;
        window =
            plat::CreateWindowEx(0, wc.className, "test", plat::WS_OVERLAPPEDWINDOW, 10, 20, 640 + 8, 480 + 8 + 19, 0);
        ASSERT_TRUE(engine->Init(window, 0));
        engine->SelectRenderer(GetParam().kind);
        ASSERT_TRUE(engine->SetWindowSize(640, 480, 1, 0));
        ASSERT_TRUE(MakeCheckerTextures(*engine, kDemoTextures, std::size(kDemoTextures)));
        if (GetParam().kind == 0) engine->rendererKind = 2;
        engine->lightingMode = 4;
        engine->colourModulation = 1;
        // The sprites find their own textures in the build's content.
        realAssets = std::make_unique<TexturedAssets>(*engine);
        // Comes before the scene is loaded and the client game made, so both find their textures
        // through these assets.
        SetTableAssets(realAssets.get());
        ASSERT_TRUE(LoadScene("demo"));
        effects = std::make_unique<GameClient>();
        // Set after the GameClient is made, so that the fixture's client is the one in force for
        // entities; Draw walks client.main.
        SetEntityClientGame(&client);
        forwarding = std::make_unique<ForwardingEffects>(*effects);
        SetEffectsView(forwarding.get());
        // The fixed seed and the fixed clock below make the scattered particles fall the same way
        // in each run, which a comparison of pictures needs.
        GameSrand(11);
        app.gameTime = 20.0f;
    }
    // The view is cleared before the forwarder it points to is freed, and the forwarder goes
    // before the client game it refers to. The assets stay until the world that uses them is down.
    void TearDown() override {
        SetEffectsView(nullptr);
        forwarding.reset();
        effects.reset();
        SetEntityClientGame(&client);
        DoorWorld::TearDown();
        realAssets.reset();
        plat::refdevice::Reset();
    }
    // The clock moves before the update, so effects that read the time see the frame's new value.
    // At the default step, 25 frames make one second.
    void Frames(int n, float dt = 0.04f) {
        for (int i = 0; i < n; ++i) {
            app.gameTime += dt;
            effects->UpdateEffects(dt);
        }
    }
    // The lobby from its south-west corner, looking at the east wall.
    void Draw(GameEntity* extra = nullptr) {
        engine->camera->SetTarget({384, 48, 150}, false);
        engine->camera->SetEye({150, 56, 60});
        engine->camera->UpdateView();
        // One array is shared by all sources: each writes behind the n objects already there and
        // is told that 1024 - n places remain, so the sum cannot pass the end.
        GRenderable* placed[1024];
        int32_t n = 0;
        for (int32_t i = 0; i < client.main.Count(); ++i)
            if (EntityRecord* r = client.main.At(i); r && r->entity)
                n += r->entity->GetRenderObjects(placed + n, 1024 - n);
        // For an entity that is not in client.main, such as the officer of the muzzle flash test.
        if (extra) n += extra->GetRenderObjects(placed + n, 1024 - n);
        n += effects->CollectRenderObjects(placed + n, 1024 - n);
        // The software rasteriser holds the frame's surface from its start: clear before.
        engine->ClearViewport(0xFF000000, 1, 1);
        engine->BeginFrame();
        engine->RenderScene(scene, placed, n, nullptr, 0);
        engine->EndFrame();
        // The qualified name calls GEngine's own PresentFrame even if the engine object's class
        // overrides it.
        engine->GEngine::PresentFrame();
    }
    // For example "fx_shot_holes_muzzle" on the software rasteriser gives
    // "fx_shot_holes_muzzle_software.png".
    std::string Name(const char* base) const { return std::string(base) + "_" + GetParam().suffix + ".png"; }

    plat::HWND window = 0;
    std::unique_ptr<TexturedAssets> realAssets;
    std::unique_ptr<GameClient> effects;
    std::unique_ptr<ForwardingEffects> forwarding;
};

TEST_P(EffectGolden, AFlashAtItsPeakWithALaserAndATracer) {
    effects->StartNamedEffect("hit_flash", {370, 50, 150}, {1, 0, 0},
                              "flashrange=260, attack=0.08, decay=1, sustain=1");
    effects->StartNamedEffect("laser_sight", {200, 40, 40}, {384, 60, 200}, "duration=5");
    effects->StartNamedEffect("para9_shoot", {160, 44, 80}, {1, 0.02f, 0.4f}, "speed=300, duration=2");
    // Two frames of 0.04 s make 0.08 s, exactly the flash's attack time, so it is drawn at its
    // peak. The laser and the tracer, with durations of 5 and 2, are still there.
    Frames(2);
    Draw();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, Name("fx_flash_laser_tracer"));
}

TEST_P(EffectGolden, ABurstSparksAndSmokeWithShellsOnTheFloor) {
    // The shells start first because they need time to fall and settle. Until the picture they run
    // 40 + 20 + 8 frames, or 2.72 s, well inside their LifeTime of 30.
    for (int i = 0; i < 4; ++i)
        effects->StartNamedEffect("shell_para9", {290.0f + 10 * i, 30, 110.0f + 8 * i}, {20, 40, 10}, "LifeTime=30");
    Frames(40);
    // Gets 28 frames, 1.12 s of its duration of 3, so there is smoke in the air while it is still
    // being given off.
    effects->StartNamedEffect("trigger_smokepuff", {330, 8, 200}, {0, 1, 0}, "duration=3, rate=0.2, speed=3");
    Frames(20);
    // The burst and the sparks come last to be caught young: 8 frames are 0.32 s, far below the
    // burst's minlife of 2.
    effects->StartNamedEffect("semtex_burst", {360, 64, 230}, {-1, 0, 0}, "minlife=2, maxlife=3, count=40");
    effects->StartNamedEffect("trigger_big_sparks", {360, 90, 120}, {0, 1, 0}, nullptr);
    Frames(8);
    Draw();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, Name("fx_burst_sparks_smoke_shells"));
}

TEST_P(EffectGolden, AReplayedShotsHolesInTheOfficeWallAndAnOfficersMuzzleFlash) {
    for (int i = 0; i < 3; ++i) {
        ShotReplay shot;
        // All three shots leave one point and spread over the wall: the ends rise from y 40 to 52
        // to 64 and move from z 170 to 186 to 202, so the holes do not overlap.
        const GVector start{230, 46, 150}, end{420, 40.0f + 12 * i, 170.0f + 16 * i};
        PlayShotEffects(shot, start, end, 1, 0x80, 0, nullptr);
        TraceShot(shot);
    }
    Char* officer = AsChar(SpawnServer("VSK", {{"TargetName", "shooter"}, {"Origin", "200 0 160"}}));
    ASSERT_NE(officer, nullptr);
    officer->mCharType.value = 1;
    // 1.5708 is a quarter turn in radians, the same heading the gun is given below.
    officer->mAimHeading.value = 1.5708f;
    officer->PlaceSkins();
    GunItem* gun = AsGunItem(officer->Inventory().FindItem("m4"));
    ASSERT_NE(gun, nullptr);
    officer->Inventory().SetCurrentItem(officer->Inventory().FindItemIndex("m4"));
    gun->Link();
    gun->SetMagazines(2, 0);
    gun->ClientInit();
    // Placed a second time, now that the gun is the current item and has been set up for the
    // client.
    officer->PlaceSkins();
    // The gun held at chest height, pointing east (the fixture poses no hand to hang it in).
    officer->mSkins[1].SetPlacementAngles({200, 44, 150}, {0, 0, 0}, 1.5708f, 0.0f, 0.0f);
    officer->mSkins[1].Deform();
    // The frames run before the shot, not after it, so the muzzle flash is drawn just as it
    // starts, without an update that could age it.
    Frames(3);
    gun->PlayGunshot(0);
    Draw(officer);
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, Name("fx_shot_holes_muzzle"));
}

// The generator turns the suffix into the last part of the test's name, so suffixes must differ
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rasterisers, EffectGolden, ::testing::Values(Renderer{0, "d3d"}, Renderer{3, "software"}),
                         [](const ::testing::TestParamInfo<Renderer>& info) { return std::string(info.param.suffix); });

} // namespace

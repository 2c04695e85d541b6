// Four framed helmet camera pictures of the demo building on the reference
// device at 800x600, each drawn by its camera element (frame sprites, viewer
// bits, viewport, camera and scene), beside the same four scene renders made
// directly into the same viewports. Each pass is one frame of the driver, so
// both sides carry the same frame start and present.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "DriverGame.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/resources/GFileSystem.h"
#include "engine/world/WorldRender.h"
#include "game/entity/GameEntity.h"
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UICameraView.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
// The cameras get ids 25 to 28, which PosedCamera turns into the bits 2, 4, 8 and 16.
constexpr int kCameras = 4;

// The driver, whose frame runs the pass the benchmark puts in.
class CameraDriver : public DriverGame {
public:
    CameraDriver() : DriverGame(0, false) {}
    // Runs inside the driver's frame, reached through FrameTick. The test matters before
    // Cameras::Frame has stored a pass: calling an empty std::function throws.
    void Update(uint32_t) override {
        if (pass) pass();
    }
    // Stays set after the frame that used it, so whatever the pass captures by reference must stay
    // alive until the next pass replaces it or the driver is deleted.
    std::function<void()> pass;
};

// Lets the HUD elements reach the driver's engine, the demo scene and the screen size. It only
// borrows the engine, so it is withdrawn with SetHudGame(nullptr) before the driver goes.
class BenchGame : public NullHudGame {
public:
    explicit BenchGame(GEngine& engine, ResourceHandle scene) : engine_(engine), scene_(scene) {}
    GEngine* Engine() override { return &engine_; }
    ResourceHandle Scene() override { return scene_; }
    int32_t ScreenWidth() override { return kWidth; }
    int32_t ScreenHeight() override { return kHeight; }

private:
    GEngine& engine_;
    ResourceHandle scene_;
};

class Player : public GameEntity {
public:
    bool IsCharacter() const override { return true; }
    int32_t GetCurCharRole() const override { return 0; }
    int32_t GetViewState() const override { return 3; }
};

// A camera held at one pose in the lobby.
class PosedCamera : public UICameraView {
public:
    // The id picks the camera's single bit, counted from 24: id 25 gives 1u << 1 = 2. An id below
    // 24 or above 55 would shift out of the range the language defines.
    PosedCamera(HudRoot& root, int32_t id, const GVector& eye, float yaw) : UICameraView(root, id, 1u << (id - 24)) {
        eye_ = eye;
        // The target lies one unit from the eye at the same height, so the view is level. Yaw 0
        // looks along +z, and a yaw of about 1.57 looks along +x.
        target_ = {eye.x + std::sin(yaw), eye.y, eye.z + std::cos(yaw)};
        Show();
    }
    // Opens the element's own viewport rectangle to Direct, so both benchmarks render into the
    // same areas.
    const plat::Rect& Viewport() const { return ViewportRect(); }
};

// Starts the demo driver with four posed cameras and takes everything down again. It works through
// process-wide globals, so only one may exist at a time; each benchmark function holds its own as
// a local. If set-up fails, Ok() is false and Frame must not be used.
class Cameras {
public:
    Cameras() {
        plat::Initialise(plat::Backend::Headless);
        plat::headless::Reset();
        plat::refdevice::Reset();
        ResetEngineGlobals();
        CreateEngineServices();
        InstallRasterizerHooks();
        InstallWorldRenderHooks();
        gEngineGlobals->gameWidth = kWidth;
        gEngineGlobals->gameHeight = kHeight;
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "HelmetCamerasBench";
        plat::RegisterClass(wc);
        gEngineGlobals->fullScreen = 0;
        window_ = plat::CreateWindowEx(0, wc.className, "bench", plat::WS_OVERLAPPEDWINDOW, 10, 20, kWidth + 8,
                                       kHeight + 8 + 19, 0);
        plat::headless::FreezeClock(0);
        auto* disk = new GFileSystem;
        disk->IndexDirectory(VESK_DATA_DIR, 1, nullptr, 0);
        files_ = new FileManagerList;
        files_->Add(disk);
        gEngineGlobals->fileManager = files_;
        driver_ = new CameraDriver;
        gEngineGlobals->game = driver_;
        // Leaves ok_ false, root_ null and cameras_ empty. The object still counts as constructed,
        // so the destructor runs and has to cope with this half-built state.
        if (driver_->Init(window_, 0) == 0 || !driver_->View().IsOpen()) return;
        // Creates the screen sprite only if Init has not already made one.
        if (!driver_->screenSprite) driver_->screenSprite = driver_->CreateSprite("(ScreenSprite)", kWidth, kHeight);
        scene_ = driver_->FindOrCreateScene(DemoView::kSceneName, 1, 1);
        hud_ = std::make_unique<BenchGame>(*driver_, scene_);
        SetHudGame(hud_.get());
        root_ = std::make_unique<HudRoot>(player_);
        for (int i = 0; i < kCameras; ++i) {
            // The cameras share one eye point and turn 0.4 radians further each time: the start
            // yaw plus 0, 0.4, 0.8 and 1.2. They therefore show different parts of the scene.
            // cameras_ only borrows the pointers for the two passes.
            auto* camera = new PosedCamera(*root_, 25 + i, DemoView::kStartEye, DemoView::kStartYaw + 0.4f * i);
            root_->AddElement(camera);
            cameras_.push_back(camera);
        }
        ok_ = scene_ != 0;
    }
    // The order matters. The HUD root goes first, while the HUD game and engine its elements refer
    // to still exist. The driver is then deleted through the globals, and the file list only after
    // it. The dispatcher and machine info are read from the globals, so they must be deleted
    // before ResetEngineGlobals.
    ~Cameras() {
        root_.reset();
        SetHudGame(nullptr);
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        gEngineGlobals->fileManager = nullptr;
        delete files_;
        delete gEngineGlobals->dispatcher;
        delete gEngineGlobals->machineInfo;
        ResetEngineGlobals();
        plat::headless::Reset();
        plat::refdevice::Reset();
    }
    bool Ok() const { return ok_; }
    // Stores the pass instead of calling it, so that FrameTick runs it from within a whole driver
    // frame.
    void Frame(std::function<void()> pass) {
        driver_->pass = std::move(pass);
        FrameTick(driver_);
    }

    // Owned through gEngineGlobals->game, which the destructor deletes; this pointer is only a
    // typed shortcut to it.
    CameraDriver* driver_ = nullptr;
    ResourceHandle scene_ = 0;
    std::vector<PosedCamera*> cameras_;

private:
    plat::HWND window_ = nullptr;
    FileManagerList* files_ = nullptr;
    std::unique_ptr<BenchGame> hud_;
    // Declared before root_, which is built on it, so the player is also destroyed after the root.
    Player player_;
    std::unique_ptr<HudRoot> root_;
    bool ok_ = false;
};

// Set-up and teardown lie outside the timed loop, so only the frames are measured.
void Framed(benchmark::State& state) {
    Cameras c;
    if (!c.Ok()) return state.SkipWithError("the demo did not start");
    for (auto _ : state)
        c.Frame([&] {
            for (PosedCamera* camera : c.cameras_)
                camera->Draw();
        });
    // Read from the first camera after the loop, to report the size of the picture inside the
    // frame.
    state.counters["picture_w"] = c.cameras_[0]->InnerWidth();
    state.counters["picture_h"] = c.cameras_[0]->InnerHeight();
}

// Uses the camera elements only as a source of poses and viewports and never calls their Draw. The
// difference from Framed is therefore what the elements add around the scene render.
void Direct(benchmark::State& state) {
    Cameras c;
    if (!c.Ok()) return state.SkipWithError("the demo did not start");
    GEngine& g = *c.driver_;
    for (auto _ : state)
        c.Frame([&] {
            for (PosedCamera* camera : c.cameras_) {
                // Camera and viewport are set on the one shared engine, so each picture sets all
                // of them again before clearing and rendering; otherwise it would be drawn with
                // the previous picture's view.
                g.SetCameraRoll(0.0f, false);
                g.SetCameraTarget(camera->CameraTarget(), false);
                g.SetCameraEye(camera->CameraEye());
                g.SetCameraZoom(1.0f);
                g.SetViewport(camera->Viewport(), 1.0f, 1500.0f, 1.0472f);
                g.ClearViewport(0, 1, 1);
                g.RenderScene(c.scene_, nullptr, 0, nullptr, 0);
            }
        });
}

} // namespace

BENCHMARK(Framed)->Name("helmet_cameras/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Direct)->Name("helmet_cameras/render_scene")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

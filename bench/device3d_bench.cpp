// The 3-D devices on a whole frame of the demo building, as the driver draws it
// (the lobby through the office door, the figure walking), at three sizes:
//   demo_frame_<W>x<H>/ours       on the OpenGL device (Mesa's software driver
//                                 when the machine has no graphics card);
//   demo_frame_<W>x<H>/reference  on the reference device.
// The engine has no 1920x1080 mode: that size replays the device calls of the
// 1024x768 frame, stretched to it, on a target of its own (clear, scene, read back).
// And what sharing the target between 2-D and 3-D costs a frame (what 2-D wrote
// uploaded, what 3-D drew read back) beside a plain copy of the target:
//   share_<W>x<H>/ours, share_<W>x<H>/memcpy.
// Headless; the OpenGL benchmarks report an error where no context can be made.
#include <benchmark/benchmark.h>

#include <cstring>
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
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

using plat::device3d::Kind;

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1024, 768}, {1920, 1080}};

bool NoOpenGL(benchmark::State& state, Kind kind) {
    std::string why;
    if (kind == Kind::OpenGL && !plat::device3d::OpenGLAvailable(&why)) {
        state.SkipWithError(("no OpenGL context: " + why).c_str());
        return true;
    }
    return false;
}

struct Target;
void Replay(benchmark::State& state, Kind kind, Size size, const std::vector<plat::D3DCall>& calls, Size from);

// size: the engine's mode; replay: the size the recorded frame is replayed at, when not the mode's.
void DemoFrame(benchmark::State& state, Kind kind, Size size, Size replay) {
    plat::Initialise(plat::Backend::Headless);
    if (NoOpenGL(state, kind)) return;
    plat::headless::Reset();
    plat::headless::SetScreenSize(size.width, size.height);
    plat::headless::SetDisplayModes({{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {size.width, size.height, 16}});
    plat::headless::FreezeClock(0);
    plat::device3d::Use(kind);
    ResetEngineGlobals();
    CreateEngineServices();
    InstallRasterizerHooks();
    InstallWorldRenderHooks();
    plat::WndClass wc;
    wc.proc = AppWindowProc;
    wc.className = "Device3DBench";
    plat::RegisterClass(wc);
    gEngineGlobals->fullScreen = 0;
    gEngineGlobals->gameWidth = size.width;
    gEngineGlobals->gameHeight = size.height;
    plat::HWND window = plat::CreateWindowEx(0, wc.className, "bench", plat::WS_OVERLAPPEDWINDOW, 0, 0, size.width + 8,
                                             size.height + 8 + 19, 0);
    auto* disk = new GFileSystem;
    disk->IndexDirectory(VESK_DATA_DIR, 1, nullptr, 0);
    auto* files = new FileManagerList;
    files->Add(disk);
    gEngineGlobals->fileManager = files;
    auto* game = new DriverGame(0, false);
    gEngineGlobals->game = game;
    auto frame = [&] {
        plat::headless::AdvanceTime(DriverGame::kHeadlessFrameMs);
        FrameTick(game); // drawn and presented: what OpenGL drew is read back
        gEngineGlobals->previousFrameNumber = gEngineGlobals->frameNumber;
        gEngineGlobals->frameNumber += 1;
    };
    const bool started = game->Init(window, 0) && game->View().IsOpen();
    if (started) frame();
    if (!started || !game->device3D || game->device3D->OnOpenGL() != (kind == Kind::OpenGL) ||
        plat::headless::LastFrame().width != size.width || plat::headless::LastFrame().height != size.height) {
        state.SkipWithError("the demo building did not start on the device at that size");
    } else if (replay.width) {
        game->device3D->Record(true);
        frame();
        game->device3D->Record(false);
        Replay(state, kind, replay, game->device3D->Calls(), size);
    } else {
        for (auto _ : state)
            frame();
    }
    delete gEngineGlobals->game;
    gEngineGlobals->game = nullptr;
    gEngineGlobals->fileManager = nullptr;
    delete files;
    delete gEngineGlobals->dispatcher;
    delete gEngineGlobals->machineInfo;
    ResetEngineGlobals();
    plat::headless::Reset();
    plat::device3d::Reset();
}

// A target of the size (with a z-buffer when asked) with a device and a viewport on it.
struct Target {
    plat::DirectDraw* dd = nullptr;
    plat::DDSurface* surface = nullptr;
    plat::Direct3D* d3d = nullptr;
    plat::DDSurface* z = nullptr;
    plat::Direct3DDevice* device = nullptr;
    plat::Direct3DViewport* viewport = nullptr;
    explicit Target(Size size, bool depth = false) {
        plat::DirectDrawCreate(nullptr, &dd);
        dd->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL);
        plat::SurfaceDesc d;
        d.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
        d.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_3DDEVICE | plat::DDSCAPS_SYSTEMMEMORY;
        d.width = static_cast<uint32_t>(size.width);
        d.height = static_cast<uint32_t>(size.height);
        dd->CreateSurface(d, &surface);
        if (depth) {
            d.flags |= plat::DDSD_PIXELFORMAT;
            d.caps = plat::DDSCAPS_ZBUFFER | plat::DDSCAPS_VIDEOMEMORY;
            d.format = plat::refdevice::Defaults().zFormats[0];
            dd->CreateSurface(d, &z);
            surface->AddAttachedSurface(z);
        }
        plat::Direct3DCreate(dd, &d3d);
        if (d3d->CreateDevice(plat::D3DDeviceType::Hal, surface, &device) != plat::D3D_OK) device = nullptr;
        d3d->CreateViewport(&viewport);
        plat::D3DViewport2 v;
        v.width = d.width;
        v.height = d.height;
        viewport->SetViewport2(v);
        if (device) device->AddViewport(viewport);
        if (device) device->SetCurrentViewport(viewport);
    }
    ~Target() {
        if (device) device->DeleteViewport(viewport);
        viewport->Release();
        if (device) device->Release();
        if (z) z->Release();
        d3d->Release();
        surface->Release();
        dd->Release();
    }
};

uint32_t Stride(uint32_t fvf) {
    return 16 + ((fvf & plat::D3DFVF_DIFFUSE) ? 4 : 0) + ((fvf & plat::D3DFVF_SPECULAR) ? 4 : 0) +
           8 * ((fvf & plat::D3DFVF_TEXCOUNT_MASK) >> plat::D3DFVF_TEXCOUNT_SHIFT);
}

// The recorded calls again, every position stretched from one size to the other.
void Replay(benchmark::State& state, Kind kind, Size size, const std::vector<plat::D3DCall>& calls, Size from) {
    plat::device3d::Use(kind);
    Target t(size, true);
    if (!t.device || t.device->OnOpenGL() != (kind == Kind::OpenGL)) {
        state.SkipWithError("no device of the kind");
        return;
    }
    const float sx = static_cast<float>(size.width) / static_cast<float>(from.width);
    const float sy = static_cast<float>(size.height) / static_cast<float>(from.height);
    std::vector<std::vector<uint8_t>> stretched;
    for (const plat::D3DCall& c : calls) {
        std::vector<uint8_t> v = c.vertices;
        const uint32_t stride = Stride(c.fvf);
        for (size_t at = 0; at + 8 <= v.size(); at += stride) {
            float xy[2];
            std::memcpy(xy, v.data() + at, sizeof xy);
            xy[0] *= sx;
            xy[1] *= sy;
            std::memcpy(v.data() + at, xy, sizeof xy);
        }
        stretched.push_back(std::move(v));
    }
    const plat::Rect all{0, 0, size.width, size.height};
    for (auto _ : state) {
        t.viewport->Clear2(1, &all, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        for (size_t i = 0; i < calls.size(); ++i) {
            const plat::D3DCall& c = calls[i];
            switch (c.kind) {
            case plat::D3DCall::RenderState:
                t.device->SetRenderState(c.state, c.value);
                break;
            case plat::D3DCall::StageState:
                t.device->SetTextureStageState(c.stage, c.state, c.value);
                break;
            case plat::D3DCall::Texture:
                t.device->SetTexture(c.stage, const_cast<plat::Direct3DTexture*>(c.texture));
                break;
            case plat::D3DCall::Draw:
                t.device->DrawPrimitive(c.primitive, c.fvf, stretched[i].data(), c.vertexCount, 0);
                break;
            case plat::D3DCall::DrawIndexed:
                t.device->DrawIndexedPrimitive(c.primitive, c.fvf, stretched[i].data(), c.vertexCount, c.indices.data(),
                                               static_cast<uint32_t>(c.indices.size()), 0);
                break;
            case plat::D3DCall::BeginScene:
                t.device->BeginScene();
                break;
            case plat::D3DCall::EndScene:
                t.device->EndScene();
                break;
            case plat::D3DCall::Validate:
                break;
            }
        }
        plat::SurfaceDesc d; // presenting reads the frame: what OpenGL drew comes back
        t.surface->Lock(nullptr, &d, 0);
        benchmark::DoNotOptimize(d.pixels);
        t.surface->Unlock(nullptr);
    }
    for (uint32_t stage = 0; stage < plat::kTextureStages; ++stage)
        t.device->SetTexture(stage, nullptr);
}

// One pixel drawn in a scene between two touches of the target by 2-D code: each frame
// uploads the whole target and reads it back.
void ShareOurs(benchmark::State& state, Size size) {
    plat::Initialise(plat::Backend::Headless);
    if (NoOpenGL(state, Kind::OpenGL)) return;
    plat::device3d::Use(Kind::OpenGL);
    {
        Target t(size);
        if (!t.device || !t.device->OnOpenGL()) {
            state.SkipWithError("no OpenGL device");
        } else {
            struct V {
                float x, y, z, rhw;
                uint32_t diffuse;
            };
            const V dot[] = {{1, 1, 0.5f, 1, 0xFFFFFFFF}};
            for (auto _ : state) {
                plat::SurfaceDesc d;
                t.surface->Lock(nullptr, &d, 0); // 2-D: what OpenGL drew comes back into memory
                static_cast<uint16_t*>(d.pixels)[0] ^= 1;
                t.surface->Unlock(nullptr);
                t.device->BeginScene();
                t.device->DrawPrimitive(plat::D3DPT_POINTLIST, plat::D3DFVF_XYZRHW | plat::D3DFVF_DIFFUSE, dot, 1,
                                        0); // 3-D: what 2-D wrote goes up first
                t.device->EndScene();
            }
        }
    }
    plat::device3d::Reset();
}

void ShareMemcpy(benchmark::State& state, Size size) {
    const size_t bytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 2;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void Register() {
    for (const Size s : kSizes) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        const bool mode = s.width != 1920;
        const Size engine = mode ? s : Size{1024, 768}, replay = mode ? Size{0, 0} : s;
        benchmark::RegisterBenchmark(("demo_frame_" + size + "/ours").c_str(), DemoFrame, Kind::OpenGL, engine, replay)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("demo_frame_" + size + "/reference").c_str(), DemoFrame, Kind::Reference, engine,
                                     replay)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Size s : kSizes) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        benchmark::RegisterBenchmark(("share_" + size + "/ours").c_str(), ShareOurs, s)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("share_" + size + "/memcpy").c_str(), ShareMemcpy, s)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

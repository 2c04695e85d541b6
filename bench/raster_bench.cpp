// Filling a 640x480 target with textured quads in perspective at twice the
// screen's area, all reported in Mpixel/s:
//   ours      the engine's software rasteriser (its opaque copy with depth write,
//             render mode 1), through a whole frame of the engine;
//   textbook  a plain rasteriser written here: edge functions, a divide per
//             pixel and a full float depth buffer;
//   refdevice the reference 3-D device in the states the device set-up leaves
//             (render mode 0: depth test, alpha test, fog, texture times vertex colour);
//   memcpy    the same pixel bytes copied, the limit.
// RASTER_BENCH_SPANS=plain or sse2 makes ours use that path of its span loops;
// RASTER_BENCH_THREADS=n draws its rows on n threads besides the caller's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/NullGame.h"
#include "engine/Runner.h"
#include "engine/render/GSoftRasterizer.h"
#include "engine/render/GSoftRasterizerSpans.h"
#include "engine/render/GTexture.h"
#include "engine/render/RasterizerHooks.h"
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

using namespace plat;

constexpr int kWidth = 640, kHeight = 480, kOverdraw = 2;
constexpr int64_t kPixelsPerPass = int64_t{kWidth} * kHeight * kOverdraw;

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

// Mpixel per second of the wall clock over the timed loop: ours draws its rows
// on several threads, whose time the calling thread's clock misses.
class WallRate {
public:
    explicit WallRate(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
    void Finish() {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double pixels = static_cast<double>(state_.iterations() * kPixelsPerPass);
        if (seconds > 0) state_.counters["Mpixel"] = pixels / 1e6 / seconds;
    }

private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point start_;
};

struct Scene {
    DirectDraw* dd = nullptr;
    DDSurface* target = nullptr;
    DDSurface* zBuffer = nullptr;
    DDSurface* textureSurface = nullptr;
    Direct3D* d3d = nullptr;
    Direct3DDevice* device = nullptr;
    Direct3DViewport* viewport = nullptr;
    Direct3DTexture* texture = nullptr;

    Scene() {
        Check(DirectDrawCreate(nullptr, &dd));
        Check(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY;
        d.width = kWidth;
        d.height = kHeight;
        Check(dd->CreateSurface(d, &target));
        d.flags |= DDSD_PIXELFORMAT;
        d.caps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        d.format = refdevice::Defaults().zFormats[0];
        Check(dd->CreateSurface(d, &zBuffer));
        Check(target->AddAttachedSurface(zBuffer));
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.caps = DDSCAPS_TEXTURE;
        d.width = d.height = 64;
        Check(dd->CreateSurface(d, &textureSurface));
        SurfaceDesc locked;
        Check(textureSurface->Lock(nullptr, &locked, 0));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                static_cast<uint16_t*>(locked.pixels)[y * locked.pitch / 2 + x] = ((x ^ y) & 8) ? 0xFFFF : 0x7BEF;
        textureSurface->Unlock(nullptr);
        Check(QueryTextureInterface(textureSurface, &texture));

        Check(Direct3DCreate(dd, &d3d));
        Check(d3d->CreateDevice(D3DDeviceType::Hal, target, &device));
        Check(d3d->CreateViewport(&viewport));
        Check(device->AddViewport(viewport));
        D3DViewport2 view;
        view.width = kWidth;
        view.height = kHeight;
        Check(viewport->SetViewport2(view));
        Check(device->SetCurrentViewport(viewport));
        const uint32_t states[][2] = {
            {D3DRENDERSTATE_ZENABLE, 1},         {D3DRENDERSTATE_ZWRITEENABLE, 1}, {D3DRENDERSTATE_ZFUNC, 4},
            {D3DRENDERSTATE_CULLMODE, 1},        {D3DRENDERSTATE_ALPHAREF, 4},     {D3DRENDERSTATE_FOGENABLE, 1},
            {D3DRENDERSTATE_ALPHATESTENABLE, 1}, {D3DRENDERSTATE_ALPHAFUNC, 7},
        };
        for (const auto& s : states)
            Check(device->SetRenderState(s[0], s[1]));
        Check(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE));
        Check(device->SetTexture(0, texture));
    }
    ~Scene() {
        texture->Release();
        viewport->Release();
        device->Release();
        d3d->Release();
        textureSurface->Release();
        zBuffer->Release();
        target->Release();
        dd->Release();
    }
    static void Check(uint32_t result) {
        if (result != 0) std::abort();
    }
};

void FillOurs(benchmark::State& state) {
    Scene scene;
    // Each layer a full-screen quad in perspective, so that the texture is divided per pixel.
    const Vertex quad[4] = {{0, 0, 0.5f, 1.0f, 0xFFFFFFFF, 0xFF000000, 0, 0},
                            {kWidth, 0, 0.5f, 0.5f, 0xFFC0C0C0, 0xFF000000, 5, 0},
                            {kWidth, kHeight, 0.5f, 0.5f, 0xFF808080, 0xC0000000, 5, 4},
                            {0, kHeight, 0.5f, 1.0f, 0xFFC0C0C0, 0xFF000000, 0, 4}};
    const Rect all{0, 0, kWidth, kHeight};
    WallRate rate(state);
    for (auto _ : state) {
        scene.viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        scene.device->BeginScene();
        for (int layer = 0; layer < kOverdraw; ++layer)
            scene.device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0x1C4, quad, 4, D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
        scene.device->EndScene();
    }
    rate.Finish();
}

void FillMemcpy(benchmark::State& state) {
    std::vector<uint16_t> source(static_cast<size_t>(kWidth) * kHeight, 0x7BEF), target(source.size());
    WallRate rate(state);
    for (auto _ : state) {
        for (int layer = 0; layer < kOverdraw; ++layer) {
            std::memcpy(target.data(), source.data(), source.size() * sizeof(uint16_t));
            benchmark::ClobberMemory();
        }
    }
    rate.Finish();
}

uint16_t CheckerTexel(int x, int y) {
    return ((x ^ y) & 8) ? 0xFFFF : 0x7BEF;
}

// Each layer a full-screen quad in perspective: the right side twice as far.
struct Corner {
    float x, y, u, v, rhw;
};
constexpr Corner kQuad[4] = {
    {0, 0, 0, 0, 1.0f}, {kWidth, 0, 5, 0, 0.5f}, {kWidth, kHeight, 5, 4, 0.5f}, {0, kHeight, 0, 4, 1.0f}};

// An engine on the headless backend with the software renderer at 640x480.
class SoftGame : public NullGame {
public:
    int OnInit() override { return SelectRenderer(3) && SetWindowSize(kWidth, kHeight, 1, 1) ? 1 : 0; }
};

void FillSoftware(benchmark::State& state) {
    // RASTER_BENCH_SPANS=plain or sse2 runs that path of the span loops instead of the fastest.
    if (const char* path = std::getenv("RASTER_BENCH_SPANS"))
        ForceSpanPath(std::string(path) == "plain"  ? SpanPath::Plain
                      : std::string(path) == "sse2" ? SpanPath::Sse2
                                                    : SpanPath::Avx2);
    plat::Initialise(plat::Backend::Headless);
    CreateEngineServices();
    InstallRasterizerHooks();
    plat::WndClass wc;
    wc.proc = AppWindowProc;
    wc.className = "RasterBench";
    plat::RegisterClass(wc);
    plat::HWND window = plat::CreateWindowEx(0, "RasterBench", "bench", plat::WS_OVERLAPPEDWINDOW, 0, 0, kWidth + 8,
                                             kHeight + 8 + 19, 0);
    auto* game = new SoftGame;
    gEngineGlobals->game = game;
    auto* r = game->Init(window, 0) ? dynamic_cast<GSoftRasterizer*>(gEngineGlobals->rasterizer) : nullptr;
    if (!r) {
        state.SkipWithError("no software rasteriser");
        return;
    }
    if (const char* threads = std::getenv("RASTER_BENCH_THREADS")) r->SetDrawThreads(std::atoi(threads));
    {
        GTexture texture("checker");
        texture.Create(64, 64, kOpaqueTexture);
        GTextureSurface* surface = texture.Level(0);
        uint16_t* p = surface->Lock();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                p[y * surface->pitch / 2 + x] = CheckerTexel(x, y);
        surface->Unlock();
        WallRate rate(state);
        for (auto _ : state) {
            r->BeginFrame();
            r->SetMode(1);
            r->SetTexture(surface, 0);
            for (int layer = 0; layer < kOverdraw; ++layer) {
                // Each layer nearer than the last, so that every layer is drawn.
                const float depth = 40000.0f - 10000.0f * static_cast<float>(layer);
                Vertex quad[4];
                for (int i = 0; i < 4; ++i)
                    quad[i] = {kQuad[i].x, kQuad[i].y, depth,      kQuad[i].rhw,
                               0xFFFFFFFF, 0xFF000000, kQuad[i].u, kQuad[i].v};
                r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, quad, 4, kNoClipFlags);
            }
            r->EndFrame();
        }
        rate.Finish();
        // A rate of nothing drawn would mean nothing.
        if (!game->GetSpritePixel(game->screenSprite, kWidth / 2, kHeight / 2))
            state.SkipWithError("the quads were not drawn");
    }
    delete game;
    delete gEngineGlobals->dispatcher;
    delete gEngineGlobals->machineInfo;
    ResetEngineGlobals();
}

// The textbook way: for each triangle every pixel of its bounding box is tested
// against the three edges, and a covered one interpolates z, 1/w, u/w and v/w,
// divides, tests and writes the full depth buffer, and writes the texel.
struct Textbook {
    std::vector<uint16_t> colour = std::vector<uint16_t>(static_cast<size_t>(kWidth) * kHeight);
    std::vector<float> depth = std::vector<float>(static_cast<size_t>(kWidth) * kHeight);
    std::vector<uint16_t> texture = std::vector<uint16_t>(64 * 64);

    struct P {
        float x, y, z, w, u, v; // u and v already divided by depth
    };

    static float Edge(const P& a, const P& b, float x, float y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    }

    void Triangle(const P& a, const P& b, const P& c) {
        const float area = Edge(a, b, c.x, c.y);
        if (area == 0) return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(kWidth, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(kHeight, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                const float l0 = Edge(b, c, px, py) / area, l1 = Edge(c, a, px, py) / area,
                            l2 = Edge(a, b, px, py) / area;
                if (l0 < 0 || l1 < 0 || l2 < 0) continue;
                const float z = l0 * a.z + l1 * b.z + l2 * c.z;
                float& stored = depth[static_cast<size_t>(y) * kWidth + x];
                if (z > stored) continue;
                stored = z;
                const float w = l0 * a.w + l1 * b.w + l2 * c.w;
                const int u = static_cast<int>((l0 * a.u + l1 * b.u + l2 * c.u) / w) & 63;
                const int v = static_cast<int>((l0 * a.v + l1 * b.v + l2 * c.v) / w) & 63;
                colour[static_cast<size_t>(y) * kWidth + x] = texture[static_cast<size_t>(v) * 64 + u];
            }
        }
    }
};

void FillTextbook(benchmark::State& state) {
    Textbook t;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            t.texture[static_cast<size_t>(y) * 64 + x] = CheckerTexel(x, y);
    WallRate rate(state);
    for (auto _ : state) {
        std::fill(t.depth.begin(), t.depth.end(), 1.0f);
        for (int layer = 0; layer < kOverdraw; ++layer) {
            const float z = 0.6f - 0.15f * static_cast<float>(layer);
            Textbook::P p[4];
            for (int i = 0; i < 4; ++i)
                p[i] = {kQuad[i].x,
                        kQuad[i].y,
                        z,
                        kQuad[i].rhw,
                        kQuad[i].u * 64 * kQuad[i].rhw,
                        kQuad[i].v * 64 * kQuad[i].rhw};
            t.Triangle(p[0], p[1], p[2]);
            t.Triangle(p[0], p[2], p[3]);
        }
        benchmark::DoNotOptimize(t.colour.data());
        benchmark::ClobberMemory();
    }
    rate.Finish();
}

BENCHMARK(FillSoftware)->Name("fill_640x480/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FillTextbook)->Name("fill_640x480/textbook")->Unit(benchmark::kMillisecond);
BENCHMARK(FillOurs)->Name("fill_640x480/refdevice")->Unit(benchmark::kMillisecond);
BENCHMARK(FillMemcpy)->Name("fill_640x480/memcpy")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

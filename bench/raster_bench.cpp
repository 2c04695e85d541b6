// Filling a 640x480 target: the reference 3-D device drawing textured quads at
// twice the screen's area in the states the device set-up leaves (render mode 0:
// depth test, alpha test, fog, texture times vertex colour), beside memcpy of the
// same pixel bytes. Both report Mpixel/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/device3d.h"

namespace {

using namespace plat;

constexpr int kWidth = 640, kHeight = 480, kOverdraw = 2;
constexpr int64_t kPixelsPerPass = int64_t{kWidth} * kHeight * kOverdraw;

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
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
    for (auto _ : state) {
        scene.viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        scene.device->BeginScene();
        for (int layer = 0; layer < kOverdraw; ++layer)
            scene.device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0x1C4, quad, 4, D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
        scene.device->EndScene();
    }
    state.counters["Mpixel"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kPixelsPerPass) / 1e6, benchmark::Counter::kIsRate);
}

void FillMemcpy(benchmark::State& state) {
    std::vector<uint16_t> source(static_cast<size_t>(kWidth) * kHeight, 0x7BEF), target(source.size());
    for (auto _ : state) {
        for (int layer = 0; layer < kOverdraw; ++layer) {
            std::memcpy(target.data(), source.data(), source.size() * sizeof(uint16_t));
            benchmark::ClobberMemory();
        }
    }
    state.counters["Mpixel"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kPixelsPerPass) / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(FillOurs)->Name("fill_640x480/refdevice")->Unit(benchmark::kMillisecond);
BENCHMARK(FillMemcpy)->Name("fill_640x480/memcpy")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

/*
 * Fills the function pointers through which the engine, the display set-up, the device code and
 * the texture surfaces reach the rasterisers and shaders. InstallRasterizerHooks stores them all
 * and has to run before any of them is needed. The replace and delete hooks share one rasteriser,
 * held in gEngineGlobals, and a maker pointer decides what the software kind creates.
 */
#include "engine/render/RasterizerHooks.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/Device3DHooks.h"
#include "engine/display/DisplayHooks.h"
#include "engine/render/GD3DRasterizer.h"
#include "engine/render/GSoftRasterizer.h"
#include "engine/render/GTextureSurface.h"
#include "engine/render/MultitextureShaders.h"
#include "platform/device3d.h"

namespace {

GRasterizer* MakeSoftRasterizer() {
    return new GSoftRasterizer;
}

SoftRasterizerMaker gSoftMaker = nullptr;

// Every level of an open frame, so that a fatal box shows a finished back buffer.
void CloseOpenFrame(GEngine& engine) {
    // The current rasteriser is fetched anew each round, since it may differ after EndFrame. A
    // frame nested two deep takes two rounds.
    for (GRasterizer* r = CurrentRasterizer(); r && r->frameDepth > 0; r = CurrentRasterizer()) {
        const int32_t before = r->frameDepth;
        engine.EndFrame();
        // An end that does not lower the count must not hold the report up.
        if (CurrentRasterizer() == r && r->frameDepth >= before) break;
    }
}

void DeleteRasterizer() {
    delete gEngineGlobals->rasterizer;
    gEngineGlobals->rasterizer = nullptr;
}

// The old rasteriser is gone before the new one is built, so the two never exist together. Kind 3
// without a maker leaves the pointer null.
void ReplaceRasterizer(GEngine&, int rendererKind) {
    DeleteRasterizer();
    gEngineGlobals->rasterizer = rendererKind == 3 ? (gSoftMaker ? gSoftMaker() : nullptr) : new GD3DRasterizer;
}

// A texture returned here holds a reference that ReleaseTexture gives back.
void* QueryTexture(plat::DDSurface* surface) {
    plat::Direct3DTexture* texture = nullptr;
    return plat::QueryTextureInterface(surface, &texture) == plat::D3D_OK ? texture : nullptr;
}

void ReleaseTexture(void* texture) {
    static_cast<plat::Direct3DTexture*>(texture)->Release();
}

// Looked up on each call, so a shader made or deleted after the installation is noticed.
bool EngineHasShader() {
    const GEngine* engine = gEngineGlobals->game;
    return engine && engine->multitextureShader;
}

} // namespace

void InstallRasterizerHooks() {
    gSoftMaker = MakeSoftRasterizer;
    GEngine::closeOpenFrame = CloseOpenFrame;
    GetDisplayHooks().replaceRasterizer = ReplaceRasterizer;
    Device3DHooks& device = GetDevice3DHooks();
    device.makeShader = MakeMultitextureShader;
    device.deleteRasterizer = DeleteRasterizer;
    GTextureSurface::DeviceHooks& textures = GTextureSurface::Device();
    textures.queryTexture = QueryTexture;
    textures.releaseTexture = ReleaseTexture;
    textures.multitextureShader = EngineHasShader;
}

// Call this after InstallRasterizerHooks, which would overwrite the maker.
void SetSoftRasterizerMaker(SoftRasterizerMaker maker) {
    gSoftMaker = maker;
}

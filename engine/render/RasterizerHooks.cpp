#include "engine/render/RasterizerHooks.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/Device3DHooks.h"
#include "engine/display/DisplayHooks.h"
#include "engine/render/GD3DRasterizer.h"
#include "engine/render/GTextureSurface.h"
#include "engine/render/MultitextureShaders.h"
#include "platform/device3d.h"

namespace {

SoftRasterizerMaker gSoftMaker = nullptr;

void DeleteRasterizer() {
    delete gEngineGlobals->rasterizer;
    gEngineGlobals->rasterizer = nullptr;
}

void ReplaceRasterizer(GEngine&, int rendererKind) {
    DeleteRasterizer();
    gEngineGlobals->rasterizer = rendererKind == 3 ? (gSoftMaker ? gSoftMaker() : nullptr) : new GD3DRasterizer;
}

void* QueryTexture(plat::DDSurface* surface) {
    plat::Direct3DTexture* texture = nullptr;
    return plat::QueryTextureInterface(surface, &texture) == plat::D3D_OK ? texture : nullptr;
}

void ReleaseTexture(void* texture) {
    static_cast<plat::Direct3DTexture*>(texture)->Release();
}

bool EngineHasShader() {
    const GEngine* engine = gEngineGlobals->game;
    return engine && engine->multitextureShader;
}

} // namespace

void InstallRasterizerHooks() {
    GetDisplayHooks().replaceRasterizer = ReplaceRasterizer;
    Device3DHooks& device = GetDevice3DHooks();
    device.makeShader = MakeMultitextureShader;
    device.deleteRasterizer = DeleteRasterizer;
    GTextureSurface::DeviceHooks& textures = GTextureSurface::Device();
    textures.queryTexture = QueryTexture;
    textures.releaseTexture = ReleaseTexture;
    textures.multitextureShader = EngineHasShader;
}

void SetSoftRasterizerMaker(SoftRasterizerMaker maker) {
    gSoftMaker = maker;
}

// GEngine::Create3DDevice: Direct3D, the device on the back buffer, what it
// can do, the texture formats, the rasteriser, the viewport and the states
// every render mode shares; and the device's release.
#include <string>

#include "engine/DirectXError.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/MachineInfo.h"
#include "engine/display/Adapters.h"
#include "engine/display/Device3DHooks.h"
#include "engine/display/DisplayHooks.h"
#include "engine/display/GMultitextureShader.h"
#include "engine/display/PixelMasks.h"
#include "platform/device3d.h"

namespace {

constexpr uint32_t kNotPlainColour = 0xE0003; // alpha, luminance or bump flags
constexpr uint32_t kLuminanceOrBump = 0xE0000;
// 3 MiB of free texture memory, in bytes.
constexpr uint32_t kHighResTextureMemory = 0x300000;
// Slightly under 64 MiB (67,108,864), so a machine that reports a little less than that still
// passes.
constexpr uint32_t kHighResPhysicalMemory = 64000000;

// Passed through the format enumeration. The back buffer format has to be filled in first, since
// the opaque format is matched against it.
struct FormatScan {
    plat::PixelFormat back;
    plat::PixelFormat opaque, alpha;
    bool opaqueFound = false, alphaFound = false;
};

// Keeps the first match of each sort; the found flags stop later formats from replacing it.
// Returning true keeps the enumeration going.
bool OnTextureFormat(const plat::PixelFormat& f, void* context) {
    auto& scan = *static_cast<FormatScan*>(context);
    if (!scan.opaqueFound && !(f.flags & kNotPlainColour) && f.bitCount == scan.back.bitCount &&
        f.redMask == scan.back.redMask && f.greenMask == scan.back.greenMask && f.blueMask == scan.back.blueMask) {
        scan.opaque = f;
        scan.opaqueFound = true;
    }
    // The mask 0xF000 asks for four bits of alpha; a 16-bit format with a single alpha bit
    // (0x8000) is passed over.
    if (!scan.alphaFound && f.bitCount == 16 && (f.flags & plat::DDPF_ALPHAPIXELS) && !(f.flags & kLuminanceOrBump) &&
        f.alphaMask == 0xF000) {
        scan.alpha = f;
        scan.alphaFound = true;
    }
    return true;
}

// Takes the pointer by reference so that the member itself becomes null and a second release does
// nothing.
template <typename T> void ReleaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

} // namespace

// Returns 1 when the device is ready and 0 when it cannot be made; other DirectX failures go to
// VESK_DX. The order matters: capabilities set the lighting choices, the formats are settled
// before the rasteriser is replaced, and the viewport must exist before it is made current.
int GEngine::Create3DDevice() {
    if (!directDraw || !backBuffer) return 0;
    const bool hardware = rendererKind != 3;
    if (hardware) {
        plat::DriverCaps caps;
        VESK_DX(directDraw->GetCaps(&caps));
        if (!(caps.caps & plat::DDCAPS_3D)) return 0;
    }
    // Comes after the capability check, so a driver without 3-D leaves the existing device alone.
    // It also frees what an earlier failed attempt left behind.
    Release3DDevice();
    if (plat::D3DResult r = plat::Direct3DCreate(directDraw, &direct3D)) {
        direct3D = nullptr;
        Print("CreateSurface failed (rc=%x)", r);
        return 0;
    }
    // The depth buffer has to be in place before the device is created on the back buffer;
    // Direct3D does not pick up one attached later.
    if (hardware && !CreateZBuffer()) return 0;
    const plat::D3DDeviceType type = hardware ? plat::D3DDeviceType::Hal : plat::D3DDeviceType::Rgb;
    if (plat::D3DResult r = direct3D->CreateDevice(type, backBuffer, &device3D)) {
        device3D = nullptr;
        Print("CreateDevice failed (rc=%x)", r);
        return 0;
    }
    const std::string device = plat::device3d::TakeReport();
    if (!device.empty()) Print("%s", device.c_str());

    plat::D3DDeviceDesc hal, emulation;
    VESK_DX(device3D->GetCaps(&hal, &emulation));
    if (hardware) {
        const plat::D3DPrimCaps& tri = hal.triCaps;
        alphaBlending =
            (tri.srcBlendCaps & plat::D3DPBLENDCAPS_SRCALPHA) && (tri.destBlendCaps & plat::D3DPBLENDCAPS_INVSRCALPHA);
        colourModulation =
            (tri.srcBlendCaps & plat::D3DPBLENDCAPS_DESTCOLOR) && (tri.destBlendCaps & plat::D3DPBLENDCAPS_SRCCOLOR);
        // Worked out before colourModulation is overwritten. A card that can only blend by alpha
        // ends with colourModulation 1 and monoLightmaps 1; computed a line later, this would be
        // false and the lightmaps would be treated as coloured.
        const bool modulationFromAlpha = !colourModulation && alphaBlending;
        if (modulationFromAlpha) colourModulation = 1;
        monoLightmaps = modulationFromAlpha ? 1 : 0;
        squareTexturesOnly = (tri.textureCaps & plat::D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;
        lightingMode = 4;
    } else {
        // The software device is not asked for its capabilities; these values are fixed.
        alphaBlending = 1;
        colourModulation = 0;
        monoLightmaps = 1;
        squareTexturesOnly = 1;
        multitextureAllowed = 0;
        lightingMode = 2;
    }

    FormatScan scan;
    VESK_DX(backBuffer->GetPixelFormat(&scan.back));
    VESK_DX(device3D->EnumTextureFormats(OnTextureFormat, &scan));
    // Without a match, textures use the back buffer's format. The alpha format then falls back to
    // the opaque one with its alpha mask cleared, which marks it as having no alpha bits.
    opaqueTextureFormat = scan.opaqueFound ? scan.opaque : scan.back;
    if (scan.alphaFound) {
        alphaTextureFormat = scan.alpha;
    } else {
        alphaTextureFormat = opaqueTextureFormat;
        alphaTextureFormat.alphaMask = 0;
    }
    if (!hardware) alphaTextureFormat = Format4444(); // the software rasteriser's blend tables expect it
    // Runs after the software override above, so that the masks describe the format finally
    // chosen.
    SetTextureMasks(alphaTextureFormat);

    if (auto replace = GetDisplayHooks().replaceRasterizer) replace(*this, rendererKind);

    VESK_DX(direct3D->CreateViewport(&viewport3D));
    // Direct3D accepts viewport settings only once the viewport belongs to a device.
    VESK_DX(device3D->AddViewport(viewport3D));
    plat::D3DViewport2 view;
    view.width = static_cast<uint32_t>(screenRect.right - screenRect.left);
    view.height = static_cast<uint32_t>(screenRect.bottom - screenRect.top);
    view.clipX = -1.0f;
    view.clipWidth = 2.0f;
    // Keeps the scale equal in both directions: 640 x 480 gives 2 x 480 / 640 = 1.5, so y runs
    // from 0.75 down to -0.75. A zero width gives 0 instead of a division by zero.
    view.clipHeight = view.width ? 2.0f * static_cast<float>(view.height) / static_cast<float>(view.width) : 0.0f;
    view.clipY = view.clipHeight / 2.0f;
    view.minZ = 0.0f;
    view.maxZ = 1.0f;
    VESK_DX(viewport3D->SetViewport2(view));
    VESK_DX(device3D->SetCurrentViewport(viewport3D));

    static constexpr uint32_t kSharedStates[][2] = {
        {plat::D3DRENDERSTATE_ZENABLE, 1},        {plat::D3DRENDERSTATE_ZWRITEENABLE, 1},
        {plat::D3DRENDERSTATE_ZFUNC, 4},          {plat::D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
        {plat::D3DRENDERSTATE_CULLMODE, 1},       {plat::D3DRENDERSTATE_SRCBLEND, 3},
        {plat::D3DRENDERSTATE_DESTBLEND, 1},      {plat::D3DRENDERSTATE_SHADEMODE, 2},
        {plat::D3DRENDERSTATE_COLORKEYENABLE, 0}, {plat::D3DRENDERSTATE_DITHERENABLE, 1},
        {plat::D3DRENDERSTATE_SUBPIXEL, 1},       {plat::D3DRENDERSTATE_SPECULARENABLE, 0},
        {plat::D3DRENDERSTATE_ALPHAREF, 4},       {plat::D3DRENDERSTATE_FOGENABLE, 1},
        {plat::D3DRENDERSTATE_FOGCOLOR, 0},       {plat::D3DRENDERSTATE_ALPHATESTENABLE, 1},
        {plat::D3DRENDERSTATE_ALPHAFUNC, 7},
    };
    // Render states belong to the device, so a newly created one needs them all again.
    for (const auto& s : kSharedStates)
        VESK_DX(device3D->SetRenderState(s[0], s[1]));

    uint32_t totalTextureMemory = 0, freeTextureMemory = 0;
    VESK_DX(directDraw->GetAvailableVidMem(plat::DDSCAPS_TEXTURE, &totalTextureMemory, &freeTextureMemory));
    const MachineInfo* machine = gEngineGlobals->machineInfo;
    // With no machine information the memory counts as 0, which selects low-resolution textures
    // however much texture memory is free.
    const uint32_t physical = machine ? machine->physicalMemory : 0;
    if (freeTextureMemory >= kHighResTextureMemory && physical > kHighResPhysicalMemory) {
        lowResTextures = 0;
        highResTextures = 1;
    } else {
        lowResTextures = 1;
        highResTextures = 0;
        Print("GEngine::Using low res textures");
    }

    SetUpTextureStages();
    // The software path makes no depth buffer here, so there may be none to clear.
    if (zBuffer) ClearViewport(0, 0, 1);
    return 1;
}

// Takes things down in reverse order of their creation, detaching the viewport while the device
// still exists. Missing objects are skipped, so Create3DDevice can call it on a first start. The
// rasteriser is left alone unless the engine is closing.
void GEngine::Release3DDevice() {
    delete multitextureShader;
    multitextureShader = nullptr;
    if (viewport3D && device3D) device3D->DeleteViewport(viewport3D);
    ReleaseAndClear(viewport3D);
    ReleaseAndClear(device3D);
    ReleaseAndClear(direct3D);
    // The rasteriser lives as long as the engine; it goes with the last display objects.
    if (closing)
        if (auto erase = GetDevice3DHooks().deleteRasterizer) erase();
}

void GEngine::EvictManagedTextures() {
    // Does nothing while there is no Direct3D object, as before the first device or after a
    // release.
    if (direct3D) direct3D->EvictManagedTextures();
}

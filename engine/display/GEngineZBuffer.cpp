// GEngine::CreateZBuffer: a 16-bit z-buffer of the screen's size on the back buffer.
#include "engine/DirectXError.h"
#include "engine/GEngine.h"
#include "engine/display/Adapters.h"
#include "platform/device3d.h"

namespace {

struct ZScan {
    plat::PixelFormat chosen;
};

// Only formats that are plainly a z-buffer count; the 16-bit one ends the search.
bool OnZFormat(const plat::PixelFormat& f, void* context) {
    if (f.flags != plat::DDPF_ZBUFFER) return true;
    static_cast<ZScan*>(context)->chosen = f;
    return f.bitCount != 16;
}

} // namespace

int GEngine::CreateZBuffer() {
    if (!direct3D || !directDraw || !backBuffer) return 0;
    ZScan scan;
    const plat::D3DResult r = direct3D->EnumZBufferFormats(plat::D3DDeviceType::Hal, OnZFormat, &scan);
    if (r == plat::DDERR_NOZBUFFERHW) return 1; // the device draws without one
    VESK_DX(r);
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT | plat::DDSD_PIXELFORMAT;
    desc.caps = plat::DDSCAPS_ZBUFFER | plat::DDSCAPS_VIDEOMEMORY;
    desc.width = static_cast<uint32_t>(screenRect.right - screenRect.left);
    desc.height = static_cast<uint32_t>(screenRect.bottom - screenRect.top);
    desc.format = scan.chosen;
    if (zBuffer) zBuffer->Release();
    zBuffer = nullptr;
    if (plat::DDResult made = directDraw->CreateSurface(desc, &zBuffer)) {
        zBuffer = nullptr;
        Print("CreateSurface (zbuffer) failed (rc=%x)", made);
        return 0;
    }
    VESK_DX(backBuffer->AddAttachedSurface(zBuffer));
    return 1;
}

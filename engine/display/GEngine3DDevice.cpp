// Stand-in for the Direct3D device set-up until it exists: every 3-D window
// size is accepted on a 3-D capable adapter, and the texture formats are the
// ones the software rasteriser uses, so the texture classes have masks to pack with.
#include "engine/DirectXError.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/Adapters.h"
#include "engine/display/PixelMasks.h"

int GEngine::Create3DDevice() {
    if (!directDraw || !backBuffer) return 0;
    if (rendererKind != 3) {
        plat::DriverCaps caps;
        VESK_DX(directDraw->GetCaps(&caps));
        if (!(caps.caps & plat::DDCAPS_3D)) return 0;
    }
    plat::PixelFormat alpha4444;
    alpha4444.flags = plat::DDPF_RGB | plat::DDPF_ALPHAPIXELS;
    alpha4444.bitCount = 16;
    alpha4444.alphaMask = 0xF000;
    alpha4444.redMask = 0x0F00;
    alpha4444.greenMask = 0x00F0;
    alpha4444.blueMask = 0x000F;
    SetTextureMasks(alpha4444);
    return 1;
}

void GEngine::Release3DDevice() {}

void GEngine::EvictManagedTextures() {}

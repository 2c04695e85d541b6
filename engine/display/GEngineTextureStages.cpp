// GEngine::SetUpTextureStages: the filters and stage 0's recipe, and the choice of a multitexture shader.
#include "engine/DirectXError.h"
#include "engine/GEngine.h"
#include "engine/display/Adapters.h"
#include "engine/display/Device3DHooks.h"
#include "engine/display/GMultitextureShader.h"
#include "platform/device3d.h"

// Puts the 3-D device's texture stages into their starting state and picks the shader for
// multitexturing. Stage 0 multiplies the texture's colour by the vertex colour and takes alpha
// from the texture alone. The previous shader is deleted first, then candidates are tried in the
// order the makeShader hook numbers them. Without a device the call does nothing.
void GEngine::SetUpTextureStages() {
    if (!device3D) return;
    for (uint32_t stage = 0; stage < 2; ++stage) {
        VESK_DX(device3D->SetTextureStageState(stage, plat::D3DTSS_MAGFILTER, plat::D3DTFG_LINEAR));
        VESK_DX(device3D->SetTextureStageState(stage, plat::D3DTSS_MINFILTER, plat::D3DTFN_LINEAR));
    }
    VESK_DX(device3D->SetTextureStageState(0, plat::D3DTSS_COLOROP, plat::D3DTOP_MODULATE));
    VESK_DX(device3D->SetTextureStageState(0, plat::D3DTSS_COLORARG1, plat::D3DTA_TEXTURE));
    VESK_DX(device3D->SetTextureStageState(0, plat::D3DTSS_COLORARG2, plat::D3DTA_DIFFUSE));
    VESK_DX(device3D->SetTextureStageState(0, plat::D3DTSS_ALPHAOP, plat::D3DTOP_SELECTARG1));
    VESK_DX(device3D->SetTextureStageState(0, plat::D3DTSS_ALPHAARG1, plat::D3DTA_TEXTURE));

    delete multitextureShader;
    multitextureShader = nullptr;
    plat::D3DDeviceDesc hal;
    VESK_DX(device3D->GetCaps(&hal, nullptr));
    // Both limits matter: a device may offer two blend stages and still read only one texture at a
    // time.
    const bool stages = hal.maxTextureBlendStages >= 2 && hal.maxSimultaneousTextures >= 2;
    auto make = GetDevice3DHooks().makeShader;
    if (rendererKind != 3 && multitextureAllowed && stages && make) {
        // Ends at the first candidate that passes, or when the hook returns null for an index past
        // its last one. The engine owns what the hook makes, so rejected shaders are deleted here.
        for (int i = 0; !multitextureShader; ++i) {
            GMultitextureShader* shader = make(i);
            if (!shader) break;
            if (shader->Test(device3D))
                multitextureShader = shader;
            else
                delete shader;
        }
    }
    if (multitextureShader)
        Print("%s", multitextureShader->ChosenNote());
    else
        Print("Multitexture disabled or not supported");
}

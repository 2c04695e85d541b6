/*
 * Checks whether the device can draw a texture and its lightmap in one pass, and switches the
 * texture stages in and out of that setup. Test writes the complete stage states through RunTest,
 * while Enable and Disable change colour operations alone. They therefore rely on the arguments
 * and coordinate indices that Test left in the stages.
 */
#include "engine/render/MultitextureShaders.h"

#include "engine/render/GAlphaTextureSurface.h"
#include "engine/render/GRasterizer.h"
#include "platform/device3d.h"

namespace {

using namespace plat;

struct StageSetup {
    uint32_t stage;
    int32_t coordinates; // -1: left as it is
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

void Apply(Direct3DDevice* d, const StageSetup& s) {
    // A negative value must not reach the cast, which would turn -1 into 0xFFFFFFFF.
    if (s.coordinates >= 0)
        d->SetTextureStageState(s.stage, D3DTSS_TEXCOORDINDEX, static_cast<uint32_t>(s.coordinates));
    d->SetTextureStageState(s.stage, D3DTSS_COLOROP, s.colorOp);
    d->SetTextureStageState(s.stage, D3DTSS_COLORARG1, s.colorArg1);
    d->SetTextureStageState(s.stage, D3DTSS_COLORARG2, s.colorArg2);
    d->SetTextureStageState(s.stage, D3DTSS_ALPHAOP, s.alphaOp);
    d->SetTextureStageState(s.stage, D3DTSS_ALPHAARG1, s.alphaArg1);
    d->SetTextureStageState(s.stage, D3DTSS_ALPHAARG2, s.alphaArg2);
}

// Binds two small alpha textures to stages 0 and 1, sets the stages, enables,
// asks the device for one pass, then disables and unbinds whatever the answer.
template <typename Shader, size_t N> bool RunTest(Shader& shader, Direct3DDevice* d, const StageSetup (&stages)[N]) {
    // Without a device the answer is no; without a rasteriser the test still runs, with no
    // textures bound by it.
    if (!d) return false;
    GRasterizer* r = CurrentRasterizer();
    GAlphaTextureSurface first, second;
    first.CreateTexture(8, 8, false);
    second.CreateTexture(8, 8, true);
    if (r) {
        r->SetTexture(&first, 0);
        r->SetTexture(&second, 1);
    }
    for (const StageSetup& s : stages)
        Apply(d, s);
    // ValidateDevice judges the current state, so textures, stages and the shader's own operations
    // must all be in place first.
    shader.Enable(d);
    uint32_t passes = 0;
    // Success alone is not enough: a device may accept the setup but report 2 passes, which fails
    // here.
    const bool pass = d->ValidateDevice(&passes) == D3D_OK && passes <= 1;
    shader.Disable(d);
    // Both surfaces are locals destroyed on return, so they are unbound first to leave no dangling
    // pointers in the rasteriser.
    if (r) {
        r->SetTexture(nullptr, 0);
        r->SetTexture(nullptr, 1);
    }
    return pass;
}

} // namespace

bool GMultitextureShaderA::Test(Direct3DDevice* d) {
    // CURRENT in stage 1 is the result of stage 0: texture 0.5 x vertex 0.8 gives 0.4, and a
    // lightmap of 0.5 makes it 0.2.
    static constexpr StageSetup kStages[] = {
        {0, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {1, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
    };
    return RunTest(*this, d, kStages);
}

void GMultitextureShaderA::Enable(Direct3DDevice* d) {
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

void GMultitextureShaderA::Disable(Direct3DDevice* d) {
    // Direct3D stops at the first disabled stage, so this leaves stage 0 as the last one working.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

bool GMultitextureShaderB::Test(Direct3DDevice* d) {
    // Stage 0's colour operation here is replaced before validation, because RunTest calls Enable
    // after applying the table. Its alpha operation stays and passes on the vertex alpha.
    static constexpr StageSetup kStages[] = {
        {0, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {1, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
        {2, -1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE},
    };
    return RunTest(*this, d, kStages);
}

void GMultitextureShaderB::Enable(Direct3DDevice* d) {
    // SELECTARG1 takes the texture unmodified, leaving the vertex colour for stage 2.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

void GMultitextureShaderB::Disable(Direct3DDevice* d) {
    // Stage 0 goes back to texture x vertex colour, or later single-texture draws would lose their
    // vertex colour.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// The caller owns the new object; null marks the end of the candidates.
GMultitextureShader* MakeMultitextureShader(int index) {
    if (index == 0) return new GMultitextureShaderA;
    if (index == 1) return new GMultitextureShaderB;
    return nullptr;
}

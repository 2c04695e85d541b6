/*
 * Draws through a Direct3D device, turning numbered render modes into device states. SetMode looks
 * up a table row and hands each entry to SetCached, which sends only values that changed;
 * SetTexture avoids repeated bindings in the same way. Negative modes use the row of their
 * absolute value with the multitexture shader enabled. BeginFrame and EndFrame may nest, and only
 * the outermost pair opens and closes the scene. Mode and textures must be set before a draw call,
 * which merely passes its vertices on.
 */
#include "engine/render/GD3DRasterizer.h"

#include <cstdlib>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/GMultitextureShader.h"
#include "engine/render/GTextureSurface.h"
#include "platform/device3d.h"

namespace {

using namespace plat;

// The order is shared with the columns of kModes and the entries of kStates in SetCached, so all
// three must change together. kAddress stays last because it is a texture stage state and has no
// entry in kStates.
enum Slot { kSrcBlend, kDestBlend, kSpecular, kZWrite, kZFunc, kBlend, kAddress };

struct ModeRow {
    int32_t states[GD3DRasterizer::kCachedStates];
};

constexpr int32_t SA = D3DBLEND_SRCALPHA, ISA = D3DBLEND_INVSRCALPHA, ONE = D3DBLEND_ONE, ZERO = D3DBLEND_ZERO,
                  SC = D3DBLEND_SRCCOLOR, LE = D3DCMP_LESSEQUAL, EQ = D3DCMP_EQUAL, ALW = D3DCMP_ALWAYS,
                  WRAP = D3DTADDRESS_WRAP, CLAMP = D3DTADDRESS_CLAMP;

// Source, destination, specular, depth write, depth compare, blend, addressing.
constexpr ModeRow kModes[kRenderModeCount] = {
    {{-1, -1, -1, -1, -1, -1, -1}},    // 0
    {{ONE, ZERO, 1, 1, LE, 0, WRAP}},  // 1 opaque
    {{ONE, ZERO, 1, 0, LE, 0, CLAMP}}, // 2
    {{ONE, ZERO, 0, 1, LE, 0, WRAP}},  // 3 lines
    {{ONE, ZERO, 1, 0, LE, 0, CLAMP}}, // 4 sky
    {{SA, ISA, 0, 0, ALW, 1, CLAMP}},  // 5 overlay
    {{SA, ISA, 0, 1, LE, 1, WRAP}},    // 6
    {{ZERO, SC, 1, 0, EQ, 1, WRAP}},   // 7 lightmap pass
    {{SA, ISA, 1, 0, EQ, 1, WRAP}},    // 8 lightmap pass by alpha
    {{SA, ISA, 1, 0, LE, 1, WRAP}},    // 9
    {{SA, ISA, 0, 1, LE, 1, WRAP}},    // 10
    {{SA, ISA, 1, 0, LE, 1, CLAMP}},   // 11
    {{SA, ISA, 1, 0, LE, 1, WRAP}},    // 12
    {{SA, ISA, 0, 1, LE, 1, WRAP}},    // 13
    {{SA, ISA, 1, 0, LE, 1, CLAMP}},   // 14
    {{ZERO, SC, 1, 0, LE, 1, WRAP}},   // 15 modulate
    {{ZERO, SC, 1, 0, LE, 1, CLAMP}},  // 16
    {{ONE, ONE, 0, 0, ALW, 1, CLAMP}}, // 17 additive, always drawn
    {{ONE, ONE, 0, 0, LE, 1, CLAMP}},  // 18
};

// Used only when there is no multitexture shader, to choose which argument supplies the alpha of a
// blended mode.
bool TextureAlphaMode(int mode) {
    return mode >= 8 && mode <= 11;
}

GMultitextureShader* EngineShader() {
    GEngine* engine = gEngineGlobals->game;
    return engine ? engine->multitextureShader : nullptr;
}

} // namespace

GD3DRasterizer::GD3DRasterizer() : GRasterizer(kDirect3DScratchBytes, 1.0f) {}

// Looked up afresh on each call and null while there is no engine, so callers test the result
// before using it.
Direct3DDevice* GD3DRasterizer::Device() {
    GEngine* engine = gEngineGlobals->game;
    return engine ? engine->device3D : nullptr;
}

void GD3DRasterizer::BeginFrame() {
    GRasterizer::BeginFrame();
    // An inner BeginFrame must not open a second scene or discard the states the outer frame has
    // set up.
    if (frameDepth != 1) return;
    Direct3DDevice* d = Device();
    if (d) {
        d->BeginScene();
        d->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
        for (uint32_t stage = 0; stage < 2; ++stage) {
            d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
            d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        }
        for (uint32_t stage = 0; stage < kStages; ++stage)
            d->SetTexture(stage, nullptr);
    }
    // The device's textures were just cleared, so the record of them is cleared too. A cached -1
    // equals no value that SetCached sends, so the next real value for each slot reaches the
    // device.
    for (GTextureSurface*& t : boundTextures)
        t = nullptr;
    for (int32_t& s : cachedStates)
        s = -1;
}

void GD3DRasterizer::EndFrame() {
    // An EndFrame without a matching BeginFrame is ignored, which keeps the depth from going
    // negative.
    if (frameDepth <= 0) return;
    GRasterizer::EndFrame();
    if (frameDepth != 0) return;
    // Mode 1 switches a lightmap stage still in use off before the scene ends.
    if (GRasterizer* current = CurrentRasterizer())
        current->SetMode(1);
    else
        SetMode(1);
    if (Direct3DDevice* d = Device()) d->EndScene();
}

void GD3DRasterizer::SetCached(int slot, int32_t value) {
    // A negative value means leave the state as it is. Row 0 of the table consists of -1 alone, so
    // mode 0 changes none of the cached states.
    if (value < 0 || cachedStates[slot] == value) return;
    cachedStates[slot] = value;
    Direct3DDevice* d = Device();
    if (!d) return;
    static constexpr uint32_t kStates[] = {D3DRENDERSTATE_SRCBLEND,       D3DRENDERSTATE_DESTBLEND,
                                           D3DRENDERSTATE_SPECULARENABLE, D3DRENDERSTATE_ZWRITEENABLE,
                                           D3DRENDERSTATE_ZFUNC,          D3DRENDERSTATE_ALPHABLENDENABLE};
    const uint32_t v = static_cast<uint32_t>(value);
    // Must be tested before kStates is indexed: that array has six entries, and kAddress is 6.
    if (slot == kAddress)
        d->SetTextureStageState(0, D3DTSS_ADDRESS, v);
    else
        d->SetRenderState(kStates[slot], v);
}

void GD3DRasterizer::SetMode(int mode) {
    if (mode == currentMode) return;
    Direct3DDevice* d = Device();
    GMultitextureShader* shader = EngineShader();
    if (shader && d) {
        // The shader is switched only when the sign changes, so going from -9 to -12 leaves it
        // enabled. This needs the previous mode, which is why currentMode is updated last.
        if (mode < 0 && currentMode >= 0) shader->Enable(d);
        if (mode >= 0 && currentMode < 0) shader->Disable(d);
    }
    const int row = std::abs(mode);
    // A mode outside the table changes no states, but it is still recorded as current.
    if (row < kRenderModeCount) {
        const ModeRow& m = kModes[row];
        for (int slot = 0; slot < kCachedStates; ++slot) {
            int32_t value = m.states[slot];
            // Rows that ask for specular get it only while overBright is set; otherwise the slot
            // is sent as 0.
            if (slot == kSpecular && value > 0 && !overBright) value = 0;
            SetCached(slot, value);
        }
        // Without the shader, blended modes also pick their alpha source: mode 9 takes argument 1,
        // mode 12 argument 2. Modes without blending leave the setting alone.
        if (!shader && m.states[kBlend] == 1 && d)
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, TextureAlphaMode(row) ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
    }
    currentMode = mode;
}

void GD3DRasterizer::SetTexture(GTextureSurface* surface, int stage) {
    // Stages outside the range are ignored, and a surface already bound to the stage is not sent
    // again.
    if (stage < 0 || stage >= kStages || boundTextures[stage] == surface) return;
    boundTextures[stage] = surface;
    // A null surface unbinds the stage.
    if (Direct3DDevice* d = Device())
        d->SetTexture(static_cast<uint32_t>(stage),
                      surface ? static_cast<Direct3DTexture*>(surface->texture) : nullptr);
}

void GD3DRasterizer::DrawPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t count,
                                   uint32_t flags) {
    // Without a device the draw is silently skipped.
    if (Direct3DDevice* d = Device()) d->DrawPrimitive(type, format, vertices, count, flags);
}

void GD3DRasterizer::DrawIndexedPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t vertexCount,
                                          const uint16_t* indices, uint32_t indexCount, uint32_t flags) {
    if (Direct3DDevice* d = Device())
        d->DrawIndexedPrimitive(type, format, vertices, vertexCount, indices, indexCount, flags);
}

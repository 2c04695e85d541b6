// The reference device: its states, caps, viewports, scenes, validation and the call journal.
#include <algorithm>
#include <cstring>

#include "platform/detail/GlDevice.h"
#include "platform/device3d.h"

namespace plat {
namespace {

// Builds a journal entry; kinds that have no stage, state or value leave those at 0.
D3DCall Call(D3DCall::Kind kind, uint32_t stage = 0, uint32_t state = 0, uint32_t value = 0) {
    D3DCall c;
    c.kind = kind;
    c.stage = stage;
    c.state = state;
    c.value = value;
    return c;
}

D3DCall DrawCall(D3DCall::Kind kind, uint32_t primitive, uint32_t fvf, uint32_t vertexCount) {
    D3DCall c = Call(kind);
    c.primitive = primitive;
    c.fvf = fvf;
    c.vertexCount = vertexCount;
    return c;
}

} // namespace

// Takes a reference on the target. The z buffer is looked up only here, so it must be attached to
// the target before the device is made. The pointer obtained is released in the destructor.
Direct3DDevice::Direct3DDevice(D3DDeviceType type, DDSurface* target) : type_(type), target_(target) {
    target_->AddRef();
    if (target_->GetAttachedSurface(DDSCAPS_ZBUFFER, &zBuffer_) != DD_OK) zBuffer_ = nullptr;
    // Must follow the z buffer lookup, because the default of ZENABLE depends on whether one was
    // found.
    SetDefaults();
}

Direct3DDevice::~Direct3DDevice() {
    delete gl_; // first: it puts what it drew into the target
    for (Direct3DViewport* v : viewports_) {
        // A viewport may live on through the application's own reference. Without this its next
        // Clear2 would call into a destroyed device.
        v->device_ = nullptr;
        v->Release();
    }
    for (Direct3DTexture*& t : textures_)
        if (t) t->Release();
    if (zBuffer_) zBuffer_->Release();
    target_->Release();
}

// Out of the box only stage 0 is on: its colour is the texture modulated by the current colour,
// its alpha is the texture's alone. The other stages are disabled, which also ends the stage walks
// in Draw and OwnValidation.
void Direct3DDevice::SetDefaults() {
    uint32_t* rs = renderStates_;
    rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    rs[D3DRENDERSTATE_ZENABLE] = zBuffer_ ? 1 : 0;
    rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    rs[D3DRENDERSTATE_LASTPIXEL] = 1;
    rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
    for (uint32_t i = 0; i < kTextureStages; ++i) {
        uint32_t* ts = stageStates_[i];
        ts[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Stage i reads coordinate set i until told otherwise.
        ts[D3DTSS_TEXCOORDINDEX] = i;
        ts[D3DTSS_ADDRESS] = ts[D3DTSS_ADDRESSU] = ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        ts[D3DTSS_MINFILTER] = D3DTFN_POINT;
        ts[D3DTSS_MIPFILTER] = 1;
    }
}

uint32_t Direct3DDevice::AddRef() {
    return ++refs_;
}

uint32_t Direct3DDevice::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Both descriptions are filled from the same caps, and either pointer may be null.
D3DResult Direct3DDevice::GetCaps(D3DDeviceDesc* hardware, D3DDeviceDesc* emulation) const {
    const D3DDeviceDesc& caps = refdevice::Current().caps;
    if (hardware) *hardware = caps;
    if (emulation) *emulation = caps;
    return D3D_OK;
}

D3DResult Direct3DDevice::EnumTextureFormats(bool (*callback)(const PixelFormat&, void*), void* context) const {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const PixelFormat& f : refdevice::Current().textureFormats)
        if (!callback(f, context)) break;
    return D3D_OK;
}

D3DResult Direct3DDevice::AddViewport(Direct3DViewport* viewport) {
    // A viewport that already has a device is refused, even if it is this one. So it stands in the
    // list at most once, and one erase in DeleteViewport removes it fully.
    if (!viewport || viewport->device_) return DDERR_INVALIDPARAMS;
    viewport->AddRef();
    viewport->device_ = this;
    viewports_.push_back(viewport);
    return D3D_OK;
}

D3DResult Direct3DDevice::DeleteViewport(Direct3DViewport* viewport) {
    // The search compares pointers only, so a null or foreign viewport is refused without being
    // touched.
    auto it = std::find(viewports_.begin(), viewports_.end(), viewport);
    if (it == viewports_.end()) return DDERR_INVALIDPARAMS;
    viewports_.erase(it);
    // Cleared before the Release below, which may destroy the viewport and leave current_
    // dangling.
    if (current_ == viewport) current_ = nullptr;
    viewport->device_ = nullptr;
    viewport->Release();
    return D3D_OK;
}

// No reference is taken for current_; the one held by the viewport list keeps it alive, which is
// why only attached viewports are accepted.
D3DResult Direct3DDevice::SetCurrentViewport(Direct3DViewport* viewport) {
    if (!viewport || viewport->device_ != this) return DDERR_INVALIDPARAMS;
    current_ = viewport;
    return D3D_OK;
}

// Scenes do not nest, and the draw calls are refused outside one. A refused Begin or End is not
// journalled.
D3DResult Direct3DDevice::BeginScene() {
    if (inScene_) return D3DERR_SCENE_IN_SCENE;
    inScene_ = true;
    Note(Call(D3DCall::BeginScene));
    return D3D_OK;
}

D3DResult Direct3DDevice::EndScene() {
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    inScene_ = false;
    Note(Call(D3DCall::EndScene));
    return D3D_OK;
}

// Only the index is checked; the value is stored as given. Draw reads the array afresh for each
// call, so a change takes effect with the next primitive.
D3DResult Direct3DDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= kRenderStateCount) return DDERR_INVALIDPARAMS;
    renderStates_[state] = value;
    Note(Call(D3DCall::RenderState, 0, state, value));
    return D3D_OK;
}

D3DResult Direct3DDevice::GetRenderState(uint32_t state, uint32_t* out) const {
    if (state >= kRenderStateCount || !out) return DDERR_INVALIDPARAMS;
    *out = renderStates_[state];
    return D3D_OK;
}

D3DResult Direct3DDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= kTextureStages || state >= kStageStateCount) return DDERR_INVALIDPARAMS;
    stageStates_[stage][state] = value;
    // The one address state sets both directions, as the separate ones read it.
    if (state == D3DTSS_ADDRESS) stageStates_[stage][D3DTSS_ADDRESSU] = stageStates_[stage][D3DTSS_ADDRESSV] = value;
    // Setting the common address state writes three slots but leaves a single journal entry,
    // matching the one call made.
    Note(Call(D3DCall::StageState, stage, state, value));
    return D3D_OK;
}

// The common address state returns what was last set through it, even if U or V has since been
// changed separately.
D3DResult Direct3DDevice::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* out) const {
    if (stage >= kTextureStages || state >= kStageStateCount || !out) return DDERR_INVALIDPARAMS;
    *out = stageStates_[stage][state];
    return D3D_OK;
}

D3DResult Direct3DDevice::SetTexture(uint32_t stage, Direct3DTexture* texture) {
    if (stage >= kTextureStages) return DDERR_INVALIDPARAMS;
    // The new texture is referenced before the old one is released. When both are the same object
    // with a count of 1, the other order would destroy it.
    if (texture) texture->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = texture;
    if (recording_) {
        D3DCall call = Call(D3DCall::Texture, stage);
        call.texture = texture;
        Note(std::move(call));
    }
    return D3D_OK;
}

// The journal entry comes first, so it exists whatever the verdict. An installed hook replaces the
// device's own rules entirely and must fill in the pass count itself.
D3DResult Direct3DDevice::ValidateDevice(uint32_t* passes) {
    if (!passes) return DDERR_INVALIDPARAMS;
    Note(Call(D3DCall::Validate));
    const auto& hook = refdevice::Current().validate;
    return hook ? hook(*this, passes) : OwnValidation(passes);
}

// Walks the stages up to the first one whose colour operation is DISABLE, so bad values beyond it
// are not reported. The pass count is written only on success.
D3DResult Direct3DDevice::OwnValidation(uint32_t* passes) const {
    const D3DDeviceDesc& caps = refdevice::Current().caps;
    // Relies on the operation constants running without gaps from DISABLE to ADD.
    auto opKnown = [](uint32_t op) { return op >= D3DTOP_DISABLE && op <= D3DTOP_ADD; };
    // Modifier bits outside the select mask are ignored.
    auto argKnown = [](uint32_t arg) { return (arg & D3DTA_SELECTMASK) <= D3DTA_SPECULAR; };
    uint32_t stages = 0;
    const Direct3DTexture* used[kTextureStages] = {};
    uint32_t textures = 0;
    for (uint32_t i = 0; i < kTextureStages; ++i) {
        const uint32_t* ts = stageStates_[i];
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        if (!opKnown(ts[D3DTSS_COLOROP])) return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (!opKnown(ts[D3DTSS_ALPHAOP])) return D3DERR_UNSUPPORTEDALPHAOPERATION;
        if (!argKnown(ts[D3DTSS_COLORARG1]) || !argKnown(ts[D3DTSS_COLORARG2])) return D3DERR_UNSUPPORTEDCOLORARG;
        if (!argKnown(ts[D3DTSS_ALPHAARG1]) || !argKnown(ts[D3DTSS_ALPHAARG2])) return D3DERR_UNSUPPORTEDALPHAARG;
        ++stages;
        // Each texture is counted once. With the default limit of 2, the same texture in stages 0
        // and 1 plus another in stage 2 makes two and passes; a third different one fails. A bound
        // texture counts even if its stage's arguments do not read it.
        if (textures_[i] && std::find(used, used + textures, textures_[i]) == used + textures)
            used[textures++] = textures_[i];
    }
    if (stages > caps.maxTextureBlendStages || textures > caps.maxSimultaneousTextures) return D3DERR_TOOMANYOPERATIONS;
    *passes = 1;
    return D3D_OK;
}

// Switching recording off or on keeps the entries already collected.
void Direct3DDevice::Record(bool on) {
    recording_ = on;
}

void Direct3DDevice::Note(D3DCall call) {
    if (recording_) calls_.push_back(std::move(call));
}

namespace {

// The position takes 16 bytes, each colour 4 and each coordinate set 8: both colours and two sets
// make 16 + 4 + 4 + 16 = 40. Layout in the drawing code must arrive at the same stride.
uint32_t VertexStride(uint32_t fvf) {
    return 16 + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + ((fvf & D3DFVF_SPECULAR) ? 4 : 0) +
           8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
}

// Accepts only vertices already in screen space, with at most eight coordinate sets.
bool ValidFormat(uint32_t fvf) {
    return (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW && ((fvf & D3DFVF_TEXCOUNT_MASK) >> 8) <= 8;
}

} // namespace

// Bad arguments are reported before a missing scene. The last argument is ignored.
D3DResult Direct3DDevice::DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t) {
    if (!vertices || !ValidFormat(fvf) || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return DDERR_INVALIDPARAMS;
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    if (recording_) {
        D3DCall call = DrawCall(D3DCall::Draw, type, fvf, count);
        // The vertices are copied because the caller may reuse its memory after the call. The cast
        // makes the byte count a size_t product rather than a 32-bit one.
        call.vertices.assign(bytes, bytes + static_cast<size_t>(count) * VertexStride(fvf));
        Note(std::move(call));
    }
    return Render(type, fvf, bytes, count, nullptr, 0);
}

D3DResult Direct3DDevice::DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                               const uint16_t* indices, uint32_t indexCount, uint32_t) {
    if (!vertices || !indices || !ValidFormat(fvf) || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return DDERR_INVALIDPARAMS;
    // Decoding a vertex does no bounds check, so each index is checked here: with 4 vertices an
    // index of 4 fails the whole call before anything is recorded or drawn.
    if (std::any_of(indices, indices + indexCount, [vertexCount](uint16_t i) { return i >= vertexCount; }))
        return DDERR_INVALIDPARAMS;
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    if (recording_) {
        D3DCall call = DrawCall(D3DCall::DrawIndexed, type, fvf, vertexCount);
        call.vertices.assign(bytes, bytes + static_cast<size_t>(vertexCount) * VertexStride(fvf));
        call.indices.assign(indices, indices + indexCount);
        Note(std::move(call));
    }
    return Render(type, fvf, bytes, vertexCount, indices, indexCount);
}

// The journal is written before this point, so it does not depend on which path draws.
D3DResult Direct3DDevice::Render(uint32_t type, uint32_t fvf, const uint8_t* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount) {
    if (gl_) {
        // No context (a lost one that cannot be made again): the reference device draws into the target.
        const D3DResult r = gl_->Draw(type, fvf, vertices, vertexCount, indices, indexCount);
        if (r != D3DERR_INVALID_DEVICE) return r;
    }
    return Draw(type, fvf, vertices, vertexCount, indices, indexCount);
}

D3DResult Direct3DDevice::ClearAny(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float depth) {
    if (gl_) {
        // Only D3DERR_INVALID_DEVICE leads on to the reference path; other results, failures
        // included, go back to the caller as they are.
        const D3DResult r = gl_->Clear(count, rects, flags, colour, depth);
        if (r != D3DERR_INVALID_DEVICE) return r;
    }
    return Clear(count, rects, flags, colour, depth);
}

} // namespace plat

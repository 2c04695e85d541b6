// The 3-D interface of a DirectDraw object, texture interfaces, viewports and
// the reference device's options.
#include <algorithm>
#include <new>

#include "platform/detail/GlDevice.h"
#include "platform/detail/GlShared.h"
#include "platform/device3d.h"

namespace plat {

namespace refdevice {
namespace {

// The 32-bit case is separate because shifting a 32-bit one by 32 is undefined. For 16 bits the
// shift gives 0x10000 - 1 = 0xFFFF.
PixelFormat ZFormat(uint32_t bits) {
    PixelFormat f;
    f.flags = DDPF_ZBUFFER;
    f.bitCount = bits;
    f.redMask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; // the z mask
    return f;
}

PixelFormat TextureFormat(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    PixelFormat f;
    f.flags = DDPF_RGB | (alpha ? DDPF_ALPHAPIXELS : 0);
    f.bitCount = 16;
    f.alphaMask = alpha;
    f.redMask = red;
    f.greenMask = green;
    f.blueMask = blue;
    return f;
}

// Allocated on first use and never deleted, so the options stay usable while other static objects
// are being destroyed.
Options& Stored() {
    static Options* options = new Options(Defaults());
    return *options;
}

} // namespace

Options Defaults() {
    Options o;
    o.zFormats = {ZFormat(16), ZFormat(32)};
    // The formats are 5-6-5 without alpha, 1-5-5-5 with one alpha bit and 4-4-4-4 with four. An
    // alpha mask of 0 is what leaves DDPF_ALPHAPIXELS out.
    o.textureFormats = {TextureFormat(0, 0xF800, 0x07E0, 0x001F), TextureFormat(0x8000, 0x7C00, 0x03E0, 0x001F),
                        TextureFormat(0xF000, 0x0F00, 0x00F0, 0x000F)};
    constexpr uint32_t kAllBlends = 0x3FF;
    o.caps.triCaps.srcBlendCaps = kAllBlends;
    o.caps.triCaps.destBlendCaps = kAllBlends;
    o.caps.triCaps.textureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA;
    o.caps.maxTextureBlendStages = 8;
    o.caps.maxSimultaneousTextures = 2;
    o.caps.maxTextureWidth = 2048;
    o.caps.maxTextureHeight = 2048;
    return o;
}

void Set(const Options& options) {
    Stored() = options;
}

// This is the live object, not a snapshot: a reference kept across Set or Reset sees the new
// values.
const Options& Current() {
    return Stored();
}

void Reset() {
    Stored() = Defaults();
}

} // namespace refdevice

// The texture holds its own reference on the surface until it is destroyed, so the caller may
// release the surface first.
Direct3DTexture::Direct3DTexture(DDSurface* surface) : surface_(surface) {
    surface_->AddRef();
}

Direct3DTexture::~Direct3DTexture() {
    surface_->Release();
}

uint32_t Direct3DTexture::AddRef() {
    return ++refs_;
}

uint32_t Direct3DTexture::Release() {
    // The count is copied because refs_ no longer exists once the object has deleted itself.
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// The output is nulled before the checks, so a failed call never leaves an old pointer in it.
// Success hands the caller the new object, to be given back with Release.
D3DResult QueryTextureInterface(DDSurface* surface, Direct3DTexture** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    SurfaceDesc d;
    if (!surface || surface->GetSurfaceDesc(&d) != DD_OK || !(d.caps & DDSCAPS_TEXTURE)) return DDERR_INVALIDPARAMS;
    *out = new Direct3DTexture(surface);
    return D3D_OK;
}

uint32_t Direct3DViewport::AddRef() {
    return ++refs_;
}

uint32_t Direct3DViewport::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Rejects empty areas and a reversed depth range and leaves the earlier data in place; equal
// depths pass. dataSet_ is what lets Draw clip to this area, since a viewport without data must
// not shrink the target to nothing.
D3DResult Direct3DViewport::SetViewport2(const D3DViewport2& data) {
    if (data.width == 0 || data.height == 0 || data.minZ > data.maxZ) return DDERR_INVALIDPARAMS;
    data_ = data;
    dataSet_ = true;
    return D3D_OK;
}

D3DResult Direct3DViewport::GetViewport2(D3DViewport2* out) const {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = data_;
    return D3D_OK;
}

D3DResult Direct3DViewport::Clear2(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float depth,
                                   uint32_t) {
    // device_ is set by AddViewport and nulled by DeleteViewport or the device's destructor, so a
    // viewport that outlives its device ends here.
    if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
    if (count && !rects) return DDERR_INVALIDPARAMS;
    return device_->ClearAny(count, rects, flags, colour, depth);
}

uint32_t Direct3D::AddRef() {
    return ++refs_;
}

uint32_t Direct3D::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

D3DResult Direct3D::EnumZBufferFormats(D3DDeviceType type, bool (*callback)(const PixelFormat&, void*),
                                       void* context) const {
    if (!callback) return DDERR_INVALIDPARAMS;
    const refdevice::Options& o = refdevice::Current();
    // Only the Hal type is refused; other device types still get the list.
    if (type == D3DDeviceType::Hal && o.noZBufferHardware) return DDERR_NOZBUFFERHW;
    // A callback returning false ends the list early, and that still counts as success. The
    // callback must not call Set or Reset, because the list being walked is the stored one.
    for (const PixelFormat& f : o.zFormats)
        if (!callback(f, context)) break;
    return D3D_OK;
}

// The reference device is built first and OpenGL is attached to it afterwards. If that attachment
// fails, the caller still gets a working device and D3D_OK.
D3DResult Direct3D::CreateDevice(D3DDeviceType type, DDSurface* target, Direct3DDevice** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    SurfaceDesc d;
    if (!target || target->GetSurfaceDesc(&d) != DD_OK || !(d.caps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
    if (refdevice::Current().deviceFails) return D3DERR_INVALID_DEVICE;
    try {
        *out = new Direct3DDevice(type, target);
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    std::string why;
    if (device3d::Wanted() == device3d::Kind::OpenGL) {
        // Ownership passes to the device here, and its destructor deletes gl_.
        if (auto gl = detail::GlDevice::Make(**out, &why)) (*out)->gl_ = gl.release();
    }
    // The reason stays empty when OpenGL was not wanted, so Report mentions a fallback only when
    // one took place.
    detail::NoteDeviceMade((*out)->gl_ ? device3d::Kind::OpenGL : device3d::Kind::Reference, why);
    return D3D_OK;
}

D3DResult Direct3D::CreateViewport(Direct3DViewport** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new Direct3DViewport;
    return D3D_OK;
}

D3DResult Direct3D::EvictManagedTextures() {
    return D3D_OK; // managed textures live in system memory here
}

D3DResult Direct3DCreate(DirectDraw* directDraw, Direct3D** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!directDraw) return DDERR_INVALIDPARAMS;
    if (refdevice::Current().noDirect3D) return D3DERR_NOINTERFACE;
    *out = new Direct3D;
    return D3D_OK;
}

} // namespace plat

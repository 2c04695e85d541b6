// The reference device's draw calls: the states resolved for one call, the
// surfaces locked around it, the vertices decoded and the primitives walked.
#include <algorithm>
#include <cstring>

#include "platform/detail/Device3DRaster.h"
#include "platform/device3d.h"

namespace plat {
namespace {

using detail::RasterSetup;
using detail::RasterVertex;

// Surfaces locked for one call and unlocked when it ends.
class Locks {
public:
    // Unlocking in the destructor covers the early returns in Draw and Clear, which may leave with
    // some surfaces locked and others not.
    ~Locks() {
        for (int i = 0; i < count_; ++i)
            surfaces_[i]->Unlock(nullptr);
    }
    // The pixels of the surface (locked once however often it is asked for); false when it cannot be locked.
    bool Take(DDSurface* surface, SurfaceDesc* out) {
        // Two stages may share a texture, or a texture may also be the target. Those repeats get
        // the stored description instead of a second Lock.
        for (int i = 0; i < count_; ++i) {
            if (surfaces_[i] == surface) {
                *out = descs_[i];
                return true;
            }
        }
        // A surface enters the list only after its Lock succeeded, so the destructor never unlocks
        // one that was not locked.
        if (count_ == kMax || surface->Lock(nullptr, out, DDLOCK_WAIT) != DD_OK) return false;
        surfaces_[count_] = surface;
        descs_[count_++] = *out;
        return true;
    }

private:
    // Room for the target, the z buffer and one texture for each stage, the most a single Draw can
    // ask for.
    static constexpr int kMax = 2 + static_cast<int>(kTextureStages);
    DDSurface* surfaces_[kMax] = {};
    SurfaceDesc descs_[kMax];
    int count_ = 0;
};

// Tells whether an operation reads the texture at all. A texture argument that the operation does
// not select does not count, which spares Draw from locking that surface.
bool UsesTexture(uint32_t op, uint32_t arg1, uint32_t arg2) {
    const bool a1 = (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE, a2 = (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    switch (op) {
    case D3DTOP_DISABLE:
        return false;
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    default:
        return a1 || a2;
    }
}

// Byte offsets within one vertex. A colour's offset means something only if its flag is set.
struct VertexLayout {
    uint32_t stride = 16, diffuse = 0, specular = 0, coords = 0, sets = 0;
    bool hasDiffuse = false, hasSpecular = false;
};

// Fields are packed in a fixed order and absent ones take no room. With diffuse and one coordinate
// set, diffuse is at 16, the coordinates are at 20 and the stride is 28; without diffuse, specular
// would move up to 16.
VertexLayout Layout(uint32_t fvf) {
    VertexLayout l;
    uint32_t at = 16;
    if (fvf & D3DFVF_DIFFUSE) {
        l.hasDiffuse = true;
        l.diffuse = at;
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.hasSpecular = true;
        l.specular = at;
        at += 4;
    }
    l.coords = at;
    l.sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    l.stride = at + 8 * l.sets;
    return l;
}

// Copies with memcpy because the caller's vertex data need not be aligned for floats.
RasterVertex Decode(const uint8_t* p, const VertexLayout& l, bool perspective) {
    RasterVertex v;
    float xyzw[4];
    std::memcpy(xyzw, p, sizeof xyzw);
    v.x = xyzw[0];
    v.y = xyzw[1];
    v.a[detail::kAttrZ] = xyzw[2];
    // Without perspective correction q is 1 for each vertex, so the coordinates below stay as they
    // are and interpolate linearly.
    const float q = perspective ? xyzw[3] : 1.0f;
    v.a[detail::kAttrQ] = q;
    uint32_t diffuse = 0xFFFFFFFF, specular = 0xFF000000; // no specular: no fog either
    if (l.hasDiffuse) std::memcpy(&diffuse, p + l.diffuse, 4);
    if (l.hasSpecular) std::memcpy(&specular, p + l.specular, 4);
    float* c = v.a + detail::kAttrDiffuse;
    // Colours are unpacked as red, green, blue, alpha on a 0 to 255 scale: 0x80FF4020 gives 255,
    // 64, 32, 128. The specular colour follows in the same order in c[4] to c[7].
    c[0] = static_cast<float>((diffuse >> 16) & 0xFF);
    c[1] = static_cast<float>((diffuse >> 8) & 0xFF);
    c[2] = static_cast<float>(diffuse & 0xFF);
    c[3] = static_cast<float>(diffuse >> 24);
    c[4] = static_cast<float>((specular >> 16) & 0xFF);
    c[5] = static_cast<float>((specular >> 8) & 0xFF);
    c[6] = static_cast<float>(specular & 0xFF);
    c[7] = static_cast<float>(specular >> 24);
    for (uint32_t s = 0; s < l.sets; ++s) {
        float uv[2];
        std::memcpy(uv, p + l.coords + 8 * s, sizeof uv);
        // Coordinates are stored multiplied by q, since u times q is linear across the screen
        // while u is not. With u = 0.8 and q = 0.5 the value is 0.4, and dividing by q gives 0.8
        // back.
        v.a[detail::kAttrCoords + 2 * s] = uv[0] * q;
        v.a[detail::kAttrCoords + 2 * s + 1] = uv[1] * q;
    }
    return v;
}

// Rectangles that do not overlap give a reversed result, not a zero one: 0 to 10 with 20 to 30
// yields left 20 and right 10. Users must treat right <= left as empty.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

} // namespace

// Resolves the states into one setup, locks the surfaces it needs, then decodes vertices as the
// primitives ask for them. A failed lock returns before any pixel is drawn. The caller has already
// checked the format, the primitive type and the indices.
D3DResult Direct3DDevice::Draw(uint32_t type, uint32_t fvf, const uint8_t* vertices, uint32_t vertexCount,
                               const uint16_t* indices, uint32_t indexCount) {
    const uint32_t* rs = renderStates_;
    RasterSetup s;
    Locks locks;
    SurfaceDesc target;
    // A surface that cannot be locked is reported as lost if it is, otherwise as busy.
    if (!locks.Take(target_, &target)) return target_->IsLost() ? DDERR_SURFACELOST : DDERR_SURFACEBUSY;
    s.target = static_cast<uint8_t*>(target.pixels);
    s.targetPitch = target.pitch;
    s.targetDecode = detail::DecodeTable(target.format);
    s.red = detail::PlaceOf(target.format.redMask);
    s.green = detail::PlaceOf(target.format.greenMask);
    s.blue = detail::PlaceOf(target.format.blueMask);
    s.clip = Rect{0, 0, static_cast<int32_t>(target.width), static_cast<int32_t>(target.height)};
    // The viewport only narrows the clip area; vertices arrive in screen coordinates and are not
    // moved by it. With no current viewport, or one never given data, the whole target is open.
    if (current_ && current_->dataSet_) {
        const D3DViewport2& v = current_->data_;
        s.clip = Intersect(s.clip, Rect{static_cast<int32_t>(v.x), static_cast<int32_t>(v.y),
                                        static_cast<int32_t>(v.x + v.width), static_cast<int32_t>(v.y + v.height)});
    }
    if (zBuffer_ && rs[D3DRENDERSTATE_ZENABLE]) {
        SurfaceDesc z;
        if (!locks.Take(zBuffer_, &z)) return zBuffer_->IsLost() ? DDERR_SURFACELOST : DDERR_SURFACEBUSY;
        s.z = static_cast<uint8_t*>(z.pixels);
        s.zPitch = z.pitch;
        // A z buffer smaller than the target narrows the clip area further, so no pixel is drawn
        // that has no depth entry.
        s.clip = Intersect(s.clip, Rect{0, 0, static_cast<int32_t>(z.width), static_cast<int32_t>(z.height)});
        s.zTest = true;
        s.zWrite = rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
        s.zFunc = rs[D3DRENDERSTATE_ZFUNC];
    }
    s.alphaTest = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    s.alphaFunc = rs[D3DRENDERSTATE_ALPHAFUNC];
    s.alphaRef = rs[D3DRENDERSTATE_ALPHAREF] & 0xFF;
    s.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    s.srcBlend = rs[D3DRENDERSTATE_SRCBLEND];
    s.destBlend = rs[D3DRENDERSTATE_DESTBLEND];
    s.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    s.fog = rs[D3DRENDERSTATE_FOGENABLE] != 0;
    s.fogColour = rs[D3DRENDERSTATE_FOGCOLOR];
    s.colourKey = rs[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    s.flat = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    s.textureFactor = rs[D3DRENDERSTATE_TEXTUREFACTOR];
    s.cull = rs[D3DRENDERSTATE_CULLMODE];
    s.fill = rs[D3DRENDERSTATE_FILLMODE];

    const VertexLayout layout = Layout(fvf);
    // Only the coordinate sets present in the vertex are counted: two attributes for each set
    // after the fixed ones.
    s.attrCount = detail::kAttrCoords + 2 * static_cast<int>(layout.sets);
    for (uint32_t i = 0; i < kTextureStages; ++i) {
        const uint32_t* ts = stageStates_[i];
        // The first disabled stage ends the chain, so later stages are ignored even if they are
        // configured.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        detail::RasterStage& st = s.stages[s.stageCount++];
        st.colorOp = ts[D3DTSS_COLOROP];
        st.colorArg1 = ts[D3DTSS_COLORARG1];
        st.colorArg2 = ts[D3DTSS_COLORARG2];
        st.alphaOp = ts[D3DTSS_ALPHAOP];
        st.alphaArg1 = ts[D3DTSS_ALPHAARG1];
        st.alphaArg2 = ts[D3DTSS_ALPHAARG2];
        // Only the low 16 bits are the set number. It is capped at the last set so that it cannot
        // index past the vertex's attributes.
        st.coordSet = std::min<uint32_t>(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF, detail::kMaxCoordSets - 1);
        st.addressU = ts[D3DTSS_ADDRESSU];
        st.addressV = ts[D3DTSS_ADDRESSV];
        st.samples =
            UsesTexture(st.colorOp, st.colorArg1, st.colorArg2) || UsesTexture(st.alphaOp, st.alphaArg1, st.alphaArg2);
        for (uint32_t arg : {st.colorArg1, st.colorArg2, st.alphaArg1, st.alphaArg2})
            s.readsSpecular = s.readsSpecular || (arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
        // Textures the stage does not read are left unlocked. A stage that samples with nothing
        // bound keeps the texture's default description.
        if (!st.samples || !textures_[i]) continue;
        DDSurface* surface = textures_[i]->Surface();
        SurfaceDesc t;
        if (!locks.Take(surface, &t)) return surface->IsLost() ? DDERR_SURFACELOST : DDERR_SURFACEBUSY;
        st.texture.pixels = static_cast<const uint8_t*>(t.pixels);
        st.texture.width = static_cast<int32_t>(t.width);
        st.texture.height = static_cast<int32_t>(t.height);
        st.texture.pitch = t.pitch;
        // For a power-of-two side a bit mask can replace the remainder: 256 gives 255, and 300 &
        // 255 = 44. A side such as 100 gives 0, as it has no such mask.
        auto wrapMask = [](int32_t side) { return (side & (side - 1)) == 0 ? side - 1 : 0; };
        st.texture.wrapMaskU = wrapMask(st.texture.width);
        st.texture.wrapMaskV = wrapMask(st.texture.height);
        st.texture.decode = detail::DecodeTable(t.format);
        ColorKey key;
        // The key is taken over whenever the surface has one; whether keying is switched on
        // travels separately in s.colourKey.
        if (surface->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK) {
            st.texture.keyed = true;
            st.texture.keyLow = key.low;
            st.texture.keyHigh = key.high;
        }
    }

    const bool perspective = rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    // Fetched once, so all triangles of the call go through the same routine.
    const detail::TriangleRoutine drawTriangle = detail::CurrentTriangleRoutine();
    const uint32_t count = indices ? indexCount : vertexCount;
    // Turns a position in the primitive sequence into a decoded vertex, through the index list if
    // there is one. Nothing is cached: an inner strip vertex is decoded again for each triangle
    // that uses it.
    auto at = [&](uint32_t i) {
        const uint32_t index = indices ? indices[i] : i;
        return Decode(vertices + static_cast<size_t>(index) * layout.stride, layout, perspective);
    };
    switch (type) {
    case D3DPT_POINTLIST:
        for (uint32_t i = 0; i < count; ++i)
            detail::DrawPoint(s, at(i));
        break;
    case D3DPT_LINELIST:
        // Adding on the left keeps a count of 0 correct, where count - 1 would wrap around. An odd
        // vertex at the end is dropped: 5 vertices make 2 lines.
        for (uint32_t i = 0; i + 1 < count; i += 2)
            detail::DrawLine(s, at(i), at(i + 1));
        break;
    case D3DPT_LINESTRIP:
        for (uint32_t i = 0; i + 1 < count; ++i)
            detail::DrawLine(s, at(i), at(i + 1));
        break;
    case D3DPT_TRIANGLELIST:
        // Incomplete triangles at the end are dropped, so 7 vertices make 2 triangles.
        for (uint32_t i = 0; i + 2 < count; i += 3)
            drawTriangle(s, at(i), at(i + 1), at(i + 2));
        break;
    case D3DPT_TRIANGLESTRIP:
        // Every other triangle is turned back so that all keep the strip's winding.
        for (uint32_t i = 0; i + 2 < count; ++i) {
            // For i = 1 the order is 2, 1, 3 instead of 1, 2, 3.
            if (i % 2 == 0)
                drawTriangle(s, at(i), at(i + 1), at(i + 2));
            else
                drawTriangle(s, at(i + 1), at(i), at(i + 2));
        }
        break;
    case D3DPT_TRIANGLEFAN: {
        // Needed before at(0), which would read a vertex that an empty call does not have.
        if (count < 3) break;
        const RasterVertex first = at(0);
        // Five vertices give the triangles 0 1 2, 0 2 3 and 0 3 4.
        for (uint32_t i = 1; i + 1 < count; ++i)
            drawTriangle(s, first, at(i), at(i + 1));
        break;
    }
    default:
        return DDERR_INVALIDPARAMS;
    }
    return D3D_OK;
}

D3DResult Direct3DDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float depth) {
    Locks locks;
    // Fills the listed rectangles of one surface with a 16-bit value. The surface stays locked
    // until Clear returns, because the lock belongs to the outer list.
    auto fill = [&](DDSurface* surface, uint16_t value) -> D3DResult {
        SurfaceDesc d;
        if (!locks.Take(surface, &d)) return surface->IsLost() ? DDERR_SURFACELOST : DDERR_SURFACEBUSY;
        const Rect whole{0, 0, static_cast<int32_t>(d.width), static_cast<int32_t>(d.height)};
        for (uint32_t i = 0; i < count; ++i) {
            const Rect r = Intersect(rects[i], whole);
            for (int32_t y = r.top; y < r.bottom; ++y) {
                // The pitch is in bytes, so the row is found on a byte pointer before the cast to
                // 16-bit pixels.
                auto* row =
                    reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.pixels) + static_cast<size_t>(y) * d.pitch);
                // The end is never allowed before the start, as std::fill needs an ordered range.
                // A rectangle from 700 to 800 on a 640 wide surface intersects to 700 and 640, and
                // becomes an empty fill at 700.
                std::fill(row + std::max(r.left, 0), row + std::max(r.right, r.left), value);
            }
        }
        return D3D_OK;
    };
    if (flags & D3DCLEAR_TARGET) {
        PixelFormat f;
        target_->GetPixelFormat(&f);
        // The colour's 8-bit channels are fitted to the target's own masks; its alpha byte is not
        // used.
        const uint16_t pixel = static_cast<uint16_t>(detail::PlaceOf(f.redMask).Put((colour >> 16) & 0xFF) |
                                                     detail::PlaceOf(f.greenMask).Put((colour >> 8) & 0xFF) |
                                                     detail::PlaceOf(f.blueMask).Put(colour & 0xFF));
        // A failure here leaves the z buffer untouched, whereas a failure on the z buffer comes
        // after the target has been filled.
        if (D3DResult r = fill(target_, pixel)) return r;
    }
    if ((flags & D3DCLEAR_ZBUFFER) && zBuffer_) {
        // Clamping keeps the scaled depth within 16 bits, and adding 0.5 rounds to nearest: 1.0
        // gives 65535 and 0.5 gives 32768.
        const float z = std::clamp(depth, 0.0f, 1.0f);
        if (D3DResult r = fill(zBuffer_, static_cast<uint16_t>(z * 65535.0f + 0.5f))) return r;
    }
    return D3D_OK;
}

} // namespace plat

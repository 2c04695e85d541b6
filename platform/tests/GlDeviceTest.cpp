// The OpenGL device against the reference device: the same calls on both, the
// images compared within the device comparison's tolerance; the 2-D/3-D
// sharing of the target kept exact; textures, mode changes, lost contexts and
// the choice of device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/tests/DeviceCompare.h"

namespace plat {
namespace {

using device3d::Kind;
using devicecompare::Image;

// Format 0x2C4: diffuse, specular and two coordinate sets.
struct V {
    // The fields stand in the order the format lays them out in memory: position with rhw,
    // diffuse, specular, then the two coordinate pairs. That makes 16 + 4 + 4 + 8 + 8 = 40 bytes a
    // vertex, so reordering or adding a field breaks every draw call here.
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v, u2, v2;
};
// The bits are 0x004 for a transformed position with rhw, 0x040 for diffuse, 0x080 for specular
// and 0x200 for two coordinate sets. Positions are therefore already in target pixels, and no
// matrices are set.
constexpr uint32_t kFvf = 0x2C4;
constexpr int kW = 64, kH = 48;

// Four bits a channel with alpha on top: 0xF000, 0x0F00, 0x00F0 and 0x000F together fill the 16
// bits. It gives the glow texture its own alpha, which the texture alpha cases depend on.
PixelFormat Format4444() {
    PixelFormat f;
    f.flags = DDPF_RGB | DDPF_ALPHAPIXELS;
    f.bitCount = 16;
    f.alphaMask = 0xF000;
    f.redMask = 0x0F00;
    f.greenMask = 0x00F0;
    f.blueMask = 0x000F;
    return f;
}

// A target with a z-buffer and a device of one kind on it, with a viewport over all of it.
struct Rig {
    // The pointers are owned references, but copying a Rig copies them without adding any. The
    // copy in the fixture's deque is the one to release.
    DDSurface* target = nullptr;
    DDSurface* z = nullptr;
    Direct3D* d3d = nullptr;
    Direct3DDevice* device = nullptr;
    Direct3DViewport* viewport = nullptr;
};

// How DrawCase hands the four corners of Probe() to the device. Fan, List and Indexed cut the quad
// along the same diagonal, while Strip and BothWindings cut it along the other one.
enum class Shape { Fan, Strip, List, Indexed, BothWindings, LineList, LineStrip, Points };

// One row of the table. It gives what is changed on a freshly made device, so an empty list tests
// the states as the device starts with them, apart from the culling that Backdrop turns off.
struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> render;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> stages; // stage, state, value
    Shape shape = Shape::Fan;
    int textures = 1; // stage 0 the checker; 2: stage 1 the lightmap; 3: stage 0 the 4444 glow; 4: keyed;
                      // 5: a texture whose sides are not powers of two
};

// Holds one DirectDraw object and a set of textures shared by the rigs of both kinds, so that the
// reference and OpenGL devices sample the same surfaces. A test makes a rig of each kind, sends
// both the same calls and compares the targets.
class GlDevice : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        refdevice::Reset();
        device3d::Reset();
        VESK_SKIP_WITHOUT_OPENGL();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        const PixelFormat alpha = Format4444();
        // Blocks of four texels alternate between white and a red whose green grows with x and
        // blue with y, packed 5-6-5. Texel (4, 4) has 4/4 + 4/4 = 2, which is even, so it is
        // 0xF800 | 16 << 5 | 8 = 0xFA08.
        checker = MakeTexture(16, 16, nullptr, [](int x, int y) -> uint16_t {
            return ((x / 4 + y / 4) % 2) ? 0xFFFF : static_cast<uint16_t>(0xF800 | ((x * 4) << 5) | (y * 2));
        });
        light = MakeTexture(8, 8, nullptr, [](int x, int y) -> uint16_t {
            return static_cast<uint16_t>((x * 4) << 11 | (y * 8) << 5 | (31 - x * 3));
        });
        // Alpha is x + y, from 0 at texel (0, 0) to 14 at (7, 7), over the constant colour 0xF84.
        // One texel in the 64 has alpha 0, which the not-equal alpha test compares against.
        glow = MakeTexture(8, 8, &alpha, [](int x, int y) -> uint16_t {
            return static_cast<uint16_t>(((x + y) & 15) << 12 | 0x0F84);
        });
        // Every third diagonal holds 0xF81F and the rest are green. The colour key set below has
        // that value as both its low and high end, so it matches this one colour.
        keyed = MakeTexture(8, 8, nullptr, [](int x, int y) -> uint16_t { return (x + y) % 3 ? 0x07E0 : 0xF81F; });
        uneven = MakeTexture(12, 10, nullptr, [](int x, int y) -> uint16_t {
            return static_cast<uint16_t>((x * 2) << 11 | (y * 6) << 5 | ((x + y) % 2) * 31);
        });
        const ColorKey key{0xF81F, 0xF81F};
        ASSERT_EQ(keyed->Surface()->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    }
    // GoogleTest runs this even when SetUp has left early, hence the test of dd. Rigs go before
    // the textures their devices may still have set, and the DirectDraw object that made the
    // surfaces goes after both.
    void TearDown() override {
        for (Rig& r : rigs)
            Release(r);
        for (Direct3DTexture* t : textures)
            t->Release();
        if (dd) dd->Release();
        device3d::Reset();
        refdevice::Reset();
        headless::Reset();
    }

    DDSurface* MakeSurface(uint32_t w, uint32_t h, uint32_t caps, const PixelFormat* format = nullptr) {
        SurfaceDesc d;
        // The pixel format is flagged as given just when the caller passes one; with null the flag
        // stays off and the choice is left to CreateSurface. Since the method returns a value it
        // can use EXPECT but not ASSERT, so on failure it reports and goes on.
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
        d.caps = caps;
        d.width = w;
        d.height = h;
        if (format) d.format = *format;
        DDSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(d, &s), DD_OK);
        return s;
    }
    // The texel function is a plain function pointer, so a lambda passed here cannot capture
    // anything. The returned pointer is owned by the textures list, and TearDown releases it.
    Direct3DTexture* MakeTexture(uint32_t w, uint32_t h, const PixelFormat* format, uint16_t (*texel)(int, int)) {
        DDSurface* s = MakeSurface(w, h, DDSCAPS_TEXTURE, format);
        Paint(s, texel);
        Direct3DTexture* t = nullptr;
        EXPECT_EQ(QueryTextureInterface(s, &t), D3D_OK);
        s->Release(); // the texture interface holds it
        textures.push_back(t);
        return t;
    }
    static void Paint(DDSurface* s, uint16_t (*texel)(int, int)) {
        SurfaceDesc d;
        ASSERT_EQ(s->Lock(nullptr, &d, 0), DD_OK);
        // The pitch is in bytes and is halved to step in 16-bit texels. With a pitch of 32, texel
        // (3, 2) is at index 2 * 32 / 2 + 3 = 35.
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                static_cast<uint16_t*>(d.pixels)[y * static_cast<uint32_t>(d.pitch) / 2 + x] =
                    texel(static_cast<int>(x), static_cast<int>(y));
        s->Unlock(nullptr);
    }

    Rig& Make(Kind kind, uint32_t w = kW, uint32_t h = kH) {
        // The kind has to be chosen before CreateDevice below, since the call itself asks for a
        // Hal device whichever kind is wanted.
        device3d::Use(kind);
        Rig r;
        r.target = MakeSurface(w, h, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
        SurfaceDesc z;
        z.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        z.width = w;
        z.height = h;
        z.caps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        z.format = refdevice::Defaults().zFormats[0];
        EXPECT_EQ(dd->CreateSurface(z, &r.z), DD_OK);
        // The z-buffer is attached before the device is created on the target. Its size must match
        // the target's, so both take w and h.
        EXPECT_EQ(r.target->AddAttachedSurface(r.z), DD_OK);
        EXPECT_EQ(Direct3DCreate(dd, &r.d3d), D3D_OK);
        EXPECT_EQ(r.d3d->CreateDevice(D3DDeviceType::Hal, r.target, &r.device), D3D_OK);
        EXPECT_EQ(r.d3d->CreateViewport(&r.viewport), D3D_OK);
        D3DViewport2 vp;
        vp.width = w;
        vp.height = h;
        EXPECT_EQ(r.viewport->SetViewport2(vp), D3D_OK);
        EXPECT_EQ(r.device->AddViewport(r.viewport), D3D_OK);
        EXPECT_EQ(r.device->SetCurrentViewport(r.viewport), D3D_OK);
        // From here the deque owns the references. The returned reference holds until rigs is
        // cleared, even if more rigs are made meanwhile.
        rigs.push_back(r);
        return rigs.back();
    }
    static void Release(Rig& r) {
        // An ASSERT that fails inside DrawCase returns before EndScene, so the scene may still be
        // open here.
        if (r.device && r.device->InScene()) r.device->EndScene();
        if (r.viewport) r.viewport->Release();
        if (r.device) r.device->Release();
        if (r.d3d) r.d3d->Release();
        if (r.z) r.z->Release();
        if (r.target) r.target->Release();
        // Emptying the rig makes a second Release do nothing. Tests that release their rigs
        // themselves can therefore leave the entries for TearDown to pass over.
        r = Rig{};
    }
    static Image Snapshot(DDSurface* s) {
        SurfaceDesc d;
        EXPECT_EQ(s->Lock(nullptr, &d, 0), DD_OK);
        // FromFrame gets its stride in pixels, so the pitch in bytes is halved.
        Image m = devicecompare::FromFrame(static_cast<int>(d.width), static_cast<int>(d.height),
                                           static_cast<const uint16_t*>(d.pixels), d.pitch / 2);
        s->Unlock(nullptr);
        return m;
    }
    // Copies out just the visible width of each row, so padding that differs between two surfaces
    // cannot make equal pictures compare unequal. It reads 16-bit words and serves for the
    // z-buffer as well as the target.
    static std::vector<uint16_t> Raw(DDSurface* s) {
        SurfaceDesc d;
        EXPECT_EQ(s->Lock(nullptr, &d, 0), DD_OK);
        std::vector<uint16_t> out;
        for (uint32_t y = 0; y < d.height; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(d.pixels) + y * d.pitch);
            out.insert(out.end(), row, row + d.width);
        }
        s->Unlock(nullptr);
        return out;
    }

    // The clear and the backdrop every case draws over: a lit checkerboard half-way deep.
    void Backdrop(Rig& r) {
        // The rectangle and the quad below are kW by kH whatever the size of the rig's target, so
        // rigs of other sizes get the same coordinates.
        Rect all{0, 0, kW, kH};
        ASSERT_EQ(r.viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0), D3D_OK);
        r.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        r.device->SetTexture(0, checker);
        // The coordinates run to 3 across and 2 down, so the checker repeats over the quad. The
        // specular alpha of 0xFF leaves the backdrop without fog, should a state from an earlier
        // draw have turned it on.
        const std::vector<V> quad = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0, 0, 0},
                                     {kW, 0, 0.5f, 1, 0xFF80FF80, 0xFF000000, 3, 0, 1, 0},
                                     {kW, kH, 0.5f, 1, 0xFF8080FF, 0xFF000000, 3, 2, 1, 1},
                                     {0, kH, 0.5f, 1, 0xFFFF8080, 0xFF000000, 0, 2, 0, 1}};
        ASSERT_EQ(r.device->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf, quad.data(), 4, 0), D3D_OK);
        // Stage 0 is left empty so that the texture drawn next is the one the case picks, not the
        // checker by accident.
        r.device->SetTexture(0, nullptr);
    }

    // A perspective quad crossing the backdrop's depth, with colours, alpha, fog and coordinates past 0..1.
    static std::vector<V> Probe() {
        // Depth goes from 0.2 on the left to 0.8 on the right and meets the backdrop's 0.5 near x
        // = 32, so a less or greater test keeps about half of the quad. Diffuse alphas lie on both
        // sides of the 0x80 used by the alpha tests. The specular alphas 0xFF, 0x60, 0x00 and 0xA0
        // are the fog factors, from no fog to full fog.
        return {{6, 4, 0.2f, 1.0f, 0xFFFFFFFF, 0xFF000000, -0.5f, -0.5f, 0, 0},
                {58, 8, 0.8f, 0.3f, 0x80FF4020, 0x60402000, 1.5f, -0.5f, 1, 0},
                {54, 44, 0.8f, 0.3f, 0x2020FF40, 0x00204080, 1.5f, 1.5f, 1, 1},
                {10, 40, 0.2f, 1.0f, 0xC0FFFF00, 0xA0000000, -0.5f, 1.5f, 0, 1}};
    }

    // Draws the backdrop, then the probe with the case's changes, all in one scene. The changes
    // come after the backdrop, so on a new device the background is the same in every case. They
    // are not undone, so a second call on the same rig draws its backdrop with the first call's
    // states.
    void DrawCase(Rig& r, const Case& c) {
        ASSERT_EQ(r.device->BeginScene(), D3D_OK);
        Backdrop(r);
        Direct3DDevice* d = r.device;
        switch (c.textures) {
        case 1:
            d->SetTexture(0, checker);
            break;
        case 2:
            d->SetTexture(0, checker);
            d->SetTexture(1, light);
            break;
        case 3:
            d->SetTexture(0, glow);
            break;
        case 4:
            d->SetTexture(0, keyed);
            break;
        case 5:
            d->SetTexture(0, uneven);
            break;
        default:
            break;
        }
        for (auto [state, value] : c.render)
            ASSERT_EQ(d->SetRenderState(state, value), D3D_OK);
        for (auto [stage, state, value] : c.stages)
            ASSERT_EQ(d->SetTextureStageState(stage, state, value), D3D_OK);
        const std::vector<V> p = Probe();
        // A failed ASSERT in this lambda returns from the lambda alone; DrawCase still goes on to
        // EndScene.
        auto draw = [&](uint32_t type, const std::vector<V>& v) {
            ASSERT_EQ(d->DrawPrimitive(type, kFvf, v.data(), static_cast<uint32_t>(v.size()), 0), D3D_OK);
        };
        switch (c.shape) {
        case Shape::Fan:
            draw(D3DPT_TRIANGLEFAN, p);
            break;
        case Shape::Strip:
            // A strip zigzags, so the last two corners change places: the triangles are p0 p1 p3
            // and p1 p3 p2. Passing the corners in the fan's order would leave part of the quad
            // uncovered.
            draw(D3DPT_TRIANGLESTRIP, {p[0], p[1], p[3], p[2]});
            break;
        case Shape::List:
            draw(D3DPT_TRIANGLELIST, {p[0], p[1], p[2], p[0], p[2], p[3]});
            break;
        case Shape::Indexed: {
            // These are the fan's two triangles, the second starting from another corner.
            const uint16_t idx[] = {0, 1, 2, 2, 3, 0};
            ASSERT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvf, p.data(), 4, idx, 6, 0), D3D_OK);
            break;
        }
        case Shape::BothWindings: // the left half clockwise, the right half anticlockwise
            draw(D3DPT_TRIANGLELIST, {p[0], p[1], p[3], p[1], p[3], p[2]});
            break;
        case Shape::LineList:
            // Both diagonals and the top edge. The diagonals run from depth 0.2 to 0.8, so they
            // pass through the backdrop.
            draw(D3DPT_LINELIST, {p[0], p[2], p[1], p[3], p[0], p[1]});
            break;
        case Shape::LineStrip:
            // The first corner is repeated at the end to close the outline: five vertices make
            // four lines.
            draw(D3DPT_LINESTRIP, {p[0], p[1], p[2], p[3], p[0]});
            break;
        case Shape::Points: {
            std::vector<V> dots;
            // Four rows of ten points at mostly fractional positions, each with the colour and
            // depth of one corner. Point 17 is in column 7 of row 1, at x = 4 + 7 * 6.3 = 48.1 and
            // y = 3 + 10.7 = 13.7, and copies p[1]. The last one, at 60.7 by 35.1, is still inside
            // the target.
            for (int i = 0; i < 40; ++i) {
                V v = p[i % 4];
                v.x = 4.0f + static_cast<float>(i % 10) * 6.3f;
                v.y = 3.0f + static_cast<float>(i / 10) * 10.7f;
                dots.push_back(v);
            }
            draw(D3DPT_POINTLIST, dots);
            break;
        }
        }
        ASSERT_EQ(d->EndScene(), D3D_OK);
    }

    DirectDraw* dd = nullptr;
    std::deque<Rig> rigs; // references to its rigs stay valid as more are made
    // One owned reference for each texture. The named pointers below are aliases into this list
    // and are not released on their own.
    std::vector<Direct3DTexture*> textures;
    Direct3DTexture *checker = nullptr, *light = nullptr, *glow = nullptr, *keyed = nullptr, *uneven = nullptr;
};

constexpr uint32_t RS_BLEND = D3DRENDERSTATE_ALPHABLENDENABLE, RS_SRC = D3DRENDERSTATE_SRCBLEND,
                   RS_DST = D3DRENDERSTATE_DESTBLEND, RS_ATEST = D3DRENDERSTATE_ALPHATESTENABLE,
                   RS_AFUNC = D3DRENDERSTATE_ALPHAFUNC, RS_AREF = D3DRENDERSTATE_ALPHAREF,
                   RS_ZFUNC = D3DRENDERSTATE_ZFUNC;

// Each row lists the render states, then the stage states, then the shape and texture set where
// these differ from a fan with the checker. Other tests take rows 0 and 8 by index, so new rows
// belong after those, or the indices must change with them.
const Case kCases[] = {
    {"modulate", {}, {}},
    {"select texture", {}, {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1}}},
    {"select diffuse", {}, {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG2}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}}},
    {"modulate 2x", {}, {{0, D3DTSS_COLOROP, D3DTOP_MODULATE2X}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}}},
    {"modulate 4x", {}, {{0, D3DTSS_COLOROP, D3DTOP_MODULATE4X}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}}},
    {"add", {}, {{0, D3DTSS_COLOROP, D3DTOP_ADD}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}}},
    {"complement and alpha replicate",
     {},
     {{0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT},
      {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE}}},
    {"texture factor and specular arguments",
     {{D3DRENDERSTATE_TEXTUREFACTOR, 0x80C06020}},
     {{0, D3DTSS_COLOROP, D3DTOP_ADD}, {0, D3DTSS_COLORARG1, D3DTA_TFACTOR}, {0, D3DTSS_COLORARG2, D3DTA_SPECULAR}}},
    {"lightmap in a second stage",
     {},
     {{1, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {1, D3DTSS_COLORARG2, D3DTA_CURRENT},
      {1, D3DTSS_TEXCOORDINDEX, 1}},
     Shape::Fan,
     2},
    {"texture alpha blended",
     {{RS_BLEND, 1}, {RS_SRC, D3DBLEND_SRCALPHA}, {RS_DST, D3DBLEND_INVSRCALPHA}},
     {{0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}},
     Shape::Fan,
     3},
    {"diffuse alpha blended",
     {{RS_BLEND, 1}, {RS_SRC, D3DBLEND_SRCALPHA}, {RS_DST, D3DBLEND_INVSRCALPHA}},
     {{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}}},
    {"additive blend", {{RS_BLEND, 1}, {RS_SRC, D3DBLEND_ONE}, {RS_DST, D3DBLEND_ONE}}, {}},
    {"darkening blend", {{RS_BLEND, 1}, {RS_SRC, D3DBLEND_DESTCOLOR}, {RS_DST, D3DBLEND_ZERO}}, {}},
    {"source colour blend", {{RS_BLEND, 1}, {RS_SRC, D3DBLEND_ZERO}, {RS_DST, D3DBLEND_SRCCOLOR}}, {}},
    {"inverse colours blend", {{RS_BLEND, 1}, {RS_SRC, D3DBLEND_INVDESTCOLOR}, {RS_DST, D3DBLEND_INVSRCCOLOR}}, {}},
    {"destination alpha blend", {{RS_BLEND, 1}, {RS_SRC, D3DBLEND_DESTALPHA}, {RS_DST, D3DBLEND_INVDESTALPHA}}, {}},
    {"alpha test greater-equal",
     {{RS_ATEST, 1}, {RS_AFUNC, D3DCMP_GREATEREQUAL}, {RS_AREF, 0x80}},
     {{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}}},
    {"alpha test less",
     {{RS_ATEST, 1}, {RS_AFUNC, D3DCMP_LESS}, {RS_AREF, 0x80}},
     {{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}}},
    {"alpha test never", {{RS_ATEST, 1}, {RS_AFUNC, D3DCMP_NEVER}}, {}},
    {"alpha test not-equal on texture alpha",
     {{RS_ATEST, 1}, {RS_AFUNC, D3DCMP_NOTEQUAL}, {RS_AREF, 0}},
     {},
     Shape::Fan,
     3},
    {"colour key", {{D3DRENDERSTATE_COLORKEYENABLE, 1}}, {}, Shape::Fan, 4},
    {"colour key off draws the key", {{D3DRENDERSTATE_COLORKEYENABLE, 0}}, {}, Shape::Fan, 4},
    {"specular added", {{D3DRENDERSTATE_SPECULARENABLE, 1}}, {}},
    {"vertex fog", {{D3DRENDERSTATE_FOGENABLE, 1}, {D3DRENDERSTATE_FOGCOLOR, 0xFF80A0C0}}, {}},
    {"depth less", {{RS_ZFUNC, D3DCMP_LESS}}, {}},
    {"depth greater", {{RS_ZFUNC, D3DCMP_GREATER}}, {}},
    {"depth always without writes", {{RS_ZFUNC, D3DCMP_ALWAYS}, {D3DRENDERSTATE_ZWRITEENABLE, 0}}, {}},
    {"depth off", {{D3DRENDERSTATE_ZENABLE, 0}}, {}},
    {"cull clockwise", {{D3DRENDERSTATE_CULLMODE, D3DCULL_CW}}, {}, Shape::BothWindings},
    {"cull anticlockwise", {{D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}}, {}, Shape::BothWindings},
    {"wireframe", {{D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME}}, {}},
    {"point fill", {{D3DRENDERSTATE_FILLMODE, D3DFILL_POINT}}, {}},
    {"flat shading", {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}, {D3DRENDERSTATE_FOGENABLE, 1}}, {}, Shape::Strip},
    {"flat wireframe", {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}, {D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME}}, {}},
    {"mirror addressing", {}, {{0, D3DTSS_ADDRESS, D3DTADDRESS_MIRROR}}},
    {"clamp addressing", {}, {{0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP}, {0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR}}},
    {"no perspective", {{D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0}}, {}},
    {"wrapping an uneven texture", {}, {}, Shape::Fan, 5},
    {"mirroring an uneven texture", {}, {{0, D3DTSS_ADDRESS, D3DTADDRESS_MIRROR}}, Shape::Fan, 5},
    {"triangle strip", {}, {}, Shape::Strip},
    {"triangle list", {}, {}, Shape::List},
    {"indexed list", {}, {}, Shape::Indexed},
    {"line list", {}, {}, Shape::LineList},
    {"line strip", {{RS_BLEND, 1}, {RS_SRC, D3DBLEND_ONE}, {RS_DST, D3DBLEND_ONE}}, {}, Shape::LineStrip},
    {"point list", {}, {}, Shape::Points},
};

// Every case gets two new rigs, so no state carries over from one row to the next. The images are
// compared within a tolerance because filtering, blending and line coverage may round differently
// on the two devices.
TEST_F(GlDevice, EveryStateAndStageOperationDrawsAsOnTheReferenceDevice) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Rig& reference = Make(Kind::Reference);
        DrawCase(reference, c);
        const Image expected = Snapshot(reference.target);
        Rig& gl = Make(Kind::OpenGL);
        // Without this check a device that had fallen back to the reference code would pass by
        // being compared with itself.
        ASSERT_TRUE(gl.device->OnOpenGL());
        DrawCase(gl, c);
        devicecompare::ExpectClose(Snapshot(gl.target), expected, c.name);
        for (Rig& r : rigs)
            Release(r);
        // This ends the references reference and gl, so it comes after the last use of the
        // targets.
        rigs.clear();
    }
}

// A flat quad on whole pixels in one colour and depth: both devices draw it to the bit.
std::vector<V> Block(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
    // Corners run clockwise from the top left, with rhw 1 and black specular. Both coordinate sets
    // span 0 to 1, so a block as many pixels wide as the texture has texels maps one to one.
    return {{x0, y0, z, 1, colour, 0xFF000000, 0, 0, 0, 0},
            {x1, y0, z, 1, colour, 0xFF000000, 1, 0, 1, 0},
            {x1, y1, z, 1, colour, 0xFF000000, 1, 1, 1, 1},
            {x0, y1, z, 1, colour, 0xFF000000, 0, 1, 0, 1}};
}

// The pixel is a raw 16-bit value in the target's own format, not a 32-bit colour like those in
// the vertices.
void FillRect(DDSurface* s, Rect r, uint16_t pixel) {
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, pixel), DD_OK);
}

// 2-D before a scene, 3-D, 2-D after it, and a second scene: every pixel as on the reference device.
TEST_F(GlDevice, TwoDimensionalDrawingAroundScenesStaysExact) {
    // The frames mix fills, a direct write and two scenes on one target, with a single clear at
    // the start. Whatever the OpenGL device draws must therefore keep what is already in the
    // surface, and what it drew must be there for the next fill.
    auto frames = [&](Rig& r) {
        Direct3DDevice* d = r.device;
        Rect all{0, 0, kW, kH};
        ASSERT_EQ(r.viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        FillRect(r.target, Rect{2, 2, 30, 20}, 0x1234); // before the scene
        SurfaceDesc desc;
        ASSERT_EQ(r.target->Lock(nullptr, &desc, 0), DD_OK);
        // Pixel (40, 5) lies outside both fills and both quads, so the value has to come through
        // the two scenes unchanged. With a pitch of 128 bytes its index is 5 * 128 / 2 + 40 = 360.
        static_cast<uint16_t*>(desc.pixels)[5 * desc.pitch / 2 + 40] = 0xBEEF;
        r.target->Unlock(nullptr);
        d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Taking the diffuse colour alone leaves texture filtering out, so the results can be
        // compared bit by bit.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        std::vector<V> q = Block(20, 10, 50, 40, 0.25f, 0xFF40C080);
        ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf, q.data(), 4, 0), D3D_OK);
        ASSERT_EQ(d->EndScene(), D3D_OK);
        FillRect(r.target, Rect{40, 30, 60, 46}, 0xF00F); // after it, over the 3-D
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        // The quads overlap in x 20 to 24 and y 24 to 40. There the new depth of 0.5 lies behind
        // the stored 0.25, which shows whether depth survived from the first scene and the fill
        // after it.
        q = Block(0, 24, 24, 48, 0.5f, 0xFFFF8000); // partly behind the first quad
        ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf, q.data(), 4, 0), D3D_OK);
        ASSERT_EQ(d->EndScene(), D3D_OK);
    };
    Rig& reference = Make(Kind::Reference);
    frames(reference);
    Rig& gl = Make(Kind::OpenGL);
    frames(gl);
    EXPECT_EQ(Raw(gl.target), Raw(reference.target));
    // The depth values are compared too, since a wrong one need not show in the colours of these
    // frames.
    EXPECT_EQ(Raw(gl.z), Raw(reference.z));
}

// A texture surface changed and unlocked between scenes is drawn with its new texels.
TEST_F(GlDevice, ATextureIsDrawnAsItIsAfterEachUnlock) {
    auto frame = [&](Rig& r) {
        Direct3DDevice* d = r.device;
        d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTexture(0, checker);
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        const std::vector<V> q = Block(8, 8, 24, 24, 0.5f, 0xFFFFFFFF); // one pixel a texel
        ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf, q.data(), 4, 0), D3D_OK);
        ASSERT_EQ(d->EndScene(), D3D_OK);
    };
    Rig& reference = Make(Kind::Reference);
    Rig& gl = Make(Kind::OpenGL);
    // The OpenGL device draws the old texels once before the surface is repainted. If it went on
    // using a copy made for this frame, the last frame would differ from the reference.
    frame(gl);
    // x goes to the top five bits and y to the lowest, so all 256 texels differ and one read from
    // the wrong place shows up. The largest value, 15 * 2048 + 15 = 30735, fits in 16 bits.
    Paint(checker->Surface(), [](int x, int y) -> uint16_t { return static_cast<uint16_t>(x * 2048 + y); });
    frame(reference);
    frame(gl);
    EXPECT_EQ(Raw(gl.target), Raw(reference.target));
}

// A new mode between frames (the target and device made again at another size), and a lost context.
TEST_F(GlDevice, FramesAfterAModeChangeOrALostContextDrawAsOnTheReferenceDevice) {
    const Case& c = kCases[8]; // two textured stages
    struct Step {
        const char* what;
        uint32_t width, height;
        bool loseContext;
    };
    // Every step makes a new target and device on the same DirectDraw object. At 40 by 30 the
    // probe, which reaches x = 58 and y = 44, runs past the right and bottom edges.
    const Step steps[] = {{"first mode", kW, kH, false},
                          {"a larger mode", 96, 72, false},
                          {"a lost context", 96, 72, true},
                          {"a smaller mode", 40, 30, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Rig& reference = Make(Kind::Reference, step.width, step.height);
        // The reference draws twice as well, because the second backdrop is drawn with the states
        // and second texture left by the first call. A single draw here would give a different
        // expected image.
        if (step.loseContext) DrawCase(reference, c);
        DrawCase(reference, c);
        const Image expected = Snapshot(reference.target);
        Rig& gl = Make(Kind::OpenGL, step.width, step.height);
        if (step.loseContext) {
            // A whole frame is drawn first, so the context has been used with both textures before
            // it is lost.
            DrawCase(gl, c);
            device3d::LoseContext(); // the device outlives its context
        }
        DrawCase(gl, c);
        devicecompare::ExpectClose(Snapshot(gl.target), expected, step.what);
        for (Rig& r : rigs)
            Release(r);
        rigs.clear();
    }
}

// A context that can no longer be made: the device goes on drawing, on the reference device's code.
TEST_F(GlDevice, WithoutAContextTheDeviceDrawsOnTheReferenceDevice) {
    Rig& reference = Make(Kind::Reference);
    DrawCase(reference, kCases[0]);
    Rig& gl = Make(Kind::OpenGL);
    // Contexts are made to fail after the device exists but before its first draw, unlike the next
    // test, where they fail before the device is made.
    device3d::FailContexts(true);
    DrawCase(gl, kCases[0]);
    // The match can be exact, without a tolerance, because the same code draws both images.
    EXPECT_EQ(Raw(gl.target), Raw(reference.target));
}

TEST_F(GlDevice, TheChoiceOfDeviceAndTheLineThatNamesIt) {
    struct Choice {
        const char* what;
        Kind use;
        bool failContexts;
        bool onOpenGL;
        const char* reportStart;
    };
    // The third row asks for OpenGL and gets the reference device, so the kind asked for and the
    // kind in use are checked apart.
    const Choice choices[] = {
        {"reference forced", Kind::Reference, false, false, "3-D device: reference"},
        {"OpenGL", Kind::OpenGL, false, true, "3-D device: OpenGL ("},
        {"no context", Kind::OpenGL, true, false, "3-D device: reference (OpenGL unavailable: "},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.what);
        // Set before Make, so that the failure is met while the device is being created.
        device3d::FailContexts(c.failContexts);
        Rig& r = Make(c.use);
        EXPECT_EQ(r.device->OnOpenGL(), c.onOpenGL);
        EXPECT_EQ(device3d::InUse(), c.onOpenGL ? Kind::OpenGL : Kind::Reference);
        // Searching backwards from position 0 can match at the start alone, so this tests for a
        // prefix. What follows the prefix depends on the machine and is printed if the check
        // fails.
        EXPECT_EQ(device3d::Report().rfind(c.reportStart, 0), 0u) << device3d::Report();
        // Taking the report hands the line out once: the next TakeReport gives an empty string,
        // while Report still returns it.
        EXPECT_EQ(device3d::TakeReport(), device3d::Report());
        EXPECT_EQ(device3d::TakeReport(), "") << "the same line twice";
        Release(r);
        rigs.clear();
        device3d::FailContexts(false);
    }
}

// Stands outside the fixture because it asks for the wanted kind without making a device, so it
// needs no OpenGL.
TEST(Device3DChoice, TheVariableForcesEitherDeviceAndHeadlessDefaultsToTheReference) {
    const std::pair<const char*, Kind> cases[] = {
        {"gl", Kind::OpenGL}, {"reference", Kind::Reference}, {nullptr, Kind::Reference}, {"other", Kind::Reference}};
    const char* before = std::getenv("VESK_DEVICE3D");
    // The text is copied because setenv may invalidate the pointer from getenv. After the loop,
    // before serves just to tell a variable that was unset from one that was empty.
    const std::string saved = before ? before : "";
    for (const auto& [value, kind] : cases) {
        if (value)
            setenv("VESK_DEVICE3D", value, 1);
        else
            unsetenv("VESK_DEVICE3D");
        device3d::Reset();
        // EXPECT rather than ASSERT, so a wrong answer does not skip restoring the variable below.
        EXPECT_EQ(device3d::Wanted(), kind) << (value ? value : "(unset)");
    }
    if (before)
        setenv("VESK_DEVICE3D", saved.c_str(), 1);
    else
        unsetenv("VESK_DEVICE3D");
    device3d::Reset();
}

} // namespace
} // namespace plat

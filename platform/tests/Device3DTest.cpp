/*
 * Draws small scenes through the Direct3D interfaces of the reference device and reads single
 * pixels and depths back to check them. The fixture builds the object chain (DirectDraw, target
 * and z-buffer, device, viewport), clears it and opens a scene, so a test only sets states, draws
 * and looks. Render and stage states stay set between draws, which is why tests that draw
 * repeatedly reset or clear what the last draw left. The reference device's options and the
 * headless platform are global and are reset around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/device3d.h"
#include "platform/headless.h"

namespace plat {
namespace {

// Format 0x1C4.
struct V {
    // The vertices are handed to the device as raw memory, so the order and size of the fields
    // must stay in step with the format code passed beside them.
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
// Format 0x2C4.
struct V2 {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v, u2, v2;
};
constexpr uint32_t kFvf1 = 0x1C4, kFvf2 = 0x2C4;

// Packs 8-bit channels into 565 by dropping their low bits, so expected values are truncated, not
// rounded: Rgb(128, 128, 128) is 16, 32, 16, or 0x8410.
constexpr uint16_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

PixelFormat Format4444() {
    PixelFormat f;
    f.flags = DDPF_RGB | DDPF_ALPHAPIXELS;
    // Sixteen bits a texel, because MakeTexture writes its texels as uint16_t whatever the format.
    f.bitCount = 16;
    f.alphaMask = 0xF000;
    f.redMask = 0x0F00;
    f.greenMask = 0x00F0;
    f.blueMask = 0x000F;
    return f;
}

// A 16x16 target with a z-buffer, a device on it with a full-target viewport, inside a scene.
class Device3D : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        refdevice::Reset();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        target = MakeSurface(kSize, kSize, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
        SurfaceDesc z;
        z.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        z.width = z.height = kSize;
        z.caps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        // The first format offered has 16 bits, which Depth() relies on when it reads the z-buffer
        // as uint16_t.
        z.format = refdevice::Defaults().zFormats[0];
        ASSERT_EQ(dd->CreateSurface(z, &zBuffer), DD_OK);
        // Attached before the device is created, since the device turns its depth test on by
        // default only when the target has a z-buffer.
        ASSERT_EQ(target->AddAttachedSurface(zBuffer), DD_OK);
        ASSERT_EQ(Direct3DCreate(dd, &d3d), D3D_OK);
        ASSERT_EQ(d3d->CreateDevice(D3DDeviceType::Hal, target, &device), D3D_OK);
        ASSERT_EQ(d3d->CreateViewport(&viewport), D3D_OK);
        D3DViewport2 vp;
        vp.width = vp.height = kSize;
        ASSERT_EQ(viewport->SetViewport2(vp), D3D_OK);
        ASSERT_EQ(device->AddViewport(viewport), D3D_OK);
        ASSERT_EQ(device->SetCurrentViewport(viewport), D3D_OK);
        Rect all{0, 0, kSize, kSize};
        // The tests count on this start: an untouched pixel reads 0 and an untouched depth reads
        // 0xFFFF.
        ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        // With culling off a test need not care about the winding of its triangles; the culling
        // test sets its own mode.
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        // Some tests end the scene themselves, so it is closed here only if still open.
        if (device->InScene()) device->EndScene();
        for (Direct3DTexture* t : textures)
            t->Release();
        viewport->Release();
        device->Release();
        d3d->Release();
        // The z-buffer is created directly and not through MakeSurface, so it is not in the
        // surfaces list and needs its own release. The target is in the list and must not be
        // released a second time.
        zBuffer->Release();
        for (DDSurface* s : surfaces)
            s->Release();
        dd->Release();
        refdevice::Reset();
        headless::Reset();
    }

    // The surface goes into the list that TearDown releases, so callers must not release it.
    // Without a format the description leaves the pixel format flag out.
    DDSurface* MakeSurface(uint32_t w, uint32_t h, uint32_t caps, const PixelFormat* format = nullptr) {
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
        d.caps = caps;
        d.width = w;
        d.height = h;
        if (format) d.format = *format;
        DDSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(d, &s), DD_OK);
        surfaces.push_back(s);
        return s;
    }
    // A texture of w x h texels from texel(x, y), in the format (565 when none).
    Direct3DTexture* MakeTexture(uint32_t w, uint32_t h, uint16_t (*texel)(int, int),
                                 const PixelFormat* format = nullptr) {
        // The texel source is a plain function pointer, so the lambdas passed in cannot capture
        // anything.
        DDSurface* s = MakeSurface(w, h, DDSCAPS_TEXTURE, format);
        SurfaceDesc d;
        EXPECT_EQ(s->Lock(nullptr, &d, 0), DD_OK);
        // The pitch counts bytes and may exceed the width, so it is halved to step through rows of
        // 16-bit texels.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                static_cast<uint16_t*>(d.pixels)[y * static_cast<uint32_t>(d.pitch) / 2 + x] =
                    texel(static_cast<int>(x), static_cast<int>(y));
        s->Unlock(nullptr);
        Direct3DTexture* t = nullptr;
        EXPECT_EQ(QueryTextureInterface(s, &t), D3D_OK);
        // The texture interface is kept apart from its surface, and TearDown releases both,
        // textures first.
        textures.push_back(t);
        return t;
    }
    // Corners run clockwise from the top left, so a fan makes the triangles 0, 1, 2 and 0, 2, 3.
    // The texture coordinates span 0 to 1 over the quad. The default specular is black with alpha
    // 255, which adds no colour and, with fog on, means no fog.
    static std::vector<V> Quad(float x0, float y0, float x1, float y1, float z, uint32_t diffuse,
                               uint32_t specular = 0xFF000000) {
        return {{x0, y0, z, 1, diffuse, specular, 0, 0},
                {x1, y0, z, 1, diffuse, specular, 1, 0},
                {x1, y1, z, 1, diffuse, specular, 1, 1},
                {x0, y1, z, 1, diffuse, specular, 0, 1}};
    }
    D3DResult Fan(const std::vector<V>& v) {
        return device->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf1, v.data(), static_cast<uint32_t>(v.size()), 0xC);
    }
    // Works for the target and the z-buffer alike, as both hold 16 bits a pixel. It locks the
    // surface for each read, so it must not be called while that surface is locked.
    uint16_t At(DDSurface* s, int x, int y) {
        SurfaceDesc d;
        EXPECT_EQ(s->Lock(nullptr, &d, 0), DD_OK);
        uint16_t v = static_cast<uint16_t*>(d.pixels)[y * d.pitch / 2 + x];
        s->Unlock(nullptr);
        return v;
    }
    uint16_t Pixel(int x, int y) { return At(target, x, y); }
    uint16_t Depth(int x, int y) { return At(zBuffer, x, y); }
    int CountPixels(uint16_t value) {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                n += Pixel(x, y) == value;
        return n;
    }
    // Leaves blending switched on for later draws; a test that wants a plain draw afterwards has
    // to switch it off.
    void Blend(uint32_t src, uint32_t dst) {
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, dst);
    }
    // Sets both the colour and the alpha half of the stage, so neither keeps an operation or
    // argument from an earlier setup.
    void Stage(uint32_t stage, uint32_t colorOp, uint32_t arg1, uint32_t arg2, uint32_t alphaOp, uint32_t alphaArg1,
               uint32_t alphaArg2) {
        device->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
        device->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
        device->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
        device->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, alphaArg1);
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, alphaArg2);
    }

    static constexpr int kSize = 16;
    DirectDraw* dd = nullptr;
    DDSurface* target = nullptr;
    DDSurface* zBuffer = nullptr;
    Direct3D* d3d = nullptr;
    Direct3DDevice* device = nullptr;
    Direct3DViewport* viewport = nullptr;
    std::vector<DDSurface*> surfaces;
    std::vector<Direct3DTexture*> textures;
};

TEST_F(Device3D, CreationNeedsA3DDeviceSurfaceAndHonoursTheOptions) {
    DDSurface* plain = MakeSurface(8, 8, DDSCAPS_OFFSCREENPLAIN);
    Direct3DDevice* other = nullptr;
    EXPECT_EQ(d3d->CreateDevice(D3DDeviceType::Hal, plain, &other), DDERR_INVALIDCAPS);
    EXPECT_EQ(other, nullptr);

    // The target itself is fit for a device, so the errors below come from the options alone. The
    // fixture's own objects already exist and are not created anew.
    refdevice::Options o = refdevice::Defaults();
    o.deviceFails = true;
    refdevice::Set(o);
    EXPECT_EQ(d3d->CreateDevice(D3DDeviceType::Hal, target, &other), D3DERR_INVALID_DEVICE);
    o.noDirect3D = true;
    refdevice::Set(o);
    Direct3D* none = nullptr;
    EXPECT_EQ(Direct3DCreate(dd, &none), D3DERR_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Device3D, DepthIsEnabledByDefaultOnlyWithAnAttachedZBuffer) {
    uint32_t on = 0;
    device->GetRenderState(D3DRENDERSTATE_ZENABLE, &on);
    EXPECT_EQ(on, 1u);
    DDSurface* bare = MakeSurface(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    Direct3DDevice* other = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DDeviceType::Rgb, bare, &other), D3D_OK);
    other->GetRenderState(D3DRENDERSTATE_ZENABLE, &on);
    // The variable still holds 1 from the first query, so 0 here must have been written by the
    // second one.
    EXPECT_EQ(on, 0u);
    other->Release();
}

TEST_F(Device3D, FormatsAndCapsComeFromTheOptions) {
    std::vector<PixelFormat> seen;
    auto collect = [](const PixelFormat& f, void* c) {
        static_cast<std::vector<PixelFormat>*>(c)->push_back(f);
        return true;
    };
    device->EnumTextureFormats(collect, &seen);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].redMask, 0xF800u);
    EXPECT_EQ(seen[2].alphaMask, 0xF000u);
    // The callback appends, so the list is emptied before the z-buffer formats are counted.
    seen.clear();
    EXPECT_EQ(d3d->EnumZBufferFormats(D3DDeviceType::Hal, collect, &seen), D3D_OK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].bitCount, 16u);

    refdevice::Options o = refdevice::Defaults();
    o.noZBufferHardware = true;
    o.caps.triCaps.textureCaps = D3DPTEXTURECAPS_SQUAREONLY;
    refdevice::Set(o);
    // The option takes the z-buffer formats from the Hal device only; the Rgb device still lists
    // its own.
    EXPECT_EQ(d3d->EnumZBufferFormats(D3DDeviceType::Hal, collect, &seen), DDERR_NOZBUFFERHW);
    EXPECT_EQ(d3d->EnumZBufferFormats(D3DDeviceType::Rgb, collect, &seen), D3D_OK);
    D3DDeviceDesc hal;
    // The device was created before the options changed, so this shows that caps are looked up
    // when asked for and not fixed at creation.
    device->GetCaps(&hal, nullptr);
    EXPECT_EQ(hal.triCaps.textureCaps, D3DPTEXTURECAPS_SQUAREONLY);
}

TEST_F(Device3D, ScenesDoNotNestAndDrawingNeedsOne) {
    // SetUp has already begun a scene, so this is the second one.
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(Fan(Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF)), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(Pixel(8, 8), 0);
}

TEST_F(Device3D, AdjacentTrianglesCoverEachPixelOnceWithTheTopLeftRule) {
    Blend(D3DBLEND_ONE, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    // Two quads sharing the edge x = 6.5, drawn additively: a pixel drawn twice would be brighter.
    ASSERT_EQ(Fan(Quad(2.5f, 2.5f, 6.5f, 10.5f, 0.5f, 0xFF404040)), D3D_OK);
    ASSERT_EQ(Fan(Quad(6.5f, 2.5f, 12.5f, 10.5f, 0.5f, 0xFF404040)), D3D_OK);
    // Pixels are sampled at whole coordinates: the first quad covers columns 3 to 6, the second 7
    // to 12, and both rows 3 to 10. That makes 4 + 6 columns by 8 rows.
    EXPECT_EQ(CountPixels(Rgb(64, 64, 64)), 10 * 8);
    EXPECT_EQ(CountPixels(Rgb(128, 128, 128)), 0);
    EXPECT_EQ(Pixel(3, 3), Rgb(64, 64, 64));
    EXPECT_EQ(Pixel(12, 10), Rgb(64, 64, 64));
    EXPECT_EQ(Pixel(2, 3), 0);
    EXPECT_EQ(Pixel(13, 3), 0);
}

TEST_F(Device3D, TheDepthTestKeepsTheNearerSurface) {
    struct Case {
        uint32_t func;
        float secondZ;
        bool secondWins;
    };
    const Case cases[] = {{D3DCMP_LESSEQUAL, 0.5f, true}, {D3DCMP_LESSEQUAL, 0.6f, false},
                          {D3DCMP_LESSEQUAL, 0.4f, true}, {D3DCMP_EQUAL, 0.5f, true},
                          {D3DCMP_EQUAL, 0.4f, false},    {D3DCMP_ALWAYS, 0.9f, true}};
    for (const Case& c : cases) {
        Rect all{0, 0, kSize, kSize};
        // Without this clear the depth of an earlier case would remain: after the one at 0.4, the
        // red quad at 0.5 would fail its test and never show.
        viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // The case before may have left another function set; with EQUAL the red quad at 0.5 would
        // be refused against the cleared 1.0.
        device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        Fan(Quad(0, 0, 16, 16, 0.5f, 0xFFFF0000));
        device->SetRenderState(D3DRENDERSTATE_ZFUNC, c.func);
        Fan(Quad(0, 0, 16, 16, c.secondZ, 0xFF0000FF));
        EXPECT_EQ(Pixel(5, 5), c.secondWins ? Rgb(0, 0, 255) : Rgb(255, 0, 0)) << c.func << " " << c.secondZ;
    }
}

TEST_F(Device3D, WithoutDepthWritesTheZBufferKeepsItsValue) {
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    Fan(Quad(0, 0, 16, 16, 0.25f, 0xFFFFFFFF));
    EXPECT_EQ(Depth(4, 4), 0xFFFF);
    EXPECT_EQ(Pixel(4, 4), 0xFFFF);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    Fan(Quad(0, 0, 16, 16, 0.25f, 0xFFFFFFFF));
    // Depth is stored scaled to 16 bits and rounded: 0.25 * 65535 + 0.5 is 16384.25, kept as
    // 16384.
    EXPECT_EQ(Depth(4, 4), static_cast<uint16_t>(0.25f * 65535.0f + 0.5f));
}

TEST_F(Device3D, TheFirstStageModulatesTheTextureByTheVertexColour) {
    Direct3DTexture* white = MakeTexture(8, 8, [](int, int) -> uint16_t { return 0xFFFF; });
    device->SetTexture(0, white);
    Fan(Quad(0, 0, 16, 16, 0.5f, 0xFF808080));
    // White times the vertex colour leaves the vertex colour.
    EXPECT_EQ(Pixel(7, 7), Rgb(128, 128, 128));
    // Select argument 2 takes the vertex colour alone; without a texture the stage reads white.
    Stage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // This quad lies at the same depth as the one before and still replaces it, because the
    // default depth test lets equal depths pass.
    Fan(Quad(0, 0, 16, 16, 0.5f, 0xFF00FF00));
    EXPECT_EQ(Pixel(7, 7), Rgb(0, 255, 0));
    Stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device->SetTexture(0, nullptr);
    Fan(Quad(0, 0, 16, 16, 0.5f, 0xFF0000FF));
    EXPECT_EQ(Pixel(7, 7), Rgb(0, 0, 255));
}

TEST_F(Device3D, TextureCoordinatesWrapOrClampByTheAddressMode) {
    // Left half red, right half blue; the quad shows u from 0 to 2.
    Direct3DTexture* halves = MakeTexture(8, 8, [](int x, int) -> uint16_t { return x < 4 ? 0xF800 : 0x001F; });
    device->SetTexture(0, halves);
    auto quad = Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF);
    for (V& v : quad)
        v.u *= 2;
    Fan(quad);
    // With u from 0 to 2 over 16 pixels, an 8-texel row is shown twice at one texel a pixel: pixel
    // 5 reads texel 5, and pixel 9 reads texel 9, which wraps to 1.
    EXPECT_EQ(Pixel(1, 4), 0xF800);
    EXPECT_EQ(Pixel(5, 4), 0x001F);
    EXPECT_EQ(Pixel(9, 4), 0xF800); // wrapped back to the red half
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    Fan(quad);
    // Clamped, coordinates past 1 read the last column, which is blue.
    EXPECT_EQ(Pixel(9, 4), 0x001F);
    EXPECT_EQ(Pixel(15, 4), 0x001F);
}

TEST_F(Device3D, TwoStagesMultiplyTheTextureByTheSecondCoordinateSetsTexture) {
    Direct3DTexture* white = MakeTexture(8, 8, [](int, int) -> uint16_t { return 0xFFFF; });
    Direct3DTexture* light = MakeTexture(8, 8, [](int x, int) -> uint16_t { return x < 4 ? 0x8410 : 0x0000; });
    device->SetTexture(0, white);
    device->SetTexture(1, light);
    // The current argument is the result of stage 0, here plain white, so the lightmap's own value
    // comes out.
    Stage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // The second set runs the other way: the lightmap's dark half lands on the left.
    std::vector<V2> quad = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0, 1, 0},
                            {16, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 1, 0, 0, 0},
                            {16, 16, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 1, 1, 0, 1},
                            {0, 16, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 1, 1, 1}};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf2, quad.data(), 4, 0xC), D3D_OK);
    // The second u falls from 1 to 0. Pixel 2 has 0.875, texel 7, in the dark half; pixel 13 has
    // 0.1875, texel 1, in the grey half. Read with the first set, the two would change places.
    EXPECT_EQ(Pixel(2, 8), 0);
    EXPECT_EQ(Pixel(13, 8), 0x8410);
}

TEST_F(Device3D, BlendFactorsCombineTheSourceWithTheTarget) {
    // In the first case alpha 128 keeps about half of each side: red 128 becomes 16 in five bits,
    // blue 127 becomes 15. The third multiplies the target by the source, so blue 255 falls to 128
    // and the source adds nothing itself. The last replaces the target even though its alpha is 0.
    struct Case {
        uint32_t src, dst;
        uint32_t colour;
        uint16_t expected;
    };
    // The target holds pure blue (0, 0, 255) before each case.
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, static_cast<uint16_t>(16 << 11 | 15)},
        {D3DBLEND_ONE, D3DBLEND_ONE, 0xFF00FF00, Rgb(0, 255, 255)},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF808080, Rgb(0, 0, 128)},
        {D3DBLEND_ONE, D3DBLEND_ZERO, 0x00FF0000, Rgb(255, 0, 0)},
    };
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    // Takes colour and alpha straight from the vertices, so the blend factors see exactly the
    // values in the table.
    Stage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    for (const Case& c : cases) {
        // Blending is still on from the previous case and would mix the blue base with that case's
        // result.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        Fan(Quad(0, 0, 16, 16, 0.5f, 0xFF0000FF));
        Blend(c.src, c.dst);
        Fan(Quad(0, 0, 16, 16, 0.5f, c.colour));
        EXPECT_EQ(Pixel(3, 3), c.expected) << c.src << "/" << c.dst;
    }
}

TEST_F(Device3D, TheAlphaTestDropsThePixelAndItsDepth) {
    device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 4);
    device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    Stage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // The two halves sit on either side of the reference 4: alpha 3 is dropped, alpha 4 just
    // passes. The dropped half must leave the cleared depth too, or it would hide later surfaces
    // behind it.
    Fan(Quad(0, 0, 8, 16, 0.5f, 0x03FFFFFF));
    Fan(Quad(8, 0, 16, 16, 0.5f, 0x04FFFFFF));
    EXPECT_EQ(Pixel(3, 3), 0);
    EXPECT_EQ(Depth(3, 3), 0xFFFF);
    EXPECT_EQ(Pixel(12, 3), 0xFFFF);
}

TEST_F(Device3D, SpecularIsAddedWhenEnabledAndFogComesFromItsAlpha) {
    Stage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    Fan(Quad(0, 0, 16, 16, 0.5f, 0xFF404040, 0xFF400000));
    EXPECT_EQ(Pixel(3, 3), Rgb(64, 64, 64));
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 1);
    Fan(Quad(0, 0, 16, 16, 0.5f, 0xFF404040, 0xFF400000));
    // Specular red 0x40 is added to diffuse red 0x40, giving 128; green and blue gain nothing.
    EXPECT_EQ(Pixel(3, 3), Rgb(128, 64, 64));
    // Switched off again so that only the fog changes the colours that follow.
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x0000FF00);
    Fan(Quad(0, 0, 16, 16, 0.5f, 0xFFFF0000, 0x00000000)); // fog factor 0: all fog
    EXPECT_EQ(Pixel(3, 3), Rgb(0, 255, 0));
    Fan(Quad(0, 0, 16, 16, 0.5f, 0xFFFF0000, 0xFF000000)); // 255: none
    EXPECT_EQ(Pixel(3, 3), Rgb(255, 0, 0));
}

TEST_F(Device3D, IndexedListsDrawAndRefuseIndicesPastTheVertices) {
    const auto quad = Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF);
    const uint16_t good[] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvf1, quad.data(), 4, good, 6, 0xC), D3D_OK);
    EXPECT_EQ(CountPixels(0xFFFF), kSize * kSize);
    Rect all{0, 0, kSize, kSize};
    // Removes the white of the good draw, so the count after the refused one starts from 0.
    viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const uint16_t bad[] = {0, 1, 2, 0, 2, 4};
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvf1, quad.data(), 4, bad, 6, 0xC),
              DDERR_INVALIDPARAMS);
    // The first triangle of the bad list is valid, yet nothing was drawn: the indices are checked
    // before any triangle is.
    EXPECT_EQ(CountPixels(0xFFFF), 0);
}

TEST_F(Device3D, NonTransformedVertexFormatsAreRefused) {
    const auto quad = Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF);
    // The first call changes only the vertex format and the second only the primitive type, so
    // each refusal has a single cause.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0x1C2, quad.data(), 4, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->DrawPrimitive(9, kFvf1, quad.data(), 4, 0), DDERR_INVALIDPARAMS);
}

TEST_F(Device3D, LinesStepAlongTheirMajorAxis) {
    std::vector<V> line = {{1, 2, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0},
                           {11, 7, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0}};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_LINELIST, kFvf1, line.data(), 2, 0xC), D3D_OK);
    // The line spans 10 pixels across and 5 down, so it takes one pixel in each column from 1 to
    // 11, both ends included.
    EXPECT_EQ(CountPixels(0xFFFF), 11);
    EXPECT_EQ(Pixel(1, 2), 0xFFFF);
    EXPECT_EQ(Pixel(11, 7), 0xFFFF);
}

TEST_F(Device3D, CullingDropsTrianglesOfTheCulledWinding) {
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    auto quad = Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF); // clockwise on the screen
    Fan(quad);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF);
    // Without this clear the white of the first draw would stay and the culled one could not be
    // told from a drawn one. The temporary vector lives until the call returns.
    viewport->Clear2(1, std::vector<Rect>{{0, 0, kSize, kSize}}.data(), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    Fan(quad);
    EXPECT_EQ(Pixel(5, 5), 0);
}

TEST_F(Device3D, DrawingStaysInsideTheViewport) {
    D3DViewport2 vp;
    vp.x = 4;
    vp.y = 4;
    vp.width = vp.height = 4;
    viewport->SetViewport2(vp);
    // The quad reaches far past the target on all sides, so the viewport alone limits it to pixels
    // 4 to 7 each way, 16 in all.
    Fan(Quad(-100, -100, 100, 100, 0.5f, 0xFFFFFFFF));
    EXPECT_EQ(CountPixels(0xFFFF), 16);
    EXPECT_EQ(Pixel(4, 4), 0xFFFF);
    EXPECT_EQ(Pixel(8, 8), 0);
}

TEST_F(Device3D, ClearFillsTheRectanglesOfTheChosenParts) {
    Rect r{2, 2, 6, 4};
    ASSERT_EQ(viewport->Clear2(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 0.0f, 0), D3D_OK);
    // Right and bottom are exclusive: 4 columns by 2 rows. The depth of 0 passed along is ignored,
    // as the z-buffer is not among the chosen parts.
    EXPECT_EQ(CountPixels(Rgb(0, 255, 0)), 8);
    EXPECT_EQ(Depth(3, 3), 0xFFFF);
    ASSERT_EQ(viewport->Clear2(1, &r, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
    EXPECT_EQ(Depth(3, 3), 0);
    // This viewport is never added to a device, so it has nothing to clear. TearDown does not know
    // of it, hence the release here.
    Direct3DViewport* loose = nullptr;
    d3d->CreateViewport(&loose);
    EXPECT_EQ(loose->Clear2(1, &r, D3DCLEAR_TARGET, 0, 0, 0), D3DERR_VIEWPORTHASNODEVICE);
    loose->Release();
}

TEST_F(Device3D, AlphaTexelsOf4444TexturesBlendByTheirAlpha) {
    const PixelFormat f = Format4444();
    Direct3DTexture* t = MakeTexture(
        8, 8, [](int, int) -> uint16_t { return 0x0F00; }, &f); // red, alpha 0
    device->SetTexture(0, t);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    Fan(Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF));
    // The texel's alpha 0 gives the source no weight and the target all of it, so the black stays.
    // Had the vertex alpha of 255 been used instead, the pixel would be red.
    EXPECT_EQ(Pixel(3, 3), 0);
}

TEST_F(Device3D, ALostTargetFailsTheDraw) {
    DDSurface* chain = MakeSurface(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    headless::LoseSurfaces();
    Direct3DDevice* other = nullptr;
    // A device can still be made on the lost surface; the loss is reported only when something is
    // drawn.
    ASSERT_EQ(d3d->CreateDevice(D3DDeviceType::Hal, chain, &other), D3D_OK);
    // The scene opened in SetUp belongs to the fixture's device; this one needs its own.
    other->BeginScene();
    const auto quad = Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(other->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf1, quad.data(), 4, 0), DDERR_SURFACELOST);
    other->EndScene();
    other->Release();
}

TEST_F(Device3D, ValidationCountsStagesAndTexturesAgainstTheCaps) {
    uint32_t passes = 0;
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    Direct3DTexture* a = MakeTexture(8, 8, [](int, int) -> uint16_t { return 0; });
    Direct3DTexture* b = MakeTexture(8, 8, [](int, int) -> uint16_t { return 0; });
    Direct3DTexture* c = MakeTexture(8, 8, [](int, int) -> uint16_t { return 0; });
    device->SetTexture(0, a);
    device->SetTexture(1, b);
    device->SetTexture(2, c);
    Stage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    // The texture on stage 2 does not count yet, because that stage is not switched on.
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    Stage(2, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_TOOMANYOPERATIONS);
    device->SetTextureStageState(1, D3DTSS_COLOROP, 99);
    // Stage 2 is still on, so the unknown operation is reported ahead of there being too many
    // stages.
    EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);

    refdevice::Options o = refdevice::Defaults();
    o.validate = [](const Direct3DDevice&, uint32_t* p) {
        *p = 2;
        return D3D_OK;
    };
    refdevice::Set(o);
    // The unknown operation is still set, so success here shows that the callback's answer takes
    // the place of the built-in checks.
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 2u);
}

TEST_F(Device3D, ARecordingDeviceKeepsItsCallsInOrder) {
    // Recording starts after SetUp, so the states and the scene begun there are not in the list.
    device->Record(true);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    const auto quad = Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
    Fan(quad);
    device->EndScene();
    const auto& calls = device->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, D3DCall::RenderState);
    EXPECT_EQ(calls[0].state, D3DRENDERSTATE_SRCBLEND);
    EXPECT_EQ(calls[1].kind, D3DCall::StageState);
    EXPECT_EQ(calls[1].stage, 1u);
    EXPECT_EQ(calls[2].kind, D3DCall::Draw);
    // The vertices are kept as bytes, four whole vertices of this format.
    EXPECT_EQ(calls[2].vertices.size(), 4 * sizeof(V));
    EXPECT_EQ(calls[3].kind, D3DCall::EndScene);
}

} // namespace
} // namespace plat

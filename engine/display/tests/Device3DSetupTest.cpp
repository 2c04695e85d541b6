/*
 * Puts the 3-D device set-up through a reference device with chosen abilities and checks what the
 * game is left with: z-buffer, viewport, texture formats, capability words, shader and notes. A
 * test calls StartGame, which sets up with the default options, then changes options, globals or
 * game fields and calls SetUpAgain, which forces the same size through once more. Results are read
 * from the game, gEngineGlobals and the notes, which SetUpAgain empties first. Two fake shaders
 * share gPasses for their verdicts and gTried for the order of trial; SetUpAgain leaves gTried
 * alone, so tests clear it themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/MachineInfo.h"
#include "engine/display/Device3DHooks.h"
#include "engine/display/GMultitextureShader.h"
#include "engine/display/tests/Device3DFixture.h"

namespace {

using namespace plat;

// The bit count is fixed at 16, so the formats a test offers differ in flags and masks alone, and
// those must decide the choice.
plat::PixelFormat Texture(uint32_t flags, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    plat::PixelFormat f;
    f.flags = flags;
    f.bitCount = 16;
    f.alphaMask = a;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    return f;
}

// The depth mask goes into redMask, which the z-buffer test reads back to tell which of several
// 16-bit formats was taken.
plat::PixelFormat Z(uint32_t flags, uint32_t bits, uint32_t mask) {
    plat::PixelFormat f;
    f.flags = flags;
    f.bitCount = bits;
    f.redMask = mask;
    return f;
}

// Shaders that pass or fail as the test says, and note that they were tried.
std::vector<std::string> gTried;
// Indexed like the shaders, 0 for A and 1 for B; SetUp puts both back to passing.
bool gPasses[2] = {true, true};

class FakeShader : public GMultitextureShader {
public:
    explicit FakeShader(int index) : index_(index) {}
    // The letter is recorded before the verdict is returned, so a shader that fails shows up in
    // gTried too.
    bool Test(plat::Direct3DDevice*) override {
        gTried.push_back(index_ ? "B" : "A");
        return gPasses[index_];
    }
    void Enable(plat::Direct3DDevice*) override {}
    void Disable(plat::Direct3DDevice*) override {}
    // The tests look for these exact texts among the game's notes to learn which shader was kept.
    const char* ChosenNote() const override {
        return index_ ? "Using multitexture shader B" : "Using multitexture shader A";
    }

private:
    int index_;
};

// Null from index 2 on marks the end of the candidates, so the set-up has A and B to try, in that
// order.
GMultitextureShader* MakeFake(int index) {
    return index < 2 ? new FakeShader(index) : nullptr;
}

class DeviceSetup : public Device3DTest {
protected:
    // The hook must be in place before a test calls StartGame, because that first set-up already
    // asks for shaders.
    void SetUp() override {
        Device3DTest::SetUp();
        gTried.clear();
        gPasses[0] = gPasses[1] = true;
        GetDevice3DHooks().makeShader = MakeFake;
    }
    // The hook outlasts the base class's tear-down and is then cleared, so tests of other fixtures
    // don't get the fakes.
    void TearDown() override {
        Device3DTest::TearDown();
        GetDevice3DHooks().makeShader = nullptr;
    }
    // Reads the state back from the device itself, so a test sees what was really set there. v
    // starts at 0 because the call's result isn't checked and v must not be returned
    // uninitialised.
    static uint32_t RenderState(GEngine* game, uint32_t state) {
        uint32_t v = 0;
        game->device3D->GetRenderState(state, &v);
        return v;
    }
};

TEST_F(DeviceSetup, AHardwareDeviceGetsAZBufferAViewportAndTheSharedStates) {
    NotingGame* game = StartGame();
    ASSERT_NE(game->device3D, nullptr);
    EXPECT_EQ(game->device3D->Type(), D3DDeviceType::Hal);
    ASSERT_NE(game->zBuffer, nullptr);
    plat::DDSurface* attached = nullptr;
    // The z-buffer must also hang on the back buffer, not just exist. The lookup gives out a
    // reference of its own, which is released once the pointers are compared.
    ASSERT_EQ(game->backBuffer->GetAttachedSurface(DDSCAPS_ZBUFFER, &attached), DD_OK);
    EXPECT_EQ(attached, game->zBuffer);
    attached->Release();
    // Pairs of a render state and the value it must have straight after the set-up, before
    // anything is drawn.
    const uint32_t expected[][2] = {{D3DRENDERSTATE_ZENABLE, 1},        {D3DRENDERSTATE_ZWRITEENABLE, 1},
                                    {D3DRENDERSTATE_ZFUNC, 4},          {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
                                    {D3DRENDERSTATE_CULLMODE, 1},       {D3DRENDERSTATE_SRCBLEND, 3},
                                    {D3DRENDERSTATE_DESTBLEND, 1},      {D3DRENDERSTATE_SHADEMODE, 2},
                                    {D3DRENDERSTATE_COLORKEYENABLE, 0}, {D3DRENDERSTATE_DITHERENABLE, 1},
                                    {D3DRENDERSTATE_SUBPIXEL, 1},       {D3DRENDERSTATE_SPECULARENABLE, 0},
                                    {D3DRENDERSTATE_ALPHAREF, 4},       {D3DRENDERSTATE_FOGENABLE, 1},
                                    {D3DRENDERSTATE_FOGCOLOR, 0},       {D3DRENDERSTATE_ALPHATESTENABLE, 1},
                                    {D3DRENDERSTATE_ALPHAFUNC, 7}};
    for (const auto& e : expected)
        EXPECT_EQ(RenderState(game, e[0]), e[1]) << "state " << e[0];
    D3DViewport2 view;
    ASSERT_EQ(game->viewport3D->GetViewport2(&view), D3D_OK);
    EXPECT_EQ(view.width, 640u);
    EXPECT_EQ(view.height, 480u);
    // The clip volume runs from -1 to 1 across, a width of 2. Its height follows the window's
    // shape, 2 * 480 / 640 = 1.5, and clipY is the top edge at half of that, 0.75, so the centre
    // stays at 0.
    EXPECT_FLOAT_EQ(view.clipX, -1.0f);
    EXPECT_FLOAT_EQ(view.clipWidth, 2.0f);
    EXPECT_FLOAT_EQ(view.clipHeight, 1.5f);
    EXPECT_FLOAT_EQ(view.clipY, 0.75f);
    // One variable takes both answers: stage 0 must pass its first alpha argument through
    // unchanged, and stage 1 must already have linear filtering although no second texture is in
    // use yet.
    uint32_t op = 0;
    game->device3D->GetTextureStageState(0, D3DTSS_ALPHAOP, &op);
    EXPECT_EQ(op, D3DTOP_SELECTARG1);
    game->device3D->GetTextureStageState(1, D3DTSS_MINFILTER, &op);
    EXPECT_EQ(op, D3DTFN_LINEAR);
}

TEST_F(DeviceSetup, CapabilityWordsFollowTheBlendCaps) {
    struct Case {
        uint32_t src, dst, texture;
        int blending, modulation, mono, square;
    };
    constexpr uint32_t kSrcAlpha = D3DPBLENDCAPS_SRCALPHA, kInvSrcAlpha = D3DPBLENDCAPS_INVSRCALPHA;
    constexpr uint32_t kDestColour = D3DPBLENDCAPS_DESTCOLOR, kSrcColour = D3DPBLENDCAPS_SRCCOLOR;
    // Blending needs the source-alpha pair. Modulation is met by the colour pair or, failing that,
    // by the alpha pair, and in that second case the lightmaps must be mono. So row 1, with both
    // pairs, gives 1, 1, 0; row 2, alpha alone, gives 1, 1, 1; row 3, colour alone, gives 0, 1, 0.
    // Row 4 has neither and shows that the square-only word depends on the texture caps, not on
    // blending.
    const Case cases[] = {
        {kSrcAlpha | kDestColour, kInvSrcAlpha | kSrcColour, 0, 1, 1, 0, 0},
        {kSrcAlpha, kInvSrcAlpha, 0, 1, 1, 1, 0}, // modulation by alpha
        {kDestColour, kSrcColour, 0, 0, 1, 0, 0},
        {0, 0, D3DPTEXTURECAPS_SQUAREONLY, 0, 0, 0, 1},
    };
    NotingGame* game = StartGame();
    for (const Case& c : cases) {
        refdevice::Options o = refdevice::Defaults();
        o.caps.triCaps = {c.src, c.dst, c.texture};
        ASSERT_EQ(SetUpAgain(game, o), 1);
        EXPECT_EQ(game->alphaBlending, c.blending) << c.src << " " << c.dst;
        EXPECT_EQ(game->colourModulation, c.modulation) << c.src << " " << c.dst;
        EXPECT_EQ(game->monoLightmaps, c.mono) << c.src << " " << c.dst;
        EXPECT_EQ(game->squareTexturesOnly, c.square);
        // The same in all four rows, so the blend caps don't move the lighting mode; the software
        // renderer gets 2 instead.
        EXPECT_EQ(game->lightingMode, 4);
    }
}

TEST_F(DeviceSetup, TheSoftwareRendererGetsFixedWordsAndThe4444Layout) {
    NotingGame* game = StartGame();
    // Choosing the renderer doesn't rebuild the device here; the choice takes effect in the forced
    // set-up below.
    ASSERT_EQ(game->SelectRenderer(3), 1);
    refdevice::Options o = refdevice::Defaults();
    // Neither format offered is 4-4-4-4, so the texture masks expected further down cannot have
    // come from this list.
    o.textureFormats = {Texture(DDPF_RGB, 0, 0xF800, 0x07E0, 0x001F),
                        Texture(DDPF_RGB | DDPF_ALPHAPIXELS, 0x8000, 0x7C00, 0x03E0, 0x001F)};
    // StartGame ran on the hardware device and tried shader A, so the list is emptied to make the
    // later check speak of the software set-up alone.
    gTried.clear();
    ASSERT_EQ(SetUpAgain(game, o), 1);
    EXPECT_EQ(game->device3D->Type(), D3DDeviceType::Rgb);
    EXPECT_EQ(game->zBuffer, nullptr);
    EXPECT_EQ(game->alphaBlending, 1);
    EXPECT_EQ(game->colourModulation, 0);
    EXPECT_EQ(game->monoLightmaps, 1);
    EXPECT_EQ(game->squareTexturesOnly, 1);
    // The set-up itself turns multitexture off for this renderer, which is why no shader is tried
    // and the usual refusal is noted.
    EXPECT_EQ(game->multitextureAllowed, 0);
    EXPECT_EQ(game->lightingMode, 2);
    const EngineGlobals& g = *gEngineGlobals;
    EXPECT_EQ(g.texAlphaMask, 0xF000u);
    EXPECT_EQ(g.texRedMask, 0x0F00u);
    EXPECT_EQ(g.texBlueMask, 0x000Fu);
    EXPECT_TRUE(gTried.empty());
    EXPECT_TRUE(game->Noted("Multitexture disabled or not supported"));
}

TEST_F(DeviceSetup, TextureFormatsMatchTheBackBufferAndThe4444Alpha) {
    NotingGame* game = StartGame();
    // By default the opaque format has the back buffer's red mask, 0xF800, and the alpha format is
    // 4-4-4-4; the alpha format's masks are also copied to the globals.
    EXPECT_EQ(game->opaqueTextureFormat.redMask, 0xF800u);
    EXPECT_EQ(game->alphaTextureFormat.alphaMask, 0xF000u);
    EXPECT_EQ(gEngineGlobals->texAlphaMask, 0xF000u);

    // A luminance format with the right masks is passed over; no 4444: the opaque format without alpha.
    refdevice::Options o = refdevice::Defaults();
    o.textureFormats = {Texture(DDPF_RGB | DDPF_LUMINANCE, 0, 0xF800, 0x07E0, 0x001F),
                        Texture(DDPF_RGB | DDPF_ALPHAPIXELS | DDPF_LUMINANCE, 0xF000, 0x0F00, 0x00F0, 0x000F),
                        Texture(DDPF_RGB, 0, 0xF800, 0x07E0, 0x001F)};
    ASSERT_EQ(SetUpAgain(game, o), 1);
    // The first and third formats have equal masks, so the flags are what tell them apart: plain
    // DDPF_RGB means the third was taken and the luminance one skipped.
    EXPECT_EQ(game->opaqueTextureFormat.flags, DDPF_RGB);
    EXPECT_EQ(game->alphaTextureFormat.alphaMask, 0u);
    EXPECT_EQ(game->alphaTextureFormat.redMask, 0xF800u);
    EXPECT_EQ(gEngineGlobals->texAlphaMask, 0u);

    // A lone 5-5-5 format doesn't match the 5-6-5 back buffer, so the search comes up empty and
    // the set-up still succeeds with a fallback.
    o.textureFormats = {Texture(DDPF_RGB, 0, 0x7C00, 0x03E0, 0x001F)};
    ASSERT_EQ(SetUpAgain(game, o), 1);
    EXPECT_EQ(game->opaqueTextureFormat.redMask, 0xF800u); // the back buffer's own
}

TEST_F(DeviceSetup, HighResolutionTexturesNeedTextureMemoryAndMoreThan64MillionBytes) {
    struct Case {
        uint32_t freeBytes, physical;
        int low;
    };
    // The two limits differ in kind. Free texture memory of exactly 0x300000 bytes is enough and
    // one byte less is not, while physical memory must exceed 64000000, so that very figure still
    // gives low resolution. The last row shows that plenty of physical memory doesn't make up for
    // too little texture memory.
    const Case cases[] = {{0x300000, 64000001, 0}, {0x300000, 64000000, 1}, {0x2FFFFF, 0xFFFFFFFF, 1}};
    NotingGame* game = StartGame();
    for (const Case& c : cases) {
        // Both figures are put in place before SetUpAgain, since the choice is made during the
        // set-up. The total stays at 32 MB; the free part is what varies.
        plat::headless::SetVideoMemory(32u << 20, c.freeBytes);
        gEngineGlobals->machineInfo->physicalMemory = c.physical;
        ASSERT_EQ(SetUpAgain(game, refdevice::Defaults()), 1);
        EXPECT_EQ(game->lowResTextures, c.low) << c.freeBytes << " " << c.physical;
        EXPECT_EQ(game->highResTextures, 1 - c.low);
        // Comparing with c.low also checks that the note is absent when high resolution is chosen.
        EXPECT_EQ(game->Noted("GEngine::Using low res textures"), c.low == 1);
    }
}

TEST_F(DeviceSetup, TheZBufferTakesThePlain16BitFormatOrTheLastPlainOne) {
    NotingGame* game = StartGame();
    refdevice::Options o = refdevice::Defaults();
    // The first format has a flag besides DDPF_ZBUFFER and is passed over although its depth fits.
    // Of the two plain 16-bit ones the earlier wins, hence 0xFFFE and not 0xFFFD.
    o.zFormats = {Z(DDPF_ZBUFFER | 0x4000, 16, 0xFFFF), Z(DDPF_ZBUFFER, 16, 0xFFFE), Z(DDPF_ZBUFFER, 16, 0xFFFD)};
    ASSERT_EQ(SetUpAgain(game, o), 1);
    plat::PixelFormat f;
    game->zBuffer->GetPixelFormat(&f);
    EXPECT_EQ(f.redMask, 0xFFFEu);

    // No 16-bit format: the last plain one (24 bits) is asked for, and the driver refuses it.
    o.zFormats = {Z(DDPF_ZBUFFER, 32, 0xFFFFFFFF), Z(DDPF_ZBUFFER, 24, 0xFFFFFF), Z(DDPF_ZBUFFER | 0x4000, 16, 0xFFFF)};
    // The 16-bit format in this list has the extra flag, so it doesn't count. A z-buffer that is
    // refused fails the whole set-up, unlike hardware that has none.
    EXPECT_EQ(SetUpAgain(game, o), 0);
    EXPECT_TRUE(game->Noted("CreateSurface (zbuffer) failed (rc=88760091)"));
}

// Missing z-buffer hardware is no failure: the set-up returns 1 with a device and a null zBuffer,
// so code using the z-buffer has to allow for that pair.
TEST_F(DeviceSetup, WithoutZBufferHardwareTheDeviceRunsWithoutOne) {
    NotingGame* game = StartGame();
    refdevice::Options o = refdevice::Defaults();
    o.noZBufferHardware = true;
    ASSERT_EQ(SetUpAgain(game, o), 1);
    EXPECT_EQ(game->zBuffer, nullptr);
    ASSERT_NE(game->device3D, nullptr);
    uint32_t on = 1;
    game->device3D->GetRenderState(D3DRENDERSTATE_ZENABLE, &on);
    EXPECT_EQ(on, 1u); // set, though there is nothing to test against
}

TEST_F(DeviceSetup, FailuresGiveZeroWithTheirNotes) {
    struct Case {
        bool noDirect3D, deviceFails;
        const char* note;
    };
    // A missing Direct3D interface is noted under the text "CreateSurface failed", so the note
    // alone doesn't name the step.
    const Case cases[] = {{true, false, "CreateSurface failed (rc=80004002)"},
                          {false, true, "CreateDevice failed (rc=887602c1)"}};
    NotingGame* game = StartGame();
    for (const Case& c : cases) {
        refdevice::Options o = refdevice::Defaults();
        o.noDirect3D = c.noDirect3D;
        o.deviceFails = c.deviceFails;
        EXPECT_EQ(SetUpAgain(game, o), 0);
        EXPECT_TRUE(game->Noted(c.note)) << c.note;
        // StartGame had left a working device, so null here means that a failed set-up gives up
        // the old device and doesn't bring it back.
        EXPECT_EQ(game->device3D, nullptr);
    }
    // The options are back at their defaults, so this 0 comes from the adapter's lost 3-D ability
    // alone.
    plat::headless::SetPrimaryAdapter3D(false);
    EXPECT_EQ(SetUpAgain(game, refdevice::Defaults()), 0);
}

TEST_F(DeviceSetup, ShadersAreTriedInOrderAndTheFirstThatPassesIsKept) {
    struct Case {
        bool passA, passB;
        std::vector<std::string> tried;
        const char* note;
    };
    // Trial stops at the first pass: with both passing B is not tried, with A failing B gets its
    // turn, and with both failing the note is the same as when multitexture is off.
    const Case cases[] = {{true, true, {"A"}, "Using multitexture shader A"},
                          {false, true, {"A", "B"}, "Using multitexture shader B"},
                          {false, false, {"A", "B"}, "Multitexture disabled or not supported"}};
    NotingGame* game = StartGame();
    for (const Case& c : cases) {
        gPasses[0] = c.passA;
        gPasses[1] = c.passB;
        // gTried would otherwise still hold the letters from StartGame or the row before.
        gTried.clear();
        ASSERT_EQ(SetUpAgain(game, refdevice::Defaults()), 1);
        EXPECT_EQ(gTried, c.tried);
        EXPECT_TRUE(game->Noted(c.note)) << c.note;
        // A shader that failed its test must not be left on the game, so the pointer is null when
        // neither passes.
        EXPECT_EQ(game->multitextureShader != nullptr, c.passA || c.passB);
    }
}

TEST_F(DeviceSetup, NoShaderIsTriedWhenMultitextureIsOffOrTheDeviceHasTooFewStages) {
    NotingGame* game = StartGame();
    // The field is set directly, as the switch would leave it, and the next set-up reads it.
    game->multitextureAllowed = 0; // "-nomultitex"
    gTried.clear();
    ASSERT_EQ(SetUpAgain(game, refdevice::Defaults()), 1);
    EXPECT_TRUE(gTried.empty());
    EXPECT_TRUE(game->Noted("Multitexture disabled or not supported"));
    EXPECT_EQ(game->multitextureShader, nullptr);

    game->multitextureAllowed = 1;
    for (int stages : {1, 2}) {
        refdevice::Options o = refdevice::Defaults();
        o.caps.maxTextureBlendStages = static_cast<uint16_t>(stages);
        // The two limits are crossed: 1 stage with 2 textures, then 2 stages with 1 texture.
        // Either one below 2 is enough to rule multitexture out.
        o.caps.maxSimultaneousTextures = static_cast<uint16_t>(3 - stages);
        gTried.clear();
        ASSERT_EQ(SetUpAgain(game, o), 1);
        EXPECT_TRUE(gTried.empty()) << stages;
    }
}

TEST_F(DeviceSetup, ClearViewportClearsTheChosenPartsOfTheViewportOnly) {
    NotingGame* game = StartGame();
    const plat::Rect all{0, 0, 640, 480};
    // Depth and colour are first set to 0 over the whole surface, so whatever a later clear writes
    // stands out.
    ASSERT_EQ(game->viewport3D->Clear2(1, &all, D3DCLEAR_ZBUFFER | D3DCLEAR_TARGET, 0, 0.0f, 0), D3D_OK);
    // The rectangle is given by its edges, with right and bottom outside it: x 150 lies in it,
    // while 99 and 200 do not.
    game->SetViewport(plat::Rect{100, 100, 200, 150}, 6.0f, 2000.0f, 1.0f);
    auto at = [](plat::DDSurface* s, int x, int y) {
        plat::SurfaceDesc d;
        s->Lock(nullptr, &d, 0);
        // The pitch counts bytes and the pixels are 16 bits wide, so the row's byte offset is
        // halved before x is added.
        uint16_t v = static_cast<uint16_t*>(d.pixels)[y * d.pitch / 2 + x];
        s->Unlock(nullptr);
        return v;
    };
    // The last two arguments choose the colour and the depth part; with both 0 nothing is written.
    game->ClearViewport(0xFFFFFFFF, 0, 0);
    EXPECT_EQ(at(game->zBuffer, 150, 120), 0);
    EXPECT_EQ(at(game->backBuffer, 150, 120), 0);
    // Depth alone: it goes to 0xFFFF, the far end of 16 bits, while the colour beneath stays 0.
    game->ClearViewport(0xFFFFFFFF, 0, 1);
    EXPECT_EQ(at(game->zBuffer, 150, 120), 0xFFFF);
    EXPECT_EQ(at(game->zBuffer, 99, 120), 0);
    EXPECT_EQ(at(game->backBuffer, 150, 120), 0);
    game->ClearViewport(0xFFFFFFFF, 1, 0);
    EXPECT_EQ(at(game->backBuffer, 150, 120), 0xFFFF);
    EXPECT_EQ(at(game->backBuffer, 200, 120), 0);
}

TEST_F(DeviceSetup, ATwoDimensionalSizeReleasesTheDeviceAndTheShader) {
    NotingGame* game = StartGame();
    // Makes sure there is a shader to release; otherwise the null check below would prove nothing.
    ASSERT_NE(game->multitextureShader, nullptr);
    ASSERT_EQ(game->SetWindowSize(640, 480, 0, 1), 1);
    EXPECT_EQ(game->device3D, nullptr);
    EXPECT_EQ(game->viewport3D, nullptr);
    EXPECT_EQ(game->direct3D, nullptr);
    EXPECT_EQ(game->multitextureShader, nullptr);
    // There is no expectation to read here: the call passes by returning while viewport3D is null.
    game->ClearViewport(0, 1, 1); // nothing to clear through
}

} // namespace

/*
 * Checks the Direct3D rasteriser against a device that can record its calls: which render states a
 * mode sets, what the caches save, how frames nest, and what the start of a frame resets. Most
 * tests open a frame, use the rasteriser and then read states back or count calls. The last two
 * tests use the fake rasteriser instead, to see how the engine turns its debug points into lines.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/GMultitextureShader.h"
#include "engine/render/GAlphaTextureSurface.h"
#include "engine/render/tests/RenderFixture.h"

namespace {

using namespace plat;

class D3DRasterizer : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        r = D3D();
        ASSERT_NE(r, nullptr);
        device = game->device3D;
    }
    // Starts from 0, so the result is defined even if the device writes nothing.
    uint32_t State(uint32_t state) const {
        uint32_t v = 0;
        device->GetRenderState(state, &v);
        return v;
    }
    uint32_t StageState(uint32_t stage, uint32_t state) const {
        uint32_t v = 0;
        device->GetTextureStageState(stage, state, &v);
        return v;
    }
    // Clears what was recorded before, so that a test counts only the calls that follow.
    void Watch() {
        device->Record(true);
        device->ClearCalls();
    }
    // Clears the pointer as well, so the deleted shader is not used again.
    void DropShader() {
        delete game->multitextureShader;
        game->multitextureShader = nullptr;
    }
    int Count(D3DCall::Kind kind) const {
        int n = 0;
        for (const D3DCall& c : device->Calls())
            n += c.kind == kind;
        return n;
    }

    GD3DRasterizer* r = nullptr;
    Direct3DDevice* device = nullptr;
};

// The first SetMode comes before Watch, because it may change states; only the repeat has to be
// silent.
TEST_F(D3DRasterizer, SettingTheSameModeTwiceChangesNoState) {
    r->BeginFrame();
    r->SetMode(9);
    Watch();
    r->SetMode(9);
    EXPECT_TRUE(device->Calls().empty());
    r->EndFrame();
}

// The two modes differ in where alpha comes from and in nothing else, so the state cache should
// let a single call through.
TEST_F(D3DRasterizer, Mode9AfterMode12ChangesOnlyTheAlphaOperation) {
    DropShader();
    r->BeginFrame();
    r->SetMode(12);
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG2); // vertex alpha
    Watch();
    r->SetMode(9);
    ASSERT_EQ(device->Calls().size(), 1u);
    const D3DCall& c = device->Calls()[0];
    EXPECT_EQ(c.kind, D3DCall::StageState);
    EXPECT_EQ(c.stage, 0u);
    EXPECT_EQ(c.state, D3DTSS_ALPHAOP);
    EXPECT_EQ(c.value, D3DTOP_SELECTARG1); // texture alpha
    r->EndFrame();
}

// The modes follow one another in one frame, so a state left over from the previous row would show
// up as a wrong value. Mode 7, for instance, multiplies what is on the screen by the source
// colour, and only where the depth is equal, which fits a second pass over the same polygon.
TEST_F(D3DRasterizer, ModeRowsReachTheDevice) {
    struct Case {
        int mode;
        uint32_t src, dst, zWrite, zFunc, blend, address;
    };
    const Case cases[] = {
        {1, D3DBLEND_ONE, D3DBLEND_ZERO, 1, D3DCMP_LESSEQUAL, 0, D3DTADDRESS_WRAP},
        {4, D3DBLEND_ONE, D3DBLEND_ZERO, 0, D3DCMP_LESSEQUAL, 0, D3DTADDRESS_CLAMP},
        {5, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, D3DCMP_ALWAYS, 1, D3DTADDRESS_CLAMP},
        {7, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0, D3DCMP_EQUAL, 1, D3DTADDRESS_WRAP},
        {10, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, D3DCMP_LESSEQUAL, 1, D3DTADDRESS_WRAP},
        {16, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0, D3DCMP_LESSEQUAL, 1, D3DTADDRESS_CLAMP},
        {17, D3DBLEND_ONE, D3DBLEND_ONE, 0, D3DCMP_ALWAYS, 1, D3DTADDRESS_CLAMP},
    };
    r->BeginFrame();
    for (const Case& c : cases) {
        r->SetMode(c.mode);
        EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(State(D3DRENDERSTATE_DESTBLEND), c.dst) << c.mode;
        EXPECT_EQ(State(D3DRENDERSTATE_ZWRITEENABLE), c.zWrite) << c.mode;
        EXPECT_EQ(State(D3DRENDERSTATE_ZFUNC), c.zFunc) << c.mode;
        EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), c.blend) << c.mode;
        EXPECT_EQ(StageState(0, D3DTSS_ADDRESS), c.address) << c.mode;
        EXPECT_EQ(r->currentMode, c.mode);
    }
    r->EndFrame();
}

TEST_F(D3DRasterizer, WithoutOverBrightSpecularStaysOffInEveryMode) {
    r->BeginFrame();
    for (int mode = 1; mode < kRenderModeCount; ++mode) {
        r->SetMode(mode);
        EXPECT_EQ(State(D3DRENDERSTATE_SPECULARENABLE), 0u) << mode;
    }
    // Leaves mode 1 out of force before the switch is turned on. Setting a mode that is already
    // current changes no state, so the SetMode(1) below has to be a real change of mode.
    r->SetMode(3);
    r->overBright = 1;
    r->SetMode(1);
    EXPECT_EQ(State(D3DRENDERSTATE_SPECULARENABLE), 1u);
    r->EndFrame();
}

// A negative mode uses the blend row of its absolute value and adds the lightmap on stage 1. The
// end of the frame goes back to mode 1, which also disables that stage, so the lightmap does not
// leak into later drawing.
TEST_F(D3DRasterizer, ANegativeModeEnablesTheLightmapStageAndTheFrameEndSwitchesItOff) {
    ASSERT_NE(game->multitextureShader, nullptr);
    r->BeginFrame();
    r->SetMode(-9);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), D3DBLEND_SRCALPHA); // row 9 all the same
    r->SetMode(-12);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), D3DTOP_MODULATE);
    r->EndFrame();
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
    EXPECT_EQ(r->currentMode, 1);
    EXPECT_FALSE(device->InScene());
}

// Only the outermost pair reaches the device; the inner pair just moves frameDepth from 1 to 2 and
// back.
TEST_F(D3DRasterizer, NestedFramesBeginAndEndOneScene) {
    Watch();
    r->BeginFrame();
    r->BeginFrame();
    EXPECT_EQ(r->frameDepth, 2);
    EXPECT_EQ(Count(D3DCall::BeginScene), 1);
    r->EndFrame();
    EXPECT_TRUE(device->InScene());
    EXPECT_EQ(Count(D3DCall::EndScene), 0);
    r->EndFrame();
    EXPECT_FALSE(device->InScene());
    EXPECT_EQ(Count(D3DCall::EndScene), 1);
}

// The depth must stop at 0. If it fell to -1, the next BeginFrame would bring it only to 0 and not
// to the 1 of an open frame.
TEST_F(D3DRasterizer, AnUnmatchedEndFrameDoesNotKeepLaterFramesShut) {
    r->EndFrame();
    EXPECT_EQ(r->frameDepth, 0);
    r->BeginFrame();
    EXPECT_TRUE(device->InScene());
    r->EndFrame();
    EXPECT_FALSE(device->InScene());
}

// Binds stage 3, beyond the two stages used for texture and lightmap, to show that a new frame
// clears all eight.
TEST_F(D3DRasterizer, AFrameStartUnbindsTexturesAndForgetsTheStateCache) {
    GAlphaTextureSurface surface;
    ASSERT_TRUE(surface.CreateTexture(8, 8, false));
    r->BeginFrame();
    r->SetTexture(&surface, 3);
    r->SetMode(1);
    EXPECT_EQ(device->GetTexture(3), surface.texture);
    r->EndFrame();
    Watch();
    r->BeginFrame();
    for (uint32_t stage = 0; stage < 8; ++stage)
        EXPECT_EQ(device->GetTexture(stage), nullptr);
    EXPECT_EQ(Count(D3DCall::Texture), 8);
    // -1 marks a state as unknown, so the next mode cannot skip it.
    for (int32_t s : r->cachedStates)
        EXPECT_EQ(s, -1);
    device->ClearCalls();
    r->SetMode(1); // every cached state is set again, even those the device already holds
    EXPECT_EQ(Count(D3DCall::RenderState) + Count(D3DCall::StageState), GD3DRasterizer::kCachedStates);
    r->EndFrame();
}

// Three calls remain: a on stage 0, b on stage 1, and null on stage 0. The repeat of a and the
// stage beyond the last make none.
TEST_F(D3DRasterizer, ATextureIsBoundOnlyWhenItChanges) {
    GAlphaTextureSurface a, b;
    ASSERT_TRUE(a.CreateTexture(8, 8, false));
    ASSERT_TRUE(b.CreateTexture(8, 8, false));
    r->BeginFrame();
    Watch();
    r->SetTexture(&a, 0);
    r->SetTexture(&a, 0);
    r->SetTexture(&b, 1);
    r->SetTexture(nullptr, 0);
    r->SetTexture(&a, 8); // no such stage
    EXPECT_EQ(Count(D3DCall::Texture), 3);
    EXPECT_EQ(device->GetTexture(0), nullptr);
    EXPECT_EQ(device->GetTexture(1), b.texture);
    r->EndFrame();
}

TEST_F(D3DRasterizer, TheOutermostBeginFrameComputesTheViewValues) {
    // The counters start at values other than 0 so that their reset can be seen.
    game->monoLightmaps = 1;
    game->objectClassMask = 5;
    r->deferredCount = 7;
    r->contextCount = 9;
    r->polysClipped = 3;
    r->BeginFrame();
    EXPECT_EQ(r->screenWidth, 640);
    EXPECT_EQ(r->screenRowBytes, 1280);
    EXPECT_FLOAT_EQ(r->centreX, 320.0f);
    EXPECT_FLOAT_EQ(r->centreY, 240.0f);
    EXPECT_FLOAT_EQ(r->halfHeightF, 240.0f);
    EXPECT_FLOAT_EQ(r->nearZ, 6.0f);
    EXPECT_FLOAT_EQ(r->farZ, 2000.0f);
    // Depth is zOffset + zScale / z and must run from 0 at the near plane to 1 at the far one.
    // With 6 and 2000 that makes zOffset about 1.003 and zScale about -6.018.
    EXPECT_NEAR(r->zOffset + r->zScale / 6.0f, 0.0f, 1e-6);
    EXPECT_NEAR(r->zOffset + r->zScale / 2000.0f, 1.0f, 1e-6);
    // Fog runs over the last 600 units before the far plane, from 1400 to 2000, and the scale
    // spreads 255 steps over them.
    EXPECT_FLOAT_EQ(r->fogStart, 1400.0f);
    EXPECT_FLOAT_EQ(r->fogScale, 255.0f / 600.0f);
    EXPECT_EQ(r->lightmapMode, 8);
    EXPECT_EQ(r->objectClassMask, 5u);
    EXPECT_EQ(r->deferredCount, 0);
    EXPECT_EQ(r->contextCount, 0);
    EXPECT_EQ(r->polysClipped, 0);
    EXPECT_EQ(r->currentMode, 0);
    game->monoLightmaps = 0;
    r->BeginFrame(); // nested: nothing is read again
    EXPECT_EQ(r->lightmapMode, 8);
    r->EndFrame();
    r->EndFrame();
}

// A request of 100 bytes takes 112, the next multiple of 16, so the third block starts at 112 + 16
// = 128. A new frame starts again at the same address, where a request for the full size just fits
// and leaves not even one byte.
TEST_F(D3DRasterizer, TheScratchArenaHandsOutMemoryFromItsStartUntilItIsFull) {
    r->BeginFrame();
    auto* first = static_cast<uint8_t*>(r->AllocScratch(100));
    auto* second = static_cast<uint8_t*>(r->AllocScratch(16));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first + 112); // kept 16-byte aligned
    EXPECT_EQ(r->AllocScratch(GRasterizer::kDirect3DScratchBytes), nullptr);
    EXPECT_EQ(r->AllocScratch(16), first + 128); // a refusal takes nothing
    r->EndFrame();
    r->BeginFrame();
    EXPECT_EQ(r->AllocScratch(GRasterizer::kDirect3DScratchBytes), first);
    EXPECT_EQ(r->AllocScratch(1), nullptr);
    r->EndFrame();
}

// NextContext only shows the next free slot; the caller takes it by raising contextCount. A new
// frame sets the count back to 0 and the pool is used again from its start.
TEST_F(D3DRasterizer, TheContextPoolRunsOutAfterAHundred) {
    r->BeginFrame();
    for (int i = 0; i < GRasterizer::kContextPoolSize; ++i) {
        ASSERT_EQ(r->NextContext(), &r->contexts[i]);
        ++r->contextCount;
    }
    EXPECT_EQ(r->NextContext(), nullptr);
    r->EndFrame();
    r->BeginFrame();
    EXPECT_EQ(r->NextContext(), &r->contexts[0]);
    r->EndFrame();
}

// The engine writes the lower mode into lightingMode itself, so the loss outlasts the frame.
// Turning colour modulation on again does not restore it: mode 4 has to be set once more, and then
// it stays.
TEST_F(D3DRasterizer, TheEngineFrameDropsLightmapsForGoodWithoutColourModulation) {
    game->lightingMode = 4;
    game->colourModulation = 0;
    game->BeginFrame();
    EXPECT_EQ(game->lightingMode, 3);
    EXPECT_TRUE(device->InScene());
    game->EndFrame();
    EXPECT_FALSE(device->InScene());
    game->colourModulation = 1;
    game->lightingMode = 4;
    game->BeginFrame();
    EXPECT_EQ(game->lightingMode, 4);
    game->EndFrame();
}

class DebugLines : public RenderTest {};

// 2047 joined points make 2046 segments, each drawn by its own call. The last end is point 2046 at
// x 20.46 and z 100, which lands at 320 + 320 * 0.2046 = 385.472 on the screen.
TEST_F(DebugLines, AConnectedListDrawsItsFirst2047Points) {
    FakeRasterizer* fake = UseFake();
    GRenderContext& context = fake->contexts[0];
    ASSERT_EQ(context.Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 0, 0, 0, nullptr, nullptr), 1);
    std::vector<GScreenVertex> points(3000);
    for (int i = 0; i < 3000; ++i)
        points[i] = At(static_cast<float>(i) * 0.01f, 0, 100, i == 0 ? 0xFF00FF00 : 0xFFFF0000);
    game->SetDebugLines(points.data(), 3000, 1);
    game->DrawDebugLines(&context);
    ASSERT_EQ(fake->draws.size(), 2046u);
    const DrawRecord& last = fake->draws.back();
    EXPECT_EQ(last.type, kLineList);
    EXPECT_FLOAT_EQ(last.vertices[1].x, 320.0f + 320.0f * 20.46f / 100.0f);
    EXPECT_EQ(last.vertices[1].diffuse, 0xFF00FF00u); // the first point's colour
    EXPECT_EQ(fake->modes.back(), 3);
}

// Five points give the pairs 0-1 and 2-3, and point 4 is left out. Each pair takes the colour of
// its own first point, unlike a connected list, where the very first point colours everything.
TEST_F(DebugLines, SeparateSegmentsPairThePointsAndDropALastSingle) {
    FakeRasterizer* fake = UseFake();
    GRenderContext& context = fake->contexts[0];
    ASSERT_EQ(context.Init(nullptr, GVector{0, 0, 0}, &kIdentityTransform, 0, 0, 0, nullptr, nullptr), 1);
    const GScreenVertex points[5] = {At(0, 0, 10, 0xFF000001), At(1, 0, 10), At(2, 0, 10, 0xFF000002), At(3, 0, 10),
                                     At(4, 0, 10)};
    game->SetDebugLines(points, 5, 0);
    game->DrawDebugLines(&context);
    ASSERT_EQ(fake->draws.size(), 2u);
    EXPECT_EQ(fake->draws[0].vertices[0].diffuse, 0xFF000001u);
    EXPECT_EQ(fake->draws[1].vertices[0].diffuse, 0xFF000002u);
    // Setting no points empties the list, so the next draw adds nothing to the two already
    // recorded.
    game->SetDebugLines(nullptr, 0, 1);
    game->DrawDebugLines(&context);
    EXPECT_EQ(fake->draws.size(), 2u);
}

} // namespace

/*
 * Checks how the engine picks a way to draw two textures at once when its device is set up.
 * Candidate shaders are programmed into the texture stages one after another and the device is
 * asked to validate them; the first that passes is kept. The fixture swaps in a validation
 * callback and sets the window size again, which repeats the choice. The tests then read the
 * outcome from the shader's note and from the stage states left on the device.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/display/GMultitextureShader.h"
#include "engine/render/GAlphaTextureSurface.h"
#include "engine/render/MultitextureShaders.h"
#include "engine/render/tests/RenderFixture.h"

namespace {

using namespace plat;

uint32_t StageOf(const Direct3DDevice& d, uint32_t stage, uint32_t state) {
    uint32_t v = 0;
    d.GetTextureStageState(stage, state, &v);
    return v;
}

class Shaders : public RenderTest {
protected:
    // The set-up again with a device whose validation answers as given.
    void SetUpWith(std::function<D3DResult(const Direct3DDevice&, uint32_t*)> validate) {
        // Starts from the defaults so that only validation differs. The options have to be in
        // place before SetWindowSize, which makes the choice again.
        refdevice::Options o = refdevice::Defaults();
        o.validate = std::move(validate);
        refdevice::Set(o);
        ASSERT_EQ(game->SetWindowSize(640, 480, 1, 1), 1);
    }
    std::string Chosen() const { return game->multitextureShader ? game->multitextureShader->ChosenNote() : "none"; }
};

TEST_F(Shaders, TheReferenceDeviceTakesShaderA) {
    EXPECT_EQ(Chosen(), "Using multitexture shader A");
    // The chosen shader is left switched off, with its texture coordinate index already set for
    // the second stage.
    EXPECT_EQ(StageOf(*game->device3D, 1, D3DTSS_COLOROP), D3DTOP_DISABLE);
    EXPECT_EQ(StageOf(*game->device3D, 1, D3DTSS_TEXCOORDINDEX), 1u);
    EXPECT_EQ(game->device3D->GetTexture(0), nullptr);
    EXPECT_EQ(game->device3D->GetTexture(1), nullptr);
    GAlphaTextureSurface lightmap;
    ASSERT_TRUE(lightmap.CreateTexture(8, 8, true));
    EXPECT_TRUE(lightmap.flags & GTextureSurface::kSecondStage);
}

TEST_F(Shaders, AShaderValidatedAtTwoPassesFailsAndTheNextIsTried) {
    // Two passes unless the third stage is in use, which only shader B does.
    SetUpWith([](const Direct3DDevice& d, uint32_t* passes) {
        *passes = StageOf(d, 2, D3DTSS_COLOROP) == D3DTOP_MODULATE ? 1 : 2;
        // The result is a success in both cases, so shader A is turned down by its pass count
        // alone.
        return D3D_OK;
    });
    EXPECT_EQ(Chosen(), "Using multitexture shader B");
    EXPECT_EQ(StageOf(*game->device3D, 0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG2);
    EXPECT_EQ(StageOf(*game->device3D, 2, D3DTSS_COLOROP), D3DTOP_DISABLE);
}

TEST_F(Shaders, WhenNoShaderValidatesTheSecondStageIsLeftOff) {
    // Two ways to fail: a success that needs two passes, and an error code.
    for (D3DResult answer : {D3D_OK, D3DERR_TOOMANYOPERATIONS}) {
        SetUpWith([answer](const Direct3DDevice& d, uint32_t* passes) {
            *passes = 2;
            // Runs inside SetWindowSize, at the moment of validation. Validation judges the states
            // then set, so a candidate must be enabled first.
            EXPECT_NE(StageOf(d, 1, D3DTSS_COLOROP), D3DTOP_DISABLE) << "validated while enabled";
            return answer;
        });
        EXPECT_EQ(Chosen(), "none");
        EXPECT_EQ(StageOf(*game->device3D, 1, D3DTSS_COLOROP), D3DTOP_DISABLE);
        EXPECT_EQ(StageOf(*game->device3D, 2, D3DTSS_COLOROP), D3DTOP_DISABLE);
    }
}

TEST_F(Shaders, EnableAndDisableSwitchTheColourOperations) {
    struct Case {
        int index;
        // Colour operations of stages 0 to 2. For index 1, Disable also has to turn stage 0 from
        // SELECTARG1 back to MODULATE.
        uint32_t enabled[3], disabled[3];
    };
    const Case cases[] = {
        {0, {D3DTOP_MODULATE, D3DTOP_MODULATE, D3DTOP_DISABLE}, {D3DTOP_MODULATE, D3DTOP_DISABLE, D3DTOP_DISABLE}},
        {1, {D3DTOP_SELECTARG1, D3DTOP_MODULATE, D3DTOP_MODULATE}, {D3DTOP_MODULATE, D3DTOP_DISABLE, D3DTOP_DISABLE}},
    };
    Direct3DDevice* d = game->device3D;
    for (const Case& c : cases) {
        std::unique_ptr<GMultitextureShader> shader(MakeMultitextureShader(c.index));
        ASSERT_TRUE(shader->Test(d));
        shader->Enable(d);
        for (uint32_t s = 0; s < 3; ++s)
            EXPECT_EQ(StageOf(*d, s, D3DTSS_COLOROP), c.enabled[s]) << c.index << " stage " << s;
        shader->Disable(d);
        for (uint32_t s = 0; s < 3; ++s)
            EXPECT_EQ(StageOf(*d, s, D3DTSS_COLOROP), c.disabled[s]) << c.index << " stage " << s;
    }
    // An index past the last shader gives null.
    EXPECT_EQ(MakeMultitextureShader(2), nullptr);
}

} // namespace

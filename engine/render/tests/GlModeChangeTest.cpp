// The engine's window-size and full-screen changes on the OpenGL device: the
// frame after each change is drawn as the reference device draws it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/render/GTexture.h"
#include "engine/render/tests/RenderFixture.h"
#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/tests/DeviceCompare.h"

namespace {

using plat::device3d::Kind;

// Draws one scene scaled to the engine's current size and reads the result back, so that the
// frames of two device kinds can be compared step by step.
class GlModeChange : public RenderTest {
protected:
    void TearDown() override {
        RenderTest::TearDown();
        // Comes after the base teardown, once the fixture is done with the engine. Without it the
        // last kind passed to Use() would carry over into later tests.
        plat::device3d::Reset();
    }
    // What the frame drew into the back buffer (a window shows it at the window's own size).
    devicecompare::Image BackBuffer() {
        plat::SurfaceDesc d;
        EXPECT_EQ(game->backBuffer->Lock(nullptr, &d, 0), plat::DD_OK);
        // The image is made while the surface is still locked, as the pixel pointer holds only
        // until Unlock. The pitch counts bytes and a pixel takes two: a pitch of 1280 is a row of
        // 640.
        devicecompare::Image m = devicecompare::FromFrame(static_cast<int>(d.width), static_cast<int>(d.height),
                                                          static_cast<const uint16_t*>(d.pixels), d.pitch / 2);
        game->backBuffer->Unlock(nullptr);
        return m;
    }
    // A checkerboard in perspective, a fogged strip and a blended quad, over the frame whatever its size.
    void DrawFrame(GTextureSurface* checker) {
        // Read again at each call, so the shapes keep their share of the frame: 0.1f * w is 64 at
        // a width of 640 and 80 at 800.
        const float w = static_cast<float>(gEngineGlobals->gameWidth),
                    h = static_cast<float>(gEngineGlobals->gameHeight);
        GRasterizer* r = CurrentRasterizer();
        game->BeginFrame();
        game->ClearViewport(0xFF102040, 1, 1);
        r->SetMode(1);
        r->SetTexture(checker, 0);
        // The fourth value, 1.0 on the left and 0.25 on the right, gives the texture its
        // perspective. The second colour's top byte is the fog factor, from 0xFF (clear) to 0x00
        // (fully fogged).
        const std::vector<GScreenVertex> floor = {{0.1f * w, 0.1f * h, 0.2f, 1.0f, 0xFFFFFFFF, 0xFF000000, 0, 0},
                                                  {0.9f * w, 0.2f * h, 0.6f, 0.25f, 0xFFFF8040, 0x00000000, 4, 0},
                                                  {0.8f * w, 0.9f * h, 0.6f, 0.25f, 0xFF40FF80, 0x00000000, 4, 4},
                                                  {0.2f * w, 0.8f * h, 0.2f, 1.0f, 0xFF4080FF, 0xFF000000, 0, 4}};
        r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, floor.data(), 4, kNoClipFlags);
        r->SetMode(12);
        r->SetTexture(nullptr, 0);
        const std::vector<GScreenVertex> glass = {{0.3f * w, 0.3f * h, 0.1f, 1, 0x80FF00FF, 0xFF000000, 0, 0},
                                                  {0.7f * w, 0.3f * h, 0.1f, 1, 0x80FF00FF, 0xFF000000, 1, 0},
                                                  {0.7f * w, 0.6f * h, 0.1f, 1, 0x8000FFFF, 0xFF000000, 1, 1},
                                                  {0.3f * w, 0.6f * h, 0.1f, 1, 0x8000FFFF, 0xFF000000, 0, 1}};
        r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, glass.data(), 4, kNoClipFlags);
        game->EndFrame();
        // The qualified name calls GEngine's own version, without virtual dispatch.
        game->GEngine::PresentFrame();
    }
};

TEST_F(GlModeChange, TheFrameAfterEachModeChangeDrawsAsOnTheReferenceDevice) {
    VESK_SKIP_WITHOUT_OPENGL();
    // Made once, before the first device of the loop, and drawn after each change, so its texels
    // have to outlast the device they were first used with.
    GTexture checker("checker");
    checker.Create(64, 64, kOpaqueTexture);
    GTextureSurface* s = checker.Level(0);
    uint16_t* p = s->Lock();
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            p[y * s->pitch / 2 + x] = ((x / 8 + y / 8) % 2) ? 0xFFFF : 0xFC00;
    s->Unlock();

    struct Step {
        const char* what;
        int width, height;
        bool fullScreen; // windowed, the back buffer keeps the size the window has
    };
    const Step steps[] = {
        {"full screen", 800, 600, true}, {"another mode", 1024, 768, true}, {"back to a window", 640, 480, false}};
    std::vector<devicecompare::Image> reference;
    // The reference has to come first: its pass fills the list that the OpenGL pass reads by step
    // index.
    for (Kind kind : {Kind::Reference, Kind::OpenGL}) {
        plat::device3d::Use(kind);
        gEngineGlobals->fullScreen = 0;
        ASSERT_TRUE(game->SetWindowSize(640, 480, 1, 1)); // the device made again, of this kind
        // Without this check a device of the wrong kind could pass by being compared with its own
        // kind.
        ASSERT_EQ(game->device3D->OnOpenGL(), kind == Kind::OpenGL);
        // Not compared; it makes the first change happen on a device that has already drawn.
        DrawFrame(s);
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE(step.what);
            gEngineGlobals->fullScreen = step.fullScreen ? 1 : 0;
            ASSERT_TRUE(game->SetWindowSize(step.width, step.height, 1, 1));
            DrawFrame(s);
            const devicecompare::Image frame = BackBuffer();
            if (kind == Kind::Reference)
                reference.push_back(frame);
            else
                devicecompare::ExpectClose(frame, reference[i], step.what);
        }
    }
}

} // namespace

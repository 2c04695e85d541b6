#include <cmath>
#include <vector>

#include "engine/display/tests/Golden.h"
#include "engine/render/tests/GSoftRasterizerTest.h"
#include "engine/render/tests/GoldenStrip.h"

namespace {

using softtest::MakeSurface;
using softtest::Quad;
using softtest::V;

class SoftGolden : public SoftRasterTest {};

// The fixed set of fans, lists and render modes of the Direct3D golden image,
// as far as the software rasteriser draws them (textured polygons only; depth
// in 0..65535), then presented.
TEST_F(SoftGolden, FansListsAndRenderModes) {
    auto checker = MakeSurface(64, 64, kOpaqueTexture,
                               [](int x, int y) -> uint16_t { return ((x / 8 + y / 8) % 2) ? 0xFFFF : 0xFC00; });
    auto glow = MakeSurface(32, 32, kAlphaTexture, [](int x, int y) -> uint16_t {
        const int d = static_cast<int>(std::hypot(x - 15.5, y - 15.5));
        const int alpha = d >= 15 ? 0 : 15 - d;
        return static_cast<uint16_t>(alpha << 12 | 0x0FF4);
    });
    auto light = MakeSurface(16, 16, kOpaqueTexture, [](int x, int) -> uint16_t {
        const uint16_t level = static_cast<uint16_t>(x * 2);
        return static_cast<uint16_t>(level << 11 | (level * 2) << 5 | level);
    });
    constexpr float kDepth = 65535.0f;
    Fill(0x10A8);
    r->BeginFrame();

    // Opaque checkerboard in perspective (mode 1, fan). The polygon is drawn from one plane of
    // gradients, so the right edge's w is the one that puts its corners on that plane.
    constexpr float kFar = 7.0f / 9.0f;
    Fan({V(40, 40, 0.2f * kDepth, 0, 0, 1.0f), V(280, 60, 0.6f * kDepth, 4, 0, kFar),
         V(280, 200, 0.6f * kDepth, 4, 4, kFar), V(40, 220, 0.2f * kDepth, 0, 4, 1.0f)},
        1, checker.get());

    // Two triangles that cut through each other in depth (mode 1, indexed list).
    const std::vector<GScreenVertex> crossing = {V(320, 40, 0.1f * kDepth, 0, 0),  V(620, 60, 0.9f * kDepth, 1, 0),
                                                 V(340, 200, 0.9f * kDepth, 0, 1), V(320, 200, 0.9f * kDepth, 1, 1),
                                                 V(620, 40, 0.1f * kDepth, 0, 0),  V(600, 220, 0.5f * kDepth, 1, 0)};
    static constexpr uint16_t kPairs[6] = {0, 1, 2, 3, 4, 5};
    r->SetMode(1);
    r->SetTexture(light.get(), 0);
    r->DrawIndexedPrimitive(kTriangleList, kScreenVertexFormat, crossing.data(), 6, kPairs, 6, kNoClipFlags);

    // An indexed strip of textured quads (mode 1).
    r->SetTexture(checker.get(), 0);
    golden::DrawStrip(r, 0.5f * kDepth);

    // No depth write (mode 2) under an opaque quad drawn later behind it.
    Fan(Quad(340, 250, 260, 50, 0.4f * kDepth, 3, 1), 2, light.get());
    Fan(Quad(440, 260, 60, 30, 0.45f * kDepth), 1, checker.get());

    // Texture alpha (mode 9) over the checkerboard, half blends (mode 12), depth-writing alpha (mode 10),
    // alpha with the texture's edge cut (mode 11).
    Fan(Quad(120, 80, 120, 120, 0.1f * kDepth), 9, glow.get());
    Fan(Quad(400, 100, 160, 80, 0.05f * kDepth, 2, 1), 12, checker.get());
    Fan(Quad(40, 320, 160, 100, 0.3f * kDepth, 2, 1), 10, glow.get());
    Fan(Quad(60, 340, 120, 80, 0.35f * kDepth), 1, light.get()); // behind mode 10's visible texels
    Fan(Quad(240, 320, 160, 120, 0.5f * kDepth, 1.5f, 1.5f), 11, glow.get());

    // A line list and an untextured overlay: not drawn here.
    const std::vector<GScreenVertex> lines = {V(560, 400, 0.01f * kDepth, 0, 0), V(620, 400, 0.01f * kDepth, 0, 0)};
    r->DrawPrimitive(kLineList, kScreenVertexFormat, lines.data(), 2, kNoClipFlags);
    Fan(Quad(20, 440, 600, 30, 0.99f * kDepth), 5, nullptr);
    r->EndFrame();

    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "soft_fans_lists_modes.png");
}

} // namespace

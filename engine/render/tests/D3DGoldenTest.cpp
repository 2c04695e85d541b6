#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/display/tests/Golden.h"
#include "engine/render/GTexture.h"
#include "engine/render/tests/GoldenStrip.h"
#include "engine/render/tests/RenderFixture.h"

namespace {

// Texels from texel(x, y) into level 0 of a new texture of the kind.
void Paint(GTexture& t, int size, int kind, uint16_t (*texel)(int, int)) {
    t.Create(size, size, kind);
    GTextureSurface* s = t.Level(0);
    uint16_t* p = s->Lock();
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            p[y * s->pitch / 2 + x] = texel(x, y);
    s->Unlock();
}

GScreenVertex V(float x, float y, float z, uint32_t diffuse, float u, float v, uint32_t specular = 0xFF000000,
                float rhw = 1.0f) {
    return GScreenVertex{x, y, z, rhw, diffuse, specular, u, v};
}

void Fan(GRasterizer* r, const std::vector<GScreenVertex>& v) {
    r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, v.data(), static_cast<uint32_t>(v.size()), kNoClipFlags);
}

std::vector<GScreenVertex> Quad(float x, float y, float w, float h, float z, uint32_t diffuse,
                                uint32_t specular = 0xFF000000) {
    return {V(x, y, z, diffuse, 0, 0, specular), V(x + w, y, z, diffuse, 1, 0, specular),
            V(x + w, y + h, z, diffuse, 1, 1, specular), V(x, y + h, z, diffuse, 0, 1, specular)};
}

class D3DGolden : public RenderTest {};

// One fixed set of fans, lists and render modes drawn by the Direct3D
// rasteriser on the reference device, then presented.
TEST_F(D3DGolden, FansListsAndRenderModes) {
    GTexture checker("checker"), glow("glow"), light("light");
    Paint(checker, 64, kOpaqueTexture,
          [](int x, int y) -> uint16_t { return ((x / 8 + y / 8) % 2) ? 0xFFFF : 0xFC00; });
    Paint(glow, 32, kAlphaTexture, [](int x, int y) -> uint16_t {
        const int d = static_cast<int>(std::hypot(x - 15.5, y - 15.5));
        const int alpha = d >= 15 ? 0 : 15 - d;
        return static_cast<uint16_t>(alpha << 12 | 0x0FF4);
    });
    Paint(light, 16, kOpaqueTexture, [](int x, int) -> uint16_t {
        const uint16_t level = static_cast<uint16_t>(x * 2);
        return static_cast<uint16_t>(level << 11 | (level * 2) << 5 | level);
    });

    GRasterizer* r = CurrentRasterizer();
    game->BeginFrame();
    game->ClearViewport(0xFF102040, 1, 1);

    // Opaque checkerboard in perspective with a Gouraud colour ramp (mode 1, fan).
    r->SetMode(1);
    r->SetTexture(checker.Level(0), 0);
    Fan(r,
        {V(40, 40, 0.2f, 0xFFFFFFFF, 0, 0, 0xFF000000, 1.0f), V(280, 60, 0.6f, 0xFFFF4040, 4, 0, 0xFF000000, 0.25f),
         V(280, 200, 0.6f, 0xFF40FF40, 4, 4, 0xFF000000, 0.25f), V(40, 220, 0.2f, 0xFF4040FF, 0, 4, 0xFF000000, 1.0f)});

    // Two triangles that cut through each other in depth (mode 1, list).
    r->SetTexture(nullptr, 0);
    const std::vector<GScreenVertex> crossing = {
        V(320, 40, 0.1f, 0xFFE0C020, 0, 0),  V(620, 60, 0.9f, 0xFFE0C020, 0, 0), V(340, 200, 0.9f, 0xFFE0C020, 0, 0),
        V(320, 200, 0.9f, 0xFF2080E0, 0, 0), V(620, 40, 0.1f, 0xFF2080E0, 0, 0), V(600, 220, 0.5f, 0xFF2080E0, 0, 0)};
    r->DrawPrimitive(kTriangleList, kScreenVertexFormat, crossing.data(), 6, kNoClipFlags);

    // An indexed strip of textured quads with vertex colours (mode 1, indexed list).
    r->SetTexture(checker.Level(0), 0);
    golden::DrawStrip(r, 0.5f);

    // Fog from the specular alpha, full at the right end.
    r->SetTexture(nullptr, 0);
    Fan(r, {V(340, 250, 0.5f, 0xFFFFFFFF, 0, 0, 0xFF000000), V(600, 250, 0.5f, 0xFFFFFFFF, 0, 0, 0x00000000),
            V(600, 300, 0.5f, 0xFFFFFFFF, 0, 0, 0x00000000), V(340, 300, 0.5f, 0xFFFFFFFF, 0, 0, 0xFF000000)});

    // Texture alpha (mode 9) over the checkerboard, vertex alpha (mode 12), darkening (15), adding (17).
    r->SetMode(9);
    r->SetTexture(glow.Level(0), 0);
    Fan(r, Quad(120, 80, 120, 120, 0.1f, 0xFFFFFFFF));
    r->SetMode(12);
    r->SetTexture(nullptr, 0);
    Fan(r, Quad(400, 100, 160, 80, 0.05f, 0x80FF00FF));
    r->SetMode(15);
    Fan(r, Quad(40, 320, 160, 60, 0.5f, 0xFF808080));
    r->SetMode(17);
    Fan(r, Quad(60, 340, 120, 80, 0.5f, 0xFF402000));

    // Texture times lightmap in one pass (negative mode, two coordinate sets).
    r->SetMode(-1);
    r->SetTexture(checker.Level(0), 0);
    r->SetTexture(light.Level(0), 1);
    const std::vector<GScreenVertex2> lit = {{240, 320, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0, 0, 0},
                                             {400, 320, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 2, 0, 1, 0},
                                             {400, 440, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 2, 1.5f, 1, 1},
                                             {240, 440, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 1.5f, 0, 1}};
    r->DrawPrimitive(kTriangleFan, kScreenVertex2Format, lit.data(), 4, kNoClipFlags);
    r->SetTexture(nullptr, 1);

    // Overbright: the specular colour added (mode 1 with the switch on).
    r->overBright = 1;
    r->SetMode(3);
    r->SetMode(1);
    r->SetTexture(nullptr, 0);
    Fan(r, Quad(420, 320, 80, 50, 0.5f, 0xFF604020, 0xFF606060));
    r->overBright = 0;

    // A line list (mode 3) and a blended overlay without depth test (mode 5).
    r->SetMode(3);
    std::vector<GScreenVertex> lines;
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 8;
        lines.push_back(V(560, 400, 0.01f, 0xFFFFFF00, 0, 0));
        lines.push_back(V(560 + 60 * std::cos(a), 400 - 60 * std::sin(a), 0.01f, 0xFF00FFFF, 0, 0));
    }
    r->DrawPrimitive(kLineList, kScreenVertexFormat, lines.data(), static_cast<uint32_t>(lines.size()), kNoClipFlags);
    const auto overlay = Quad(20, 440, 600, 30, 0.99f, 0x60FFFFFF);
    DrawScreenQuad(overlay.data(), 4, nullptr);
    game->EndFrame();

    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "d3d_fans_lists_modes.png");
}

} // namespace

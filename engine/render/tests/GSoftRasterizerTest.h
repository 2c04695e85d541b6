#pragma once
// A game on a windowed 640x480 3-D window with the software renderer chosen,
// and small helpers to paint textures, draw quads and read the back buffer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/display/tests/DisplayFixture.h"
#include "engine/render/GSoftRasterizer.h"
#include "engine/render/GTexture.h"
#include "engine/render/RasterizerHooks.h"
#include "platform/device3d.h"

namespace softtest {

using TexelFunction = std::function<uint16_t(int x, int y)>;

// A texture surface of any size (GTexture refuses the odd ones), filled from texel.
inline std::unique_ptr<GTextureSurface> MakeSurface(int width, int height, int kind, const TexelFunction& texel) {
    std::unique_ptr<GTextureSurface> s = CreateTextureSurface(kind);
    if (!s->CreateTexture(width, height, false)) return nullptr;
    uint16_t* p = s->Lock();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[y * s->pitch / 2 + x] = texel(x, y);
    s->Unlock();
    return s;
}

inline std::unique_ptr<GTextureSurface> Flat(int size, uint16_t texel, int kind = kOpaqueTexture) {
    return MakeSurface(size, size, kind, [texel](int, int) { return texel; });
}

inline GScreenVertex V(float x, float y, float z, float u, float v, float rhw = 1.0f) {
    return GScreenVertex{x, y, z, rhw, 0xFFFFFFFF, 0xFF000000, u, v};
}

// Corners clockwise from the top left; the texture from (0, 0) to (uMax, vMax).
inline std::vector<GScreenVertex> Quad(float x, float y, float w, float h, float z, float uMax = 1, float vMax = 1) {
    return {V(x, y, z, 0, 0), V(x + w, y, z, uMax, 0), V(x + w, y + h, z, uMax, vMax), V(x, y + h, z, 0, vMax)};
}

} // namespace softtest

class SoftRasterTest : public DisplayTest {
protected:
    static constexpr uint16_t kBackground = 0x1234;

    void SetUp() override {
        DisplayTest::SetUp();
        plat::refdevice::Reset();
        InstallRasterizerHooks();
        MakeWindow(false);
        game = MakeGame();
        game->onInit = [g = game] { return g->SelectRenderer(3) && g->SetWindowSize(640, 480, 1, 1) ? 1 : 0; };
        game->Init(window, 0);
        r = dynamic_cast<GSoftRasterizer*>(gEngineGlobals->rasterizer);
        ASSERT_NE(r, nullptr);
        Fill(kBackground);
    }
    void TearDown() override {
        DisplayTest::TearDown();
        plat::refdevice::Reset();
    }

    // Every pixel of the back buffer.
    void Fill(uint16_t colour) {
        int32_t pitch = 0;
        uint16_t* p = game->LockSpritePixels(game->screenSprite, &pitch);
        ASSERT_NE(p, nullptr);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                p[y * pitch / 2 + x] = colour;
        game->UnlockSpritePixels(game->screenSprite);
    }
    uint16_t Pixel(int x, int y) {
        int32_t pitch = 0;
        const uint16_t* p = game->LockSpritePixels(game->screenSprite, &pitch);
        const uint16_t v = p ? p[y * pitch / 2 + x] : 0;
        game->UnlockSpritePixels(game->screenSprite);
        return v;
    }
    // Pixels of the back buffer that differ from the background.
    int Changed() {
        int32_t pitch = 0;
        const uint16_t* p = game->LockSpritePixels(game->screenSprite, &pitch);
        int n = 0;
        for (int y = 0; p && y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                n += p[y * pitch / 2 + x] != kBackground;
        game->UnlockSpritePixels(game->screenSprite);
        return n;
    }

    void Fan(const std::vector<GScreenVertex>& v, int mode, GTextureSurface* texture) {
        r->SetMode(mode);
        r->SetTexture(texture, 0);
        r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, v.data(), static_cast<uint32_t>(v.size()), kNoClipFlags);
    }
    // The quad's two triangles through the indexed list.
    void List(const std::vector<GScreenVertex>& v, int mode, GTextureSurface* texture) {
        static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
        r->SetMode(mode);
        r->SetTexture(texture, 0);
        r->DrawIndexedPrimitive(kTriangleList, kScreenVertexFormat, v.data(), static_cast<uint32_t>(v.size()), kIndices,
                                6, kNoClipFlags);
    }

    RecordingGame* game = nullptr;
    GSoftRasterizer* r = nullptr;
};

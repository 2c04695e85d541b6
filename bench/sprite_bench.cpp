// 2,000 facing sprites placed toward the viewer each frame and drawn through
// the polygon pipeline into a rasteriser that discards what it is given:
//   ours      the sprite objects, each building its quad from its position;
//   prebuilt  the same quads built once beforehand and sent straight to
//             GRenderContext::DrawTexturedPolygon, the floor for the drawing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/Sprite3D.h"

namespace {

// Compares the cost of sprite objects that work out their own quads with that of drawing finished
// quads. Each benchmark builds its own Frame, which installs a rasteriser in the engine globals
// and lays out a grid of sprites, then calls Begin once per iteration for a fresh context to draw
// into. The first benchmark renders the sprites through that context; the second computes the
// corners before timing starts and only submits them.
constexpr int kSprites = 2000;

// Draws nothing, so the time measured is that of the code above the rasteriser. Passing the vertex
// pointer to DoNotOptimize keeps the compiler from treating it as unused.
class DiscardingRasterizer : public GRasterizer {
public:
    DiscardingRasterizer() : GRasterizer(kDirect3DScratchBytes, 1.0f) {}
    void SetMode(int) override {}
    void SetTexture(GTextureSurface*, int) override {}
    void DrawPrimitive(uint32_t, uint32_t, const void* v, uint32_t, uint32_t) override { benchmark::DoNotOptimize(v); }
    void DrawIndexedPrimitive(uint32_t, uint32_t, const void* v, uint32_t, const uint16_t*, uint32_t,
                              uint32_t) override {
        benchmark::DoNotOptimize(v);
    }
};

// Only one Frame may be alive at a time, since the constructor sets a global pointer to its own
// rasteriser and the destructor clears it. The sprites are given the address of row, so row is
// declared before them and outlives them.
struct Frame {
    Frame() {
        gEngineGlobals->rasterizer = &rasterizer;
        row.type = kSpriteFacing;
        row.halfWidth = row.halfHeight = 0.5f;
        row.alpha = 255;
        row.brightness = 1.0f;
        row.alphaMode = 1;
        for (int i = 0; i < kSprites; ++i) {
            auto sprite = std::make_unique<sprite3dFacing>(&row, 0);
            // Fifty to a row and forty rows, at seven depths: sprite 123 has column 23, row 2 and
            // depth step 4, which puts it at (-2, -9, 34).
            sprite->SetPosition({static_cast<float>(i % 50) - 25.0f, static_cast<float>(i / 50) * 0.5f - 10.0f,
                                 30.0f + static_cast<float>(i % 7)});
            sprites.push_back(std::move(sprite));
        }
    }
    ~Frame() { gEngineGlobals->rasterizer = nullptr; }
    GRenderContext& Begin() {
        rasterizer.BeginFrame();
        // Starts the count again each frame, so that contexts do not pile up over the iterations.
        rasterizer.contextCount = 0;
        GRenderContext* context = rasterizer.NextContext();
        ++rasterizer.contextCount;
        context->Init(nullptr, {0, 0, 0}, &kIdentityTransform, 0, 6, 1, nullptr, nullptr);
        return *context;
    }

    DiscardingRasterizer rasterizer;
    SpriteData row;
    std::vector<std::unique_ptr<sprite3dFacing>> sprites;
};

void BM_FacingSprites_Ours(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        GRenderContext& context = frame.Begin();
        for (auto& sprite : frame.sprites)
            sprite->Render(&context, nullptr, 0);
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_FacingSprites_Ours)->Name("facing_sprites_2000/ours");

void BM_FacingSprites_Prebuilt(benchmark::State& state) {
    Frame frame;
    // The quads the sprites send, captured once: each faces the viewer at the origin.
    std::vector<GScreenVertex> quads;
    for (auto& sprite : frame.sprites) {
        const GVector& p = sprite->position;
        // Points from the sprite to the viewer. Its z part is never zero, as the sprites stand at
        // depths of 30 to 36, so it can be normalised and is never parallel to the up vector
        // below.
        GVector z{-p.x, -p.y, -p.z};
        z.Normalize();
        GVector y{0, 1, 0}, along;
        // Takes away the part of up that lies along z, leaving y at right angles to it; x then
        // follows as the cross product of two perpendicular unit vectors and needs no normalising.
        y.Subtract(z.Scale(y.Dot(z), along), y);
        y.Normalize();
        GVector x;
        GVector::Cross(x, y, z);
        // Half a unit each way, matching the half sizes in the sprites' row.
        const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k)
            quads.push_back(
                {p.x + x.x * corners[k][0] + y.x * corners[k][1], p.y + x.y * corners[k][0] + y.y * corners[k][1],
                 p.z + x.z * corners[k][0] + y.z * corners[k][1], 1.0f, 0xFFFFFFFF, 0xFF000000, uv[k][0], uv[k][1]});
    }
    for (auto _ : state) {
        GRenderContext& context = frame.Begin();
        for (size_t i = 0; i < quads.size(); i += 4)
            context.DrawTexturedPolygon(&quads[i], 4, nullptr, 0, 0xFFFFFFFF, 1);
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_FacingSprites_Prebuilt)->Name("facing_sprites_2000/prebuilt");

} // namespace

BENCHMARK_MAIN();

// What the software rasteriser refuses to draw, and bad input it survives.
#include <cmath>
#include <limits>

#include "engine/math/Clip.h"
#include "engine/render/tests/GSoftRasterizerTest.h"

namespace {

using softtest::Flat;
using softtest::MakeSurface;
using softtest::Quad;
using softtest::V;

constexpr uint16_t kWhite = 0xFFFF;

class SoftRefusals : public SoftRasterTest {
protected:
    // Repaints the back buffer, runs the draws inside one frame and counts the pixels that no
    // longer hold kBackground. The repaint makes the count belong to this call alone, and counting
    // waits for EndFrame.
    template <typename Draws> int ChangedBy(Draws draws) {
        Fill(kBackground);
        r->BeginFrame();
        draws();
        r->EndFrame();
        return Changed();
    }
    // A convex ring of n corners around (200, 200).
    static std::vector<GScreenVertex> Ring(int n) {
        std::vector<GScreenVertex> v;
        for (int i = 0; i < n; ++i) {
            // Angles grow clockwise on screen because y points down, the same winding as Quad.
            // Four corners would lie at (280, 200), (200, 280), (120, 200) and (200, 120).
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            v.push_back(V(200 + 80 * std::cos(a), 200 + 80 * std::sin(a), 1000, 0, 0));
        }
        return v;
    }
};

TEST_F(SoftRefusals, OnlyTexturesOf8To256TexelsWideHoldingTheirSquareAreDrawn) {
    struct Case {
        int width, height;
        bool drawn;
    };
    // A texture shorter than wide would be read past its end; a taller one is drawn from its top square.
    const Case cases[] = {{4, 4, false},    {512, 512, false}, {8, 8, true},
                          {256, 256, true}, {64, 32, false},   {32, 64, true}};
    for (const Case& c : cases) {
        auto texture = MakeSurface(c.width, c.height, kOpaqueTexture, [](int, int) { return kWhite; });
        ASSERT_NE(texture, nullptr);
        const int changed = ChangedBy([&] { Fan(Quad(100, 100, 40, 40, 1000), 1, texture.get()); });
        EXPECT_EQ(changed > 0, c.drawn) << c.width << "x" << c.height;
        // Refused or drawn, the texture must end with as many unlocks as locks.
        EXPECT_EQ(texture->lockDepth, 0u) << c.width << "x" << c.height;
    }
}

TEST_F(SoftRefusals, AFanWithMoreCornersThanTheClipBuffersIsRefused) {
    auto texture = Flat(8, kWhite);
    // The sizes straddle the limit: kClipBufferVertices corners still fit and one more does not.
    // The expectation below uses the same constant, so the boundary moves with it.
    for (int n : {3, kClipBufferVertices, kClipBufferVertices + 1, 1000}) {
        const int changed = ChangedBy([&] { Fan(Ring(n), 1, texture.get()); });
        EXPECT_EQ(changed > 0, n <= kClipBufferVertices) << n << " corners";
    }
}

TEST_F(SoftRefusals, PolygonsCoveringNoPixelDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<GScreenVertex> corners;
    };
    // The first quad runs from x 100.2 to 100.9 and the second from y 100.6 to 101.4. The corners
    // of the third shape lie on the line y = x.
    const Case cases[] = {
        {"narrower than a pixel", Quad(100.2f, 100, 0.7f, 40, 1000)},
        {"all corners on one row", Quad(100, 100.6f, 40, 0.8f, 1000)},
        {"no area", {V(100, 100, 1000, 0, 0), V(120, 120, 1000, 1, 0), V(140, 140, 1000, 1, 1)}},
        {"a corner not a number", {V(100, 100, 1000, 0, 0), V(nan, 100, 1000, 1, 0), V(140, 140, 1000, 1, 1)}},
        {"corners far off the screen",
         {V(-1e30f, -1e30f, 1000, 0, 0), V(1e30f, 0, 1000, 1, 0), V(0, 1e30f, 1000, 1, 1)}},
        {"two corners", {V(100, 100, 1000, 0, 0), V(140, 140, 1000, 1, 1)}},
    };
    auto texture = Flat(8, kWhite);
    for (const Case& c : cases) {
        EXPECT_EQ(ChangedBy([&] { Fan(c.corners, 1, texture.get()); }), 0) << c.what;
        // List sends the indices 0, 1, 2, 0, 2, 3 whatever it is given. With three corners the
        // second triangle names vertex 3, past the end, and has to be skipped. The two-corner case
        // goes in as an empty quad instead.
        EXPECT_EQ(ChangedBy([&] { List(c.corners.size() >= 3 ? c.corners : Quad(0, 0, 0, 0, 0), 1, texture.get()); }),
                  0)
            << c.what << " (list)";
    }
    EXPECT_EQ(texture->lockDepth, 0u);
}

TEST_F(SoftRefusals, CallsItDoesNotDrawAreIgnored) {
    auto texture = Flat(8, kWhite);
    const auto q = Quad(100, 100, 40, 40, 1000);
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(ChangedBy([&] { Fan(q, 1, nullptr); }), 0) << "no texture";
    EXPECT_EQ(ChangedBy([&] {
                  r->SetTexture(texture.get(), 0);
                  r->SetTexture(nullptr, 1); // the stage is not looked at
                  r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, q.data(), 4, kNoClipFlags);
              }),
              0)
        << "texture unset through another stage";
    EXPECT_EQ(ChangedBy([&] {
                  r->SetTexture(texture.get(), 0);
                  // A list is refused without indices and a fan is refused with them. Three
                  // vertices make one whole triangle, so the type and not the count is what turns
                  // the second call away.
                  r->DrawPrimitive(kLineList, kScreenVertexFormat, q.data(), 4, kNoClipFlags);
                  r->DrawPrimitive(kTriangleList, kScreenVertexFormat, q.data(), 3, kNoClipFlags);
                  r->DrawIndexedPrimitive(kTriangleFan, kScreenVertexFormat, q.data(), 4, kIndices, 6, kNoClipFlags);
              }),
              0)
        << "other primitive types";
    // Outside a frame: nothing is kept for the next one.
    Fan(q, 1, texture.get());
    // The frame itself draws nothing, so a changed pixel could only come from the fan issued
    // before BeginFrame.
    EXPECT_EQ(ChangedBy([] {}), 0) << "drawn outside a frame";
    EXPECT_EQ(texture->lockDepth, 0u);
}

TEST_F(SoftRefusals, ATriangleWithAnIndexPastTheVerticesIsSkipped) {
    auto texture = Flat(8, kWhite);
    const auto q = Quad(100, 100, 40, 40, 1000);
    // Four vertices allow indices 0 to 3, so the 4 spoils the second triangle and must not cost
    // the first.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 4};
    ChangedBy([&] {
        r->SetMode(1);
        r->SetTexture(texture.get(), 0);
        r->DrawIndexedPrimitive(kTriangleList, kScreenVertexFormat, q.data(), 4, kIndices, 6, kNoClipFlags);
    });
    EXPECT_EQ(Pixel(135, 105), kWhite); // the first triangle, above the diagonal
    EXPECT_EQ(Pixel(105, 135), kBackground);
}

TEST_F(SoftRefusals, PolygonsBeyondTheScratchMemoryAreDropped) {
    auto texture = Flat(8, kWhite);
    // Rows of small quads, far more than the frame's scratch memory holds.
    ChangedBy([&] {
        // The grid is 160 quads wide and 100 high, 640 by 400 pixels without overlap, so no later
        // quad can paint over an earlier gap. Pixel (1, 397) belongs to quad 15840, the first of
        // the bottom row that starts at y 396.
        for (int i = 0; i < 16000; ++i)
            Fan(Quad(static_cast<float>(i % 160 * 4), static_cast<float>(i / 160 * 4), 4, 4, 1000), 1, texture.get());
    });
    EXPECT_EQ(Pixel(1, 1), kWhite);        // among the first
    EXPECT_EQ(Pixel(1, 397), kBackground); // among the last, which did not fit
    EXPECT_EQ(texture->lockDepth, 0u);
}

TEST_F(SoftRefusals, FansWithTwoCoordinatePairsAreReadAtTheirOwnStride) {
    auto texture = Flat(8, kWhite);
    const std::vector<GScreenVertex2> q = {{100, 100, 1000, 1, 0xFFFFFFFF, 0xFF000000, 0, 0, 0, 0},
                                           {140, 100, 1000, 1, 0xFFFFFFFF, 0xFF000000, 1, 0, 0, 0},
                                           {140, 140, 1000, 1, 0xFFFFFFFF, 0xFF000000, 1, 1, 0, 0},
                                           {100, 140, 1000, 1, 0xFFFFFFFF, 0xFF000000, 0, 1, 0, 0}};
    // Read at the stride of the shorter GScreenVertex, the later corners would come from the wrong
    // bytes. The right answer is exactly 1600 pixels: opposite edges are 40 apart and only one of
    // each pair is painted.
    EXPECT_EQ(ChangedBy([&] {
                  r->SetMode(1);
                  r->SetTexture(texture.get(), 0);
                  r->DrawPrimitive(kTriangleFan, kScreenVertex2Format, q.data(), 4, kNoClipFlags);
              }),
              40 * 40);
}

} // namespace

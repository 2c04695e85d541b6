// A polygon's span works out its texture coordinates for many passes before
// it draws them; the pixels must be those of dividing just before each pass,
// also for spans longer than it works out at once and spans cut on the left.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/GSoftRasterizerPrimitives.h"

namespace {

int32_t Trunc(float f) {
    return static_cast<int32_t>(f); // the test's values are all in range
}

// The span as drawn one pass after another, each pass's two divisions just before it.
void PassByPass(const GSoftPolygon& p, const SoftRow& row, const SoftEdge (&at)[2]) {
    int32_t x0 = Trunc(at[0].x), x1 = Trunc(at[1].x), skipped = 0;
    if (x0 < row.left) {
        skipped = row.left - x0;
        x0 = row.left;
    }
    if (x1 > row.right) x1 = row.right;
    float w = at[0].w, u = at[0].u, v = at[0].v;
    SoftSpan s;
    s.texels = p.texels;
    s.screen = row.screen + x0;
    s.depth = row.depth + x0;
    s.z = static_cast<uint32_t>(Trunc(at[0].depth)) << 16;
    s.dz = p.depthStep;
    if (skipped) {
        const float f = static_cast<float>(skipped) / 16.0f;
        w += p.wStep16 * f;
        u += p.uStep16 * f;
        v += p.vStep16 * f;
        s.z += static_cast<uint32_t>(p.depthStep) * static_cast<uint32_t>(skipped);
    }
    s.u = Trunc(u * 65536.0f / w);
    s.v = Trunc(v * 65536.0f / w);
    for (int32_t remaining = x1 - x0; remaining > 0;) {
        w += p.wStep16;
        u += p.uStep16;
        v += p.vStep16;
        s.du = static_cast<int32_t>((static_cast<int64_t>(Trunc(u * 65536.0f / w)) - s.u) >> 4);
        s.dv = static_cast<int32_t>((static_cast<int64_t>(Trunc(v * 65536.0f / w)) - s.v) >> 4);
        const int n = remaining < 16 ? static_cast<int>(remaining) : 16;
        p.loop(s, n);
        remaining -= n;
    }
}

TEST(SoftPolygonSpan, CoordinatesWorkedOutAheadDrawWhatDividingPassByPassDraws) {
    std::mt19937 random(3);
    std::vector<uint16_t> texels(64 * 64);
    for (uint16_t& t : texels)
        t = static_cast<uint16_t>(random());
    constexpr int32_t kRow = 2100;
    const struct {
        int32_t width, cut; // span width and the columns cut off on its left
    } cases[] = {{1, 0},    {3, 0},    {16, 0},   {17, 0},    {1023, 0},   {1024, 0},
                 {1025, 0}, {1040, 0}, {2048, 0}, {1100, 37}, {2090, 1030}};
    for (int spanMode : {0, 2}) {
        GSoftPolygon polygon;
        polygon.texels = texels.data();
        polygon.loop = GetSpanLoop(spanMode, SizeClassOf(64), SpanPath::Plain);
        ASSERT_NE(polygon.loop, nullptr);
        // Perspective: 1/w falls across the span, so the divisions matter; depth falls so every pixel is drawn.
        polygon.depthStep = -3 * 65536 / 4;
        polygon.wStep16 = -0.004f;
        polygon.uStep16 = 5.3f;
        polygon.vStep16 = -1.7f;
        for (const auto& c : cases) {
            SoftEdge at[2];
            at[0].x = 4.0f;
            at[0].w = 9.5f;
            at[0].u = 310.0f;
            at[0].v = 2000.0f;
            at[0].depth = 65000.0f;
            at[1].x = at[0].x + static_cast<float>(c.width);
            std::vector<uint16_t> screens[2], depths[2];
            for (int k = 0; k < 2; ++k) {
                screens[k].assign(kRow, 0x1234);
                depths[k].assign(kRow, 0xFFFF);
                SoftRow row;
                row.screen = screens[k].data();
                row.depth = depths[k].data();
                row.left = 4 + c.cut;
                row.right = kRow;
                if (k == 0) {
                    PassByPass(polygon, row, at);
                } else {
                    polygon.DrawSpan(row, at);
                }
            }
            EXPECT_EQ(screens[1], screens[0]) << "mode " << spanMode << ", width " << c.width << ", cut " << c.cut;
            EXPECT_EQ(depths[1], depths[0]) << "mode " << spanMode << ", width " << c.width << ", cut " << c.cut;
            if (spanMode == 0)
                EXPECT_NE(depths[0][static_cast<size_t>(4 + c.width - 1)], 0xFFFF) << "the last pixel is drawn";
        }
    }
}

} // namespace

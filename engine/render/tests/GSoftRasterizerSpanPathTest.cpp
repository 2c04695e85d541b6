// The vector paths of the span loops against the plain one: the same pixels,
// depths and end state for every mode, size and pass length, and the same
// frames where spans are cut by the viewport, end at its right edge or are
// only a few pixels wide.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/render/GSoftRasterizerSpans.h"
#include "engine/render/tests/GSoftRasterizerTest.h"

namespace {

using softtest::MakeSurface;
using softtest::V;

constexpr SpanPath kVectorPaths[] = {SpanPath::Sse2, SpanPath::Avx2};

const char* Name(SpanPath p) {
    return p == SpanPath::Plain ? "plain" : p == SpanPath::Sse2 ? "sse2" : "avx2";
}

// Restores the path the processor gives when a test has forced one.
class ForcedPath {
public:
    ForcedPath() : before_(ActiveSpanPath()) {}
    ~ForcedPath() { ForceSpanPath(before_); }
    ForcedPath(const ForcedPath&) = delete;
    ForcedPath& operator=(const ForcedPath&) = delete;

private:
    SpanPath before_;
};

// One pass drawn over a screen and depth row with some room after it, so that
// a loop writing past its pixels shows.
struct PassResult {
    std::vector<uint16_t> screen, depth;
    SoftSpan end;
};

struct PassCase {
    uint32_t u, v, z;
    int32_t du, dv, dz;
};

PassResult RunPass(SoftSpanLoop loop, const std::vector<uint16_t>& texels, const std::vector<uint16_t>& screen,
                   const std::vector<uint16_t>& depth, const PassCase& c, int count) {
    PassResult r{screen, depth, {}};
    SoftSpan s;
    s.texels = texels.data();
    s.screen = r.screen.data() + 1;
    s.depth = r.depth.data() + 1;
    s.u = static_cast<int32_t>(c.u);
    s.v = static_cast<int32_t>(c.v);
    s.du = c.du;
    s.dv = c.dv;
    s.z = c.z;
    s.dz = c.dz;
    loop(s, count);
    r.end = s;
    return r;
}

TEST(SpanPaths, EveryPathDrawsWhatThePlainLoopDraws) {
    BuildSoftRasterTables();
    std::mt19937 random(7);
    // Texels of every alpha class: invisible, partly and fully visible; screen and depth anywhere.
    auto word = [&] { return static_cast<uint16_t>(random()); };
    std::vector<uint16_t> texels(256 * 256), screen(16 + 2), depth(16 + 2);
    for (uint16_t& t : texels)
        t = word();
    const PassCase cases[] = {
        {0, 0, 0x10000u, 0x8000, 0x4000, 0x2000},                                     // depth 1 everywhere nearer
        {0x7FFF0000u, 0x7FFF8000u, 0x7FF00000u, 0x13579, 0x2468A, 0},                 // coordinates wrap past 2^31
        {0xFFFF0000u, 0x00010000u, 0xFFFF0000u, -0x30000, 0x50000, 0},                // the farthest depth never passes
        {0x00123456u, 0x00654321u, 0x80000000u, -0x1111, 0x3333, -0x40000},           // depth falls through 0x8000
        {0x01000000u, 0xFF000000u, 0x00000000u, 0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF}, // depth wraps too
    };
    for (SpanPath path : kVectorPaths) {
        for (int mode = 0; mode < kSpanModes; ++mode) {
            for (int size = 0; size < kSpanSizes; ++size) {
                const SoftSpanLoop plain = GetSpanLoop(mode, size, SpanPath::Plain);
                const SoftSpanLoop loop = GetSpanLoop(mode, size, path);
                ASSERT_NE(loop, nullptr);
                for (const PassCase& c : cases) {
                    for (int count : {1, 2, 3, 7, 15, 16}) {
                        for (int round = 0; round < 4; ++round) {
                            for (uint16_t& p : screen)
                                p = word();
                            // Half the depths far, so that both sides of the test are met.
                            for (uint16_t& d : depth)
                                d = random() & 1 ? 0xFFFF : word();
                            const PassResult want = RunPass(plain, texels, screen, depth, c, count);
                            const PassResult got = RunPass(loop, texels, screen, depth, c, count);
                            const std::string where = std::string(Name(path)) + " mode " + std::to_string(mode) +
                                                      " size " + std::to_string(8 << size) + " count " +
                                                      std::to_string(count) + " u " + std::to_string(c.u);
                            ASSERT_EQ(got.screen, want.screen) << where;
                            ASSERT_EQ(got.depth, want.depth) << where;
                            ASSERT_EQ(got.end.u, want.end.u) << where;
                            ASSERT_EQ(got.end.v, want.end.v) << where;
                            ASSERT_EQ(got.end.z, want.end.z) << where;
                            ASSERT_EQ(got.end.screen - got.screen.data(), want.end.screen - want.screen.data())
                                << where;
                            ASSERT_EQ(got.end.depth - got.depth.data(), want.end.depth - want.depth.data()) << where;
                        }
                    }
                }
            }
        }
    }
}

TEST(SpanPaths, APathTheProcessorLacksFallsBackToOneItHas) {
    const ForcedPath restore;
    EXPECT_EQ(ForceSpanPath(SpanPath::Plain), SpanPath::Plain);
    // SSE2 is part of every x86-64 processor: a machine without AVX2 runs it.
    EXPECT_EQ(ForceSpanPath(SpanPath::Sse2), SpanPath::Sse2);
    const SpanPath best = ForceSpanPath(SpanPath::Avx2);
    EXPECT_TRUE(best == SpanPath::Avx2 || best == SpanPath::Sse2);
    EXPECT_EQ(ActiveSpanPath(), best);
}

// Whole frames drawn once per path, compared pixel for pixel.
class SpanPathFrames : public SoftRasterTest {
protected:
    // Many overlapping polygons in perspective and flat, in the given mode, over the viewport.
    void Crowd(int mode, GTextureSurface* texture) {
        std::mt19937 random(3);
        auto at = [&](int range) { return static_cast<float>(random() % static_cast<uint32_t>(range)); };
        r->BeginFrame();
        for (int i = 0; i < 120; ++i) {
            const float x = at(700) - 30, y = at(520) - 20, w = at(200) + 1, h = at(150) + 1;
            const float z = at(60000), rhw = 0.25f + at(100) / 100.0f;
            Fan({V(x, y, z, 0, 0, rhw), V(x + w, y + at(20), z, 2, 0, rhw * 0.7f), V(x + w, y + h, z, 2, 2, rhw),
                 V(x, y + h, z, 0, 2, rhw * 1.2f)},
                mode, texture);
        }
        r->EndFrame();
    }

    std::vector<uint16_t> Frame() {
        std::vector<uint16_t> pixels;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }
};

TEST_F(SpanPathFrames, ClippedNarrowAndEdgeSpansMatchThePlainLoopInEveryMode) {
    const ForcedPath restore;
    std::mt19937 random(11);
    std::vector<std::unique_ptr<GTextureSurface>> textures;
    for (int side = 8; side <= 256; side *= 2)
        textures.push_back(
            MakeSurface(side, side, kAlphaTexture, [&](int, int) { return static_cast<uint16_t>(random()); }));
    struct Shape {
        const char* what;
        std::vector<GScreenVertex> corners;
    };
    // Within the viewport (100, 100)-(400, 300) unless said.
    const std::vector<Shape> shapes = {
        {"cut on both sides, in perspective",
         {V(40, 120, 900, 0, 0, 1), V(470, 110, 700, 3, 0, 0.5f), V(460, 170, 600, 3, 2, 0.5f),
          V(50, 180, 800, 0, 2, 1)}},
        {"ending on the right edge",
         {V(380, 190, 500, 0, 0), V(400, 190, 500, 1, 0), V(400, 230, 500, 1, 1), V(380, 230, 500, 0, 1)}},
        {"one to three pixels wide",
         {V(200.2f, 200, 300, 0, 0), V(201.5f, 200, 300, 1, 0), V(203.9f, 240, 300, 1, 1), V(200.9f, 240, 300, 0, 1)}},
        {"a sliver narrowing to nothing", {V(250, 120, 400, 0, 0), V(266, 120, 400, 1, 0), V(250.5f, 290, 400, 0, 1)}},
        {"17 and 33 pixels, one past a pass",
         {V(120, 250, 200, 0, 0), V(137, 250, 200, 2, 0), V(153, 280, 200, 2, 2), V(120, 280, 200, 0, 2)}},
    };
    const int modes[] = {1, 2, 9, 10, 11, 12};
    for (int mode : modes) {
        std::vector<uint16_t> reference;
        for (SpanPath path : {SpanPath::Plain, SpanPath::Sse2, SpanPath::Avx2}) {
            const SpanPath used = ForceSpanPath(path);
            Fill(kBackground);
            game->SetViewport(plat::Rect{100, 100, 400, 300}, 6.0f, 2000.0f, 1.0f);
            r->BeginFrame();
            for (size_t i = 0; i < shapes.size(); ++i) {
                // Every texture size, and lists beside fans.
                GTextureSurface* texture = textures[i % textures.size()].get();
                if (i % 2 == 0) {
                    Fan(shapes[i].corners, mode, texture);
                } else {
                    r->SetMode(mode);
                    r->SetTexture(texture, 0);
                    const auto& c = shapes[i].corners;
                    const uint16_t indices[] = {0, 1, 2, 0, 2, static_cast<uint16_t>(c.size() - 1)};
                    r->DrawIndexedPrimitive(kTriangleList, kScreenVertexFormat, c.data(),
                                            static_cast<uint32_t>(c.size()), indices, c.size() > 3 ? 6 : 3,
                                            kNoClipFlags);
                }
            }
            // A second layer over the first, nearer in part, so the depth row decides pixel by pixel.
            Fan({V(60, 140, 650, 0, 0), V(420, 140, 250, 4, 0), V(420, 260, 250, 4, 3), V(60, 260, 650, 0, 3)}, mode,
                textures[5].get());
            r->EndFrame();
            if (path == SpanPath::Plain) {
                reference = Frame();
                ASSERT_GT(Changed(), 1000) << "mode " << mode;
            } else {
                const std::vector<uint16_t> frame = Frame();
                size_t first = 0;
                while (first < frame.size() && frame[first] == reference[first])
                    ++first;
                ASSERT_EQ(first, frame.size()) << "mode " << mode << " path " << Name(used) << ": first difference at ("
                                               << first % 640 << ", " << first / 640 << ")";
            }
        }
    }
}

TEST_F(SpanPathFrames, RowsDrawnOnSeveralThreadsGiveTheFrameOfOne) {
    auto texture =
        MakeSurface(64, 64, kAlphaTexture, [](int x, int y) { return static_cast<uint16_t>(x * 977 + y * 131); });
    struct Case {
        int mode;
        int lineSkip;
        float tint;
    };
    // Depth writes, blends, skipped rows and the tint all happen per row.
    for (const Case c : {Case{1, 0, 1.0f}, Case{10, 0, 1.0f}, Case{12, 1, 1.0f}, Case{9, 0, 0.6f}}) {
        gEngineGlobals->lineSkip = c.lineSkip;
        game->colourScale[0] = game->colourScale[1] = game->colourScale[2] = c.tint;
        std::vector<uint16_t> reference;
        for (int threads : {0, 1, 3, 7}) {
            r->SetDrawThreads(threads);
            Fill(kBackground);
            Crowd(c.mode, texture.get());
            const std::vector<uint16_t> frame = Frame();
            if (threads == 0) {
                reference = frame;
                ASSERT_GT(Changed(), 100000) << "mode " << c.mode;
                continue;
            }
            size_t first = 0;
            while (first < frame.size() && frame[first] == reference[first])
                ++first;
            ASSERT_EQ(first, frame.size())
                << "mode " << c.mode << " on " << threads << " threads: first difference at (" << first % 640 << ", "
                << first / 640 << ")";
        }
    }
    gEngineGlobals->lineSkip = 0;
}

} // namespace

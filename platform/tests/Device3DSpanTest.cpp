// The reference device's spans drawn eight pixels at a time against the same
// spans drawn pixel by pixel: the same target and depth buffer for every state
// the vector loop takes and for those beside it that it leaves alone, over
// triangles of every width, cut by the clip rectangle, with colours, depths
// and coordinates out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/detail/Device3DRaster.h"

namespace {

using namespace plat;
using namespace plat::detail;

constexpr int kWidth = 96, kHeight = 64;

struct State {
    const char* name;
    uint32_t zFunc;
    bool zWrite;
    bool alphaTest;
    uint32_t alphaFunc;
    bool fog;
    bool blend;
    uint32_t srcBlend, destBlend;
    bool keyed;
};

// Those the vector loop draws, then some it leaves to the plain loop.
const State kStates[] = {
    {"opaque walls", D3DCMP_LESSEQUAL, true, true, D3DCMP_GREATEREQUAL, true, false, 0, 0, false},
    {"lightmap pass", D3DCMP_EQUAL, false, true, D3DCMP_GREATEREQUAL, true, true, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR,
     false},
    {"no alpha test, no fog", D3DCMP_LESSEQUAL, true, false, D3DCMP_ALWAYS, false, false, 0, 0, false},
    {"keyed texture", D3DCMP_LESSEQUAL, false, true, D3DCMP_GREATEREQUAL, false, false, 0, 0, true},
    {"multiplied, no depth write", D3DCMP_LESSEQUAL, false, false, D3DCMP_ALWAYS, true, true, D3DBLEND_ZERO,
     D3DBLEND_SRCCOLOR, false},
    {"depth less (plain loop)", D3DCMP_LESS, true, true, D3DCMP_GREATEREQUAL, true, false, 0, 0, false},
    {"alpha greater (plain loop)", D3DCMP_LESSEQUAL, true, true, D3DCMP_GREATER, true, false, 0, 0, false},
    {"alpha blend (plain loop)", D3DCMP_LESSEQUAL, false, false, D3DCMP_ALWAYS, true, true, D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA, false},
};

struct Buffers {
    std::vector<uint16_t> target = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight);
};

class DeviceSpans : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(5);
        for (auto& t : texels)
            t = static_cast<uint16_t>(random());
        for (size_t i = 0; i < start.target.size(); ++i) {
            start.target[i] = static_cast<uint16_t>(random());
            // Some depths equal to what the triangles give, for the equal test.
            start.depth[i] = random() % 4 == 0 ? 32768 : static_cast<uint16_t>(random());
        }
    }
    void TearDown() override { UseSpanVectors(true); }

    RasterSetup Setup(const State& state, Buffers& b) {
        PixelFormat rgb565;
        rgb565.redMask = 0xF800;
        rgb565.greenMask = 0x07E0;
        rgb565.blueMask = 0x001F;
        PixelFormat argb4444;
        argb4444.alphaMask = 0xF000;
        argb4444.redMask = 0x0F00;
        argb4444.greenMask = 0x00F0;
        argb4444.blueMask = 0x000F;
        RasterSetup s;
        s.target = reinterpret_cast<uint8_t*>(b.target.data());
        s.targetPitch = kWidth * 2;
        s.targetDecode = DecodeTable(rgb565);
        s.red = PlaceOf(rgb565.redMask);
        s.green = PlaceOf(rgb565.greenMask);
        s.blue = PlaceOf(rgb565.blueMask);
        s.clip = Rect{3, 2, kWidth - 5, kHeight - 1};
        s.z = reinterpret_cast<uint8_t*>(b.depth.data());
        s.zPitch = kWidth * 2;
        s.zTest = true;
        s.zWrite = state.zWrite;
        s.zFunc = state.zFunc;
        s.alphaTest = state.alphaTest;
        s.alphaFunc = state.alphaFunc;
        s.alphaRef = 0x60;
        s.blend = state.blend;
        s.srcBlend = state.srcBlend;
        s.destBlend = state.destBlend;
        s.fog = state.fog;
        s.fogColour = 0xFF4080C0;
        s.colourKey = state.keyed;
        s.attrCount = kAttrCoords + 2;
        s.stageCount = 1;
        RasterStage& st = s.stages[0];
        st.colorOp = st.alphaOp = D3DTOP_MODULATE;
        st.colorArg1 = st.alphaArg1 = D3DTA_TEXTURE;
        st.colorArg2 = st.alphaArg2 = D3DTA_DIFFUSE;
        st.samples = true;
        st.texture.pixels = reinterpret_cast<const uint8_t*>(texels.data());
        st.texture.width = 16;
        st.texture.height = 8;
        st.texture.pitch = 32;
        st.texture.wrapMaskU = 15;
        st.texture.wrapMaskV = 7;
        st.texture.decode = DecodeTable(argb4444);
        st.texture.keyed = state.keyed;
        st.texture.keyLow = 0x2000;
        st.texture.keyHigh = 0x7FFF;
        return s;
    }

    // Triangles of many widths, some past the clip rectangle, with attributes
    // beyond their ranges at some corners; all drawn in one go.
    void Draw(const State& state, Buffers& b, uint32_t seed) {
        const RasterSetup s = Setup(state, b);
        std::mt19937 random(seed);
        auto between = [&](float low, float high) {
            return low + (high - low) * static_cast<float>(random() % 10000) / 10000.0f;
        };
        for (int n = 0; n < 60; ++n) {
            RasterVertex v[3];
            const float x = between(-10, kWidth + 10), y = between(-10, kHeight + 10);
            // Widths from under a pixel to past the target.
            const float size = n % 3 == 0 ? between(0.5f, 4) : n % 3 == 1 ? between(4, 24) : between(24, 140);
            for (int k = 0; k < 3; ++k) {
                v[k].x = x + between(-size, size);
                v[k].y = y + between(-size, size);
                const float q = n % 17 == 0 && k == 0 ? 0.0f : between(0.2f, 2.0f);
                v[k].a[kAttrZ] = n % 2 == 0 ? 32768.0f / 65535.0f : between(-0.2f, 1.2f);
                v[k].a[kAttrQ] = q;
                for (int c = 0; c < 4; ++c)
                    v[k].a[kAttrDiffuse + c] = between(-40, 300);
                v[k].a[kAttrFog] = k == 0 ? 255.0f : between(-20, 280);
                v[k].a[kAttrCoords] = between(-8, 8) * q;
                v[k].a[kAttrCoords + 1] = between(-8, 8) * q;
            }
            // Far-off coordinates on some, where the texel index is held.
            if (n % 11 == 0) v[1].a[kAttrCoords] = 1e9f;
            DrawTriangle(s, v[0], v[1], v[2]);
        }
    }

    std::vector<uint16_t> texels = std::vector<uint16_t>(16 * 8);
    Buffers start;
};

TEST_F(DeviceSpans, EightAtATimeDrawsWhatPixelByPixelDraws) {
    if (!UseSpanVectors(true)) GTEST_SKIP() << "no AVX2: the spans are drawn pixel by pixel only";
    for (const State& state : kStates) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            Buffers plain = start, vector = start;
            UseSpanVectors(false);
            Draw(state, plain, seed);
            UseSpanVectors(true);
            Draw(state, vector, seed);
            const std::string where = std::string(state.name) + ", seed " + std::to_string(seed);
            int changed = 0;
            for (size_t i = 0; i < plain.target.size(); ++i) {
                ASSERT_EQ(vector.target[i], plain.target[i]) << where << " at " << i % kWidth << ", " << i / kWidth;
                ASSERT_EQ(vector.depth[i], plain.depth[i]) << where << " at " << i % kWidth << ", " << i / kWidth;
                changed += plain.target[i] != start.target[i];
            }
            // The triangles drew something for the comparison to mean anything.
            EXPECT_GT(changed, 100) << where;
        }
    }
}

} // namespace

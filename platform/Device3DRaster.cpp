// The reference device's rasterisers: triangles by scanline with attribute
// planes, sampled at integer pixel coordinates with a top-left fill rule;
// lines stepped along their major axis; then one plain pixel pipeline for all.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/detail/Device3DRaster.h"

namespace plat::detail {
namespace {

// Channels hold 0..255 in 32-bit fields, so a sum or a small multiple of them can pass 255 without
// wrapping before it is clamped.
struct Colour {
    uint32_t r = 0, g = 0, b = 0, a = 0;
};

// a·b/255, rounded, for channels 0..255.
inline uint32_t Mul(uint32_t a, uint32_t b) {
    // Adding 128 rounds, and adding t >> 8 turns the division by 256 into one by 255. For 255 and
    // 255, t is 65153, plus 254 gives 65407, and the shift gives 255, so full times full stays
    // full.
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Held to 0..255 first, which also takes NaN to 0, then rounded: no branches.
inline uint32_t Channel(float v) {
    float c = v > 0.0f ? v : 0.0f;
    c = c < 255.0f ? c : 255.0f;
    // Adding a half before truncation rounds to nearest. The clamp above keeps the largest value
    // at 255.5, which truncates to 255, so the result never needs masking.
    return static_cast<uint32_t>(c + 0.5f);
}

// Depth 0..1 to 16 bits, rounded, the same way.
inline uint16_t Depth16(float z) {
    float c = z > 0.0f ? z : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return static_cast<uint16_t>(c * 65535.0f + 0.5f);
}

inline Colour FromArgb(uint32_t argb) {
    return Colour{(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24};
}

// Spreads one masked channel to 8 bits. The mask is taken as one unbroken run of bits, since the
// width is measured from its lowest to its highest set bit. The zero test must come first because
// the bit-counting builtins are undefined for zero.
uint32_t Expand(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    const int low = __builtin_ctz(mask);
    const int bits = 32 - __builtin_clz(mask) - low;
    uint32_t v = (value & mask) >> low;
    // Repeat the channel's bits down to 8 so that all ones stays all ones.
    uint32_t out = 0;
    // For a 5-bit channel holding 22, the first pass shifts left by 3 and gives 176; the second
    // has shift -2 and ors in 22 >> 2 = 5, giving 181. A channel wider than 8 bits takes one pass,
    // which keeps its top 8 bits.
    int filled = 0;
    while (filled < 8) {
        int shift = 8 - filled - bits;
        out |= shift >= 0 ? v << shift : v >> -shift;
        filled += bits;
    }
    return out & 0xFF;
}

// The incoming value is on the left and the stored or reference value on the right. Any code not
// listed, D3DCMP_ALWAYS among them, passes.
bool Compare(uint32_t func, uint32_t value, uint32_t reference) {
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < reference;
    case D3DCMP_EQUAL:
        return value == reference;
    case D3DCMP_LESSEQUAL:
        return value <= reference;
    case D3DCMP_GREATER:
        return value > reference;
    case D3DCMP_NOTEQUAL:
        return value != reference;
    case D3DCMP_GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

// Brings a texel index into 0..size - 1 for the address mode; size must be above zero. Modes other
// than clamp and mirror wrap.
inline int32_t Address(int32_t t, int32_t size, int32_t wrapMask, uint32_t mode) {
    if (mode == D3DTADDRESS_CLAMP) return t < 0 ? 0 : t >= size ? size - 1 : t;
    if (mode == D3DTADDRESS_MIRROR) {
        // The pattern repeats every two sizes, with the second half read backwards. With size 4,
        // index 5 gives 7 - 5 = 2, and index -1 becomes 7 and then 0, so the edge texel appears
        // twice in a row.
        int32_t period = 2 * size;
        int32_t m = t % period;
        if (m < 0) m += period;
        return m < size ? m : period - 1 - m;
    }
    // The mask also wraps negative indices, since -1 & 7 is 7. A zero mask means there is none to
    // use, and the remainder does the work: with size 3, index -1 leaves -1, which is raised to 2.
    if (wrapMask) return t & wrapMask;
    int32_t m = t % size;
    return m < 0 ? m + size : m;
}

inline int32_t TexelIndex(float coordinate, int32_t size) {
    // Far-off coordinates are held where the conversion stays defined.
    float f = coordinate * static_cast<float>(size);
    // Converting an out-of-range float to int is undefined, hence the hold at 2 to the power 24.
    // NaN fails both comparisons and comes through unchanged, so it needs the separate test that
    // follows.
    f = f < -16777216.0f ? -16777216.0f : f > 16777216.0f ? 16777216.0f : f;
    if (!(f == f)) f = 0.0f;
    int32_t i = static_cast<int32_t>(f);
    // The cast truncates toward zero, so negatives need correcting to get a floor: -0.25 casts to
    // 0, which is greater, and becomes -1. Without this, texel 0 would be two texels wide across
    // the origin.
    return static_cast<float>(i) > f ? i - 1 : i;
}

constexpr Colour kWhite{255, 255, 255, 255};

// The stage inputs in the order of their argument selectors.
enum Input { kDiffuse = 0, kCurrent = 1, kTexture = 2, kFactor = 3, kSpecularIn = 4, kInputs = 5 };

inline Colour Argument(uint32_t arg, const Colour* in) {
    const uint32_t select = arg & D3DTA_SELECTMASK;
    // A selector past the known inputs reads the current colour, which keeps the index inside the
    // array.
    Colour c = in[select < kInputs ? select : static_cast<uint32_t>(kCurrent)];
    // The complement includes alpha and comes before the replicate, so with both flags set every
    // channel holds the inverted alpha.
    if (arg & D3DTA_COMPLEMENT) c = Colour{255 - c.r, 255 - c.g, 255 - c.b, 255 - c.a};
    if (arg & D3DTA_ALPHAREPLICATE) c.r = c.g = c.b = c.a;
    return c;
}

// Works on one channel. An operation not listed hands back the current value, so such a stage
// leaves that channel as it was.
inline uint32_t Operate(uint32_t op, uint32_t a1, uint32_t a2, uint32_t current) {
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return Mul(a1, a2);
    case D3DTOP_MODULATE2X:
        // The product is rounded before it is doubled: 100 and 100 give 39 and then 78. The vector
        // and scalar fast paths handle plain modulate alone, so this case goes through Shade.
        return std::min<uint32_t>(255, 2 * Mul(a1, a2));
    case D3DTOP_MODULATE4X:
        return std::min<uint32_t>(255, 4 * Mul(a1, a2));
    case D3DTOP_ADD:
        return std::min<uint32_t>(255, a1 + a2);
    default:
        return current;
    }
}

// Gives the blend factor for one channel, where 255 stands for one. src and dst are that channel's
// own values, while srcAlpha is shared by the three colour channels. Unlisted factors count as
// one.
uint32_t Factor(uint32_t blend, uint32_t src, uint32_t srcAlpha, uint32_t dst) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return src;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - src;
    case D3DBLEND_SRCALPHA:
        return srcAlpha;
    case D3DBLEND_INVSRCALPHA:
        return 255 - srcAlpha;
    case D3DBLEND_DESTALPHA:
        return 255; // the target has no alpha: it reads as opaque
    case D3DBLEND_INVDESTALPHA:
        return 0;
    case D3DBLEND_DESTCOLOR:
        return dst;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - dst;
    default:
        return 255;
    }
}

inline uint32_t BlendChannel(const RasterSetup& s, uint32_t src, uint32_t srcAlpha, uint32_t dst) {
    // With both factors at one the sum can reach 510, so it is held at 255 before it is packed.
    return std::min<uint32_t>(255, Mul(src, Factor(s.srcBlend, src, srcAlpha, dst)) +
                                       Mul(dst, Factor(s.destBlend, src, srcAlpha, dst)));
}

// The pixel pipeline: depth test, texture stages, specular, fog, alpha test, blend, writes.
inline __attribute__((always_inline)) void Shade(const RasterSetup& s, const float* a, int32_t x, int32_t y) {
    // Shade does no clipping of its own: x and y must already lie inside the target and the depth
    // buffer. zp stays null when there is no depth buffer, and the write at the end checks for
    // that.
    uint16_t* zp = nullptr;
    uint16_t depth = 0;
    if (s.z) {
        zp = reinterpret_cast<uint16_t*>(s.z + static_cast<size_t>(y) * s.zPitch) + x;
        depth = Depth16(a[kAttrZ]);
        // A depth failure leaves before any texture work. With the test off, the new depth is
        // still computed because it may be written.
        if (s.zTest && !Compare(s.zFunc, depth, *zp)) return;
    }
    Colour in[kInputs];
    in[kDiffuse] = Colour{Channel(a[kAttrDiffuse]), Channel(a[kAttrDiffuse + 1]), Channel(a[kAttrDiffuse + 2]),
                          Channel(a[kAttrDiffuse + 3])};
    in[kCurrent] = in[kDiffuse];
    in[kTexture] = kWhite;
    in[kFactor] = FromArgb(s.textureFactor);
    if (s.specular || s.readsSpecular)
        in[kSpecularIn] =
            Colour{Channel(a[kAttrSpecular]), Channel(a[kAttrSpecular + 1]), Channel(a[kAttrSpecular + 2]), 255};
    else
        in[kSpecularIn] = Colour{0, 0, 0, 255};
    const float q = a[kAttrQ];
    // Coordinates change linearly across the screen together with q, and dividing by q at the
    // pixel undoes the perspective. A q of zero gives coordinates of zero instead of infinities.
    const float w = q != 0.0f ? 1.0f / q : 0.0f;
    for (int i = 0; i < s.stageCount; ++i) {
        const RasterStage& st = s.stages[i];
        // Reset for every stage, so that a stage without a texture reads white and not the texel
        // of the stage before.
        in[kTexture] = kWhite;
        if (st.samples && st.texture.pixels) {
            const RasterTexture& t = st.texture;
            const int c = kAttrCoords + 2 * static_cast<int>(st.coordSet);
            // A stage may name a coordinate set that the draw does not carry. It then samples at
            // 0, 0 instead of reading attributes beyond attrCount.
            const bool present = c + 1 < s.attrCount;
            const float u = present ? a[c] * w : 0.0f, v = present ? a[c + 1] * w : 0.0f;
            const int32_t tx = Address(TexelIndex(u, t.width), t.width, t.wrapMaskU, st.addressU);
            const int32_t ty = Address(TexelIndex(v, t.height), t.height, t.wrapMaskV, st.addressV);
            const uint16_t raw = reinterpret_cast<const uint16_t*>(t.pixels + static_cast<size_t>(ty) * t.pitch)[tx];
            // The key is matched on the raw 16-bit texel, before decoding, and both ends of the
            // range count. A match drops the whole pixel, whichever stage found it, with neither
            // colour nor depth written.
            if (s.colourKey && t.keyed && raw >= t.keyLow && raw <= t.keyHigh) return;
            in[kTexture] = FromArgb(t.decode[raw]);
        }
        // All four arguments are fetched before current is overwritten. They are copies, so the
        // alpha operation still sees the previous stage's result even when the colour operation
        // replaces it.
        const Colour c1 = Argument(st.colorArg1, in), c2 = Argument(st.colorArg2, in);
        const Colour a1 = Argument(st.alphaArg1, in), a2 = Argument(st.alphaArg2, in);
        Colour& current = in[kCurrent];
        current = Colour{Operate(st.colorOp, c1.r, c2.r, current.r), Operate(st.colorOp, c1.g, c2.g, current.g),
                         Operate(st.colorOp, c1.b, c2.b, current.b), Operate(st.alphaOp, a1.a, a2.a, current.a)};
    }
    Colour current = in[kCurrent];
    // Specular is added after the last stage and saturates. Alpha is left alone, so the alpha test
    // and blend see what the stages produced.
    if (s.specular) {
        current.r = std::min<uint32_t>(255, current.r + in[kSpecularIn].r);
        current.g = std::min<uint32_t>(255, current.g + in[kSpecularIn].g);
        current.b = std::min<uint32_t>(255, current.b + in[kSpecularIn].b);
    }
    if (s.fog) {
        // 255 means no fog and 0 means pure fog colour. The two products need no clamp: Mul(255,
        // f) is f, so their sum is at most f + (255 - f) = 255.
        const uint32_t f = Channel(a[kAttrFog]);
        if (f != 255) {
            const Colour fc = FromArgb(s.fogColour);
            current.r = Mul(current.r, f) + Mul(fc.r, 255 - f);
            current.g = Mul(current.g, f) + Mul(fc.g, 255 - f);
            current.b = Mul(current.b, f) + Mul(fc.b, 255 - f);
        }
    }
    // This comes before both writes, so a pixel that fails changes neither the colour nor the
    // depth buffer.
    if (s.alphaTest && !Compare(s.alphaFunc, current.a, s.alphaRef)) return;
    uint16_t* px = reinterpret_cast<uint16_t*>(s.target + static_cast<size_t>(y) * s.targetPitch) + x;
    if (s.blend) {
        // The decode table is indexed by the whole 16-bit pixel, and gives the target's channels
        // at 8 bits, the same scale as the source.
        const Colour d = FromArgb(s.targetDecode[*px]);
        current.r = BlendChannel(s, current.r, current.a, d.r);
        current.g = BlendChannel(s, current.g, current.a, d.g);
        current.b = BlendChannel(s, current.b, current.a, d.b);
    }
    *px = static_cast<uint16_t>(s.red.Put(current.r) | s.green.Put(current.g) | s.blue.Put(current.b));
    // Depth is written last, once the colour key and the alpha test have let the pixel through.
    // Writing it earlier would let invisible pixels hide what is drawn behind them later.
    if (zp && s.zWrite) *zp = depth;
}

// ---- One textured stage modulated by the diffuse colour ----
//
// Every world and figure draw uses this pipeline: the depth test, one stage
// that multiplies a wrapped power-of-two texture by the diffuse colour, fog,
// the alpha test and, for the lightmap pass, a blend. Its span is drawn by a
// loop generated for the state's depth and alpha functions, fog, blend and
// depth write, so that no state is looked at per pixel; the arithmetic is
// Shade's, step for step, and so are the pixels.

constexpr uint32_t kAnyFunc = 0;  // the function read from the state per pixel
// Neither this nor kAnyFunc equals a D3DCMP code, which run from 1 to 8, so both can share a
// template parameter with real functions.
constexpr uint32_t kNoTest = 100; // no alpha test

// The chosen comparison is fixed at compile time. Any other Func, kAnyFunc included, falls to
// Compare with the function held in the state, and the func argument matters in that case alone.
template <uint32_t Func> inline bool Passes(uint32_t func, uint32_t value, uint32_t reference) {
    if constexpr (Func == kNoTest)
        return true;
    else if constexpr (Func == D3DCMP_LESSEQUAL)
        return value <= reference;
    else if constexpr (Func == D3DCMP_EQUAL)
        return value == reference;
    else if constexpr (Func == D3DCMP_GREATEREQUAL)
        return value >= reference;
    else
        return Compare(func, value, reference);
}

using SpanRoutine = void (*)(const RasterSetup& s, float* a, const float* ddx, int n, int32_t x, int32_t end,
                             int32_t y);

// How the result meets the target: written, blended by the state's factors, or
// multiplied into it (factors zero and source colour: the lightmap pass).
enum class Meet { Write, Blend, Multiply };

// The attributes stepped per pixel: one coordinate set, or the draw's own count.
constexpr int kOneSet = kAttrCoords + 2, kAnyCount = 0;

// ---- The same eight pixels at a time ----
//
// For the states most draws use (depth test less-or-equal or equal, alpha test
// greater-or-equal or none, written or multiplied into the target) eight
// pixels go through the pipeline side by side in AVX2 registers. The
// attributes are still stepped one pixel after another, as above, so every
// pixel starts from the same values; every operation after that is the same
// IEEE or integer operation on each lane (no fused multiply-add: the target
// leaves it out), so the pixels are those of the loop above.

#define VESK_AVX2 __attribute__((target("avx2")))

bool HasAvx2() {
    __builtin_cpu_init(); // this may run before the constructors that would
    return __builtin_cpu_supports("avx2");
}

// Read by ModulateSpan for every span and changed through UseSpanVectors. It must not become true
// on a processor without AVX2, where the eight-pixel code would be an illegal instruction.
bool sVectors = HasAvx2();

// This must list just what ModulateEight implements. There, a depth function other than equal is
// treated as less-or-equal, and an alpha function other than greater-or-equal as no test, so
// widening this condition alone would draw wrong pixels without a compile error.
template <uint32_t ZFunc, uint32_t AlphaFunc, Meet Blend, int Count>
constexpr bool kVectorised = (ZFunc == D3DCMP_LESSEQUAL || ZFunc == D3DCMP_EQUAL) &&
                             (AlphaFunc == D3DCMP_GREATEREQUAL || AlphaFunc == kNoTest) &&
                             (Blend == Meet::Write || Blend == Meet::Multiply) && Count == kOneSet;

VESK_AVX2 inline __m256i ChannelOf(__m256 v) {
    // max and min give the second operand for NaN: the same as the tests in Channel.
    __m256 c = _mm256_max_ps(v, _mm256_setzero_ps());
    c = _mm256_min_ps(c, _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(c, _mm256_set1_ps(0.5f)));
}

// The lane version of Depth16. The two must stay equal to the last bit, or a later pass that tests
// for equal depth would miss pixels where one pass took the vector path and the other the scalar
// one.
VESK_AVX2 inline __m256i DepthOf(__m256 z) {
    __m256 c = _mm256_max_ps(z, _mm256_setzero_ps());
    c = _mm256_min_ps(c, _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
}

VESK_AVX2 inline __m256i MulOf(__m256i a, __m256i b) {
    // Inputs are 0..255, so the product is at most 65025 and fits a lane easily.
    const __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(a, b), _mm256_set1_epi32(128));
    return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
}

VESK_AVX2 inline __m256i TexelIndexOf(__m256 coordinate, int32_t size) {
    const __m256 f = _mm256_mul_ps(coordinate, _mm256_set1_ps(static_cast<float>(size)));
    const __m256 low = _mm256_set1_ps(-16777216.0f), high = _mm256_set1_ps(16777216.0f);
    // The three tests look at the unclamped f, so their order does not matter: a lane matches at
    // most one. NaN fails the two ordered comparisons and is caught by the unordered one.
    __m256 g = _mm256_blendv_ps(f, high, _mm256_cmp_ps(f, high, _CMP_GT_OQ));
    g = _mm256_blendv_ps(g, low, _mm256_cmp_ps(f, low, _CMP_LT_OQ));
    g = _mm256_blendv_ps(g, _mm256_setzero_ps(), _mm256_cmp_ps(f, f, _CMP_UNORD_Q));
    // Truncates toward zero as the scalar cast does. The comparison that follows yields all ones,
    // which is -1 as an integer, so adding it subtracts one in just those lanes.
    const __m256i i = _mm256_cvttps_epi32(g);
    // Toward minus infinity: one less where the truncation went up.
    return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), g, _CMP_GT_OQ)));
}

VESK_AVX2 inline __m256i Channel8(__m256i argb, int shift) {
    return _mm256_and_si256(_mm256_srli_epi32(argb, shift), _mm256_set1_epi32(0xFF));
}

VESK_AVX2 inline __m256i PutOf(const ChannelPlace& p, __m256i channel) {
    // Low bits are dropped first and the rest moved into place: with drop 3 and low 11, 200
    // becomes 25 and then 51200. The shift counts are shared by all lanes.
    const __m256i placed =
        _mm256_sll_epi32(_mm256_srl_epi32(channel, _mm_cvtsi32_si128(p.drop)), _mm_cvtsi32_si128(p.low));
    return _mm256_and_si256(placed, _mm256_set1_epi32(static_cast<int>(p.mask)));
}

// Attribute i of the eight pixels.
VESK_AVX2 inline __m256 Attribute(const float (*held)[kOneSet], __m256i lanes, int i) {
    // The lane offsets count floats from pixel 0 to the same attribute of each pixel, and the
    // scale of 4 turns them into bytes.
    return _mm256_i32gather_ps(&held[0][i], lanes, 4);
}

// 16-bit values of the lanes where mask is set over the 8 entries at to.
VESK_AVX2 inline void Store8(uint16_t* to, __m256i values, __m256i mask) {
    // Values are within 0..65535, so the unsigned pack does not alter them. The mask needs the
    // signed pack, which keeps -1 as 0xFFFF; the unsigned one would turn it into 0.
    const __m128i v = _mm_packus_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
    const __m128i m = _mm_packs_epi32(_mm256_castsi256_si128(mask), _mm256_extracti128_si256(mask, 1));
    auto* const p = reinterpret_cast<__m128i*>(to);
    // All eight entries are read and written back, the unset lanes with their old values. The
    // caller must therefore own the full run of eight, which ModulateSpan ensures by coming here
    // with at least eight pixels left.
    _mm_storeu_si128(p, _mm_blendv_epi8(_mm_loadu_si128(p), v, m));
}

// Pixels x .. x + 7 of the row; held[k] are pixel k's attributes.
template <uint32_t ZFunc, uint32_t AlphaFunc, bool ZWrite, bool Fog, Meet Blend>
VESK_AVX2 void ModulateEight(const RasterSetup& s, const float (*held)[kOneSet], uint16_t* zRow, uint16_t* row,
                             int32_t x) {
    const RasterTexture& t = s.stages[0].texture;
    const __m256i lanes =
        _mm256_setr_epi32(0, kOneSet, 2 * kOneSet, 3 * kOneSet, 4 * kOneSet, 5 * kOneSet, 6 * kOneSet, 7 * kOneSet);
    const __m256i depth = DepthOf(Attribute(held, lanes, kAttrZ));
    const __m256i stored = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zRow + x)));
    // AVX2 has no less-or-equal for integers, so greater-than is inverted. Both sides are 0..65535
    // in 32-bit lanes, where the signed comparison gives the right order.
    __m256i draw = ZFunc == D3DCMP_EQUAL ? _mm256_cmpeq_epi32(depth, stored)
                                         : _mm256_xor_si256(_mm256_cmpgt_epi32(depth, stored), _mm256_set1_epi32(-1));
    // Leaves when the depth test rejected every lane. Otherwise all eight are computed, and draw
    // decides at the end which are stored.
    if (_mm256_testz_si256(draw, draw)) return;
    const __m256i dr = ChannelOf(Attribute(held, lanes, kAttrDiffuse)),
                  dg = ChannelOf(Attribute(held, lanes, kAttrDiffuse + 1)),
                  db = ChannelOf(Attribute(held, lanes, kAttrDiffuse + 2)),
                  da = ChannelOf(Attribute(held, lanes, kAttrDiffuse + 3));
    const __m256 q = Attribute(held, lanes, kAttrQ);
    // Dividing by a zero q gives infinity, and the mask then clears it to 0, matching the scalar
    // test. The unordered comparison keeps NaN lanes as q != 0 does.
    const __m256 w =
        _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), q), _mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_NEQ_UQ));
    // Coordinate set 0 is read directly: this code runs with an attribute count of kOneSet, and
    // PickSpan has checked that the stage's set fits in it, which leaves set 0 as the one
    // possibility.
    const __m256i tx = _mm256_and_si256(TexelIndexOf(_mm256_mul_ps(Attribute(held, lanes, kAttrCoords), w), t.width),
                                        _mm256_set1_epi32(t.wrapMaskU));
    const __m256i ty =
        _mm256_and_si256(TexelIndexOf(_mm256_mul_ps(Attribute(held, lanes, kAttrCoords + 1), w), t.height),
                         _mm256_set1_epi32(t.wrapMaskV));
    alignas(32) int32_t offset[8];
    // Offsets are in bytes, with tx added twice because a texel takes two. Lanes that failed the
    // depth test are fetched too, so the wrap masks have to keep every lane inside the texture.
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                       _mm256_add_epi32(_mm256_mullo_epi32(ty, _mm256_set1_epi32(t.pitch)), _mm256_add_epi32(tx, tx)));
    // Texels are copied singly because the gather instruction reads four bytes, which for the last
    // texel would run two bytes past the texture.
    auto texel = [&](int k) {
        uint16_t v;
        std::memcpy(&v, t.pixels + offset[k], sizeof v);
        return static_cast<int>(v);
    };
    const __m256i raw =
        _mm256_setr_epi32(texel(0), texel(1), texel(2), texel(3), texel(4), texel(5), texel(6), texel(7));
    if (s.colourKey && t.keyed) {
        // Keys past 16 bits are held where the signed comparison still answers right.
        const __m256i low = _mm256_set1_epi32(static_cast<int>(std::min<uint32_t>(t.keyLow, 65536)));
        const __m256i high = _mm256_set1_epi32(static_cast<int>(std::min<uint32_t>(t.keyHigh, 65535)));
        const __m256i keyed = _mm256_andnot_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(low, raw), _mm256_cmpgt_epi32(raw, high)), _mm256_set1_epi32(-1));
        draw = _mm256_andnot_si256(keyed, draw);
    }
    // Each raw value is 0..65535 and the table has 65536 four-byte entries, so a 32-bit gather
    // stays inside it.
    const __m256i argb = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.decode), raw, 4);
    __m256i r = MulOf(Channel8(argb, 16), dr), g = MulOf(Channel8(argb, 8), dg), b = MulOf(Channel8(argb, 0), db);
    const __m256i alpha = MulOf(_mm256_srli_epi32(argb, 24), da);
    if constexpr (Fog) {
        // Unconditional: at 255 the blend gives the colour back (Mul(c, 255) is c, Mul(f, 0) is 0).
        const __m256i f = ChannelOf(Attribute(held, lanes, kAttrFog)),
                      rest = _mm256_sub_epi32(_mm256_set1_epi32(255), f);
        const Colour fog = FromArgb(s.fogColour);
        r = _mm256_add_epi32(MulOf(r, f), MulOf(_mm256_set1_epi32(static_cast<int>(fog.r)), rest));
        g = _mm256_add_epi32(MulOf(g, f), MulOf(_mm256_set1_epi32(static_cast<int>(fog.g)), rest));
        b = _mm256_add_epi32(MulOf(b, f), MulOf(_mm256_set1_epi32(static_cast<int>(fog.b)), rest));
    }
    // Lanes where the reference is greater than alpha are removed, which is greater-or-equal
    // stated the other way round.
    if constexpr (AlphaFunc == D3DCMP_GREATEREQUAL)
        draw = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(s.alphaRef)), alpha), draw);
    if constexpr (Blend == Meet::Multiply) {
        const __m256i target = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
        const __m256i d = _mm256_i32gather_epi32(reinterpret_cast<const int*>(s.targetDecode), target, 4);
        r = MulOf(Channel8(d, 16), r);
        g = MulOf(Channel8(d, 8), g);
        b = MulOf(Channel8(d, 0), b);
    }
    const __m256i pixel = _mm256_or_si256(_mm256_or_si256(PutOf(s.red, r), PutOf(s.green, g)), PutOf(s.blue, b));
    // draw by now combines the depth, colour key and alpha results. Colour and depth use the same
    // mask, so a rejected pixel keeps both old values.
    Store8(row + x, pixel, draw);
    if constexpr (ZWrite) Store8(zRow + x, depth, draw);
}

#undef VESK_AVX2

// Draws pixels x to end - 1 of row y. It relies on what PickSpan has checked and does not test
// again: a depth buffer, one textured stage, nonzero wrap masks and a coordinate set within the
// attributes. The caller's attrs are copied and left unstepped.
template <uint32_t ZFunc, uint32_t AlphaFunc, bool ZWrite, bool Fog, Meet Blend, int Count>
void ModulateSpan(const RasterSetup& s, float* attrs, const float* ddx, int n, int32_t x, int32_t end, int32_t y) {
    const RasterStage& st = s.stages[0];
    const RasterTexture& t = st.texture;
    auto* const zRow = reinterpret_cast<uint16_t*>(s.z + static_cast<size_t>(y) * s.zPitch);
    auto* const row = reinterpret_cast<uint16_t*>(s.target + static_cast<size_t>(y) * s.targetPitch);
    const int c = kAttrCoords + 2 * static_cast<int>(st.coordSet);
    const bool keyTest = s.colourKey && t.keyed;
    const Colour fog = FromArgb(s.fogColour);
    // The attributes in locals, which the compiler keeps in registers and steps side by side.
    constexpr int kHeld = Count == kAnyCount ? kMaxAttrs : Count;
    // With a fixed count the loops have a constant length. Otherwise the whole of kMaxAttrs is
    // copied, which DrawTriangle's zero-filled arrays allow, and the first n are stepped.
    const int stepped = Count == kAnyCount ? n : Count;
    float held[kHeld], step[kHeld];
    for (int i = 0; i < kHeld; ++i) {
        held[i] = attrs[i];
        step[i] = ddx[i];
    }
    if constexpr (kVectorised<ZFunc, AlphaFunc, Blend, Count>) {
        if (sVectors) {
            // Each group leaves held stepped to the new x, so the scalar loop carries on with the
            // remainder. From 10 to 29, two groups reach 26 and the loop below draws 26, 27 and
            // 28.
            for (; end - x >= 8; x += 8) {
                float eight[8][kOneSet];
                for (auto& pixel : eight) {
                    std::memcpy(pixel, held, sizeof pixel);
                    for (int i = 0; i < kOneSet; ++i)
                        held[i] += step[i];
                }
                ModulateEight<ZFunc, AlphaFunc, ZWrite, Fog, Blend>(s, eight, zRow, row, x);
            }
        }
    }
    for (; x < end; ++x) {
        // Stepped on every way out of the pixel below.
        struct Next {
            float* held;
            const float* step;
            int count;
            // A destructor is used so that every continue below still advances the attributes. A
            // pixel that skipped this would shift the texture and depth of the rest of the row.
            ~Next() {
                for (int i = 0; i < (Count == kAnyCount ? count : Count); ++i)
                    held[i] += step[i];
            }
        } next{held, step, stepped};
        const float* const a = held;
        const uint16_t depth = Depth16(a[kAttrZ]);
        if (!Passes<ZFunc>(s.zFunc, depth, zRow[x])) continue;
        const uint32_t dr = Channel(a[kAttrDiffuse]), dg = Channel(a[kAttrDiffuse + 1]),
                       db = Channel(a[kAttrDiffuse + 2]), da = Channel(a[kAttrDiffuse + 3]);
        const float q = a[kAttrQ];
        const float w = q != 0.0f ? 1.0f / q : 0.0f;
        // Masking replaces Address here, which is valid because PickSpan admits wrapped stages
        // with nonzero masks and sends the others to Shade.
        const int32_t tx = TexelIndex(a[c] * w, t.width) & t.wrapMaskU;
        const int32_t ty = TexelIndex(a[c + 1] * w, t.height) & t.wrapMaskV;
        const uint16_t raw = reinterpret_cast<const uint16_t*>(t.pixels + static_cast<size_t>(ty) * t.pitch)[tx];
        if (keyTest && raw >= t.keyLow && raw <= t.keyHigh) continue;
        const uint32_t texel = t.decode[raw];
        uint32_t r = Mul((texel >> 16) & 0xFF, dr), g = Mul((texel >> 8) & 0xFF, dg), b = Mul(texel & 0xFF, db);
        const uint32_t alpha = Mul(texel >> 24, da);
        if constexpr (Fog) {
            const uint32_t f = Channel(a[kAttrFog]);
            if (f != 255) {
                r = Mul(r, f) + Mul(fog.r, 255 - f);
                g = Mul(g, f) + Mul(fog.g, 255 - f);
                b = Mul(b, f) + Mul(fog.b, 255 - f);
            }
        }
        if (!Passes<AlphaFunc>(s.alphaFunc, alpha, s.alphaRef)) continue;
        uint16_t* const px = row + x;
        // The source alpha in the factors is the product of texel and diffuse alpha, untouched by
        // fog.
        if constexpr (Blend == Meet::Blend) {
            const Colour d = FromArgb(s.targetDecode[*px]);
            r = BlendChannel(s, r, alpha, d.r);
            g = BlendChannel(s, g, alpha, d.g);
            b = BlendChannel(s, b, alpha, d.b);
        } else if constexpr (Blend == Meet::Multiply) {
            // BlendChannel with those factors: min(255, Mul(src, 0) + Mul(dst, src)), and Mul(src, 0) is 0.
            const Colour d = FromArgb(s.targetDecode[*px]);
            r = Mul(d.r, r);
            g = Mul(d.g, g);
            b = Mul(d.b, b);
        }
        *px = static_cast<uint16_t>(s.red.Put(r) | s.green.Put(g) | s.blue.Put(b));
        if constexpr (ZWrite) zRow[x] = depth;
    }
}

// Every other state: Shade, pixel by pixel.
void ShadedSpan(const RasterSetup& s, float* a, const float* ddx, int n, int32_t x, int32_t end, int32_t y) {
    // Steps the caller's array in place, so its contents are used up on return. DrawTriangle fills
    // it afresh for every row.
    for (; x < end; ++x) {
        Shade(s, a, x, y);
        for (int i = 0; i < n; ++i)
            a[i] += ddx[i];
    }
}

// The last of a chain of pickers, each turning one piece of run-time state into a template
// argument. Together they instantiate 3 depth, 3 alpha, 2 depth-write, 2 fog, 3 blend and 2 count
// choices, or 216 routines, so one more choice anywhere multiplies the code size.
template <uint32_t ZFunc, uint32_t AlphaFunc, bool ZWrite, bool Fog, Meet Blend>
SpanRoutine PickCount(const RasterSetup& s) {
    if (s.attrCount == kOneSet) return ModulateSpan<ZFunc, AlphaFunc, ZWrite, Fog, Blend, kOneSet>;
    return ModulateSpan<ZFunc, AlphaFunc, ZWrite, Fog, Blend, kAnyCount>;
}

template <uint32_t ZFunc, uint32_t AlphaFunc, bool ZWrite, bool Fog> SpanRoutine PickBlend(const RasterSetup& s) {
    if (!s.blend) return PickCount<ZFunc, AlphaFunc, ZWrite, Fog, Meet::Write>(s);
    // This pair alone is recognised as multiplication. Destination colour with zero gives the same
    // product but goes through the general blend.
    if (s.srcBlend == D3DBLEND_ZERO && s.destBlend == D3DBLEND_SRCCOLOR)
        return PickCount<ZFunc, AlphaFunc, ZWrite, Fog, Meet::Multiply>(s);
    return PickCount<ZFunc, AlphaFunc, ZWrite, Fog, Meet::Blend>(s);
}

template <uint32_t ZFunc, uint32_t AlphaFunc> SpanRoutine PickWrites(const RasterSetup& s) {
    if (s.zWrite)
        return s.fog ? PickBlend<ZFunc, AlphaFunc, true, true>(s) : PickBlend<ZFunc, AlphaFunc, true, false>(s);
    return s.fog ? PickBlend<ZFunc, AlphaFunc, false, true>(s) : PickBlend<ZFunc, AlphaFunc, false, false>(s);
}

template <uint32_t ZFunc> SpanRoutine PickAlpha(const RasterSetup& s) {
    // With the test off, the state's alpha function must be ignored, so this is checked before the
    // function is looked at.
    if (!s.alphaTest) return PickWrites<ZFunc, kNoTest>(s);
    return s.alphaFunc == D3DCMP_GREATEREQUAL ? PickWrites<ZFunc, D3DCMP_GREATEREQUAL>(s)
                                              : PickWrites<ZFunc, kAnyFunc>(s);
}

// Multiplication gives the same result either way round, so both argument orders match. An
// argument carrying a complement or replicate flag differs from the bare selector and fails, which
// sends the draw to Shade.
bool Reads(uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t a, uint32_t b) {
    return op == D3DTOP_MODULATE && ((arg1 == a && arg2 == b) || (arg1 == b && arg2 == a));
}

// Chooses the row routine for a whole triangle. Anything that does not match the single modulated
// stage exactly gets ShadedSpan, which handles every state, so a missed match costs speed and not
// correctness.
SpanRoutine PickSpan(const RasterSetup& s) {
    if (!s.z || !s.zTest || s.specular || s.stageCount != 1) return ShadedSpan;
    const RasterStage& st = s.stages[0];
    const RasterTexture& t = st.texture;
    // In the first stage the current colour is the diffuse one.
    for (uint32_t other : {D3DTA_DIFFUSE, D3DTA_CURRENT}) {
        if (!Reads(st.colorOp, st.colorArg1, st.colorArg2, D3DTA_TEXTURE, other)) continue;
        for (uint32_t otherAlpha : {D3DTA_DIFFUSE, D3DTA_CURRENT}) {
            if (!Reads(st.alphaOp, st.alphaArg1, st.alphaArg2, D3DTA_TEXTURE, otherAlpha)) continue;
            // Any mode other than clamp and mirror counts as wrapping, as in Address. A zero mask
            // has to be refused, because masking with it would read texel 0 everywhere.
            const bool wraps = st.addressU != D3DTADDRESS_CLAMP && st.addressU != D3DTADDRESS_MIRROR &&
                               st.addressV != D3DTADDRESS_CLAMP && st.addressV != D3DTADDRESS_MIRROR &&
                               t.wrapMaskU != 0 && t.wrapMaskV != 0;
            // The same bound Shade uses for a missing coordinate set. Shade substitutes zero
            // there, while ModulateSpan reads the slots without asking.
            const bool coords = kAttrCoords + 2 * static_cast<int>(st.coordSet) + 1 < s.attrCount;
            if (!st.samples || !t.pixels || !wraps || !coords) return ShadedSpan;
            switch (s.zFunc) {
            case D3DCMP_LESSEQUAL:
                return PickAlpha<D3DCMP_LESSEQUAL>(s);
            case D3DCMP_EQUAL:
                return PickAlpha<D3DCMP_EQUAL>(s);
            default:
                return PickAlpha<kAnyFunc>(s);
            }
        }
    }
    return ShadedSpan;
}

} // namespace

// Works out how to pack an 8-bit channel into a mask. For 0x07E0, low is 5 and the width is 6, so
// drop is 2. A width of 8 or more drops nothing, and a zero mask returns the defaults before the
// undefined bit counts.
ChannelPlace PlaceOf(uint32_t mask) {
    ChannelPlace p;
    if (!mask) return p;
    p.low = __builtin_ctz(mask);
    const int bits = 32 - __builtin_clz(mask) - p.low;
    p.drop = 8 - std::min(bits, 8);
    p.mask = mask;
    return p;
}

// Returns a table of 65536 ARGB values for the format's four masks, built on first request and
// shared afterwards. The cache owns it and does not release it, so callers may keep the pointer
// and must not free it.
const uint32_t* DecodeTable(const PixelFormat& format) {
    struct Entry {
        PixelFormat format;
        std::unique_ptr<uint32_t[]> table;
    };
    static std::mutex mutex;
    // Allocated and not destroyed, so tables stay usable while other static objects are torn down
    // at exit. Growing the vector moves the owning pointers but not the tables they point to.
    static std::vector<Entry>* cache = new std::vector<Entry>;
    // Held through the search and the building, so two threads asking for the same format end up
    // with one table.
    std::lock_guard<std::mutex> lock(mutex);
    for (const Entry& e : *cache)
        if (e.format.redMask == format.redMask && e.format.greenMask == format.greenMask &&
            e.format.blueMask == format.blueMask && e.format.alphaMask == format.alphaMask)
            return e.table.get();
    auto table = std::make_unique<uint32_t[]>(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        // A format without alpha has to read as opaque. Expand would return 0 for the empty mask,
        // making the texture fully transparent.
        uint32_t alpha = format.alphaMask ? Expand(v, format.alphaMask) : 255;
        table[v] = alpha << 24 | Expand(v, format.redMask) << 16 | Expand(v, format.greenMask) << 8 |
                   Expand(v, format.blueMask);
    }
    cache->push_back(Entry{format, std::move(table)});
    return cache->back().table.get();
}

void DrawTriangle(const RasterSetup& s, const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2) {
    if (s.fill == D3DFILL_POINT) {
        DrawPoint(s, v0);
        DrawPoint(s, v1);
        DrawPoint(s, v2);
        return;
    }
    if (s.fill == D3DFILL_WIREFRAME) {
        DrawLine(s, v0, v1);
        DrawLine(s, v1, v2);
        DrawLine(s, v2, v0);
        return;
    }
    const float dx1 = v1.x - v0.x, dy1 = v1.y - v0.y, dx2 = v2.x - v0.x, dy2 = v2.y - v0.y;
    const float area = dx1 * dy2 - dx2 * dy1; // positive: clockwise on the screen (y grows downwards)
    // Zero area would divide by zero in the gradients below. NaN compares unequal to zero and
    // passes the first test, so the finite check is what stops bad coordinates.
    if (!(area != 0.0f) || !std::isfinite(area)) return;
    if ((s.cull == D3DCULL_CW && area > 0) || (s.cull == D3DCULL_CCW && area < 0)) return;

    const int n = s.attrCount;
    float base[kMaxAttrs] = {}, ddx[kMaxAttrs] = {}, ddy[kMaxAttrs] = {};
    for (int i = 0; i < n; ++i) {
        // In flat shading the slots from the diffuse colour up to the coordinates keep the first
        // vertex's values with zero gradients. Depth, q and the coordinates still vary.
        const bool flatColour = s.flat && i >= kAttrDiffuse && i < kAttrCoords;
        const float a0 = v0.a[i];
        const float da1 = flatColour ? 0.0f : v1.a[i] - a0, da2 = flatColour ? 0.0f : v2.a[i] - a0;
        base[i] = a0;
        // Solves the plane through the three vertices. With corners (0,0), (10,0), (0,10) and
        // values 0, 50, 0, area is 100, ddx is 50 * 10 / 100 = 5 and ddy is 0, so the value
        // reaches 50 at x = 10.
        ddx[i] = (da1 * dy2 - da2 * dy1) / area;
        ddy[i] = (da2 * dx1 - da1 * dx2) / area;
    }

    const RasterVertex* v[3] = {&v0, &v1, &v2};
    const float minY = std::min({v0.y, v1.y, v2.y}), maxY = std::max({v0.y, v1.y, v2.y});
    // Rows are sampled at whole y, the top included and the bottom not. From 2.3 to 5, rows 3 and
    // 4 are drawn, and a triangle starting at 5 takes row 5.
    const float top = std::max(std::ceil(minY), static_cast<float>(s.clip.top));
    const float bottom = std::min(std::ceil(maxY), static_cast<float>(s.clip.bottom));
    float attrs[kMaxAttrs] = {};
    // The state does not change within a triangle, so the routine is picked once and not per row.
    const SpanRoutine span = PickSpan(s);
    for (int32_t y = static_cast<int32_t>(top); static_cast<float>(y) < bottom; ++y) {
        const float fy = static_cast<float>(y);
        float left = 0, right = 0;
        int crossings = 0;
        for (int e = 0; e < 3; ++e) {
            const RasterVertex* a = v[e];
            const RasterVertex* b = v[(e + 1) % 3];
            // A horizontal edge has no single crossing and would divide by zero below. The two
            // other edges bound the row.
            if (a->y == b->y) continue;
            // Ordering the ends by y makes two triangles that share an edge compute its x from the
            // same operands in the same order. Their rows then meet without a gap or a doubled
            // pixel, whatever direction each one lists the edge in.
            if (a->y > b->y) std::swap(a, b);
            if (fy < a->y || fy >= b->y) continue; // half-open: a shared edge's row goes to one side only
            const float x = a->x + (fy - a->y) * (b->x - a->x) / (b->y - a->y);
            if (crossings == 0) {
                left = right = x;
            } else {
                left = std::min(left, x);
                right = std::max(right, x);
            }
            ++crossings;
        }
        if (crossings < 2) continue;
        // The left end is included and the right end is not: a row from 3.0 to 7.0 covers 3 to 6,
        // and the neighbour begins at 7. Clipping moves xs itself, so the attributes below are
        // taken at the clipped start.
        const float xs = std::max(std::ceil(left), static_cast<float>(s.clip.left));
        const float xe = std::min(std::ceil(right), static_cast<float>(s.clip.right));
        if (!(xs < xe)) continue;
        // Evaluated from the planes afresh on each row, so rounding from stepping builds up along
        // one row at most and does not carry down the triangle.
        for (int i = 0; i < n; ++i)
            attrs[i] = base[i] + ddx[i] * (xs - v0.x) + ddy[i] * (fy - v0.y);
        // Both ends are whole numbers inside the clip rectangle here. Only the attributes in use are stepped.
        span(s, attrs, ddx, n, static_cast<int32_t>(xs), static_cast<int32_t>(xe), y);
    }
}

namespace {
TriangleRoutine sTriangleRoutine = DrawTriangle;
} // namespace

TriangleRoutine SetTriangleRoutine(TriangleRoutine routine) {
    // Null restores DrawTriangle, so the stored routine can be called without a check. The
    // previous one is returned so that a caller can put it back.
    const TriangleRoutine before = sTriangleRoutine;
    sTriangleRoutine = routine ? routine : DrawTriangle;
    return before;
}

TriangleRoutine CurrentTriangleRoutine() {
    return sTriangleRoutine;
}

bool UseSpanVectors(bool on) {
    const bool before = sVectors;
    // Asking for vectors on a processor without AVX2 leaves them off. The return value is the
    // earlier setting, not whether the request took effect.
    sVectors = on && HasAvx2();
    return before;
}

void DrawLine(const RasterSetup& s, const RasterVertex& v0, const RasterVertex& v1) {
    const float dx = v1.x - v0.x, dy = v1.y - v0.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    // Long lines are walked only as far as the target reaches.
    const float length = std::min(std::max(std::fabs(dx), std::fabs(dy)), 65536.0f);
    // Rounding up keeps a step from exceeding one pixel along the longer axis, up to the length
    // cap. A length of 4.5 gives 5 steps and 6 samples, both ends included.
    const int steps = static_cast<int>(std::ceil(length));
    const int n = s.attrCount;
    float attrs[kMaxAttrs];
    for (int k = 0; k <= steps; ++k) {
        // When both ends coincide there are no steps, and t is set to 0 to avoid 0/0. The loop
        // still runs once and draws one pixel.
        const float t = steps ? static_cast<float>(k) / static_cast<float>(steps) : 0.0f;
        // Adding a half and taking the floor rounds to the nearest pixel for negative positions
        // too, and matches DrawPoint.
        const float x = std::floor(v0.x + dx * t + 0.5f), y = std::floor(v0.y + dy * t + 0.5f);
        // Pixels outside the clip are skipped without ending the walk, since the line may still
        // enter the rectangle further on.
        if (x < static_cast<float>(s.clip.left) || x >= static_cast<float>(s.clip.right) ||
            y < static_cast<float>(s.clip.top) || y >= static_cast<float>(s.clip.bottom))
            continue;
        for (int i = 0; i < n; ++i) {
            const bool flatColour = s.flat && i >= kAttrDiffuse && i < kAttrCoords;
            // q is interpolated along with the rest, so Shade's division by it gives lines the
            // same perspective correction as triangles.
            attrs[i] = flatColour ? v0.a[i] : v0.a[i] + (v1.a[i] - v0.a[i]) * t;
        }
        Shade(s, attrs, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
}

void DrawPoint(const RasterSetup& s, const RasterVertex& v) {
    const float x = std::floor(v.x + 0.5f), y = std::floor(v.y + 0.5f);
    // The test asks for being inside and negates the answer, so a NaN position, which fails every
    // comparison, is rejected before the casts below.
    if (!(x >= static_cast<float>(s.clip.left) && x < static_cast<float>(s.clip.right) &&
          y >= static_cast<float>(s.clip.top) && y < static_cast<float>(s.clip.bottom)))
        return;
    Shade(s, v.a, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

} // namespace plat::detail

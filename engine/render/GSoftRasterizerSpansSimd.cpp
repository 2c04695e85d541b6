// The inner loops in vector registers: a pass of 16 pixels computes its
// coordinates, depths and texel indices side by side, tests the depth row for
// all of them at once and writes the pixels that pass with a mask. Each pixel
// of a pass touches only its own screen and depth entries, so doing them
// together gives exactly what the plain loop gives one after another. The
// texels are still fetched one by one (a vector gather is no faster for 16-bit
// texels and would read past the texture's last one). The alpha-blend modes
// look three tables up per pixel and stay with the plain loops; shorter passes
// too.
#include <cstdint>

#include "engine/render/GSoftRasterizerSpanPixels.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define VESK_SPANS_X86 1
#endif

namespace softspan {

#ifdef VESK_SPANS_X86

namespace {

constexpr int Log2(int n) {
    int l = 0;
    while ((1 << l) < n)
        ++l;
    return l;
}

// The coordinates wrap as the plain loop's sums do: all arithmetic is modulo 2^32.
struct PassStart {
    uint32_t u, v, z, du, dv, dz;
    explicit PassStart(const SoftSpan& s)
        : u(static_cast<uint32_t>(s.u)), v(static_cast<uint32_t>(s.v)), z(s.z), du(static_cast<uint32_t>(s.du)),
          dv(static_cast<uint32_t>(s.dv)), dz(static_cast<uint32_t>(s.dz)) {}
};

void FinishPass(SoftSpan& s, const PassStart& p) {
    s.u = static_cast<int32_t>(p.u + 16 * p.du);
    s.v = static_cast<int32_t>(p.v + 16 * p.dv);
    s.z = p.z + 16 * p.dz;
    s.screen += 16;
    s.depth += 16;
}

// ---- SSE2: 4 coordinates or 8 pixels to a register ----

inline __m128i Ramp4(uint32_t value, uint32_t step) {
    return _mm_set_epi32(static_cast<int>(value + 3 * step), static_cast<int>(value + 2 * step),
                         static_cast<int>(value + step), static_cast<int>(value));
}

// ((u >> 16) & (N - 1)) | (((v >> 16) & (N - 1)) * N); the masks make logical and arithmetic shifts agree.
template <int N> inline __m128i Index4(__m128i u, __m128i v) {
    constexpr int kShift = 16 - Log2(N);
    return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(u, 16), _mm_set1_epi32(N - 1)),
                        _mm_and_si128(_mm_srli_epi32(v, kShift), _mm_set1_epi32((N - 1) * N)));
}

// The top 16 bits of each z; sign-extended first so that the saturating pack keeps them exactly.
inline __m128i Depth8(__m128i z0, __m128i z1) {
    return _mm_packs_epi32(_mm_srai_epi32(z0, 16), _mm_srai_epi32(z1, 16));
}

// Unsigned a < b, lane by lane (SSE2 compares 16-bit lanes signed only).
inline __m128i Below8(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    return _mm_cmplt_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
}

inline __m128i Select8(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The texels of 8 indices held in the low halves of two registers' 32-bit lanes.
inline __m128i Fetch8(const uint16_t* texels, __m128i i0, __m128i i1) {
    __m128i t = _mm_cvtsi32_si128(texels[_mm_extract_epi16(i0, 0)]);
    t = _mm_insert_epi16(t, texels[_mm_extract_epi16(i0, 2)], 1);
    t = _mm_insert_epi16(t, texels[_mm_extract_epi16(i0, 4)], 2);
    t = _mm_insert_epi16(t, texels[_mm_extract_epi16(i0, 6)], 3);
    t = _mm_insert_epi16(t, texels[_mm_extract_epi16(i1, 0)], 4);
    t = _mm_insert_epi16(t, texels[_mm_extract_epi16(i1, 2)], 5);
    t = _mm_insert_epi16(t, texels[_mm_extract_epi16(i1, 4)], 6);
    t = _mm_insert_epi16(t, texels[_mm_extract_epi16(i1, 6)], 7);
    return t;
}

// ((t & half) + (s & half)) >> 1 & half without the 17th bit: half of each plus the carry of their low bits.
inline __m128i Half8(__m128i t, __m128i s, __m128i half) {
    const __m128i a = _mm_and_si128(t, half), b = _mm_and_si128(s, half);
    const __m128i carry = _mm_and_si128(_mm_and_si128(a, b), _mm_set1_epi16(1));
    return _mm_and_si128(_mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(a, 1), _mm_srli_epi16(b, 1)), carry), half);
}

template <int Mode, int N> void Sse2Loop(SoftSpan& s, int count) {
    if (count != 16) {
        PlainLoop<Mode, N>(s, count);
        return;
    }
    const PassStart p(s);
    const __m128i u4 = _mm_set1_epi32(static_cast<int>(4 * p.du)), v4 = _mm_set1_epi32(static_cast<int>(4 * p.dv)),
                  z4 = _mm_set1_epi32(static_cast<int>(4 * p.dz));
    __m128i u = Ramp4(p.u, p.du), v = Ramp4(p.v, p.dv), z = Ramp4(p.z, p.dz);
    for (int half = 0; half < 2; ++half) {
        const __m128i u1 = _mm_add_epi32(u, u4), v1 = _mm_add_epi32(v, v4), z1 = _mm_add_epi32(z, z4);
        const __m128i depth = Depth8(z, z1);
        uint16_t* const depthRow = s.depth + 8 * half;
        uint16_t* const screen = s.screen + 8 * half;
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depthRow));
        const __m128i pass = Below8(depth, row);
        const int passing = _mm_movemask_epi8(pass);
        if (passing != 0) {
            const __m128i t = Fetch8(s.texels, Index4<N>(u, v), Index4<N>(u1, v1));
            auto* const out = reinterpret_cast<__m128i*>(screen);
            if constexpr (Mode == 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(depthRow), Select8(pass, depth, row));
            if constexpr (Mode == 5) {
                const __m128i behind = _mm_loadu_si128(out);
                const __m128i halfMask = _mm_set1_epi16(static_cast<short>(gSoftRasterTables.halfMask));
                _mm_storeu_si128(out, Select8(pass, Half8(t, behind, halfMask), behind));
            } else if (passing == 0xFFFF) {
                _mm_storeu_si128(out, t);
            } else {
                _mm_storeu_si128(out, Select8(pass, t, _mm_loadu_si128(out)));
            }
        }
        u = _mm_add_epi32(u1, u4);
        v = _mm_add_epi32(v1, v4);
        z = _mm_add_epi32(z1, z4);
    }
    FinishPass(s, p);
}

// ---- AVX2: 8 coordinates or 16 pixels to a register ----

#define VESK_AVX2 __attribute__((target("avx2")))

VESK_AVX2 inline __m256i Ramp8(uint32_t value, uint32_t step) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(value)),
                            _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step)), lanes));
}

template <int N> VESK_AVX2 inline __m256i Index8(__m256i u, __m256i v) {
    constexpr int kShift = 16 - Log2(N);
    return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(u, 16), _mm256_set1_epi32(N - 1)),
                           _mm256_and_si256(_mm256_srli_epi32(v, kShift), _mm256_set1_epi32((N - 1) * N)));
}

VESK_AVX2 inline __m256i Half16(__m256i t, __m256i s, __m256i half) {
    const __m256i a = _mm256_and_si256(t, half), b = _mm256_and_si256(s, half);
    const __m256i carry = _mm256_and_si256(_mm256_and_si256(a, b), _mm256_set1_epi16(1));
    return _mm256_and_si256(_mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(a, 1), _mm256_srli_epi16(b, 1)), carry),
                            half);
}

// Four texels of the indices at i put together in a 64-bit word.
inline uint64_t Four(const uint16_t* texels, const uint32_t* i) {
    return uint64_t{texels[i[0]]} | uint64_t{texels[i[1]]} << 16 | uint64_t{texels[i[2]]} << 32 |
           uint64_t{texels[i[3]]} << 48;
}

// The texels of 16 indices, fetched one by one and put together four to a
// word in general registers, which have more room for it than the vector
// unit. The words go into the vector by register: storing them and loading
// the vector would stall, as a load cannot take its bytes from four stores.
// Forced inline: left to itself the compiler calls it, and every pass pays
// for the call and for passing the index registers.
VESK_AVX2 __attribute__((always_inline)) inline __m256i Fetch16(const uint16_t* texels, __m256i i0, __m256i i1) {
    alignas(32) uint32_t index[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), i0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), i1);
    const auto word = [&](int w) { return static_cast<long long>(Four(texels, index + 4 * w)); };
    const __m128i lo = _mm_insert_epi64(_mm_cvtsi64_si128(word(0)), word(1), 1);
    const __m128i hi = _mm_insert_epi64(_mm_cvtsi64_si128(word(2)), word(3), 1);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

template <int Mode, int N> VESK_AVX2 void Avx2Loop(SoftSpan& s, int count) {
    if (count != 16) {
        PlainLoop<Mode, N>(s, count);
        return;
    }
    const PassStart p(s);
    const __m256i u0 = Ramp8(p.u, p.du), v0 = Ramp8(p.v, p.dv), z0 = Ramp8(p.z, p.dz);
    const __m256i u1 = _mm256_add_epi32(u0, _mm256_set1_epi32(static_cast<int>(8 * p.du)));
    const __m256i v1 = _mm256_add_epi32(v0, _mm256_set1_epi32(static_cast<int>(8 * p.dv)));
    const __m256i z1 = _mm256_add_epi32(z0, _mm256_set1_epi32(static_cast<int>(8 * p.dz)));
    // The pack works within 128-bit halves: put the four runs of 4 depths back in pixel order.
    const __m256i depth =
        _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_srai_epi32(z0, 16), _mm256_srai_epi32(z1, 16)), 0xD8);
    auto* const depthRow = reinterpret_cast<__m256i*>(s.depth);
    const __m256i row = _mm256_loadu_si256(depthRow);
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i pass = _mm256_cmpgt_epi16(_mm256_xor_si256(row, bias), _mm256_xor_si256(depth, bias));
    const uint32_t passing = static_cast<uint32_t>(_mm256_movemask_epi8(pass));
    if (passing != 0) {
        const __m256i t = Fetch16(s.texels, Index8<N>(u0, v0), Index8<N>(u1, v1));
        auto* const out = reinterpret_cast<__m256i*>(s.screen);
        if constexpr (Mode == 0) _mm256_storeu_si256(depthRow, _mm256_blendv_epi8(row, depth, pass));
        if constexpr (Mode == 5) {
            const __m256i behind = _mm256_loadu_si256(out);
            const __m256i halfMask = _mm256_set1_epi16(static_cast<short>(gSoftRasterTables.halfMask));
            _mm256_storeu_si256(out, _mm256_blendv_epi8(behind, Half16(t, behind, halfMask), pass));
        } else if (passing == 0xFFFFFFFFu) {
            _mm256_storeu_si256(out, t);
        } else {
            _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), t, pass));
        }
    }
    FinishPass(s, p);
}

#undef VESK_AVX2

template <template <int, int> class Pick, int Mode> SoftSpanLoop BySize(int sizeClass) {
    switch (sizeClass) {
    case 0:
        return Pick<Mode, 8>::loop;
    case 1:
        return Pick<Mode, 16>::loop;
    case 2:
        return Pick<Mode, 32>::loop;
    case 3:
        return Pick<Mode, 64>::loop;
    case 4:
        return Pick<Mode, 128>::loop;
    case 5:
        return Pick<Mode, 256>::loop;
    default:
        return nullptr;
    }
}

// The modes the vector loops draw: the copies and the half-and-half blend.
template <template <int, int> class Pick> SoftSpanLoop ByMode(int spanMode, int sizeClass) {
    switch (spanMode) {
    case 0:
        return BySize<Pick, 0>(sizeClass);
    case 1:
        return BySize<Pick, 1>(sizeClass);
    case 5:
        return BySize<Pick, 5>(sizeClass);
    default:
        return nullptr;
    }
}

template <int Mode, int N> struct PickSse2 { static constexpr SoftSpanLoop loop = Sse2Loop<Mode, N>; };
template <int Mode, int N> struct PickAvx2 { static constexpr SoftSpanLoop loop = Avx2Loop<Mode, N>; };

} // namespace

SoftSpanLoop Sse2SpanLoop(int spanMode, int sizeClass) {
    return ByMode<PickSse2>(spanMode, sizeClass);
}

SoftSpanLoop Avx2SpanLoop(int spanMode, int sizeClass) {
    return ByMode<PickAvx2>(spanMode, sizeClass);
}

bool HasAvx2() {
    __builtin_cpu_init(); // may run before the constructors that would
    return __builtin_cpu_supports("avx2");
}

bool HasSse2() {
    return true; // every x86-64 processor
}

#else

SoftSpanLoop Sse2SpanLoop(int, int) {
    return nullptr;
}

SoftSpanLoop Avx2SpanLoop(int, int) {
    return nullptr;
}

bool HasAvx2() {
    return false;
}

bool HasSse2() {
    return false;
}

#endif

} // namespace softspan

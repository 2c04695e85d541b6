#include "online/services/BigIntWords.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace QenAPI::bigint {

namespace {
constexpr size_t kKaratsubaFrom = 17;
} // namespace

int CompareWords(const uint32_t* a, size_t na, const uint32_t* b, size_t nb) {
    if (na != nb) return na < nb ? -1 : 1;
    for (size_t i = na; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

namespace {
inline uint64_t Load64(const uint32_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store64(uint32_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}
} // namespace

// Both run two words at a time (the words are little-endian); each pair is
// read before it is written, so r may be a.
uint32_t AddWords(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb) {
    uint64_t carry = 0;
    size_t i = 0;
#if defined(__x86_64__)
    unsigned char c = 0;
    for (; i + 2 <= nb; i += 2) {
        unsigned long long sum;
        c = _addcarry_u64(c, Load64(a + i), Load64(b + i), &sum);
        Store64(r + i, sum);
    }
    carry = c;
#else
    for (; i + 2 <= nb; i += 2) {
        const unsigned __int128 sum = static_cast<unsigned __int128>(Load64(a + i)) + Load64(b + i) + carry;
        Store64(r + i, static_cast<uint64_t>(sum));
        carry = static_cast<uint64_t>(sum >> 64);
    }
#endif
    for (; i < nb; ++i) {
        carry += uint64_t(a[i]) + b[i];
        r[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    for (; i < na && carry; ++i) {
        carry += a[i];
        r[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    if (r != a)
        for (; i < na; ++i)
            r[i] = a[i];
    return static_cast<uint32_t>(carry);
}

uint32_t SubWords(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb) {
    uint64_t borrow = 0;
    size_t i = 0;
#if defined(__x86_64__)
    unsigned char c = 0;
    for (; i + 2 <= nb; i += 2) {
        unsigned long long d;
        c = _subborrow_u64(c, Load64(a + i), Load64(b + i), &d);
        Store64(r + i, d);
    }
    borrow = c;
#else
    for (; i + 2 <= nb; i += 2) {
        const unsigned __int128 d = static_cast<unsigned __int128>(Load64(a + i)) - Load64(b + i) - borrow;
        Store64(r + i, static_cast<uint64_t>(d));
        borrow = static_cast<uint64_t>(d >> 64) & 1;
    }
#endif
    for (; i < nb; ++i) {
        const uint64_t d = uint64_t(a[i]) - b[i] - borrow;
        r[i] = static_cast<uint32_t>(d);
        borrow = (d >> 63) & 1;
    }
    for (; i < na && borrow; ++i) {
        const uint64_t d = uint64_t(a[i]) - borrow;
        r[i] = static_cast<uint32_t>(d);
        borrow = (d >> 63) & 1;
    }
    if (r != a)
        for (; i < na; ++i)
            r[i] = a[i];
    return static_cast<uint32_t>(borrow);
}

void MulWords(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb) {
    std::memset(r, 0, (na + nb) * sizeof(uint32_t));
    for (size_t i = 0; i < na; ++i) {
        const uint64_t ai = a[i];
        if (ai == 0) continue;
        uint64_t carry = 0;
        uint32_t* ri = r + i;
        for (size_t j = 0; j < nb; ++j) {
            carry += ai * b[j] + ri[j];
            ri[j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        ri[nb] = static_cast<uint32_t>(carry);
    }
}

size_t WorkWords(size_t n) {
    // Each level keeps the product of the two differences and the differences
    // (2n words), two spare words, and recurses on half the size.
    if (n < kKaratsubaFrom) return 0;
    if (n & 1) return WorkWords(n - 1);
    return 2 * n + 2 + WorkWords(n / 2);
}

namespace {

// r[at ..) += a[0 .. n); the carry runs up to the end of r (rn words).
void AddAt(uint32_t* r, size_t rn, size_t at, const uint32_t* a, size_t n) {
    uint32_t carry = AddWords(r + at, r + at, n, a, n);
    for (size_t k = at + n; carry && k < rn; ++k) {
        const uint64_t sum = uint64_t(r[k]) + carry;
        r[k] = static_cast<uint32_t>(sum);
        carry = static_cast<uint32_t>(sum >> 32);
    }
}

// r[at ..) += a[0 .. n) * w.
void AddMulWordAt(uint32_t* r, size_t rn, size_t at, const uint32_t* a, size_t n, uint32_t w) {
    if (w == 0) return;
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        carry += uint64_t(a[i]) * w + r[at + i];
        r[at + i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    for (size_t k = at + n; carry && k < rn; ++k) {
        carry += r[k];
        r[k] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
}

// d = |x - y| over n words; true when x < y.
bool AbsDiff(uint32_t* d, const uint32_t* x, const uint32_t* y, size_t n) {
    if (CompareWords(x, n, y, n) >= 0) {
        SubWords(d, x, n, y, n);
        return false;
    }
    SubWords(d, y, n, x, n);
    return true;
}

} // namespace

namespace {

// Operand scanning over a fixed limb count, unrolled whole; the first row
// sets the product instead of adding to zeros.
template <size_t N> void LimbProduct(uint64_t* z, const uint64_t* x, const uint64_t* y) {
    {
        const unsigned __int128 x0 = x[0];
        uint64_t carry = 0;
#pragma GCC unroll 16
        for (size_t j = 0; j < N; ++j) {
            const unsigned __int128 t = x0 * y[j] + carry;
            z[j] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        z[N] = carry;
    }
#pragma GCC unroll 16
    for (size_t i = 1; i < N; ++i) {
        const unsigned __int128 xi = x[i];
        uint64_t carry = 0;
        uint64_t* zi = z + i;
#pragma GCC unroll 16
        for (size_t j = 0; j < N; ++j) {
            const unsigned __int128 t = xi * y[j] + zi[j] + carry;
            zi[j] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        zi[N] = carry;
    }
}

// The square: each cross product once, doubled, then the diagonal added.
template <size_t N> void LimbSquare(uint64_t* z, const uint64_t* x) {
    for (size_t k = 0; k < 2 * N; ++k)
        z[k] = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i + 1 < N; ++i) {
        const unsigned __int128 xi = x[i];
        uint64_t carry = 0;
#pragma GCC unroll 16
        for (size_t j = i + 1; j < N; ++j) {
            const unsigned __int128 t = xi * x[j] + z[i + j] + carry;
            z[i + j] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        z[i + N] = carry;
    }
    uint64_t top = 0;
    for (size_t k = 0; k < 2 * N; ++k) {
        const uint64_t v = z[k];
        z[k] = v << 1 | top;
        top = v >> 63;
    }
    uint64_t carry = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i < N; ++i) {
        const unsigned __int128 square = static_cast<unsigned __int128>(x[i]) * x[i];
        const unsigned __int128 low = static_cast<unsigned __int128>(z[2 * i]) + static_cast<uint64_t>(square) + carry;
        z[2 * i] = static_cast<uint64_t>(low);
        const unsigned __int128 high = static_cast<unsigned __int128>(z[2 * i + 1]) +
                                       static_cast<uint64_t>(square >> 64) + static_cast<uint64_t>(low >> 64);
        z[2 * i + 1] = static_cast<uint64_t>(high);
        carry = static_cast<uint64_t>(high >> 64);
    }
}

} // namespace

void MulWordsFast(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb) {
    // Pairs of words as 64-bit limbs (the words are little-endian), each
    // product 128 bits wide: the same schoolbook product in a quarter of the
    // multiplications.
    constexpr size_t kMaxLimbs = (kKaratsubaFrom - 1) / 2; // 16 words
    if (na > 2 * kMaxLimbs || nb > 2 * kMaxLimbs || na < 2 || nb < 2) {
        MulWords(r, a, na, b, nb);
        return;
    }
    const size_t la = (na + 1) / 2, lb = (nb + 1) / 2;
    if (na == 2 * kMaxLimbs && nb == 2 * kMaxLimbs) {
        uint64_t x[kMaxLimbs], y[kMaxLimbs], z[2 * kMaxLimbs];
        std::memcpy(x, a, sizeof x);
        if (a == b) {
            LimbSquare<kMaxLimbs>(z, x);
        } else {
            std::memcpy(y, b, sizeof y);
            LimbProduct<kMaxLimbs>(z, x, y);
        }
        std::memcpy(r, z, sizeof z);
        return;
    }
    uint64_t x[kMaxLimbs] = {}, y[kMaxLimbs] = {}, z[2 * kMaxLimbs] = {};
    std::memcpy(x, a, na * sizeof(uint32_t));
    std::memcpy(y, b, nb * sizeof(uint32_t));
    for (size_t i = 0; i < la; ++i) {
        const unsigned __int128 xi = x[i];
        unsigned __int128 carry = 0;
        uint64_t* zi = z + i;
        for (size_t j = 0; j < lb; ++j) {
            carry += xi * y[j] + zi[j];
            zi[j] = static_cast<uint64_t>(carry);
            carry >>= 64;
        }
        zi[lb] = static_cast<uint64_t>(carry);
    }
    std::memcpy(r, z, (na + nb) * sizeof(uint32_t));
}

void KaratsubaWords(uint32_t* r, const uint32_t* a, const uint32_t* b, size_t n, uint32_t* work) {
    if (n < kKaratsubaFrom) {
        MulWordsFast(r, a, n, b, n);
        return;
    }
    if (n & 1) {
        // The even part first, then the top words added in.
        const size_t m = n - 1;
        KaratsubaWords(r, a, b, m, work);
        r[2 * m] = 0;
        r[2 * m + 1] = 0;
        AddMulWordAt(r, 2 * n, m, a, m, b[m]);
        AddMulWordAt(r, 2 * n, m, b, m, a[m]);
        const uint64_t top = uint64_t(a[m]) * b[m];
        const uint32_t topWords[2] = {static_cast<uint32_t>(top), static_cast<uint32_t>(top >> 32)};
        AddAt(r, 2 * n, 2 * m, topWords, 2);
        return;
    }
    const size_t h = n / 2;
    uint32_t* mid = work; // 2h words
    uint32_t* da = work + 2 * h;
    uint32_t* db = work + 3 * h;
    uint32_t* rest = work + 4 * h + 2;
    // A square keeps squaring: both differences are |a0 - a1|, and their
    // product is always taken away.
    const bool square = a == b;
    const bool negA = AbsDiff(da, a, a + h, h);
    const bool negB = square ? !negA : AbsDiff(db, b + h, b, h);
    KaratsubaWords(mid, da, square ? da : db, h, rest);
    KaratsubaWords(r, a, b, h, rest);                 // low halves
    KaratsubaWords(r + 2 * h, a + h, b + h, h, rest); // high halves
    // middle = low + high + (a0 - a1)(b1 - b0), at word h.
    uint32_t* sum = da; // 2h + 1 words over the differences, no longer needed
    sum[2 * h] = AddWords(sum, r, 2 * h, r + 2 * h, 2 * h);
    if (negA == negB) {
        AddAt(sum, 2 * h + 1, 0, mid, 2 * h);
    } else {
        SubWords(sum, sum, 2 * h + 1, mid, 2 * h);
    }
    AddAt(r, 2 * n, h, sum, 2 * h + 1);
}

} // namespace QenAPI::bigint

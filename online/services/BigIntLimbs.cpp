#include "online/services/BigIntLimbs.h"

#include <algorithm>

namespace QenAPI::bigint {

void LimbColumns(uint64_t* z, const uint64_t* x, size_t nx, const uint64_t* y, size_t ny, size_t from, size_t to) {
    // The low and high halves of the column's products summed apart, two
    // short carry chains instead of one long one.
    unsigned __int128 carry = 0;
    for (size_t k = from; k < to; ++k) {
        // i + j = k with i < nx and j < ny.
        const size_t lo = k + 1 > ny ? k + 1 - ny : 0;
        const size_t hi = std::min(k + 1, nx);
        const uint64_t* yk = y + k;
        unsigned __int128 low = carry, high = 0;
#pragma GCC unroll 4
        for (size_t i = lo; i < hi; ++i) {
            const unsigned __int128 p = static_cast<unsigned __int128>(x[i]) * yk[-static_cast<ptrdiff_t>(i)];
            low += static_cast<uint64_t>(p);
            high += static_cast<uint64_t>(p >> 64);
        }
        z[k - from] = static_cast<uint64_t>(low);
        carry = (low >> 64) + high;
    }
}

namespace {

// Karatsuba's split from this many limbs (even counts), the columns below:
// below 32 limbs the split measured no faster than the columns.
constexpr size_t kKaratsubaLimbs = 32;
constexpr size_t kMaxKaratsubaLimbs = 128;

uint64_t AddLimbs(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n, uint64_t carry) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned __int128 sum = static_cast<unsigned __int128>(a[i]) + b[i] + carry;
        r[i] = static_cast<uint64_t>(sum);
        carry = static_cast<uint64_t>(sum >> 64);
    }
    return carry;
}

uint64_t SubLimbs(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    uint64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned __int128 d = static_cast<unsigned __int128>(a[i]) - b[i] - borrow;
        r[i] = static_cast<uint64_t>(d);
        borrow = static_cast<uint64_t>(d >> 64) & 1;
    }
    return borrow;
}

// d = |x - y|; true when x < y.
bool AbsDiff(uint64_t* d, const uint64_t* x, const uint64_t* y, size_t n) {
    size_t i = n;
    while (i > 0 && x[i - 1] == y[i - 1])
        --i;
    const bool less = i > 0 && x[i - 1] < y[i - 1];
    SubLimbs(d, less ? y : x, less ? x : y, n);
    return less;
}

// Work: 2n + 1 limbs for this level, and the same for each level below.
void KaratsubaLimbs(uint64_t* z, const uint64_t* x, const uint64_t* y, size_t n, uint64_t* work) {
    if (n < kKaratsubaLimbs || n % 2) {
        LimbColumns(z, x, n, y, n, 0, 2 * n);
        return;
    }
    const size_t h = n / 2;
    uint64_t* dx = work;
    uint64_t* dy = work + h;
    uint64_t* mid = work + 2 * h + 1;
    uint64_t* rest = mid + 2 * h;
    const bool negX = AbsDiff(dx, x, x + h, h);
    const bool negY = AbsDiff(dy, y + h, y, h);
    KaratsubaLimbs(mid, dx, dy, h, rest);
    KaratsubaLimbs(z, x, y, h, rest);
    KaratsubaLimbs(z + 2 * h, x + h, y + h, h, rest);
    // The middle, low + high + (x0 - x1)(y1 - y0), added at limb h.
    uint64_t* sum = work; // 2h + 1 limbs over the differences
    sum[2 * h] = AddLimbs(sum, z, z + 2 * h, 2 * h, 0);
    if (negX == negY)
        sum[2 * h] += AddLimbs(sum, sum, mid, 2 * h, 0);
    else
        sum[2 * h] -= SubLimbs(sum, sum, mid, 2 * h);
    uint64_t carry = AddLimbs(z + h, z + h, sum, 2 * h + 1, 0);
    for (size_t k = 3 * h + 1; carry && k < 2 * n; ++k) {
        z[k] += carry;
        carry = z[k] == 0;
    }
}

} // namespace

void LimbMul(uint64_t* z, const uint64_t* x, const uint64_t* y, size_t n) {
    if (n > kMaxKaratsubaLimbs) {
        LimbColumns(z, x, n, y, n, 0, 2 * n);
        return;
    }
    uint64_t work[4 * kMaxKaratsubaLimbs + 16];
    KaratsubaLimbs(z, x, y, n, work);
}

void LimbSquare(uint64_t* z, const uint64_t* x, size_t n) {
    // Each cross product once and the column's sum doubled, then the
    // diagonal; halves summed apart as in the columns above.
    unsigned __int128 carry = 0;
    for (size_t k = 0; k + 1 < 2 * n; ++k) {
        const size_t lo = k + 1 > n ? k + 1 - n : 0;
        const uint64_t* xk = x + k;
        unsigned __int128 low = 0, high = 0;
#pragma GCC unroll 4
        for (size_t i = lo; 2 * i < k; ++i) {
            const unsigned __int128 p = static_cast<unsigned __int128>(x[i]) * xk[-static_cast<ptrdiff_t>(i)];
            low += static_cast<uint64_t>(p);
            high += static_cast<uint64_t>(p >> 64);
        }
        low = 2 * low + carry;
        high *= 2;
        if (k % 2 == 0) {
            const unsigned __int128 d = static_cast<unsigned __int128>(x[k / 2]) * x[k / 2];
            low += static_cast<uint64_t>(d);
            high += static_cast<uint64_t>(d >> 64);
        }
        z[k] = static_cast<uint64_t>(low);
        carry = (low >> 64) + high;
    }
    z[2 * n - 1] = static_cast<uint64_t>(carry);
}

} // namespace QenAPI::bigint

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

void LimbMul(uint64_t* z, const uint64_t* x, const uint64_t* y, size_t n) {
    LimbColumns(z, x, n, y, n, 0, 2 * n);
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

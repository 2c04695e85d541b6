#pragma once
// Products over 64-bit limbs (pairs of the big integers' words, least
// significant first) by columns, for the Barrett reduction inside powers.
// Internal to online/services.
#include <cstddef>
#include <cstdint>

namespace QenAPI {
class BigInteger;
}

namespace QenAPI::bigint {

// z[0 .. 2n) = x * y.
void LimbMul(uint64_t* z, const uint64_t* x, const uint64_t* y, size_t n);
// z[0 .. 2n) = x * x.
void LimbSquare(uint64_t* z, const uint64_t* x, size_t n);
// z[0 .. to - from) = columns from .. to - 1 of x * y. The columns below
// from and their carries are left out, as is the carry out of the last
// column: the low columns are exact modulo 2^(64 * to); the high ones may be
// short by less than 2 * from * 2^64.
void LimbColumns(uint64_t* z, const uint64_t* x, size_t nx, const uint64_t* y, size_t ny, size_t from, size_t to);

// The power by the product and reduction steps through whole big integers,
// which the limb form must equal.
void ModExpPlain(BigInteger& result, const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus,
                 const BigInteger& reciprocal, uint16_t reciprocalBits);

} // namespace QenAPI::bigint

// The limb products and the limb form of powers against the plain word
// products and the plain power.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "online/services/BigIntLimbs.h"
#include "online/services/BigIntWords.h"
#include "online/services/BigInteger.h"
#include "online/services/tests/GmpOracle.h"

namespace QenAPI {
namespace {

using namespace bigint;

using Limbs = std::vector<uint64_t>;

// Filling with ones puts the largest limb everywhere, so partial products and carries reach their
// maximum. The ones draw nothing from rng; the callers fix its seed, so a failing random operand
// comes back on the next run.
Limbs RandomLimbs(std::mt19937_64& rng, size_t n, bool allOnes) {
    Limbs v(n);
    for (auto& limb : v)
        limb = allOnes ? ~uint64_t(0) : rng();
    return v;
}

// The plain word product of two limb arrays, as limbs.
Limbs WordProduct(const Limbs& x, const Limbs& y) {
    // Each limb counts as two words, low word first; the casts rely on a little-endian machine for
    // that order.
    std::vector<uint32_t> z(2 * (x.size() + y.size()));
    MulWords(z.data(), reinterpret_cast<const uint32_t*>(x.data()), 2 * x.size(),
             reinterpret_cast<const uint32_t*>(y.data()), 2 * y.size());
    Limbs out(x.size() + y.size());
    // Word 2i is the low half and word 2i + 1 the high half, so the words 5 and 1 make the limb
    // 2^32 + 5.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = z[2 * i] | uint64_t(z[2 * i + 1]) << 32;
    return out;
}

// exact[from ..) - ours as a number, when it fits in 128 bits.
bool ShortBy(const Limbs& exact, size_t from, const Limbs& ours, unsigned __int128& by) {
    // Subtracts limb by limb from the lowest. Only the two lowest limbs of the difference fit in
    // `by`; a nonzero limb above them fails, and so does a borrow left at the end, which means
    // that ours exceeds exact.
    uint64_t borrow = 0;
    by = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        // A negative difference wraps in 128 bits and leaves its upper half nonzero, which is the
        // borrow test. With limbs 0 and 1, d has all bits set: the result limb is 2^64 - 1 and the
        // borrow is 1.
        const unsigned __int128 d = static_cast<unsigned __int128>(exact[from + i]) - ours[i] - borrow;
        borrow = (d >> 64) ? 1 : 0;
        if (i < 2)
            by |= static_cast<unsigned __int128>(static_cast<uint64_t>(d)) << (64 * i);
        else if (static_cast<uint64_t>(d) != 0)
            return false;
    }
    return borrow == 0;
}

TEST(BigIntLimbTest, ProductsEqualTheWordSchoolbook) {
    std::mt19937_64 rng(11);
    const size_t sizes[] = {1, 2, 3, 4, 7, 8, 16, 17, 31, 32, 33, 40, 64, 129};
    for (const size_t n : sizes) {
        for (const bool allOnes : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (allOnes ? " limbs of ones" : " limbs"));
            const Limbs x = RandomLimbs(rng, n, allOnes), y = RandomLimbs(rng, n, allOnes);
            Limbs z(2 * n);
            LimbMul(z.data(), x.data(), y.data(), n);
            EXPECT_EQ(z, WordProduct(x, y));
            // z still holds the product from above, so this also needs LimbSquare to overwrite its
            // output and not add to it.
            LimbSquare(z.data(), x.data(), n);
            EXPECT_EQ(z, WordProduct(x, x));

            // Unequal lengths, by columns: the low ones exact, the high ones
            // short by less than twice the columns left out, times 2^64.
            const Limbs w = RandomLimbs(rng, n + 1, allOnes);
            const Limbs exact = WordProduct(x, w);
            Limbs low(n + 1);
            // Nothing lies below column 0 that could carry in, so these n + 1 limbs must match
            // exactly.
            LimbColumns(low.data(), x.data(), n, w.data(), n + 1, 0, n + 1);
            EXPECT_EQ(low, Limbs(exact.begin(), exact.begin() + n + 1));
            // Leaves out the n / 2 lowest columns of a product 2n + 1 limbs long. For n = 8 that
            // drops 4 and computes 13; for n = 1 it drops none.
            const size_t from = n / 2;
            Limbs high(2 * n + 1 - from);
            LimbColumns(high.data(), x.data(), n, w.data(), n + 1, from, 2 * n + 1);
            unsigned __int128 by = 0;
            // An assertion, because `by` is no use when ShortBy fails; a result above the exact
            // one fails here too.
            ASSERT_TRUE(ShortBy(exact, from, high, by));
            // The highest column left out, from - 1, sums at most `from` products below 2^128,
            // worth less than from * 2^64 in units of limb `from`; the columns below it add far
            // less. With from = 4 the upper limb of `by` may be at most 8.
            EXPECT_LT(static_cast<uint64_t>(by >> 64), 2 * from + 1);
        }
    }
}

// The outcome of a power: its value in hex, or the text it threw.
template <class F> std::string Outcome(F&& power) {
    // Value and error both become text, so one comparison covers two paths that agree on a result
    // or on the way they fail. Exceptions of other types pass through.
    try {
        BigInteger r;
        power(r);
        return (r.IsNegative() ? "-" : "") + testing::Hex(r);
    } catch (const ArithmeticException& e) {
        return e.what();
    }
}

// Byte 0 is the most significant, so making it nonzero lets the value fill exactly `words` words
// and rules out zero. With one word the ones cover its 4 bytes, with more the top 8.
BigInteger RandomValue(std::mt19937_64& rng, size_t words, bool onesOnTop) {
    ByteString bytes(4 * words);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());
    if (onesOnTop) std::fill(bytes.begin(), bytes.begin() + 4 * std::min<size_t>(words, 2), 0xFF);
    if (bytes[0] == 0) bytes[0] = 1;
    return BigInteger(bytes);
}

TEST(BigIntLimbTest, PowersEqualThePlainPath) {
    std::mt19937_64 rng(12);
    enum class Shape { Odd, Even, OnesOnTop, PowerOfTwo };
    struct Case {
        size_t words;
        Shape shape;
    };
    const Case cases[] = {{1, Shape::Odd},   {1, Shape::PowerOfTwo}, {2, Shape::Even},        {3, Shape::OnesOnTop},
                          {5, Shape::Odd},   {8, Shape::PowerOfTwo}, {17, Shape::OnesOnTop},  {33, Shape::Even},
                          {64, Shape::Odd},  {64, Shape::OnesOnTop}, {64, Shape::PowerOfTwo}, {65, Shape::Odd},
                          {70, Shape::Even}, {7, Shape::OnesOnTop}};
    for (const Case& c : cases) {
        BigInteger m = RandomValue(rng, c.words, c.shape == Shape::OnesOnTop);
        // 2^(32 * words - 1) is the top bit alone, so m keeps its word count: one word gives
        // 0x80000000.
        if (c.shape == Shape::PowerOfTwo) BigIntShiftLeft(m, BigIntOne(), 32 * int(c.words) - 1);
        if (c.shape == Shape::Odd) m.SetBit(0);
        // An odd value loses only bit 0 here, so no borrow runs up. The source is a copy because m
        // receives the result.
        if (c.shape == Shape::Even && m.IsOdd()) BigIntSub(m, BigInteger(m), BigIntOne());
        BigInteger recip;
        uint16_t bits = 0;
        m.Reciprocal(recip, bits);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::to_string(c.words) + " words, round " + std::to_string(round));
            // Bases above m and exponents of one to many words, one negative.
            const BigInteger base = RandomValue(rng, 1 + rng() % (2 * c.words), round == 1);
            // Rounds 0 to 2 use exponents of one to three words, later rounds as many words as m;
            // in round 2 the exponent starts with a run of ones.
            BigInteger exponent = RandomValue(rng, round < 3 ? 1 + rng() % 3 : c.words, round == 2);
            // With a negative exponent the base needs an inverse modulo m, which it lacks when the
            // two share a factor, so Outcome must be able to compare errors as well.
            if (round == 5) BigIntSub(exponent, BigIntZero(), BigInteger(exponent));
            EXPECT_EQ(Outcome([&](BigInteger& r) { BigIntModExp(r, base, exponent, m, recip, bits); }),
                      Outcome([&](BigInteger& r) { ModExpPlain(r, base, exponent, m, recip, bits); }));
        }
    }
}

TEST(BigIntLimbTest, PowersModuloTinyModuliEqualThePlainPath) {
    for (const int modulus : {1, 2, 3, 4, 5}) {
        const BigInteger m(modulus);
        BigInteger recip;
        uint16_t bits = 0;
        m.Reciprocal(recip, bits);
        for (const int base : {0, 1, 2, 7}) {
            // In binary the positive exponents are 10, 11, 110 and eight ones. For -3 the base
            // needs an inverse: 2 has one modulo 3 but none modulo 4.
            for (const int exponent : {2, 3, 6, 255, -3}) {
                SCOPED_TRACE(std::to_string(base) + "^" + std::to_string(exponent) + " mod " + std::to_string(modulus));
                const BigInteger b(base), e(exponent);
                EXPECT_EQ(Outcome([&](BigInteger& r) { BigIntModExp(r, b, e, m, recip, bits); }),
                          Outcome([&](BigInteger& r) { ModExpPlain(r, b, e, m, recip, bits); }));
            }
        }
    }
}

// A wrong reciprocal or bit count gets the plain path's result or error.
TEST(BigIntLimbTest, WrongReciprocalsBehaveAsThePlainPath) {
    std::mt19937_64 rng(13);
    // Eight words against nine keep the base below m.
    const BigInteger m = RandomValue(rng, 9, false), base = RandomValue(rng, 8, false);
    const BigInteger exponent = RandomValue(rng, 2, false);
    BigInteger recip;
    uint16_t bits = 0;
    m.Reciprocal(recip, bits);
    BigInteger above, below;
    BigIntAdd(above, recip, BigIntOne());
    BigIntSub(below, recip, BigIntOne());
    struct Case {
        const char* name;
        BigInteger reciprocal;
        uint16_t bits;
    };
    // The casts are needed because bits + 1 is an int, and braces forbid narrowing it.
    const Case cases[] = {{"one above", above, bits},
                          {"one below", below, bits},
                          {"far too small", BigIntOne(), bits},
                          {"bits one more", recip, uint16_t(bits + 1)},
                          {"bits one less", recip, uint16_t(bits - 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Outcome([&](BigInteger& r) { BigIntModExp(r, base, exponent, m, c.reciprocal, c.bits); }),
                  Outcome([&](BigInteger& r) { ModExpPlain(r, base, exponent, m, c.reciprocal, c.bits); }));
    }
    // Pins the text itself, which shows that the row with reciprocal 1 compares two errors and not
    // two values.
    EXPECT_EQ(Outcome([&](BigInteger& r) { BigIntModExp(r, base, exponent, m, BigIntOne(), bits); }), "modMulRecip");
}

} // namespace
} // namespace QenAPI

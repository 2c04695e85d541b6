/*
 * Pins the behaviour of the big integers on small values worked out by hand: sign rules, byte
 * form, aliasing, storage sizes and the exact texts of errors. Long operands are written in hex
 * and pass through GMP, and thrown errors are turned into strings so that they compare like
 * results. Tests of modular powers and products first ask the modulus for its reciprocal and bit
 * count, then hand both on together with that same modulus. The last test sets the fast product
 * against the plain one on random operands. Each test builds its own values, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "online/services/BigIntWords.h"
#include "online/services/BigInteger.h"
#include "online/services/RandomGenerator.h"
#include "online/services/tests/GmpOracle.h"

namespace QenAPI {
namespace {

using testing::Hex;

// GMP parses the digits, so operands wider than an int32_t can be written as text.
BigInteger FromHex(const std::string& hex) {
    testing::Mpz m;
    mpz_set_str(m.v, hex.c_str(), 16);
    return m.ToBig();
}

ByteString Bytes(const BigInteger& b) {
    ByteString out;
    b.ToBytes(out);
    return out;
}

// Expects the exception's text exactly.
template <class F> std::string ThrownText(F&& f) {
    try {
        f();
    } catch (const ArithmeticException& e) {
        return e.what();
    }
    // Differs from the texts the tests expect, so a call that fails to throw shows up as a
    // mismatch.
    return "(nothing thrown)";
}

TEST(BigIntegerTest, ZeroHasNoWordsAndOneByte) {
    BigInteger zero;
    EXPECT_EQ(zero.Used(), 0);
    EXPECT_FALSE(zero.IsNegative());
    EXPECT_EQ(zero.BitLength(), 0);
    EXPECT_EQ(zero.ByteLength(), 0);
    // Zero has no words and a byte length of 0, yet it is written as one byte, since a DER integer
    // needs at least one content byte.
    EXPECT_EQ(Bytes(zero), ByteString{0x00});
    EXPECT_TRUE(BigInteger(ByteString{}).IsZero());
    EXPECT_TRUE(BigInteger(ByteString{0, 0, 0, 0, 0}).IsZero());
    EXPECT_EQ(BigInteger(0).Used(), 0);
}

TEST(BigIntegerTest, BytesReadAndWriteAsDerIntegers) {
    struct Case {
        int32_t value;
        ByteString bytes;
    };
    // 128 is 0x80, whose top bit would read as a minus sign in DER, so a zero byte goes in front;
    // 127 needs none. For -5 only the magnitude is written: the sign does not survive in the
    // bytes.
    const Case cases[] = {
        {128, {0x00, 0x80}}, {127, {0x7F}}, {-5, {0x05}}, {0x12345678, {0x12, 0x34, 0x56, 0x78}}, {256, {0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        BigInteger b(c.value);
        EXPECT_EQ(Bytes(b), c.bytes);
        EXPECT_EQ(b.IsNegative(), c.value < 0);
    }
    EXPECT_TRUE(BigInteger(ByteString{0x00, 0x80}).Equals(BigInteger(128)));
    // Five bytes span two words; leading zero bytes are dropped.
    const BigInteger five(ByteString{0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05});
    // Of the seven bytes two leading zeros go; 01 fills one word and 02 03 04 05 the other.
    EXPECT_EQ(five.Used(), 2);
    EXPECT_EQ(Bytes(five), (ByteString{0x01, 0x02, 0x03, 0x04, 0x05}));
}

TEST(BigIntegerTest, SignedAdditionAndSubtraction) {
    struct Case {
        int32_t a, b, sum, difference;
    };
    // The pairs cover like and unlike signs with either magnitude larger. In -2 + 2 the sum is
    // zero and its negative flag must be clear, because the check below expects the flag only for
    // sums under zero.
    const Case cases[] = {
        {5, 7, 12, -2}, {-2, 2, 0, -4}, {0, 3, 3, -3}, {3, 0, 3, 3}, {-5, -7, -12, 2}, {7, -5, 2, 12}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        BigInteger a(c.a), b(c.b), r;
        a.Add(r, b);
        EXPECT_TRUE(r.Equals(BigInteger(c.sum)));
        EXPECT_EQ(r.IsNegative(), c.sum < 0);
        a.Sub(r, b);
        EXPECT_TRUE(r.Equals(BigInteger(c.difference)));
        EXPECT_EQ(r.IsNegative(), c.difference < 0);
    }
    // Carries and borrows across words.
    BigInteger r;
    // The carry runs through two full words into a third. The subtraction borrows all the way
    // back, and the emptied top word must no longer count as used.
    FromHex("ffffffffffffffff").Add(r, BigInteger(1));
    EXPECT_EQ(Hex(r), "10000000000000000");
    FromHex("10000000000000000").Sub(r, BigInteger(1));
    EXPECT_EQ(Hex(r), "ffffffffffffffff");
    EXPECT_EQ(r.Used(), 2);
}

TEST(BigIntegerTest, ZerosCompareEqualWhateverTheirFlag) {
    BigInteger negativeZero;
    // SetNegative leaves the flag on a value of zero, and Compare has to look past it.
    negativeZero.SetNegative(true);
    EXPECT_EQ(BigInteger().Compare(negativeZero), 0);
    EXPECT_EQ(BigInteger(-3).Compare(BigInteger(2)), -1);
    EXPECT_EQ(BigInteger(-3).Compare(BigInteger(-4)), 1);
    // Signs are ignored here: 3 against 2 gives 1, although Compare puts -3 below 2.
    EXPECT_EQ(BigIntCompareMagnitude(BigInteger(-3), BigInteger(2)), 1);
}

TEST(BigIntegerTest, MembersMayWriteIntoTheirOperands) {
    BigInteger a(100), b(7);
    // The result is both operands at once. Below, b is both modulus and result: 200 = 28 * 7 + 4.
    // The free function BigIntMod refuses that second arrangement with an error.
    a.Add(a, a);
    EXPECT_TRUE(a.Equals(BigInteger(200)));
    a.Mod(b, b);
    EXPECT_TRUE(b.Equals(BigInteger(4)));
    BigInteger self(42);
    self = self;
    EXPECT_TRUE(self.Equals(BigInteger(42)));
}

TEST(BigIntegerTest, DivisionAndRemainder) {
    BigInteger q, r;
    BigIntDivMod(&q, &r, BigInteger(100), BigInteger(7));
    EXPECT_TRUE(q.Equals(BigInteger(14)));
    EXPECT_TRUE(r.Equals(BigInteger(2)));
    // A dividend below the divisor gives quotient 0 and comes back whole as the remainder.
    BigIntDivMod(&q, &r, BigInteger(3), BigInteger(7));
    EXPECT_TRUE(q.IsZero());
    EXPECT_TRUE(r.Equals(BigInteger(3)));
    // A caller that wants only the remainder passes null for the quotient.
    BigIntDivMod(nullptr, &r, BigInteger(49), BigInteger(7));
    EXPECT_TRUE(r.IsZero());

    struct Case {
        int32_t a, m, result;
    };
    // Mod gives the representative from 0 to m - 1, unlike a truncated remainder. For -13 the
    // magnitude leaves 3, and 5 - 3 = 2; for -10 it leaves 0, which must stay 0 and not become 5.
    for (const Case& c : {Case{13, 5, 3}, Case{-13, 5, 2}, Case{-10, 5, 0}, Case{-3, 5, 2}, Case{4, 5, 4}}) {
        SCOPED_TRACE(c.a);
        BigInteger a(c.a), result;
        a.Mod(result, BigInteger(c.m));
        EXPECT_TRUE(result.Equals(BigInteger(c.result)));
        EXPECT_FALSE(result.IsNegative());
    }
}

TEST(BigIntegerTest, PowersModulo) {
    const BigInteger m(1000007);
    BigInteger recip, r;
    uint16_t bits = 0;
    m.Reciprocal(recip, bits);
    BigInteger(3).ModExp(r, BigInteger(200), m, recip, bits);
    // Works the power out by repeated multiplication in plain integers. Each step starts below
    // 1000007, so tripling it cannot overflow. The literal is checked here because the assertions
    // below rely on it.
    uint64_t expected = 1;
    for (int i = 0; i < 200; ++i)
        expected = expected * 3 % 1000007;
    EXPECT_EQ(expected, 959082u);
    EXPECT_TRUE(r.Equals(BigInteger(959082)));

    BigInteger(3).ModExp(r, BigInteger(0), m, recip, bits);
    EXPECT_TRUE(r.Equals(BigInteger(1)));
    // An exponent of 1 still has to reduce the base: 1000010 - 1000007 = 3.
    BigInteger(1000010).ModExp(r, BigInteger(1), m, recip, bits);
    EXPECT_TRUE(r.Equals(BigInteger(3)));

    // A negative exponent gives the inverse of the positive power.
    BigInteger inverse, product;
    BigInteger(3).ModExp(inverse, BigInteger(-200), m, recip, bits);
    inverse.ModMulRecip(product, BigInteger(959082), m, recip, bits);
    EXPECT_TRUE(product.Equals(BigInteger(1)));
}

TEST(BigIntegerTest, ReciprocalAndBarrettProduct) {
    BigInteger recip, r;
    uint16_t bits = 0;
    BigInteger(7).Reciprocal(recip, bits);
    // 7 has 3 bits, and 2^6 / 7 rounded down is 9. The bit count returned is one more than the
    // length of the modulus.
    EXPECT_TRUE(recip.Equals(BigInteger(9)));
    EXPECT_EQ(bits, 4);
    // 36 = 5 * 7 + 1.
    BigInteger(6).ModMulRecip(r, BigInteger(6), BigInteger(7), recip, bits);
    EXPECT_TRUE(r.Equals(BigInteger(1)));
}

TEST(BigIntegerTest, InverseAndGcd) {
    BigInteger r;
    // 3 * 4 = 12, one more than 11.
    BigInteger(3).InverseModN(r, BigInteger(11));
    EXPECT_TRUE(r.Equals(BigInteger(4)));
    BigInteger(48).Gcd(r, BigInteger(18));
    EXPECT_TRUE(r.Equals(BigInteger(6)));
    // Zero is divisible by everything, so the other operand is the answer.
    BigInteger(0).Gcd(r, BigInteger(5));
    EXPECT_TRUE(r.Equals(BigInteger(5)));
    BigInteger(18).Gcd(r, BigInteger(48));
    EXPECT_TRUE(r.Equals(BigInteger(6)));
}

TEST(BigIntegerTest, MisuseThrowsTheExactTexts) {
    BigInteger a(5), b(7), r;
    EXPECT_EQ(ThrownText([&] { BigIntDivMod(&r, &r, a, BigInteger()); }), "div: Divide by zero");
    uint16_t bits = 0;
    EXPECT_EQ(ThrownText([&] { BigInteger().Reciprocal(r, bits); }), "div: Divide by zero");
    EXPECT_EQ(ThrownText([&] { BigInteger(-3).InverseModN(r, BigInteger(11)); }), "inverseModN");
    EXPECT_EQ(ThrownText([&] { BigInteger(3).InverseModN(r, BigInteger(-11)); }), "inverseModN");
    // The multiplications refuse a result that is also an operand, tested once for the first
    // operand and once for the second.
    EXPECT_EQ(ThrownText([&] { BigIntMul(a, a, b, nullptr); }), "Result must not be either Parameter (a or b)");
    EXPECT_EQ(ThrownText([&] { BigIntMulPlain(b, a, b); }), "Result must not be either Parameter (a or b)");
    EXPECT_EQ(ThrownText([&] { BigIntMod(b, a, b); }), "Result must not be the same object as m");
    // A reciprocal that is far too small leaves the product unreduced.
    EXPECT_EQ(
        ThrownText([&] { BigInteger(1000).ModMulRecip(r, BigInteger(1000), BigInteger(1001), BigInteger(1), 11); }),
        "modMulRecip");
    // A member that throws leaves its out parameter alone.
    BigInteger kept(99);
    // kept would show a partial write if Mod stored anything before it noticed the zero modulus.
    EXPECT_EQ(ThrownText([&] { a.Mod(kept, BigInteger()); }), "div: Divide by zero");
    EXPECT_TRUE(kept.Equals(BigInteger(99)));
}

TEST(BigIntegerTest, BitsAndShifts) {
    BigInteger b(0x10);
    EXPECT_TRUE(b.TestBit(4));
    EXPECT_FALSE(b.TestBit(3));
    EXPECT_FALSE(b.TestBit(40));
    b.SetBit(40); // beyond the used words: nothing
    EXPECT_TRUE(b.Equals(BigInteger(0x10)));
    b.SetBit(0);
    EXPECT_TRUE(b.Equals(BigInteger(0x11)));

    BigInteger r;
    // 95 = 2 * 32 + 31, so the bit lands at the top of the third word. Shifting back by 94 leaves
    // 2.
    BigIntShiftLeft(r, BigInteger(1), 95);
    EXPECT_EQ(Hex(r), "800000000000000000000000");
    EXPECT_EQ(r.Used(), 3);
    r.ShiftRight(94);
    EXPECT_TRUE(r.Equals(BigInteger(2)));
    // The shift is longer than the whole value, which must end as a true zero.
    r.ShiftRight(64);
    EXPECT_TRUE(r.IsZero());
}

TEST(BigIntegerTest, StorageIsInlineUpToFourWordsAndGrowsBySixteen) {
    // 16 bytes make four words and fit inline. One byte more needs a fifth word, and the capacity
    // becomes 5 + 16 = 21.
    BigInteger small(ByteString(16, 0xFF));
    EXPECT_EQ(small.Capacity(), 4);
    BigInteger big(ByteString(17, 0xFF));
    EXPECT_EQ(big.Used(), 5);
    EXPECT_EQ(big.Capacity(), 5 + 16);
    BigInteger copy;
    copy = big;
    EXPECT_EQ(copy.Capacity(), big.Capacity());
    EXPECT_TRUE(copy.Equals(big));
}

TEST(BigIntegerTest, RandomValuesStayBelowTheirBitCount) {
    // The fixed seed makes the run repeatable. 2047 is 63 * 32 + 31, so the top word may use only
    // 31 of its bits; a count of 1 can give only 0 or 1.
    RandomGenerator gen(RandomGenerator::FixedSeed{}, ByteString(8, 0));
    for (int i = 0; i < 20; ++i) {
        const BigInteger r(2047, gen);
        EXPECT_LE(r.BitLength(), 2047);
        EXPECT_FALSE(r.IsNegative());
        const BigInteger bit(1, gen);
        EXPECT_LE(bit.BitLength(), 1);
    }
}

// Karatsuba against the schoolbook product, where the splitting rules change.
TEST(BigIntegerTest, KaratsubaEqualsSchoolbook) {
    std::mt19937 rng(7);
    auto value = [&](size_t words, bool onesOnTop) {
        ByteString bytes(words * 4);
        for (auto& byte : bytes)
            byte = static_cast<uint8_t>(rng());
        if (onesOnTop) std::fill(bytes.begin(), bytes.begin() + 8, 0xFF);
        // With the top bit set in both operands the product is at least 2^(32(a + b) - 2), so it
        // fills all a + b words, as the check of Used() below requires.
        bytes[0] |= 0x80;
        return BigInteger(bytes);
    };
    struct Case {
        size_t a, b;
        bool onesOnTop;
    };
    // The sizes pair 16 with 17 and 64 with 65, add odd lengths that do not halve evenly, and
    // include operands of very different length. The flagged rows have at least 9 words, enough
    // for the 8 bytes of ones.
    const Case cases[] = {{16, 16, false}, {17, 17, false}, {17, 17, true},    {33, 33, true},   {65, 65, true},
                          {65, 3, false},  {64, 64, true},  {130, 130, false}, {100, 40, false}, {18, 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "x" + std::to_string(c.b));
        const BigInteger a = value(c.a, c.onesOnTop), b = value(c.b, c.onesOnTop);
        BigInteger fast, plain;
        BigIntMul(fast, a, b, nullptr);
        BigIntMulPlain(plain, a, b);
        EXPECT_TRUE(fast.Equals(plain));
        EXPECT_EQ(fast.Used(), c.a + c.b);
        BigIntMul(fast, a, a, nullptr); // the squaring path
        BigIntMulPlain(plain, a, a);
        EXPECT_TRUE(fast.Equals(plain));
    }
}

} // namespace
} // namespace QenAPI

// The big integers against GMP on random operands of 1 to 130 words.
#include <gtest/gtest.h>

#include <random>

#include "online/services/BigInteger.h"
#include "online/services/tests/GmpOracle.h"

namespace QenAPI {
namespace {

using testing::Mpz;

// googletest builds a new fixture for each test, so rng_ starts from the same seed each time and a
// test draws the same operands whether it runs alone or with the others.
class BigIntegerGmpTest : public ::testing::Test {
protected:
    // A value of 1 to maxWords words; a quarter of them with all-ones words on top.
    BigInteger Random(size_t maxWords) {
        const size_t words = 1 + rng_() % maxWords;
        ByteString bytes(words * 4);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng_());
        if (rng_() % 4 == 0) std::fill(bytes.begin(), bytes.begin() + 4 * std::min<size_t>(words, 2), 0xFF);
        // Keeps the value nonzero, so it can serve as a divisor or modulus, and its length at
        // exactly `words` words.
        if (bytes[0] == 0) bytes[0] = 1;
        return BigInteger(bytes);
    }
    void ExpectSame(const BigInteger& ours, const Mpz& theirs) {
        const Mpz o(ours);
        EXPECT_EQ(mpz_cmp(o.v, theirs.v), 0) << "ours " << o.Hex() << "\nGMP  " << theirs.Hex();
    }

    std::mt19937_64 rng_{20260601};
};

TEST_F(BigIntegerGmpTest, Products) {
    for (int i = 0; i < 1500; ++i) {
        const BigInteger a = Random(130), b = Random(130);
        BigInteger r;
        BigIntMul(r, a, b, nullptr);
        Mpz expected;
        mpz_mul(expected.v, Mpz(a).v, Mpz(b).v);
        ExpectSame(r, expected);
        // A value times itself takes the squaring path.
        BigIntMul(r, a, a, nullptr);
        mpz_mul(expected.v, Mpz(a).v, Mpz(a).v);
        ExpectSame(r, expected);
    }
}

TEST_F(BigIntegerGmpTest, DivisionAndRemainder) {
    for (int i = 0; i < 800; ++i) {
        // Odd rounds draw both from the same range, so a may be shorter than b and the quotient
        // zero; even rounds divide by at most 8 words, which allows long quotients.
        const BigInteger a = Random(130), b = Random(i % 2 ? 130 : 8);
        BigInteger q, r, m;
        BigIntDivMod(&q, &r, a, b);
        // Mod and the truncating division agree here because Random yields no negative values.
        a.Mod(m, b);
        Mpz eq, er;
        mpz_tdiv_qr(eq.v, er.v, Mpz(a).v, Mpz(b).v);
        ExpectSame(q, eq);
        ExpectSame(r, er);
        ExpectSame(m, er);
    }
}

TEST_F(BigIntegerGmpTest, PowersWithOddAndEvenModuli) {
    for (int i = 0; i < 120; ++i) {
        BigInteger m = Random(i < 100 ? 20 : 70);
        if (m.BitLength() < 2) continue;
        // Odd rounds force an odd modulus by setting bit 0, even rounds an even one by subtracting
        // 1 where needed.
        if (i % 2)
            m.SetBit(0);
        else if (m.IsOdd())
            BigIntSub(m, BigInteger(m), BigInteger(1));
        const BigInteger base = Random(2 * m.Used());
        // Every third exponent may be as long as m; the others stay within 5 words.
        const BigInteger exponent = Random(i % 3 ? 5 : m.Used());
        BigInteger recip, r;
        uint16_t bits = 0;
        m.Reciprocal(recip, bits);
        base.ModExp(r, exponent, m, recip, bits);
        Mpz expected;
        mpz_powm(expected.v, Mpz(base).v, Mpz(exponent).v, Mpz(m).v);
        ExpectSame(r, expected);
    }
}

TEST_F(BigIntegerGmpTest, GcdAndInverse) {
    int inverses = 0;
    for (int i = 0; i < 600; ++i) {
        const BigInteger a = Random(i % 2 ? 130 : 10), n = Random(i % 2 ? 130 : 10);
        BigInteger g;
        a.Gcd(g, n);
        Mpz eg;
        mpz_gcd(eg.v, Mpz(a).v, Mpz(n).v);
        ExpectSame(g, eg);
        Mpz einv;
        // mpz_invert returns 0 when a and n share a factor, so InverseModN is asked only for
        // inverses that exist.
        if (BigIntCompare(n, BigInteger(1)) > 0 && mpz_invert(einv.v, Mpz(a).v, Mpz(n).v)) {
            BigInteger inv;
            a.InverseModN(inv, n);
            ExpectSame(inv, einv);
            ++inverses;
        }
    }
    // Keeps the inverse branch from being skipped unnoticed. Two random numbers are coprime in
    // about 61 of 100 cases, so some 365 of the 600 rounds should count.
    EXPECT_GT(inverses, 100);
}

} // namespace
} // namespace QenAPI

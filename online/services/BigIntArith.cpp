// Products, division, Barrett reduction, powers, gcd and inverses.
#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "online/services/BigIntLimbs.h"
#include "online/services/BigIntWords.h"
#include "online/services/BigInteger.h"

namespace QenAPI {

using namespace bigint;

namespace {

constexpr size_t kKaratsubaFrom = 17;

// r[0 .. na + nb) = a * b with na >= nb >= 1, by the splitting rules.
void MulSplit(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb, uint32_t* work) {
    const size_t n = na;
    if (n < kKaratsubaFrom) {
        MulWordsFast(r, a, na, b, nb);
        return;
    }
    const size_t h = n / 2;
    if (nb <= h) {
        // Only the longer operand is split: high × b at word h, plus low × b.
        uint32_t* high = work;
        const size_t nh = n - h;
        MulSplit(high, a + h, nh, b, nb, work + nh + nb);
        MulSplit(r, a, h, b, nb, work + nh + nb);
        std::memset(r + h + nb, 0, (na + nb - h - nb) * sizeof(uint32_t));
        AddWords(r + h, r + h, na + nb - h, high, nh + nb);
        return;
    }
    // The shorter operand padded to n words; the 2n-word product is cut to na + nb.
    uint32_t* padded = work;
    uint32_t* product = work + n;
    std::memcpy(padded, b, nb * sizeof(uint32_t));
    std::memset(padded + nb, 0, (n - nb) * sizeof(uint32_t));
    KaratsubaWords(product, a, padded, n, work + 3 * n);
    std::memcpy(r, product, (na + nb) * sizeof(uint32_t));
}

size_t MulWorkWords(size_t n) {
    return 4 * n + WorkWords(n) + 8;
}

void CheckNotOperand(const BigInteger& result, const BigInteger& a, const BigInteger& b) {
    if (&result == &a || &result == &b) throw ArithmeticException("Result must not be either Parameter (a or b)");
}

} // namespace

BigInteger& BigIntMul(BigInteger& result, const BigInteger& a, const BigInteger& b, std::vector<uint32_t>* work) {
    CheckNotOperand(result, a, b);
    if (a.IsZero() || b.IsZero()) {
        result.Reserve(1, false);
        return result;
    }
    const BigInteger& longer = a.Used() >= b.Used() ? a : b;
    const BigInteger& shorter = a.Used() >= b.Used() ? b : a;
    const size_t na = longer.Used(), nb = shorter.Used();
    result.Reserve(na + nb, false);
    std::vector<uint32_t> own;
    std::vector<uint32_t>& area = work ? *work : own;
    if (na >= kKaratsubaFrom && area.size() < MulWorkWords(na)) area.resize(MulWorkWords(na));
    MulSplit(result.MutableWords(), longer.Words(), na, shorter.Words(), nb, area.data());
    result.SetUsed(na + nb);
    result.SetNegative(a.IsNegative() != b.IsNegative());
    return result;
}

BigInteger& BigIntMulPlain(BigInteger& result, const BigInteger& a, const BigInteger& b) {
    CheckNotOperand(result, a, b);
    if (a.IsZero() || b.IsZero()) {
        result.Reserve(1, false);
        return result;
    }
    result.Reserve(a.Used() + b.Used(), false);
    MulWords(result.MutableWords(), a.Words(), a.Used(), b.Words(), b.Used());
    result.SetUsed(a.Used() + b.Used());
    result.SetNegative(a.IsNegative() != b.IsNegative());
    return result;
}

// ---- division by shifting and subtracting

namespace {

// rem (trimmed, in/out) is reduced by the divisor shifted left by up to d
// bits, one bit at a time; quotient bits are set in q when given. The
// divisor is shifted by each bit count 0 to 31 once beforehand; step i
// compares and subtracts copy i % 32 at word i / 32, above the rest.
void ShiftSubtract(std::vector<uint32_t>& rem, size_t& remUsed, const uint32_t* divisor, size_t divUsed, int d,
                   std::vector<uint32_t>* q) {
    const size_t len = divUsed + 1;
    std::vector<uint32_t> shifted(32 * len, 0);
    size_t lengths[32];
    for (int bits = 0; bits < 32; ++bits) {
        uint32_t* copy = shifted.data() + bits * len;
        for (size_t i = 0; i < divUsed; ++i) {
            copy[i] |= bits ? divisor[i] << bits : divisor[i];
            if (bits) copy[i + 1] = divisor[i] >> (32 - bits);
        }
        lengths[bits] = Trim(copy, len);
    }
    for (int i = d; i >= 0; --i) {
        const uint32_t* copy = shifted.data() + (i % 32) * len;
        const size_t n = lengths[i % 32];
        const size_t at = static_cast<size_t>(i) / 32;
        if (remUsed < n + at) continue;
        // Equal top words leave rem at least as large: the divisor's words below are zero.
        if (remUsed == n + at && CompareWords(rem.data() + at, n, copy, n) < 0) continue;
        SubWords(rem.data() + at, rem.data() + at, remUsed - at, copy, n);
        remUsed = Trim(rem.data(), remUsed);
        if (q) (*q)[i / 32] |= 1u << (i % 32);
    }
}

void SetFromWords(BigInteger& out, const uint32_t* words, size_t n, bool negative) {
    out.Reserve(n, false);
    if (n) std::memcpy(out.MutableWords(), words, n * sizeof(uint32_t));
    out.SetUsed(n);
    out.SetNegative(negative && !out.IsZero());
}

} // namespace

void BigIntDivMod(BigInteger* quotient, BigInteger* remainder, const BigInteger& a, const BigInteger& b) {
    if (b.IsZero()) throw ArithmeticException("div: Divide by zero");
    if (BigIntCompare(a, b) < 0 || BigIntCompareMagnitude(a, b) < 0) {
        if (remainder && remainder != &a) *remainder = a;
        if (quotient) quotient->Reserve(1, false);
        return;
    }
    const int d = a.BitLength() - b.BitLength();
    std::vector<uint32_t> rem(a.Words(), a.Words() + a.Used());
    size_t remUsed = a.Used();
    std::vector<uint32_t> q(static_cast<size_t>(d) / 32 + 1, 0);
    ShiftSubtract(rem, remUsed, b.Words(), b.Used(), d, quotient ? &q : nullptr);
    const bool aNegative = a.IsNegative(), bNegative = b.IsNegative();
    if (remainder) SetFromWords(*remainder, rem.data(), remUsed, aNegative);
    if (quotient) SetFromWords(*quotient, q.data(), q.size(), aNegative != bNegative);
}

BigInteger& BigIntMod(BigInteger& result, const BigInteger& a, const BigInteger& m) {
    if (&result == &m) throw ArithmeticException("Result must not be the same object as m");
    if (m.IsZero()) throw ArithmeticException("div: Divide by zero");
    if (BigIntCompareMagnitude(a, m) < 0) {
        if (a.IsNegative() && !a.IsZero())
            BigIntAdd(result, m, a);
        else if (&result != &a)
            result = a;
        return result;
    }
    std::vector<uint32_t> rem(a.Words(), a.Words() + a.Used());
    size_t remUsed = a.Used();
    ShiftSubtract(rem, remUsed, m.Words(), m.Used(), a.BitLength() - m.BitLength(), nullptr);
    const bool negative = a.IsNegative();
    SetFromWords(result, rem.data(), remUsed, false);
    if (negative && !result.IsZero()) {
        BigInteger r = result;
        BigIntSub(result, m, r);
    }
    return result;
}

uint16_t BigIntReciprocal(BigInteger& result, const BigInteger& m) {
    if (m.IsZero()) throw ArithmeticException("div: Divide by zero");
    const int k = m.BitLength();
    BigInteger power;
    power.Reserve(static_cast<size_t>(2 * k) / 32 + 1, false);
    std::memset(power.MutableWords(), 0, (static_cast<size_t>(2 * k) / 32 + 1) * sizeof(uint32_t));
    power.MutableWords()[(2 * k) / 32] = 1u << ((2 * k) % 32);
    power.SetUsed(static_cast<size_t>(2 * k) / 32 + 1);
    BigInteger magnitude = m;
    magnitude.SetNegative(false);
    BigIntDivMod(&result, nullptr, power, magnitude);
    return static_cast<uint16_t>(k + 1);
}

// ---- Barrett reduction and powers

namespace {

struct Scratch {
    BigInteger x, shifted, q, qm;
    std::vector<uint32_t> work;
};

void ModMulRecipWith(BigInteger& result, const BigInteger& a, const BigInteger& b, const BigInteger& m,
                     const BigInteger& reciprocal, uint16_t reciprocalBits, Scratch& s) {
    const int shift = reciprocalBits - 1;
    BigIntMul(s.x, a, b, &s.work);
    BigIntShiftRight(s.shifted, s.x, shift);
    BigIntMul(s.q, s.shifted, reciprocal, &s.work);
    BigIntShiftRight(s.shifted, s.q, shift);
    BigIntMul(s.qm, s.shifted, m, &s.work);
    BigIntSub(result, s.x, s.qm);
    for (int i = 0; BigIntCompare(result, m) >= 0; ++i) {
        if (i == 3) throw ArithmeticException("modMulRecip");
        BigIntSub(result, result, m);
    }
}

} // namespace

BigInteger& BigIntModMulRecip(BigInteger& result, const BigInteger& a, const BigInteger& b, const BigInteger& m,
                              const BigInteger& reciprocal, uint16_t reciprocalBits, std::vector<uint32_t>* work) {
    Scratch s;
    if (work) s.work.swap(*work);
    try {
        ModMulRecipWith(result, a, b, m, reciprocal, reciprocalBits, s);
    } catch (...) {
        if (work) s.work.swap(*work);
        throw;
    }
    if (work) s.work.swap(*work);
    return result;
}

namespace {

// Barrett reduction over 64-bit limbs for a power: the products in place,
// the reciprocal's product only from the columns that reach the quotient and
// the quotient's product with m only up to the limbs the remainder needs.
// It applies when m is positive and the reciprocal is the right one, and its
// factors are below 2^k; then its remainder is the plain one's: the plain
// quotient never exceeds the true one, the shorter product makes it at most
// one less (the columns left out sum to below 2^(k - 48)), and both
// remainders reduce to x mod m.
class LimbPower {
public:
    bool Set(const BigInteger& m, const BigInteger& reciprocal, uint16_t reciprocalBits) {
        if (m.IsNegative() || m.IsZero() || reciprocal.IsNegative()) return false;
        k_ = m.BitLength();
        if (int(reciprocalBits) != k_ + 1) return false;
        // floor(2^(2k) / m) exactly: 0 <= 2^(2k) - R m < m.
        BigInteger power, product, rest;
        BigIntShiftLeft(power, BigIntOne(), 2 * k_);
        BigIntMul(product, reciprocal, m, nullptr);
        BigIntSub(rest, power, product);
        if (rest.IsNegative() || BigIntCompare(rest, m) >= 0) return false;
        n_ = (m.Used() + 1) / 2;
        nr_ = (reciprocal.Used() + 1) / 2;
        m_.assign(n_ + 1, 0);
        Load(m_.data(), m);
        r_.assign(nr_, 0);
        Load(r_.data(), reciprocal);
        x_.resize(2 * n_);
        x1_.resize(n_);
        from_ = n_ >= 3 ? n_ - 3 : 0;
        high_.resize(n_ + nr_ - from_);
        q_.resize(n_ + 1);
        qm_.resize(n_ + 1);
        return true;
    }
    size_t Limbs() const { return n_; }

    static void Load(uint64_t* out, const BigInteger& v) {
        for (size_t i = 0; i < v.Used(); ++i)
            out[i / 2] |= uint64_t(v.Words()[i]) << (32 * (i % 2));
    }
    void Store(BigInteger& out, const uint64_t* v) const {
        out.Reserve(2 * n_, false);
        uint32_t* w = out.MutableWords();
        for (size_t i = 0; i < 2 * n_; ++i)
            w[i] = static_cast<uint32_t>(v[i / 2] >> (32 * (i % 2)));
        out.SetUsed(2 * n_);
    }

    // out = a * b mod m for n-limb a and b below 2^k; out may be a or b.
    void MulMod(uint64_t* out, const uint64_t* a, const uint64_t* b) {
        const size_t n = n_;
        if (a == b)
            LimbSquare(x_.data(), a, n);
        else
            LimbMul(x_.data(), a, b, n);
        ShiftDown(x1_.data(), n, x_.data(), 2 * n, k_);
        LimbColumns(high_.data(), x1_.data(), n, r_.data(), nr_, from_, n + nr_);
        ShiftDown(q_.data(), n + 1, high_.data(), high_.size(), k_ - 64 * int(from_));
        LimbColumns(qm_.data(), q_.data(), n + 1, m_.data(), n, 0, n + 1);
        uint64_t* r = qm_.data();
        SubLimbs(r, x_.data(), r, n + 1);
        // At most four: the remainder is below 5m.
        for (int i = 0; Compare(r, m_.data(), n + 1) >= 0; ++i) {
            if (i == 4) throw ArithmeticException("modMulRecip");
            SubLimbs(r, r, m_.data(), n + 1);
        }
        std::copy(r, r + n, out);
    }

private:
    // out[0 .. n) = v >> bits, v of nv limbs.
    static void ShiftDown(uint64_t* out, size_t n, const uint64_t* v, size_t nv, int bits) {
        const size_t w = static_cast<size_t>(bits) / 64;
        const int s = bits % 64;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t lo = w + i < nv ? v[w + i] : 0;
            const uint64_t hi = w + i + 1 < nv ? v[w + i + 1] : 0;
            out[i] = s ? (lo >> s | hi << (64 - s)) : lo;
        }
    }
    // r = a - b over n limbs, modulo 2^(64n); r may be a or b.
    static void SubLimbs(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
        unsigned char borrow = 0;
        for (size_t i = 0; i < n; ++i) {
#if defined(__x86_64__)
            unsigned long long d;
            borrow = _subborrow_u64(borrow, a[i], b[i], &d);
            r[i] = d;
#else
            const uint64_t d = a[i] - b[i] - borrow;
            borrow = (a[i] < b[i]) || (a[i] == b[i] && borrow);
            r[i] = d;
#endif
        }
    }
    static int Compare(const uint64_t* a, const uint64_t* b, size_t n) {
        for (size_t i = n; i-- > 0;)
            if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        return 0;
    }

    int k_ = 0;
    size_t n_ = 0, nr_ = 0, from_ = 0;
    std::vector<uint64_t> m_, r_, x_, x1_, high_, q_, qm_;
};

} // namespace

void bigint::ModExpPlain(BigInteger& result, const BigInteger& base, const BigInteger& exponent,
                         const BigInteger& modulus, const BigInteger& reciprocal, uint16_t reciprocalBits) {
    Scratch s;
    s.work.resize(6 * static_cast<size_t>(modulus.Used() + 1) + MulWorkWords(modulus.Used() + 2));
    BigInteger t;
    BigIntMod(t, base, modulus);
    BigInteger acc = exponent.TestBit(0) ? t : BigIntOne();
    const int bits = exponent.BitLength();
    for (int i = 1; i < bits; ++i) {
        ModMulRecipWith(t, t, t, modulus, reciprocal, reciprocalBits, s);
        if (exponent.TestBit(i)) ModMulRecipWith(acc, acc, t, modulus, reciprocal, reciprocalBits, s);
    }
    if (exponent.IsNegative() && !exponent.IsZero()) {
        BigInteger inverse;
        BigIntInverseModN(inverse, acc, modulus);
        acc = std::move(inverse);
    }
    result = std::move(acc);
}

BigInteger& BigIntModExp(BigInteger& result, const BigInteger& base, const BigInteger& exponent,
                         const BigInteger& modulus, const BigInteger& reciprocal, uint16_t reciprocalBits) {
    const int bits = exponent.BitLength();
    LimbPower power;
    if (bits < 2 || !power.Set(modulus, reciprocal, reciprocalBits)) {
        ModExpPlain(result, base, exponent, modulus, reciprocal, reciprocalBits);
        return result;
    }
    BigInteger t;
    BigIntMod(t, base, modulus);
    const size_t n = power.Limbs();
    std::vector<uint64_t> limbs(2 * n, 0);
    uint64_t* tl = limbs.data();
    uint64_t* acc = tl + n;
    LimbPower::Load(tl, t);
    if (exponent.TestBit(0))
        std::copy(tl, tl + n, acc);
    else
        acc[0] = 1;
    for (int i = 1; i < bits; ++i) {
        power.MulMod(tl, tl, tl);
        if (exponent.TestBit(i)) power.MulMod(acc, acc, tl);
    }
    BigInteger value;
    power.Store(value, acc);
    if (exponent.IsNegative()) {
        BigInteger inverse;
        BigIntInverseModN(inverse, value, modulus);
        value = std::move(inverse);
    }
    result = std::move(value);
    return result;
}

// ---- gcd and inverse

BigInteger& BigIntGcd(BigInteger& result, const BigInteger& a, const BigInteger& b) {
    BigInteger x = a, y = b;
    x.SetNegative(false);
    y.SetNegative(false);
    int shared = 0;
    while (!y.IsZero()) {
        const bool xEven = !x.IsOdd(), yEven = !y.IsOdd();
        if (xEven && yEven) {
            x.ShiftRight(1);
            y.ShiftRight(1);
            ++shared;
        } else if (xEven) {
            x.ShiftRight(1);
        } else if (yEven) {
            y.ShiftRight(1);
        } else {
            BigIntSub(x, x, y);
            x.ShiftRight(1);
        }
        if (BigIntCompare(x, y) < 0) std::swap(x, y);
    }
    BigIntShiftLeft(result, x, shared);
    result.SetNegative(false);
    return result;
}

BigInteger& BigIntInverseModN(BigInteger& result, const BigInteger& a, const BigInteger& n) {
    if ((a.IsNegative() && !a.IsZero()) || (n.IsNegative() && !n.IsZero())) throw ArithmeticException("inverseModN");
    // Remainders n, a, ... with the coefficients of a beside them.
    BigInteger r0 = n, r1 = a, t0, t1(1), q, r2, qt, t2;
    while (!r1.IsZero()) {
        BigIntDivMod(&q, &r2, r0, r1);
        BigIntMul(qt, q, t1, nullptr);
        BigIntSub(t2, t0, qt);
        r0 = std::move(r1);
        r1 = std::move(r2);
        t0 = std::move(t1);
        t1 = std::move(t2);
        r2 = BigInteger();
        t2 = BigInteger();
    }
    if (t0.IsNegative() && !t0.IsZero()) BigIntAdd(t0, t0, n);
    result = std::move(t0);
    return result;
}

} // namespace QenAPI

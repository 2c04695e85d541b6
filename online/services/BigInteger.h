#pragma once
// Arbitrary-precision signed integers for the public-key layer: sign and
// magnitude, 32-bit words least significant first, at most 65535 words.
// Values of up to 4 words live inside the object.
//
// Member operations compute into a temporary and copy it into the out
// parameter, so the out parameter may be this or an argument. The free
// operations write straight into their result and refuse aliasing where it
// would be wrong. Misuse throws ArithmeticException.
#include <cstdint>
#include <vector>

#include "online/services/ArithmeticException.h"
#include "online/services/ByteString.h"

namespace QenAPI {

class RandomGenerator;

class BigInteger {
public:
    BigInteger() = default;
    BigInteger(const BigInteger& other);
    BigInteger& operator=(const BigInteger& other);
    BigInteger(BigInteger&& other) noexcept;
    BigInteger& operator=(BigInteger&& other) noexcept;
    explicit BigInteger(int32_t value);
    explicit BigInteger(const ByteString& bigEndian);
    // Non-negative and below 2^bits, from the generator.
    BigInteger(int bits, RandomGenerator& generator);
    ~BigInteger();

    // Big-endian unsigned; leading zeros are dropped; an empty string is zero.
    void FromBytes(const ByteString& bigEndian);
    void FromBytes(const uint8_t* data, size_t size);
    // Minimal big-endian magnitude; zero is 00; a non-negative value whose
    // top bit is set gets a 00 in front (as a DER integer).
    void ToBytes(ByteString& out) const;

    int BitLength() const;
    int ByteLength() const { return (BitLength() + 7) / 8; }
    bool TestBit(int bit) const;
    // Only within the used words; beyond them nothing changes.
    BigInteger& SetBit(int bit);

    BigInteger& Add(BigInteger& result, const BigInteger& b) const;
    BigInteger& Sub(BigInteger& result, const BigInteger& b) const;
    BigInteger& Mod(BigInteger& result, const BigInteger& m) const;
    BigInteger& ModExp(BigInteger& result, const BigInteger& exponent, const BigInteger& modulus,
                       const BigInteger& reciprocal, uint16_t reciprocalBits) const;
    BigInteger& InverseModN(BigInteger& result, const BigInteger& n) const;
    BigInteger& Gcd(BigInteger& result, const BigInteger& b) const;
    BigInteger& Reciprocal(BigInteger& result, uint16_t& reciprocalBits) const;
    BigInteger& ModMulRecip(BigInteger& result, const BigInteger& b, const BigInteger& modulus,
                            const BigInteger& reciprocal, uint16_t reciprocalBits) const;
    int Compare(const BigInteger& b) const;
    bool Equals(const BigInteger& b) const { return Compare(b) == 0; }
    BigInteger& ShiftRight(int bits);

    bool IsZero() const { return used_ == 0; }
    bool IsNegative() const { return negative_ != 0; }
    bool IsOdd() const { return used_ != 0 && (words_[0] & 1); }
    uint16_t Used() const { return used_; }
    uint16_t Capacity() const { return capacity_; }
    const uint32_t* Words() const { return words_; }
    // Empties the value and overwrites its words, for keys going out of use.
    void Wipe();

    // For the free operations.
    uint32_t* MutableWords() { return words_; }
    // Makes room for n words. keep: the value stays; otherwise it is zero.
    void Reserve(size_t n, bool keep);
    // Sets the used count and drops zero top words.
    void SetUsed(size_t n);
    void SetNegative(bool negative) { negative_ = negative ? 1 : 0; }
    void SetZero() {
        used_ = 0;
        negative_ = 0;
    }

private:
    static constexpr uint16_t kInline = 4;
    void SetStorage(size_t capacity, bool keep);

    uint32_t inline_[kInline] = {};
    uint32_t* words_ = inline_;
    uint16_t capacity_ = kInline;
    uint16_t used_ = 0;
    uint8_t negative_ = 0;
};

// Constants of the whole process.
const BigInteger& BigIntZero();
const BigInteger& BigIntOne();

BigInteger& BigIntAdd(BigInteger& result, const BigInteger& a, const BigInteger& b);
BigInteger& BigIntSub(BigInteger& result, const BigInteger& a, const BigInteger& b);
int BigIntCompare(const BigInteger& a, const BigInteger& b);
int BigIntCompareMagnitude(const BigInteger& a, const BigInteger& b);
// The magnitude shifted; the result's sign flag stays as it was.
BigInteger& BigIntShiftLeft(BigInteger& result, const BigInteger& a, int bits);
BigInteger& BigIntShiftRight(BigInteger& result, const BigInteger& a, int bits);
// Karatsuba from 17 words. work may be lent by the caller; it grows as needed.
BigInteger& BigIntMul(BigInteger& result, const BigInteger& a, const BigInteger& b, std::vector<uint32_t>* work);
BigInteger& BigIntMulPlain(BigInteger& result, const BigInteger& a, const BigInteger& b);
BigInteger& BigIntMod(BigInteger& result, const BigInteger& a, const BigInteger& m);
void BigIntDivMod(BigInteger* quotient, BigInteger* remainder, const BigInteger& a, const BigInteger& b);
BigInteger& BigIntModExp(BigInteger& result, const BigInteger& base, const BigInteger& exponent,
                         const BigInteger& modulus, const BigInteger& reciprocal, uint16_t reciprocalBits);
// floor(2^(2k) / m) with k = BitLength(m); returns k + 1.
uint16_t BigIntReciprocal(BigInteger& result, const BigInteger& m);
BigInteger& BigIntModMulRecip(BigInteger& result, const BigInteger& a, const BigInteger& b, const BigInteger& m,
                              const BigInteger& reciprocal, uint16_t reciprocalBits, std::vector<uint32_t>* work);
BigInteger& BigIntGcd(BigInteger& result, const BigInteger& a, const BigInteger& b);
BigInteger& BigIntInverseModN(BigInteger& result, const BigInteger& a, const BigInteger& n);

} // namespace QenAPI

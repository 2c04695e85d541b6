/*
 * Stores signed big integers of up to 65535 words and provides their byte conversions, addition,
 * subtraction, comparison and shifts. Results are mostly built in one order: Reserve makes room,
 * the raw words are filled in, SetUsed drops zero top words, and the sign is set last because
 * Reserve without keep clears it. BitLength and the comparisons depend on that trimmed count.
 * Members with an out parameter run a free function on a temporary and move it out, while the free
 * functions defined here write into their result directly and deal with aliasing themselves.
 */
#include "online/services/BigInteger.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "online/services/BigIntWords.h"
#include "online/services/RandomGenerator.h"

namespace QenAPI {

using namespace bigint;

namespace {
// The largest count that used_ and capacity_, both 16 bits wide, can hold.
constexpr size_t kMaxWords = 65535;
// Spare words added when Reserve has to grow: asking an inline value for 5 words gives 21, so
// small further growth needs no new array.
constexpr size_t kGrowth = 16;
} // namespace

// ---- storage

void BigInteger::SetStorage(size_t capacity, bool keep) {
    if (capacity > kMaxWords) throw ArithmeticException("BigInteger too large");
    uint32_t* old = words_;
    uint32_t* fresh;
    // Four words or fewer always mean the inline array, so capacity_ is kInline exactly when
    // words_ points at inline_.
    if (capacity < 5) {
        capacity = kInline;
        fresh = inline_;
        if (old == inline_) {
            if (!keep) SetZero();
            return;
        }
        std::memset(inline_, 0, sizeof inline_);
    } else {
        // Allocated before any member changes, so a failing new leaves the value as it was.
        fresh = new uint32_t[capacity]();
    }
    if (keep) {
        const size_t n = std::min<size_t>(used_, capacity);
        std::memcpy(fresh, old, n * sizeof(uint32_t));
        used_ = static_cast<uint16_t>(n);
    } else {
        SetZero();
    }
    if (old != inline_) delete[] old;
    words_ = fresh;
    capacity_ = static_cast<uint16_t>(capacity);
}

// Never shrinks. Without keep only the count and the sign are reset. Old words can stay in the
// array, so the caller must write every word it later counts in SetUsed.
void BigInteger::Reserve(size_t n, bool keep) {
    if (n > kMaxWords) throw ArithmeticException("BigInteger too large");
    if (n <= capacity_) {
        if (!keep) SetZero();
        return;
    }
    SetStorage(std::min(n + kGrowth, kMaxWords), keep);
}

// Looks at the first n words, so all of them must have been written. The words 7, 0, 0 with n = 3
// give a count of 1; zeros alone give 0 and also lose the sign.
void BigInteger::SetUsed(size_t n) {
    used_ = static_cast<uint16_t>(Trim(words_, n));
    if (used_ == 0) negative_ = 0;
}

BigInteger::BigInteger(const BigInteger& other) {
    *this = other;
}

BigInteger& BigInteger::operator=(const BigInteger& other) {
    if (this == &other) return *this;
    // Takes over the other's capacity, even a smaller one, which guarantees room for its used
    // words.
    if (capacity_ != other.capacity_) SetStorage(other.capacity_, false);
    std::memcpy(words_, other.words_, other.used_ * sizeof(uint32_t));
    used_ = other.used_;
    negative_ = other.negative_;
    return *this;
}

BigInteger::BigInteger(BigInteger&& other) noexcept {
    *this = std::move(other);
}

// Inline words have to be copied, since they lie inside the source object; a heap array only
// changes owner. Either way the source ends as a usable zero on its own inline storage.
BigInteger& BigInteger::operator=(BigInteger&& other) noexcept {
    if (this == &other) return *this;
    if (other.words_ == other.inline_) {
        if (words_ != inline_) delete[] words_;
        words_ = inline_;
        std::memcpy(inline_, other.inline_, sizeof inline_);
    } else {
        if (words_ != inline_) delete[] words_;
        words_ = other.words_;
        other.words_ = other.inline_;
    }
    capacity_ = std::exchange(other.capacity_, kInline);
    used_ = std::exchange(other.used_, 0);
    negative_ = std::exchange(other.negative_, 0);
    return *this;
}

BigInteger::BigInteger(int32_t value) {
    if (value == 0) return;
    // Negating as unsigned also covers the lowest int32_t: -2147483648 gives 0x80000000, where a
    // signed negation would overflow.
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    words_[0] = magnitude;
    used_ = 1;
    negative_ = value < 0;
}

BigInteger::BigInteger(const ByteString& bigEndian) {
    FromBytes(bigEndian);
}

BigInteger::BigInteger(int bits, RandomGenerator& generator) {
    FromBytes(MakeRandomBytes(bits, generator));
}

BigInteger::~BigInteger() {
    if (words_ != inline_) delete[] words_;
}

void BigInteger::Wipe() {
    // Covers the whole capacity, because words of an earlier, longer value can still lie above
    // used_.
    std::memset(words_, 0, capacity_ * sizeof(uint32_t));
    SetZero();
}

// ---- conversions

void BigInteger::FromBytes(const ByteString& bigEndian) {
    FromBytes(bigEndian.data(), bigEndian.size());
}

void BigInteger::FromBytes(const uint8_t* data, size_t size) {
    while (size > 0 && *data == 0) {
        ++data;
        --size;
    }
    // Rounds up: the bytes 01 02 03 04 05 need two words, which become 0x02030405 and 0x00000001.
    const size_t words = (size + 3) / 4;
    Reserve(words, false);
    // The loop only ORs bytes in, and Reserve may have left old words behind.
    std::memset(words_, 0, words * sizeof(uint32_t));
    for (size_t i = 0; i < size; ++i) {
        const size_t fromEnd = size - 1 - i;
        words_[fromEnd / 4] |= uint32_t(data[i]) << (8 * (fromEnd % 4));
    }
    negative_ = 0;
    SetUsed(words);
}

void BigInteger::ToBytes(ByteString& out) const {
    out.clear();
    if (used_ == 0) {
        out.push_back(0);
        return;
    }
    const size_t bytes = static_cast<size_t>(ByteLength());
    // 255 comes out as 00 FF but -255 as FF. The sign itself is not written, so FromBytes reads
    // both as 255.
    const bool pad = !negative_ && (words_[(bytes - 1) / 4] >> (8 * ((bytes - 1) % 4)) & 0x80);
    out.reserve(bytes + pad);
    if (pad) out.push_back(0);
    for (size_t i = bytes; i-- > 0;)
        out.push_back(static_cast<uint8_t>(words_[i / 4] >> (8 * (i % 4))));
}

int BigInteger::BitLength() const {
    if (used_ == 0) return 0;
    // __builtin_clz is undefined for 0, so this needs the top used word to be non-zero. For 256
    // there is one word with 23 leading zeros, which gives 9 bits.
    return 32 * (used_ - 1) + (32 - __builtin_clz(words_[used_ - 1]));
}

bool BigInteger::TestBit(int bit) const {
    if (bit < 0 || bit / 32 >= used_) return false;
    return (words_[bit / 32] >> (bit % 32)) & 1;
}

BigInteger& BigInteger::SetBit(int bit) {
    if (bit >= 0 && bit / 32 < used_) words_[bit / 32] |= 1u << (bit % 32);
    return *this;
}

// ---- members: each through a temporary

BigInteger& BigInteger::Add(BigInteger& result, const BigInteger& b) const {
    BigInteger t;
    BigIntAdd(t, *this, b);
    return result = std::move(t);
}

BigInteger& BigInteger::Sub(BigInteger& result, const BigInteger& b) const {
    BigInteger t;
    BigIntSub(t, *this, b);
    return result = std::move(t);
}

BigInteger& BigInteger::Mod(BigInteger& result, const BigInteger& m) const {
    BigInteger t;
    BigIntMod(t, *this, m);
    return result = std::move(t);
}

BigInteger& BigInteger::ModExp(BigInteger& result, const BigInteger& exponent, const BigInteger& modulus,
                               const BigInteger& reciprocal, uint16_t reciprocalBits) const {
    BigInteger t;
    BigIntModExp(t, *this, exponent, modulus, reciprocal, reciprocalBits);
    return result = std::move(t);
}

BigInteger& BigInteger::InverseModN(BigInteger& result, const BigInteger& n) const {
    BigInteger t;
    BigIntInverseModN(t, *this, n);
    return result = std::move(t);
}

BigInteger& BigInteger::Gcd(BigInteger& result, const BigInteger& b) const {
    BigInteger t;
    // BigIntGcd gets the larger operand first, so callers may pass the two in either order.
    if (BigIntCompare(*this, b) >= 0)
        BigIntGcd(t, *this, b);
    else
        BigIntGcd(t, b, *this);
    return result = std::move(t);
}

BigInteger& BigInteger::Reciprocal(BigInteger& result, uint16_t& reciprocalBits) const {
    BigInteger t;
    const uint16_t bits = BigIntReciprocal(t, *this);
    reciprocalBits = bits;
    return result = std::move(t);
}

BigInteger& BigInteger::ModMulRecip(BigInteger& result, const BigInteger& b, const BigInteger& modulus,
                                    const BigInteger& reciprocal, uint16_t reciprocalBits) const {
    BigInteger t;
    BigIntModMulRecip(t, *this, b, modulus, reciprocal, reciprocalBits, nullptr);
    return result = std::move(t);
}

int BigInteger::Compare(const BigInteger& b) const {
    return BigIntCompare(*this, b);
}

BigInteger& BigInteger::ShiftRight(int bits) {
    BigIntShiftRight(*this, *this, bits);
    return *this;
}

// Built on the first call, so other static initialisers can use it too.
const BigInteger& BigIntZero() {
    static const BigInteger zero;
    return zero;
}

const BigInteger& BigIntOne() {
    static const BigInteger one(1);
    return one;
}

// ---- signed addition and comparison

namespace {

// result = |a| + |b| or ||a| - |b||, with the sign given; result may be a or b.
void AddMagnitudes(BigInteger& result, const BigInteger& a, const BigInteger& b, bool negative) {
    const BigInteger& big = a.Used() >= b.Used() ? a : b;
    const BigInteger& small = a.Used() >= b.Used() ? b : a;
    const size_t nb = big.Used(), ns = small.Used();
    // When result is also an input its value must survive the growth. The word pointers are
    // fetched only afterwards, because Reserve may move the array.
    result.Reserve(nb + 1, &result == &a || &result == &b);
    uint32_t* r = result.MutableWords();
    // The carry becomes the extra top word; SetUsed drops it again when it is 0.
    r[nb] = AddWords(r, big.Words(), nb, small.Words(), ns);
    result.SetUsed(nb + 1);
    result.SetNegative(negative && !result.IsZero());
}

void SubMagnitudes(BigInteger& result, const BigInteger& a, const BigInteger& b, bool negativeIfAFirst) {
    // The larger magnitude takes the sign.
    const int c = BigIntCompareMagnitude(a, b);
    if (c == 0) {
        result.Reserve(1, false);
        return;
    }
    const BigInteger& big = c > 0 ? a : b;
    const BigInteger& small = c > 0 ? b : a;
    const size_t nb = big.Used();
    result.Reserve(nb, &result == &a || &result == &b);
    SubWords(result.MutableWords(), big.Words(), nb, small.Words(), small.Used());
    result.SetUsed(nb);
    // For 3 + (-5) the magnitude of b is larger and a is not negative, so the difference 2 becomes
    // -2.
    result.SetNegative(c > 0 ? negativeIfAFirst : !negativeIfAFirst);
}

void SignedAdd(BigInteger& result, const BigInteger& a, const BigInteger& b, bool bNegative) {
    // Has to come before the signs are compared: BigIntSub passes bNegative as true for a plain
    // zero.
    if (b.IsZero()) {
        if (&result != &a) result = a;
        return;
    }
    if (a.IsZero()) {
        if (&result != &b) result = b;
        // The copy brought b's own sign, which is the opposite one in a subtraction: 0 - 5 must
        // give -5.
        result.SetNegative(bNegative);
        return;
    }
    if (a.IsNegative() == bNegative)
        AddMagnitudes(result, a, b, bNegative);
    else
        SubMagnitudes(result, a, b, a.IsNegative());
    if (result.IsZero()) result.SetNegative(false);
}

} // namespace

BigInteger& BigIntAdd(BigInteger& result, const BigInteger& a, const BigInteger& b) {
    SignedAdd(result, a, b, b.IsNegative());
    return result;
}

BigInteger& BigIntSub(BigInteger& result, const BigInteger& a, const BigInteger& b) {
    // a - b is a + (-b), with only the flag flipped and b left alone. 5 - 8 thus has differing
    // signs, goes to SubMagnitudes and gives -3.
    SignedAdd(result, a, b, !b.IsNegative());
    return result;
}

int BigIntCompareMagnitude(const BigInteger& a, const BigInteger& b) {
    return CompareWords(a.Words(), a.Used(), b.Words(), b.Used());
}

int BigIntCompare(const BigInteger& a, const BigInteger& b) {
    // The flag is ignored on a zero, so two zeros compare equal whatever their flags.
    const bool na = a.IsNegative() && !a.IsZero();
    const bool nb = b.IsNegative() && !b.IsZero();
    if (na != nb) return na ? -1 : 1;
    const int c = BigIntCompareMagnitude(a, b);
    // Among negatives the larger magnitude is the smaller number: -5 against -3 has c = 1 and
    // returns -1.
    return na ? -c : c;
}

// ---- shifts

BigInteger& BigIntShiftLeft(BigInteger& result, const BigInteger& a, int bits) {
    if (bits <= 0 || a.IsZero()) {
        if (&result != &a) {
            const bool negative = result.IsNegative();
            result = a;
            result.SetNegative(negative);
        }
        return result;
    }
    const size_t words = static_cast<size_t>(bits) / 32;
    const int r = bits % 32;
    const size_t n = a.Used();
    // Read now, as Reserve without keep clears it.
    const bool negative = result.IsNegative();
    // Through a copy when they alias: the words move upwards.
    BigInteger copy;
    const BigInteger* src = &a;
    if (&result == &a) {
        copy = a;
        src = &copy;
    }
    result.Reserve(n + words + 1, false);
    uint32_t* out = result.MutableWords();
    const uint32_t* in = src->Words();
    std::memset(out, 0, (n + words + 1) * sizeof(uint32_t));
    // Kept apart because the other branch would shift by 32 - 0, which is undefined for a 32-bit
    // word.
    if (r == 0) {
        std::memcpy(out + words, in, n * sizeof(uint32_t));
    } else {
        // Each word is split over two. The high part is assigned, and the next round ORs its low
        // part into the same word. For 1 shifted by 37, words is 1 and r is 5: out[1] becomes 32,
        // out[2] becomes 0 and is trimmed.
        for (size_t i = 0; i < n; ++i) {
            out[i + words] |= in[i] << r;
            out[i + words + 1] = in[i] >> (32 - r);
        }
    }
    result.SetUsed(n + words + 1);
    result.SetNegative(negative && !result.IsZero());
    return result;
}

BigInteger& BigIntShiftRight(BigInteger& result, const BigInteger& a, int bits) {
    const bool negative = result.IsNegative();
    if (bits <= 0) {
        if (&result != &a) {
            result = a;
            result.SetNegative(negative);
        }
        return result;
    }
    const size_t words = static_cast<size_t>(bits) / 32;
    const int r = bits % 32;
    const size_t n = a.Used();
    if (words >= n) {
        result.Reserve(1, false);
        return result;
    }
    const size_t m = n - words;
    // Downwards moves are safe in place.
    result.Reserve(m, &result == &a);
    uint32_t* out = result.MutableWords();
    const uint32_t* in = a.Words();
    if (r == 0) {
        std::memmove(out, in + words, m * sizeof(uint32_t));
    } else {
        // Ascending order matters in place: out[i] is written only when no later round reads in[i]
        // again.
        for (size_t i = 0; i < m; ++i) {
            // Words above the used count may be stale, so the top word takes zeros instead. The
            // words 0, 1 shifted by 1 give 0x80000000, 0, and the count drops to 1.
            const uint32_t hi = i + words + 1 < n ? in[i + words + 1] << (32 - r) : 0;
            out[i] = (in[i + words] >> r) | hi;
        }
    }
    result.SetUsed(m);
    result.SetNegative(negative && !result.IsZero());
    return result;
}

} // namespace QenAPI

/*
 * Reads discrete-logarithm keys from a sequence of INTEGERs and uses them for ElGamal blocks and
 * signature checks. Read checks the numbers, stores them with the reciprocal of p that the modular
 * powers and products take, and sets the flags that Encrypt, Decrypt and VerifySignature test
 * first. Encrypt and Decrypt split the data into blocks and leave the arithmetic to EncryptBlock
 * and DecryptBlock; VerifySignature turns the data into a number and leaves the equation to
 * CheckSignature. Those inner methods test no flag, so a direct caller needs a key that was read
 * successfully.
 */
#include "online/services/DLKey.h"

#include <cstring>

#include "engine/Memory.h"
#include "online/services/CryptMD5.h"

namespace QenAPI {

namespace {

constexpr int kMaxModulusBits = 4096;

// A cursor over the key's bytes; a read past the end gives 0 and clears ok.
class KeyReader {
public:
    KeyReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() {
        if (pos_ >= size_) {
            ok_ = false;
            return 0;
        }
        return data_[pos_++];
    }
    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }

    // The length is read past, not compared with the buffer. In the long form leading zero bytes
    // are free, but more than two significant ones fail: 84 00 00 01 0A passes with two, 83 01 00
    // 00 fails with three.
    void SequenceHeader() {
        if (Byte() != 0x30) return; // not a SEQUENCE: the byte is skipped
        const uint8_t first = Byte();
        if (first < 0x80) return;
        int significant = 0;
        for (int i = 0; i < (first & 0x7F) && ok_; ++i)
            if (Byte() != 0 || significant > 0) ++significant;
        if (significant > 2) Fail();
    }

    // Lengths up to 127 take one byte, longer ones follow 0x81 or 0x82, so 82 01 00 means 256.
    // After false the cursor may stand inside the item, so the caller has to give up.
    bool Integer(BigInteger& out) {
        if (Byte() != 0x02 || !ok_) return false;
        size_t length = Byte();
        if (length == 0x81) {
            length = Byte();
        } else if (length == 0x82) {
            length = size_t(Byte()) << 8;
            length |= Byte();
        } else if (length >= 0x80) {
            return false;
        }
        // pos_ never passes size_, so this subtraction cannot wrap, while pos_ + length could.
        if (!ok_ || length > size_ - pos_) return false;
        out.FromBytes(data_ + pos_, length);
        pos_ += length;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Exactly width bytes, big-endian: padded in front, or its leading bytes cut.
ByteString FixedBytes(const BigInteger& value, size_t width) {
    ByteString out(width, 0);
    const uint32_t* words = value.Words();
    const size_t bytes = static_cast<size_t>(value.ByteLength());
    // The words run from the least significant: byte i = 5 is bits 8 to 15 of words[1] and lands
    // sixth from the end.
    for (size_t i = 0; i < bytes && i < width; ++i)
        out[width - 1 - i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    return out;
}

bool InRange(const BigInteger& v, const BigInteger& p) {
    return BigIntCompare(v, BigInteger(2)) >= 0 && BigIntCompare(v, p) < 0;
}

} // namespace

// The result of Read is dropped here; HasPublic and HasPrivate tell whether the bytes held a
// usable key.
DLKey::DLKey(const uint8_t* bytes, size_t length, bool isPrivate) {
    Read(bytes, length, isPrivate);
}

DLKey::DLKey(const DLKey& other) {
    CopyNumbers(other);
}

DLKey& DLKey::operator=(const DLKey& other) {
    // CopyNumbers wipes x_ before it copies, so assigning a key to itself would destroy its
    // private exponent.
    if (this != &other) CopyNumbers(other);
    return *this;
}

void DLKey::CopyNumbers(const DLKey& other) {
    p_ = other.p_;
    q_ = other.q_;
    g_ = other.g_;
    y_ = other.y_;
    x_.Wipe();
    x_ = other.x_;
    reciprocal_ = other.reciprocal_;
    reciprocalBits_ = other.reciprocalBits_;
    modulusLength_ = other.modulusLength_;
    hasPrivate_ = other.hasPrivate_;
    hasPublic_ = other.hasPublic_;
}

DLKey::~DLKey() {
    x_.Wipe();
}

void DLKey::Clear() {
    hasPrivate_ = false;
    hasPublic_ = false;
    x_.Wipe();
}

bool DLKey::ReadPublicKey(const uint8_t* bytes, size_t length) {
    return Read(bytes, length, false);
}

bool DLKey::ReadPrivateKey(const uint8_t* bytes, size_t length) {
    return Read(bytes, length, true);
}

bool DLKey::Read(const uint8_t* bytes, size_t length, bool isPrivate) {
    // Clearing first means that a failed read leaves both flags false, even on an object that held
    // a good key.
    Clear();
    if (!bytes) return false;
    KeyReader reader(bytes, length);
    reader.SequenceHeader();
    BigInteger p, q, g, y, x;
    if (!reader.Ok() || !reader.Integer(p) || !reader.Integer(q) || !reader.Integer(g) || !reader.Integer(y))
        return false;
    if (isPrivate && !reader.Integer(x)) return false;
    // Numbers out of range would cost the pump thread minutes or divide by zero later.
    const int pBits = p.BitLength();
    if (pBits == 0 || pBits > kMaxModulusBits || q.BitLength() >= pBits || !InRange(g, p) || !InRange(y, p)) {
        x.Wipe();
        return false;
    }
    if (isPrivate && BigIntCompare(x, p) >= 0) {
        x.Wipe();
        return false;
    }
    p_ = std::move(p);
    q_ = std::move(q);
    g_ = std::move(g);
    y_ = std::move(y);
    x_ = std::move(x);
    // Rounds down: 1024 and 1025 bits both give 128.
    modulusLength_ = static_cast<uint32_t>(pBits / 8);
    // Needs the new p_ in place. The reciprocal belongs to this one modulus, so any change of p_
    // must recompute it.
    p_.Reciprocal(reciprocal_, reciprocalBits_);
    hasPublic_ = true;
    hasPrivate_ = isPrivate;
    return true;
}

bool DLKey::EncryptBlock(const BigInteger& m, BigInteger& a, BigInteger& b) {
    BigInteger pMinusOne, k, gcd, yk;
    p_.Sub(pMinusOne, BigIntOne());
    do {
        // Each block draws a new k, because two blocks under the same k would reveal the ratio of
        // their plaintexts. For an odd p, p - 1 is even and an even k can never be coprime to it,
        // so bit 0 is set before the test.
        k = BigInteger(p_.BitLength() - 1, generator_);
        if (!k.IsOdd()) k.SetBit(0);
        k.Gcd(gcd, pMinusOne);
    } while (!gcd.Equals(BigIntOne()));
    // The pair is a = g^k and b = m * y^k, both mod p.
    g_.ModExp(a, k, p_, reciprocal_, reciprocalBits_);
    y_.ModExp(yk, k, p_, reciprocal_, reciprocalBits_);
    yk.ModMulRecip(b, m, p_, reciprocal_, reciprocalBits_);
    k.Wipe();
    return true;
}

bool DLKey::DecryptBlock(const BigInteger& a, const BigInteger& b, BigInteger& m) const {
    BigInteger t, u;
    // With y = g^x, a^x equals the y^k that EncryptBlock multiplied in, so b times its inverse
    // gives m back.
    a.ModExp(t, x_, p_, reciprocal_, reciprocalBits_);
    t.InverseModN(u, p_);
    b.ModMulRecip(m, u, p_, reciprocal_, reciprocalBits_);
    return true;
}

SmartPtr<ByteBuffer> DLKey::Encrypt(const void* data, uint32_t length) {
    const uint32_t L = modulusLength_;
    if (!hasPublic_ || L < 4 || !generator_.HasEntropy()) return nullptr;
    // Three bytes of each block are not data: the plaintext is one byte shorter than L, starts
    // with a zero byte and ends with the count. With L = 128, 200 data bytes need (200 + 124) /
    // 125 = 2 blocks and 4 + 2 * 128 * 2 = 516 bytes of output.
    const uint32_t perBlock = L - 3;
    const uint64_t blocks = (uint64_t(length) + perBlock - 1) / perBlock;
    const uint64_t total = 4 + 2 * uint64_t(L) * blocks;
    if (total > 0xFFFFFFFFull) return nullptr;
    auto* out = static_cast<uint8_t*>(TrackedNew(static_cast<size_t>(total)));
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(blocks >> (8 * i));
    const auto* in = static_cast<const uint8_t*>(data);
    ByteString plain(L - 1);
    BigInteger m, a, b;
    uint32_t done = 0;
    uint8_t* at = out + 4;
    for (uint64_t i = 0; i < blocks; ++i) {
        const uint32_t k = length - done < perBlock ? length - done : perBlock;
        std::fill(plain.begin(), plain.end(), 0);
        // The data sit right before the count byte, with zeros in front. As k is at most L - 3,
        // plain[0] stays 0, which keeps m below p. With L = 128 and k = 75 the data fill bytes 51
        // to 125 and the count is byte 126.
        std::memcpy(plain.data() + (L - 2 - k), in + done, k);
        plain[L - 2] = static_cast<uint8_t>(k);
        m.FromBytes(plain);
        EncryptBlock(m, a, b);
        // A p whose bit count is not a multiple of 8 can give halves of L + 1
        // bytes; cut, they would not decrypt, so nothing is sent instead.
        if (a.ByteLength() > static_cast<int>(L) || b.ByteLength() > static_cast<int>(L)) {
            std::fill(plain.begin(), plain.end(), 0);
            m.Wipe();
            TrackedDelete(out);
            return nullptr;
        }
        const ByteString fa = FixedBytes(a, L), fb = FixedBytes(b, L);
        std::memcpy(at, fa.data(), L);
        std::memcpy(at + L, fb.data(), L);
        at += 2 * L;
        done += k;
    }
    std::fill(plain.begin(), plain.end(), 0);
    m.Wipe();
    return SmartPtr<ByteBuffer>(new ByteBuffer(out, static_cast<uint32_t>(total), true));
}

SmartPtr<ByteBuffer> DLKey::Decrypt(const void* data, uint32_t length) {
    if (!hasPrivate_ || length < 4 || !data) return nullptr;
    const auto* in = static_cast<const uint8_t*>(data);
    const auto blocks =
        static_cast<int32_t>(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24);
    const uint32_t L = modulusLength_;
    // A count of 0 or one with its top bit set gives an empty buffer, not null; Encrypt writes 0
    // for empty data.
    if (blocks <= 0) return SmartPtr<ByteBuffer>(new ByteBuffer(nullptr, 0, false));
    // Computed in 64 bits so that a large count cannot wrap. Passing this also bounds the reserve
    // below by the input's length.
    if (uint64_t(length) < 4 + 2 * uint64_t(L) * uint64_t(blocks)) return nullptr;
    if (L < 4) return nullptr;
    ByteString result;
    result.reserve(size_t(blocks) * (L - 3));
    BigInteger a, b, m;
    const uint8_t* at = in + 4;
    try {
        for (int32_t i = 0; i < blocks; ++i, at += 2 * L) {
            a.FromBytes(at, L);
            b.FromBytes(at + L, L);
            if (a.IsZero() || b.IsZero() || BigIntCompare(a, p_) >= 0 || BigIntCompare(b, p_) >= 0) return nullptr;
            DecryptBlock(a, b, m);
            // Under the wrong key m can be any number below p and so longer than L - 1 bytes. The
            // wider string keeps its low byte, the count, last.
            const size_t width = std::max<size_t>(L - 1, static_cast<size_t>(m.ByteLength()));
            ByteString plain = FixedBytes(m, width);
            const uint8_t k = plain[width - 1];
            if (k > L - 3) {
                std::fill(plain.begin(), plain.end(), 0);
                std::fill(result.begin(), result.end(), 0);
                return nullptr;
            }
            result.insert(result.end(), plain.end() - 1 - k, plain.end() - 1);
            std::fill(plain.begin(), plain.end(), 0);
        }
    } catch (const ArithmeticException&) {
        std::fill(result.begin(), result.end(), 0);
        return nullptr;
    }
    m.Wipe();
    SmartPtr<ByteBuffer> out(new ByteBuffer(result.data(), static_cast<uint32_t>(result.size()), false));
    std::fill(result.begin(), result.end(), 0);
    return out;
}

bool DLKey::VerifySignature(const void* data, uint32_t length, const void* signature, uint32_t signatureLength) const {
    if (!hasPublic_) return false;
    const int qBytes = q_.ByteLength();
    if (signatureLength != 2 * static_cast<uint32_t>(qBytes) || !signature) return false;
    CryptMD5 md5;
    md5.Update(data, length);
    ByteString digest;
    md5.Final(digest);
    BigInteger e;
    const int qBits = q_.BitLength();
    // The digest has 128 bits. A longer q takes it whole; otherwise e is cut to one bit less than
    // q: for a q of 100 bits, 13 bytes are taken and shifted right by 5, leaving 99.
    if (16 * 8 < qBits) {
        e.FromBytes(digest);
    } else {
        e.FromBytes(digest.data(), static_cast<size_t>(qBytes));
        e.ShiftRight(8 * qBytes - qBits + 1);
    }
    const auto* sig = static_cast<const uint8_t*>(signature);
    BigInteger r, s;
    r.FromBytes(sig, static_cast<size_t>(qBytes));
    s.FromBytes(sig + qBytes, static_cast<size_t>(qBytes));
    return CheckSignature(e, r, s);
}

bool DLKey::CheckSignature(const BigInteger& e, const BigInteger& r, const BigInteger& s) const {
    if (r.IsZero()) return false;
    try {
        BigInteger gs, yr, product, sum, v;
        g_.ModExp(gs, s, p_, reciprocal_, reciprocalBits_);
        y_.ModExp(yr, r, p_, reciprocal_, reciprocalBits_);
        gs.ModMulRecip(product, yr, p_, reciprocal_, reciprocalBits_);
        // The signature holds when (g^s * y^r mod p + e) mod q equals r. The left side is below q,
        // so an r of q or more cannot match.
        product.Add(sum, e);
        sum.Mod(v, q_);
        return v.Equals(r);
    } catch (const ArithmeticException&) {
        return false;
    }
}

} // namespace QenAPI

/*
 * Implements the Blowfish cipher and a chained message format on top of it. SetKey expands a key
 * into the tables p_ and s_, which Encipher and Decipher then read for each 8-byte block. Encrypt
 * frames the data as a little-endian length, the bytes and zero padding, and XORs each block with
 * the previous ciphertext block before enciphering it; Decrypt reverses this and uses the length
 * to cut the padding off. Both return null until a key is set, and both start from the same chain
 * block, so messages can be decrypted in any order.
 */
#include "online/services/BlowfishKey.h"

#include <cstring>

#include "engine/Memory.h"
#include "online/services/BlowfishTables.h"
#include "online/services/RandomGenerator.h"

namespace QenAPI {

namespace {

// Key lengths in bytes, that is 40 to 448 bits.
constexpr size_t kMinKey = 5;
constexpr size_t kMaxKey = 56;

inline uint32_t LoadBE(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void StoreBE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
// For the message length only, which is little-endian, while the cipher's own words are
// big-endian.
inline uint32_t LoadLE(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// Each byte of x picks from its own table: 0x01020304 uses s0[1], s1[2], s2[3] and s3[4]. The sums
// wrap at 32 bits. Both macros expect s0 to s3 and p as locals of the calling function.
#define VESK_BF_F(x) (((s0[(x) >> 24] + s1[((x) >> 16) & 0xFF]) ^ s2[((x) >> 8) & 0xFF]) + s3[(x)&0xFF])
#define VESK_BF_ROUND(a, b, n) (a) ^= VESK_BF_F(b) ^ p[n]

void BlowfishKey::Encipher(uint32_t& left, uint32_t& right) const {
    const uint32_t *s0 = s_[0], *s1 = s_[1], *s2 = s_[2], *s3 = s_[3];
    const uint32_t* p = p_;
    // The halves are not swapped between rounds; the rounds alternate their roles instead. That is
    // why the results are stored crosswise at the end.
    uint32_t l = left ^ p[0], r = right;
    VESK_BF_ROUND(r, l, 1);
    VESK_BF_ROUND(l, r, 2);
    VESK_BF_ROUND(r, l, 3);
    VESK_BF_ROUND(l, r, 4);
    VESK_BF_ROUND(r, l, 5);
    VESK_BF_ROUND(l, r, 6);
    VESK_BF_ROUND(r, l, 7);
    VESK_BF_ROUND(l, r, 8);
    VESK_BF_ROUND(r, l, 9);
    VESK_BF_ROUND(l, r, 10);
    VESK_BF_ROUND(r, l, 11);
    VESK_BF_ROUND(l, r, 12);
    VESK_BF_ROUND(r, l, 13);
    VESK_BF_ROUND(l, r, 14);
    VESK_BF_ROUND(r, l, 15);
    VESK_BF_ROUND(l, r, 16);
    left = r ^ p[17];
    right = l;
}

void BlowfishKey::Decipher(uint32_t& left, uint32_t& right) const {
    const uint32_t *s0 = s_[0], *s1 = s_[1], *s2 = s_[2], *s3 = s_[3];
    const uint32_t* p = p_;
    // The same network with the words of p_ taken from 17 down to 0, so each round cancels its
    // counterpart in Encipher.
    uint32_t l = left ^ p[17], r = right;
    VESK_BF_ROUND(r, l, 16);
    VESK_BF_ROUND(l, r, 15);
    VESK_BF_ROUND(r, l, 14);
    VESK_BF_ROUND(l, r, 13);
    VESK_BF_ROUND(r, l, 12);
    VESK_BF_ROUND(l, r, 11);
    VESK_BF_ROUND(r, l, 10);
    VESK_BF_ROUND(l, r, 9);
    VESK_BF_ROUND(r, l, 8);
    VESK_BF_ROUND(l, r, 7);
    VESK_BF_ROUND(r, l, 6);
    VESK_BF_ROUND(l, r, 5);
    VESK_BF_ROUND(r, l, 4);
    VESK_BF_ROUND(l, r, 3);
    VESK_BF_ROUND(r, l, 2);
    VESK_BF_ROUND(l, r, 1);
    left = r ^ p[0];
    right = l;
}

BlowfishKey::~BlowfishKey() {
    Clear();
}

void BlowfishKey::Clear() {
    std::memset(p_, 0, sizeof p_);
    std::memset(s_, 0, sizeof s_);
    std::fill(keyBytes_.begin(), keyBytes_.end(), 0);
    keyBytes_.clear();
    keySet_ = false;
}

bool BlowfishKey::SetKey(const uint8_t* key, size_t length) {
    // A refused key also removes the one set before, so Encrypt and Decrypt return null
    // afterwards.
    if (length < kMinKey || length > kMaxKey || !key) {
        Clear();
        return false;
    }
    ByteString bytes(key, key + length); // key may point into keyBytes_
    // Expansion overwrites the tables, so every key has to start again from the constants.
    std::memcpy(s_[0], blowfish::kInitialS0, sizeof s_[0]);
    std::memcpy(s_[1], blowfish::kInitialS1, sizeof s_[1]);
    std::memcpy(s_[2], blowfish::kInitialS2, sizeof s_[2]);
    std::memcpy(s_[3], blowfish::kInitialS3, sizeof s_[3]);
    size_t at = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            word = word << 8 | bytes[at];
            // The key repeats until 72 bytes are used. With 5 bytes, the first word takes bytes 0
            // to 3 and the second takes 4, 0, 1, 2.
            at = (at + 1) % length;
        }
        p_[i] = blowfish::kInitialP[i] ^ word;
    }
    // Each encryption of the running block replaces the next two words.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        Encipher(l, r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    // l and r run on from the loop above, and each Encipher already uses the words replaced so
    // far, so the order is fixed. In all a key costs 9 + 512 = 521 encryptions.
    for (auto& box : s_) {
        for (int i = 0; i < 256; i += 2) {
            Encipher(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
    std::fill(keyBytes_.begin(), keyBytes_.end(), 0);
    keyBytes_ = std::move(bytes);
    keySet_ = true;
    return true;
}

bool BlowfishKey::MakeRandomKey(size_t length) {
    // Unlike in SetKey, a bad length or missing entropy leaves the current key in place.
    if (length < kMinKey || length > kMaxKey) return false;
    RandomGenerator generator;
    if (!generator.HasEntropy()) return false;
    ByteString key(length);
    generator.GetBytes(key);
    const bool ok = SetKey(key);
    std::fill(key.begin(), key.end(), 0);
    return ok;
}

// Needs a key set beforehand. The input is read completely before out is written, so both may be
// the same block.
void BlowfishKey::EncryptBlock(const uint8_t in[8], uint8_t out[8]) const {
    uint32_t l = LoadBE(in), r = LoadBE(in + 4);
    Encipher(l, r);
    StoreBE(out, l);
    StoreBE(out + 4, r);
}

void BlowfishKey::DecryptBlock(const uint8_t in[8], uint8_t out[8]) const {
    uint32_t l = LoadBE(in), r = LoadBE(in + 4);
    Decipher(l, r);
    StoreBE(out, l);
    StoreBE(out + 4, r);
}

void BlowfishKey::ResetChainBlock() {
    std::memset(chain_, 0xFF, sizeof chain_);
}

SmartPtr<ByteBuffer> BlowfishKey::Encrypt(const void* data, uint32_t length) {
    if (!keySet_) return nullptr;
    // Rounds length + 4 up to the next higher multiple of 8, so there are 1 to 8 padding bytes:
    // length 3 gives 8, length 4 gives 16. The sum is 64 bits wide so that a huge length is
    // refused instead of wrapping.
    const uint64_t total64 = 8 * ((uint64_t(length) + 4) / 8) + 8;
    if (total64 > 0xFFFFFFFFull) return nullptr;
    const auto total = static_cast<uint32_t>(total64);
    auto* out = static_cast<uint8_t*>(TrackedNew(total));
    const auto* in = static_cast<const uint8_t*>(data);
    ResetChainBlock();
    uint32_t cl = LoadBE(chain_), cr = LoadBE(chain_ + 4);
    // The frame is never built: each block is read from the length word, the
    // data and the zero padding where it lies.
    uint8_t block[8];
    for (uint32_t at = 0; at < total; at += 8) {
        const uint8_t* src;
        // Blocks lying wholly inside the data are read in place, 4 bytes back because of the
        // length word. With length 10, block 0 holds the length and 4 bytes, and block 8 holds the
        // other 6 and two zeros.
        if (at >= 4 && uint64_t(at) + 8 <= uint64_t(length) + 4) {
            src = in + (at - 4);
        } else {
            std::memset(block, 0, sizeof block);
            if (at == 0) {
                for (int k = 0; k < 4; ++k)
                    block[k] = static_cast<uint8_t>(length >> (8 * k));
                if (length) std::memcpy(block + 4, in, length < 4 ? length : 4);
            } else if (at - 4 < length) {
                const uint32_t left = length - (at - 4);
                std::memcpy(block, in + (at - 4), left < 8 ? left : 8);
            }
            src = block;
        }
        cl ^= LoadBE(src);
        cr ^= LoadBE(src + 4);
        Encipher(cl, cr);
        StoreBE(out + at, cl);
        StoreBE(out + at + 4, cr);
    }
    StoreBE(chain_, cl);
    StoreBE(chain_ + 4, cr);
    return SmartPtr<ByteBuffer>(new ByteBuffer(out, total, true));
}

SmartPtr<ByteBuffer> BlowfishKey::Decrypt(const void* data, uint32_t length) {
    if (!keySet_ || length == 0 || length % 8 != 0) return nullptr;
    const auto* in = static_cast<const uint8_t*>(data);
    ResetChainBlock();
    uint32_t cl = LoadBE(chain_), cr = LoadBE(chain_ + 4);
    uint8_t first[8];
    {
        uint32_t l = LoadBE(in), r = LoadBE(in + 4);
        Decipher(l, r);
        StoreBE(first, l ^ cl);
        StoreBE(first + 4, r ^ cr);
        // The next block is chained to this ciphertext, not to the plain text.
        cl = LoadBE(in);
        cr = LoadBE(in + 4);
    }
    const auto n = static_cast<int32_t>(LoadLE(first));
    // The count must fit the message size: 16 bytes of input allow 4 to 12. Below 13 bytes the
    // lower bound would not be positive, so it is skipped.
    if (n < 0 || int64_t(n) > int64_t(length) - 4 || (length >= 13 && int64_t(n) < int64_t(length) - 12)) {
        std::memset(first, 0, sizeof first);
        return nullptr;
    }
    const auto count = static_cast<uint32_t>(n);
    // An empty message yields an empty buffer, which callers can tell from the null of a failure.
    if (count == 0) return SmartPtr<ByteBuffer>(new ByteBuffer(nullptr, 0, false));
    auto* out = static_cast<uint8_t*>(TrackedNew(count));
    const uint32_t head = count < 4 ? count : 4;
    std::memcpy(out, first + 4, head);
    std::memset(first, 0, sizeof first);
    uint32_t written = head;
    // Stops once count bytes are out, so a block of padding alone is not deciphered. The check on
    // n keeps at within the input.
    for (uint32_t at = 8; written < count; at += 8) {
        uint32_t l = LoadBE(in + at), r = LoadBE(in + at + 4);
        Decipher(l, r);
        l ^= cl;
        r ^= cr;
        cl = LoadBE(in + at);
        cr = LoadBE(in + at + 4);
        uint8_t plain[8];
        StoreBE(plain, l);
        StoreBE(plain + 4, r);
        const uint32_t take = count - written < 8 ? count - written : 8;
        std::memcpy(out + written, plain, take);
        written += take;
    }
    StoreBE(chain_, cl);
    StoreBE(chain_ + 4, cr);
    return SmartPtr<ByteBuffer>(new ByteBuffer(out, count, true));
}

} // namespace QenAPI

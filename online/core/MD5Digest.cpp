#include "online/core/MD5Digest.h"

#include <bit>
#include <cstring>

namespace QenAPI {

namespace {

constexpr uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
// Each step keeps the newest word (b) off as much of the arithmetic as it can:
// the constant, the message word and the terms of the older words are summed
// while b is still being computed, so the chain per step is a few operations.
// The message words are read from the block where they are added, which
// spares the registers the sixteen words would take.
#define VESK_MD5_F(a, b, c, d, x, s, t)                                                                                \
    a += (x) + (t);                                                                                                    \
    a += (((c) ^ (d)) & (b)) ^ (d);                                                                                    \
    a = Rotl(a, s) + (b)
// G's two terms share no bits, so the one without b is added early.
#define VESK_MD5_G(a, b, c, d, x, s, t)                                                                                \
    a += (x) + (t);                                                                                                    \
    a += (c) & ~(d);                                                                                                   \
    a += (b) & (d);                                                                                                    \
    a = Rotl(a, s) + (b)
#define VESK_MD5_H(a, b, c, d, x, s, t)                                                                                \
    a += (x) + (t);                                                                                                    \
    a += ((c) ^ (d)) ^ (b);                                                                                            \
    a = Rotl(a, s) + (b)
#define VESK_MD5_I(a, b, c, d, x, s, t)                                                                                \
    a += (x) + (t);                                                                                                    \
    a += (c) ^ ((b) | ~(d));                                                                                           \
    a = Rotl(a, s) + (b)

uint32_t LoadLE(const uint8_t* p) {
    static_assert(std::endian::native == std::endian::little, "the words are read as they lie");
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

void MD5Digest::Reset() {
    state_[0] = 0x67452301u;
    state_[1] = 0xefcdab89u;
    state_[2] = 0x98badcfeu;
    state_[3] = 0x10325476u;
    bitsLow_ = 0;
    bitsHigh_ = 0;
    std::memset(block_, 0, sizeof block_);
}

void MD5Digest::Update(const void* data, size_t length) {
    if (length == 0) return;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t used = (bitsLow_ >> 3) & 63;
    const uint64_t bits = (uint64_t(bitsHigh_) << 32 | bitsLow_) + uint64_t(length) * 8;
    bitsLow_ = static_cast<uint32_t>(bits);
    bitsHigh_ = static_cast<uint32_t>(bits >> 32);

    if (used != 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(block_ + used, in, take);
        used += take;
        in += take;
        length -= take;
        if (used < 64) return;
        Transform(block_, 1);
    }
    Transform(in, length / 64);
    in += length / 64 * 64;
    length %= 64;
    if (length != 0) std::memcpy(block_, in, length);
}

void MD5Digest::Final(uint8_t out[16]) {
    uint8_t count[8];
    for (int i = 0; i < 4; ++i) {
        count[i] = static_cast<uint8_t>(bitsLow_ >> (8 * i));
        count[4 + i] = static_cast<uint8_t>(bitsHigh_ >> (8 * i));
    }
    const size_t used = (bitsLow_ >> 3) & 63;
    static const uint8_t padding[64] = {0x80};
    Update(padding, used < 56 ? 56 - used : 120 - used);
    Update(count, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<uint8_t>(state_[i] >> (8 * j));
}

void MD5Digest::Transform(const uint8_t* block, size_t blocks) {
#define X(i) LoadLE(block + 4 * (i))
    // The state stays in registers from block to block.
    uint32_t sa = state_[0], sb = state_[1], sc = state_[2], sd = state_[3];
    for (; blocks != 0; --blocks, block += 64) {
        uint32_t a = sa, b = sb, c = sc, d = sd;

        VESK_MD5_F(a, b, c, d, X(0), 7, 0xd76aa478u);
        VESK_MD5_F(d, a, b, c, X(1), 12, 0xe8c7b756u);
        VESK_MD5_F(c, d, a, b, X(2), 17, 0x242070dbu);
        VESK_MD5_F(b, c, d, a, X(3), 22, 0xc1bdceeeu);
        VESK_MD5_F(a, b, c, d, X(4), 7, 0xf57c0fafu);
        VESK_MD5_F(d, a, b, c, X(5), 12, 0x4787c62au);
        VESK_MD5_F(c, d, a, b, X(6), 17, 0xa8304613u);
        VESK_MD5_F(b, c, d, a, X(7), 22, 0xfd469501u);
        VESK_MD5_F(a, b, c, d, X(8), 7, 0x698098d8u);
        VESK_MD5_F(d, a, b, c, X(9), 12, 0x8b44f7afu);
        VESK_MD5_F(c, d, a, b, X(10), 17, 0xffff5bb1u);
        VESK_MD5_F(b, c, d, a, X(11), 22, 0x895cd7beu);
        VESK_MD5_F(a, b, c, d, X(12), 7, 0x6b901122u);
        VESK_MD5_F(d, a, b, c, X(13), 12, 0xfd987193u);
        VESK_MD5_F(c, d, a, b, X(14), 17, 0xa679438eu);
        VESK_MD5_F(b, c, d, a, X(15), 22, 0x49b40821u);

        VESK_MD5_G(a, b, c, d, X(1), 5, 0xf61e2562u);
        VESK_MD5_G(d, a, b, c, X(6), 9, 0xc040b340u);
        VESK_MD5_G(c, d, a, b, X(11), 14, 0x265e5a51u);
        VESK_MD5_G(b, c, d, a, X(0), 20, 0xe9b6c7aau);
        VESK_MD5_G(a, b, c, d, X(5), 5, 0xd62f105du);
        VESK_MD5_G(d, a, b, c, X(10), 9, 0x02441453u);
        VESK_MD5_G(c, d, a, b, X(15), 14, 0xd8a1e681u);
        VESK_MD5_G(b, c, d, a, X(4), 20, 0xe7d3fbc8u);
        VESK_MD5_G(a, b, c, d, X(9), 5, 0x21e1cde6u);
        VESK_MD5_G(d, a, b, c, X(14), 9, 0xc33707d6u);
        VESK_MD5_G(c, d, a, b, X(3), 14, 0xf4d50d87u);
        VESK_MD5_G(b, c, d, a, X(8), 20, 0x455a14edu);
        VESK_MD5_G(a, b, c, d, X(13), 5, 0xa9e3e905u);
        VESK_MD5_G(d, a, b, c, X(2), 9, 0xfcefa3f8u);
        VESK_MD5_G(c, d, a, b, X(7), 14, 0x676f02d9u);
        VESK_MD5_G(b, c, d, a, X(12), 20, 0x8d2a4c8au);

        VESK_MD5_H(a, b, c, d, X(5), 4, 0xfffa3942u);
        VESK_MD5_H(d, a, b, c, X(8), 11, 0x8771f681u);
        VESK_MD5_H(c, d, a, b, X(11), 16, 0x6d9d6122u);
        VESK_MD5_H(b, c, d, a, X(14), 23, 0xfde5380cu);
        VESK_MD5_H(a, b, c, d, X(1), 4, 0xa4beea44u);
        VESK_MD5_H(d, a, b, c, X(4), 11, 0x4bdecfa9u);
        VESK_MD5_H(c, d, a, b, X(7), 16, 0xf6bb4b60u);
        VESK_MD5_H(b, c, d, a, X(10), 23, 0xbebfbc70u);
        VESK_MD5_H(a, b, c, d, X(13), 4, 0x289b7ec6u);
        VESK_MD5_H(d, a, b, c, X(0), 11, 0xeaa127fau);
        VESK_MD5_H(c, d, a, b, X(3), 16, 0xd4ef3085u);
        VESK_MD5_H(b, c, d, a, X(6), 23, 0x04881d05u);
        VESK_MD5_H(a, b, c, d, X(9), 4, 0xd9d4d039u);
        VESK_MD5_H(d, a, b, c, X(12), 11, 0xe6db99e5u);
        VESK_MD5_H(c, d, a, b, X(15), 16, 0x1fa27cf8u);
        VESK_MD5_H(b, c, d, a, X(2), 23, 0xc4ac5665u);

        VESK_MD5_I(a, b, c, d, X(0), 6, 0xf4292244u);
        VESK_MD5_I(d, a, b, c, X(7), 10, 0x432aff97u);
        VESK_MD5_I(c, d, a, b, X(14), 15, 0xab9423a7u);
        VESK_MD5_I(b, c, d, a, X(5), 21, 0xfc93a039u);
        VESK_MD5_I(a, b, c, d, X(12), 6, 0x655b59c3u);
        VESK_MD5_I(d, a, b, c, X(3), 10, 0x8f0ccc92u);
        VESK_MD5_I(c, d, a, b, X(10), 15, 0xffeff47du);
        VESK_MD5_I(b, c, d, a, X(1), 21, 0x85845dd1u);
        VESK_MD5_I(a, b, c, d, X(8), 6, 0x6fa87e4fu);
        VESK_MD5_I(d, a, b, c, X(15), 10, 0xfe2ce6e0u);
        VESK_MD5_I(c, d, a, b, X(6), 15, 0xa3014314u);
        VESK_MD5_I(b, c, d, a, X(13), 21, 0x4e0811a1u);
        VESK_MD5_I(a, b, c, d, X(4), 6, 0xf7537e82u);
        VESK_MD5_I(d, a, b, c, X(11), 10, 0xbd3af235u);
        VESK_MD5_I(c, d, a, b, X(2), 15, 0x2ad7d2bbu);
        VESK_MD5_I(b, c, d, a, X(9), 21, 0xeb86d391u);

#undef X
#undef VESK_MD5_F
#undef VESK_MD5_G
#undef VESK_MD5_H
#undef VESK_MD5_I
        sa += a;
        sb += b;
        sc += c;
        sd += d;
    }
    state_[0] = sa;
    state_[1] = sb;
    state_[2] = sc;
    state_[3] = sd;
}

} // namespace QenAPI

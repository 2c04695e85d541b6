#pragma once
// The MD5 message digest of RFC 1321.
#include <cstddef>
#include <cstdint>

namespace QenAPI {

class MD5Digest {
public:
    MD5Digest() { Reset(); }

    void Reset();
    void Update(const void* data, size_t length);
    // Writes the 16-byte digest. The state is left as it is: start a new
    // digest with Reset.
    void Final(uint8_t out[16]);

private:
    // Digests blocks of 64 bytes each, one after another.
    void Transform(const uint8_t* block, size_t blocks);

    uint32_t state_[4];
    uint32_t bitsLow_;
    uint32_t bitsHigh_;
    uint8_t block_[64];
};

} // namespace QenAPI

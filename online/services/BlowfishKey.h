#pragma once
// The symmetric cipher of the online protocols: Blowfish (16 rounds, the
// published key schedule and tables, big-endian block halves) in the
// library's message mode. A message is framed as its u32 little-endian
// length, the data and 1 to 8 zero bytes, and encrypted in CBC mode from a
// chaining block of eight 0xFF bytes, so each message stands alone.
//
// The key bytes are kept for the owners to hand on; nothing prints them.
#include <cstdint>

#include "online/core/ByteBuffer.h"
#include "online/core/SmartPtr.h"
#include "online/services/ByteString.h"

namespace QenAPI {

class BlowfishKey {
public:
    BlowfishKey() = default;
    ~BlowfishKey();
    BlowfishKey(const BlowfishKey&) = default;
    BlowfishKey& operator=(const BlowfishKey&) = default;

    // False for a key outside 5 .. 56 bytes, which also clears the key.
    bool SetKey(const uint8_t* key, size_t length);
    bool SetKey(const ByteString& key) { return SetKey(key.data(), key.size()); }
    // length random bytes from a fresh generator; false outside 5 .. 56 or
    // when the operating system gave no entropy.
    bool MakeRandomKey(size_t length);
    bool HasKey() const { return keySet_; }
    const ByteString& GetKeyBytes() const { return keyBytes_; }

    void EncryptBlock(const uint8_t in[8], uint8_t out[8]) const;
    void DecryptBlock(const uint8_t in[8], uint8_t out[8]) const;
    void ResetChainBlock();

    // Null without a key.
    SmartPtr<ByteBuffer> Encrypt(const void* data, uint32_t length);
    // Null without a key, for a length that is 0 or not a multiple of 8, or
    // for a length word that the padding rule does not allow.
    SmartPtr<ByteBuffer> Decrypt(const void* data, uint32_t length);

private:
    void Encipher(uint32_t& left, uint32_t& right) const;
    void Decipher(uint32_t& left, uint32_t& right) const;
    void Clear();

    uint32_t p_[18] = {};
    uint32_t s_[4][256] = {};
    bool keySet_ = false;
    ByteString keyBytes_;
    uint8_t chain_[8] = {};
};

} // namespace QenAPI

#pragma once
// A discrete-logarithm key: public (p, q, g, y) and optionally the private
// exponent x. It encrypts short secrets with ElGamal blocks to the holder of
// the key, decrypts them with the private key, and checks Nyberg-Rueppel
// signatures over MD5 digests. The program never signs.
//
// Keys are read from a SEQUENCE of four (public) or five (private) INTEGERs.
// A key whose numbers are out of their range is refused as it is read: p of
// at most 4096 bits, q shorter than p, g and y in 2 .. p-1, x below p.
//
// x has no printing path; Clear and the destructor overwrite it.
#include <cstdint>

#include "online/core/ByteBuffer.h"
#include "online/core/SmartPtr.h"
#include "online/services/BigInteger.h"
#include "online/services/RandomGenerator.h"

namespace QenAPI {

class DLKey {
public:
    DLKey() = default;
    DLKey(const uint8_t* bytes, size_t length, bool isPrivate);
    // A copy has the same numbers and flags and a generator of its own.
    DLKey(const DLKey& other);
    DLKey& operator=(const DLKey& other);
    ~DLKey();

    bool ReadPublicKey(const uint8_t* bytes, size_t length);
    bool ReadPrivateKey(const uint8_t* bytes, size_t length);
    void Clear();
    bool HasPrivate() const { return hasPrivate_; }
    bool HasPublic() const { return hasPublic_; }
    // BitLength(p) / 8: the size of each half of an encrypted block.
    uint32_t ModulusLength() const { return modulusLength_; }
    const BigInteger& P() const { return p_; }
    const BigInteger& Q() const { return q_; }
    const BigInteger& G() const { return g_; }
    const BigInteger& Y() const { return y_; }

    // The block count (u32), then a and b of L bytes each per block. Null
    // without a public key, with L below 4, when the operating system gave
    // the generator no entropy, or when a half does not fit L bytes.
    SmartPtr<ByteBuffer> Encrypt(const void* data, uint32_t length);
    // Null without a private key, for input shorter than its block count
    // needs, for a half that is 0 or not below p, and for a block whose
    // length byte exceeds L - 3.
    SmartPtr<ByteBuffer> Decrypt(const void* data, uint32_t length);
    bool EncryptBlock(const BigInteger& m, BigInteger& a, BigInteger& b);
    bool DecryptBlock(const BigInteger& a, const BigInteger& b, BigInteger& m) const;

    bool VerifySignature(const void* data, uint32_t length, const void* signature, uint32_t signatureLength) const;
    bool CheckSignature(const BigInteger& e, const BigInteger& r, const BigInteger& s) const;

private:
    bool Read(const uint8_t* bytes, size_t length, bool isPrivate);
    void CopyNumbers(const DLKey& other);

    RandomGenerator generator_;
    BigInteger p_, q_, g_, y_, x_;
    BigInteger reciprocal_;
    uint16_t reciprocalBits_ = 0;
    uint32_t modulusLength_ = 0;
    bool hasPrivate_ = false;
    bool hasPublic_ = false;
};

} // namespace QenAPI

#pragma once
// The service's cryptography, on OpenSSL's libcrypto: Blowfish in the
// library's message mode, MD5, and discrete-logarithm keys with the
// Nyberg-Rueppel signer and the ElGamal blocks the clients decrypt.
#include <cstdint>
#include <memory>
#include <string>

#include "online/testservice/Bytes.h"

struct bignum_st;

namespace testservice {

Bytes Md5(const uint8_t* data, size_t size);
inline Bytes Md5(const Bytes& data) {
    return Md5(data.data(), data.size());
}
Bytes RandomBytes(size_t n);

// Blowfish with big-endian block halves, CBC from eight 0xFF bytes, over a
// frame of the u32 length, the data and 1 to 8 zero bytes.
class BlowfishMessage {
public:
    // False for keys outside 5 to 56 bytes; the object then has no key.
    bool SetKey(const Bytes& key);
    bool HasKey() const { return hasKey_; }
    const Bytes& Key() const { return key_; }
    Bytes Encrypt(const uint8_t* data, size_t size) const;
    Bytes Encrypt(const Bytes& data) const { return Encrypt(data.data(), data.size()); }
    // False for a length that is 0 or not a multiple of 8, or a frame whose
    // length word does not fit the padding rule.
    bool Decrypt(const uint8_t* data, size_t size, Bytes& out) const;

private:
    struct Schedule;
    std::shared_ptr<Schedule> schedule_;
    Bytes key_;
    bool hasKey_ = false;
};

// An unsigned big number, owned.
struct BnFree {
    void operator()(bignum_st* bn) const;
};
using Bn = std::unique_ptr<bignum_st, BnFree>;
Bn NewBn();
Bn BnFromBytes(const Bytes& bigEndian);
// Exactly `width` bytes, big-endian (the number must fit).
Bytes BnToBytes(const bignum_st* bn, size_t width);
// Minimal big-endian bytes with a 0x00 in front when the top bit is set, as DER integers have.
Bytes BnToDer(const bignum_st* bn);

// p, q, g, y and, for a private key, x.
class DLKeyPair {
public:
    DLKeyPair();
    DLKeyPair(const DLKeyPair& other);
    DLKeyPair& operator=(const DLKeyPair& other);
    ~DLKeyPair();

    // Reads a SEQUENCE of four (public) or five (private) INTEGERs.
    bool ReadPublic(const Bytes& der);
    bool ReadPrivate(const Bytes& der);
    Bytes PublicDer() const;
    Bytes PrivateDer() const;
    // A new pair in the same domain.
    DLKeyPair NewKeyInDomain() const;
    // Sets the domain (x and y are then made).
    bool SetDomain(const Bytes& p, const Bytes& q, const Bytes& g);

    bool HasPrivate() const { return hasPrivate_; }
    bool HasPublic() const { return hasPublic_; }
    const bignum_st* P() const { return p_.get(); }
    const bignum_st* Q() const { return q_.get(); }
    const bignum_st* G() const { return g_.get(); }
    const bignum_st* Y() const { return y_.get(); }
    const bignum_st* X() const { return x_.get(); }
    // BitLength(p) / 8, the ElGamal block half size.
    size_t BlockHalf() const;

    // Nyberg-Rueppel over the MD5 of the data: r and s, each ByteLength(q) bytes.
    Bytes Sign(const uint8_t* data, size_t size) const;
    Bytes Sign(const Bytes& data) const { return Sign(data.data(), data.size()); }
    bool Verify(const Bytes& data, const Bytes& signature) const;
    // The client's encrypted-data form: u32 block count, then a and b per block.
    Bytes Encrypt(const Bytes& data) const;
    bool Decrypt(const Bytes& data, Bytes& out) const;

private:
    void Generate(); // x in [1, q-1], y = g^x mod p
    Bn DigestNumber(const uint8_t* data, size_t size) const;

    Bn p_, q_, g_, y_, x_;
    bool hasPublic_ = false;
    bool hasPrivate_ = false;
};

} // namespace testservice

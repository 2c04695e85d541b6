#pragma once
// Writers of the signed blobs the authentication servers hand out: the two
// certificate forms and the public-key block. Each is the 10-byte header,
// the body, then the signer's r and s over everything before them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/testservice/Bytes.h"
#include "online/testservice/Crypto.h"

namespace testservice {

struct BlobHeader {
    uint16_t family = 0;
    uint32_t issued = 0;  // seconds since 1970
    uint32_t expires = 0; // seconds since 1970
};

struct Certificate1 {
    BlobHeader header;
    uint32_t userId = 0;
    uint32_t communityId = 0;
    uint16_t trust = 0;
    Bytes publicKey; // the public SEQUENCE
};

struct Certificate2 {
    BlobHeader header;
    uint32_t userId = 0;
    Bytes publicKey;
    std::u16string userName;
    std::vector<std::pair<uint32_t, uint16_t>> trusts;   // community id, trust
    std::map<uint32_t, Bytes> dataItems;                 // sections of type 1
    std::map<std::u16string, std::u16string> attributes; // sections of type 2
};

struct PubKeyBlock {
    BlobHeader header;
    uint16_t blockId = 0;
    std::vector<Bytes> publicKeys;
};

// The unsigned bytes (header and body) of each form.
Bytes PackCertificate(const Certificate1& cert);
Bytes PackCertificate(const Certificate2& cert);
Bytes PackKeyBlock(const PubKeyBlock& block);

// The bytes followed by the signer's signature over them; empty without a private key.
Bytes SignBlob(const Bytes& unsigned_, const DLKeyPair& signer);

// A signed certificate's fields and where its signature starts; false when
// the layout does not read, its key does not load or no signature byte follows.
bool ReadCertificate(const Bytes& blob, Certificate1& cert, size_t& signedLength);
bool ReadCertificate(const Bytes& blob, Certificate2& cert, size_t& signedLength);
// The signature of a signed blob checks with one of the keys.
bool SignedByOneOf(const Bytes& blob, size_t signedLength, const std::vector<DLKeyPair>& keys);

// A signed public-key block's fields, and where its signature starts; false
// when it is too short, lists no key or has no signature byte.
bool ReadKeyBlock(const Bytes& blob, PubKeyBlock& block, size_t& signedLength);

} // namespace testservice

/*
 * Reads the block's length-prefixed public keys and tries them against a certificate's signature
 * until one fits.
 */
#include "online/services/AuthPubKeyBlock.h"

#include "online/services/AuthCertificate.h"

namespace QenAPI {

bool AuthPubKeyBlock::Unpack(ReadBuffer& reader) {
    AuthBase::Unpack(reader);
    blockId_ = reader.ReadShort();
    const uint16_t count = reader.ReadShort();
    if (count == 0) return false;
    keys_.clear();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t length = reader.ReadShort();
        const uint8_t* bytes = reader.ReadBytes(length);
        DLKey key;
        // One key that does not load fails the whole block, even if others were read.
        if (!key.ReadPublicKey(bytes, length)) return false;
        keys_.push_back(std::move(key));
    }
    return true;
}

bool AuthPubKeyBlock::VerifyCertificate(const AuthCertificateBase& certificate) const {
    // CheckSignature does not look at validity, so both blobs are tested here first.
    if (!IsValid() || !certificate.IsValid() || keys_.empty()) return false;
    for (const DLKey& key : keys_)
        if (certificate.CheckSignature(key)) return true;
    return false;
}

} // namespace QenAPI

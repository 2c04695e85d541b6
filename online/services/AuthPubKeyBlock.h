#pragma once
// The servers' public-key block: the keys that sign certificates.
#include <cstdint>
#include <vector>

#include "online/services/AuthBase.h"
#include "online/services/DLKey.h"

namespace QenAPI {

class AuthCertificateBase;

class AuthPubKeyBlock : public AuthBase {
public:
    using AuthBase::AuthBase;
    bool Unpack(ReadBuffer& reader) override;
    // True when one of the keys, tried in order, signed the certificate;
    // false when either blob is not valid.
    bool VerifyCertificate(const AuthCertificateBase& certificate) const;

    uint16_t GetBlockId() const { return blockId_; }
    const std::vector<DLKey>& GetKeys() const { return keys_; }

private:
    uint16_t blockId_ = 0;
    std::vector<DLKey> keys_;
};

} // namespace QenAPI

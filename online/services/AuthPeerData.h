#pragma once
// The player's own authentication data after a login: both certificates, the
// servers' key block, the private key and how far the servers' clock is from
// ours. Replaced as a whole after each login and never changed once made.
#include <cstdint>

#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"
#include "online/services/AuthCertificate.h"
#include "online/services/AuthPubKeyBlock.h"
#include "online/services/DLKey.h"

namespace QenAPI {

class AuthPeerData : public RefCount {
public:
    // Empty blobs, no private key, offset 0.
    AuthPeerData();
    AuthPeerData(SmartPtr<AuthCertificate> certificate, SmartPtr<AuthPubKeyBlock> keyBlock, const DLKey& privateKey,
                 int32_t clockOffset, SmartPtr<Auth2Certificate> certificate2);
    ~AuthPeerData() override = default;

    bool VerifyCertificate(const AuthCertificateBase& certificate) const;
    // In the servers' time: expired, or expiring within the seconds.
    bool IsCertExpiring(int32_t seconds) const;
    bool HasValidKeys() const;
    int32_t SecondsToExpiry() const;

    const SmartPtr<AuthCertificate>& GetCertificate() const { return certificate_; }
    const SmartPtr<Auth2Certificate>& GetCertificate2() const { return certificate2_; }
    const SmartPtr<AuthPubKeyBlock>& GetKeyBlock() const { return keyBlock_; }
    const DLKey& GetPrivateKey() const { return privateKey_; }
    int32_t GetClockOffset() const { return clockOffset_; }

private:
    SmartPtr<AuthCertificate> certificate_;
    SmartPtr<Auth2Certificate> certificate2_;
    SmartPtr<AuthPubKeyBlock> keyBlock_;
    DLKey privateKey_;
    int32_t clockOffset_ = 0;
};

} // namespace QenAPI

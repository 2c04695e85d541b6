/*
 * Holds the results of one login as a set and answers questions about them, with null blobs
 * replaced by empty ones so that the methods can use the members unchecked.
 */
#include "online/services/AuthPeerData.h"

#include "platform/system.h"

namespace QenAPI {

AuthPeerData::AuthPeerData()
    : certificate_(new AuthCertificate(nullptr, 0)), certificate2_(new Auth2Certificate(nullptr, 0)),
      keyBlock_(new AuthPubKeyBlock(nullptr, 0)) {}

AuthPeerData::AuthPeerData(SmartPtr<AuthCertificate> certificate, SmartPtr<AuthPubKeyBlock> keyBlock,
                           const DLKey& privateKey, int32_t clockOffset, SmartPtr<Auth2Certificate> certificate2)
    : certificate_(std::move(certificate)), certificate2_(std::move(certificate2)), keyBlock_(std::move(keyBlock)),
      privateKey_(privateKey), clockOffset_(clockOffset) {
    if (!certificate_) certificate_ = new AuthCertificate(nullptr, 0);
    if (!certificate2_) certificate2_ = new Auth2Certificate(nullptr, 0);
    if (!keyBlock_) keyBlock_ = new AuthPubKeyBlock(nullptr, 0);
}

bool AuthPeerData::VerifyCertificate(const AuthCertificateBase& certificate) const {
    return keyBlock_->VerifyCertificate(certificate);
}

bool AuthPeerData::IsCertExpiring(int32_t seconds) const {
    // The offset turns local time into the servers' time: with offset 30 and 60 seconds asked, an
    // expiry at or before local now + 90 counts as expiring.
    return certificate_->IsExpired(clockOffset_ + seconds);
}

bool AuthPeerData::HasValidKeys() const {
    return keyBlock_->IsValid() && certificate_->IsValid() && privateKey_.HasPrivate();
}

int32_t AuthPeerData::SecondsToExpiry() const {
    if (IsCertExpiring(0)) return 0;
    const auto now = static_cast<uint32_t>(plat::WallClockSeconds());
    // Expiry 5000, offset 30 and local time 4000 leave 970 seconds. An expired or invalid
    // certificate has already returned 0.
    return static_cast<int32_t>(certificate_->GetExpiryTime() - static_cast<uint32_t>(clockOffset_) - now);
}

} // namespace QenAPI

#pragma once
// Certificates: a user id bound to the holder's public key. The first form
// carries one community and trust; the second is built of typed sections
// (identity, data items, attributes; other types are skipped).
#include <cstdint>
#include <map>
#include <string>

#include "online/services/AuthBase.h"
#include "online/services/DLKey.h"

namespace QenAPI {

class AuthCertificateBase : public AuthBase {
public:
    using AuthBase::AuthBase;
    // Whether the certificate grants at least minTrust; 0 ids match any.
    virtual bool Matches(uint32_t userId, uint32_t communityId, uint16_t minTrust) const;

    uint32_t GetUserId() const { return userId_; }
    const DLKey& GetPublicKey() const { return publicKey_; }

protected:
    // A u16 byte count and the key's SEQUENCE; false when it does not load.
    bool ReadKeyField(ReadBuffer& reader);

    uint32_t userId_ = 0;
    DLKey publicKey_;
};

class AuthCertificate : public AuthCertificateBase {
public:
    using AuthCertificateBase::AuthCertificateBase;
    bool Unpack(ReadBuffer& reader) override;
    bool Matches(uint32_t userId, uint32_t communityId, uint16_t minTrust) const override;

    uint32_t GetCommunityId() const { return communityId_; }
    uint16_t GetTrust() const { return trust_; }

private:
    uint32_t communityId_ = 0;
    uint16_t trust_ = 0;
};

class Auth2Certificate : public AuthCertificateBase {
public:
    using AuthCertificateBase::AuthCertificateBase;
    bool Unpack(ReadBuffer& reader) override;
    bool Matches(uint32_t userId, uint32_t communityId, uint16_t minTrust) const override;

    const std::u16string& GetUserName() const { return userName_; }
    const std::map<uint32_t, uint16_t>& GetCommunityTrusts() const { return trusts_; }
    const std::map<uint32_t, SmartPtr<ByteBuffer>>& GetDataItems() const { return dataItems_; }
    const std::map<std::u16string, std::u16string>& GetAttributes() const { return attributes_; }

private:
    std::u16string userName_;
    std::map<uint32_t, uint16_t> trusts_;
    std::map<uint32_t, SmartPtr<ByteBuffer>> dataItems_;
    std::map<std::u16string, std::u16string> attributes_;
};

} // namespace QenAPI

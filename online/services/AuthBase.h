#pragma once
// The signed blobs the authentication servers hand out: a 10-byte header
// (family, issue and expiry times), the body of the blob's kind, and the
// servers' signature over everything before it. A blob is parsed once, as it
// is made, and never changes afterwards.
#include <cstdint>

#include "online/core/ByteBuffer.h"
#include "online/core/ReadBuffer.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

class DLKey;

class AuthBase : public RefCount {
public:
    // Copies the bytes; no bytes make an empty blob, which is never valid.
    AuthBase(const void* bytes, uint32_t length);
    ~AuthBase() override = default;

    // Parses the raw bytes with the kind's Unpack; valid when it succeeds
    // and at least one signature byte follows the body.
    bool UnpackRaw();
    virtual bool Unpack(ReadBuffer& reader);

    // The signature check alone; Verify also needs the blob valid.
    bool CheckSignature(const DLKey& key) const;
    bool Verify(const DLKey& key) const;
    // Not valid, or the expiry time is at or before now + secondsAhead
    // (seconds since 1970, compared as signed 32-bit numbers).
    bool IsExpired(int32_t secondsAhead) const;

    bool IsValid() const { return valid_; }
    const SmartPtr<ByteBuffer>& GetRaw() const { return raw_; }
    uint16_t GetSignedLength() const { return signedLength_; }
    uint16_t GetFamily() const { return family_; }
    uint32_t GetIssueTime() const { return issueTime_; }
    uint32_t GetExpiryTime() const { return expiryTime_; }

private:
    SmartPtr<ByteBuffer> raw_;
    uint16_t signedLength_ = 0;
    uint16_t family_ = 0;
    uint32_t issueTime_ = 0;
    uint32_t expiryTime_ = 0;
    bool valid_ = false;
};

} // namespace QenAPI

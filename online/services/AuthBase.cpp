/*
 * Holds a binary record whose leading part is signed and whose remaining bytes are the signature.
 * UnpackRaw reads the fields and notes where the signed part ends; Verify and IsExpired depend on
 * that result, so until it succeeds a record does not verify and counts as expired.
 */
#include "online/services/AuthBase.h"

#include "online/services/DLKey.h"
#include "platform/system.h"

namespace QenAPI {

// Null or empty input leaves raw_ unset, which makes UnpackRaw and CheckSignature return false.
AuthBase::AuthBase(const void* bytes, uint32_t length) {
    if (bytes && length > 0) raw_ = new ByteBuffer(bytes, length, false);
}

bool AuthBase::UnpackRaw() {
    valid_ = false;
    if (!raw_) return false;
    ReadBuffer reader(raw_->GetData(), raw_->GetLength());
    try {
        if (!Unpack(reader)) return false;
    } catch (const ReadBufferException&) {
        return false;
    }
    // The cast would cut an offset above 0xFFFF, so the next line rejects one, along with a record
    // that has no signature bytes left.
    signedLength_ = static_cast<uint16_t>(reader.GetOffset());
    valid_ = raw_->GetLength() > reader.GetOffset() && reader.GetOffset() <= 0xFFFF;
    return valid_;
}

bool AuthBase::Unpack(ReadBuffer& reader) {
    family_ = reader.ReadShort();
    issueTime_ = reader.ReadLong();
    expiryTime_ = reader.ReadLong();
    return true;
}

bool AuthBase::CheckSignature(const DLKey& key) const {
    if (!raw_ || raw_->GetLength() <= signedLength_) return false;
    return key.VerifySignature(raw_->GetData(), signedLength_, raw_->GetData() + signedLength_,
                               raw_->GetLength() - signedLength_);
}

bool AuthBase::Verify(const DLKey& key) const {
    return valid_ && CheckSignature(key);
}

// The limit itself counts as expired: at time 1000 with 60 seconds ahead, an expiry of 1060 is
// expired and 1061 is not.
bool AuthBase::IsExpired(int32_t secondsAhead) const {
    if (!valid_) return true;
    const auto now = static_cast<uint32_t>(plat::WallClockSeconds());
    const auto limit = static_cast<int32_t>(now + static_cast<uint32_t>(secondsAhead));
    return static_cast<int32_t>(expiryTime_) <= limit;
}

} // namespace QenAPI

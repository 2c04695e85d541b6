/*
 * Reads both certificate layouts from a buffer and answers whether the holder has enough trust.
 * Each Unpack starts with the common header from AuthBase and then reads its fields in wire order,
 * sharing ReadKeyField for the public key. Matches compares the stored fields alone: it looks at
 * neither signature nor expiry.
 */
#include "online/services/AuthCertificate.h"

namespace QenAPI {

// The base grants nothing, so a kind without its own Matches is refused.
bool AuthCertificateBase::Matches(uint32_t, uint32_t, uint16_t) const {
    return false;
}

bool AuthCertificateBase::ReadKeyField(ReadBuffer& reader) {
    const uint16_t length = reader.ReadShort();
    const uint8_t* key = reader.ReadBytes(length);
    return publicKey_.ReadPublicKey(key, length);
}

bool AuthCertificate::Unpack(ReadBuffer& reader) {
    AuthBase::Unpack(reader);
    userId_ = reader.ReadLong();
    communityId_ = reader.ReadLong();
    trust_ = reader.ReadShort();
    return ReadKeyField(reader);
}

bool AuthCertificate::Matches(uint32_t userId, uint32_t communityId, uint16_t minTrust) const {
    if (userId != 0 && userId != userId_) return false;
    if (communityId != 0 && communityId != communityId_) return false;
    return trust_ >= minTrust;
}

bool Auth2Certificate::Unpack(ReadBuffer& reader) {
    AuthBase::Unpack(reader);
    const uint16_t sections = reader.ReadShort();
    for (uint16_t i = 0; i < sections; ++i) {
        const uint16_t type = reader.ReadShort();
        const uint16_t length = reader.ReadShort();
        const uint32_t start = reader.GetOffset();
        switch (type) {
        case 0: {
            userId_ = reader.ReadLong();
            if (!ReadKeyField(reader)) return false;
            reader.ReadWString(userName_, 2);
            const uint8_t communities = reader.ReadByte();
            for (uint8_t c = 0; c < communities; ++c) {
                const uint32_t id = reader.ReadLong();
                // An id listed twice keeps its last trust.
                trusts_[id] = reader.ReadShort();
            }
            break;
        }
        case 1: {
            const uint32_t key = reader.ReadLong();
            const uint16_t size = reader.ReadShort();
            const uint8_t* bytes = reader.ReadBytes(size);
            dataItems_[key] = new ByteBuffer(bytes, size, false);
            break;
        }
        case 2: {
            std::u16string name, value;
            reader.ReadWString(name, 2);
            reader.ReadWString(value, 2);
            attributes_[name] = std::move(value);
            break;
        }
        default:
            break;
        }
        // On to the next section, whatever the content read; content that
        // ran past the declared length makes the blob unreadable.
        const uint32_t end = start + length;
        // With start 40 and length 10, end is 50: stopping at 46 skips 4 bytes, while 52 throws.
        // The test comes before the subtraction, which is unsigned and would wrap.
        if (reader.GetOffset() > end) throw ReadBufferException();
        reader.ReadBytes(end - reader.GetOffset());
    }
    return true;
}

bool Auth2Certificate::Matches(uint32_t userId, uint32_t communityId, uint16_t minTrust) const {
    if (userId != 0 && userId != userId_) return false;
    if (communityId == 0) {
        // Without a community, one sufficient trust is enough, but an empty list fails even when
        // minTrust is 0.
        for (const auto& [id, trust] : trusts_)
            if (trust >= minTrust) return true;
        return false;
    }
    // A community not listed fails at minTrust 0 too, while one listed with trust 0 passes.
    const auto found = trusts_.find(communityId);
    return found != trusts_.end() && found->second >= minTrust;
}

} // namespace QenAPI

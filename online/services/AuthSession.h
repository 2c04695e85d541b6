#pragma once
// An encrypted session agreed in peer authentication: the Blowfish key, the
// session id and both sequence numbers. It turns each outgoing framed message
// into its encrypted form (header 12, the id for type 1, the ciphertext) and
// each incoming encrypted message back into plain form.
//
// Types: 0 no authentication, 1 encrypted with id and sequence numbers,
// 2 encrypted without them, 3 authentication only (messages stay clear).
// The wire has no MAC and type 2 no sequence numbers; that is the protocol.
#include <cstdint>

#include "online/core/ByteBuffer.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"
#include "online/core/WSStatus.h"
#include "online/services/BlowfishKey.h"

namespace QenAPI {

class AuthSession : public RefCount {
public:
    AuthSession(uint32_t authType, uint16_t sessionId, const BlowfishKey& key, uint8_t lengthFieldSize);

    // The message carries its length field; 0 on success or when there is
    // nothing to do. A body over 65535 bytes is refused with 100080.
    WSStatus Encrypt(SmartPtr<ByteBuffer>* message);
    // The message comes without its length field. On failure it stays as it was.
    WSStatus Decrypt(SmartPtr<ByteBuffer>* message);

    uint32_t GetAuthType() const { return authType_; }
    uint8_t GetLengthFieldSize() const { return lengthFieldSize_; }
    uint16_t GetSessionId() const { return sessionId_; }
    uint16_t GetIncomingSequence() const { return inSeq_; }
    uint16_t GetOutgoingSequence() const { return outSeq_; }
    uint32_t GetLastUseTime() const { return lastUse_; }

private:
    void Touch();

    uint32_t authType_;
    uint8_t lengthFieldSize_;
    uint16_t sessionId_;
    uint16_t inSeq_ = 0;
    uint16_t outSeq_ = 0;
    BlowfishKey key_;
    uint32_t lastUse_ = 0;
};

} // namespace QenAPI

/*
 * Encrypts and decrypts the messages of one server session, renewing the last-use time on each
 * call. The session's type picks the treatment: type 1 adds a session id and a sequence number,
 * type 2 encrypts alone, and other types leave messages untouched. Encrypt expects a message that
 * starts with its length field, Decrypt one that starts with the header byte. For type 1 each
 * direction has its own counter, so messages must be decrypted in the order they were encrypted.
 */
#include "online/services/AuthSession.h"

#include <cstring>

#include "online/core/WriteBuffer.h"
#include "platform/system.h"

namespace QenAPI {

namespace {

constexpr uint8_t kEncryptedHeader = 12;
constexpr uint32_t kMaxBody = 65535;

bool SessionHasSequence(uint32_t type) {
    return type == 1;
}
bool SessionEncrypts(uint32_t type) {
    return type == 1 || type == 2;
}

} // namespace

AuthSession::AuthSession(uint32_t authType, uint16_t sessionId, const BlowfishKey& key, uint8_t lengthFieldSize)
    : authType_(authType), lengthFieldSize_(lengthFieldSize), sessionId_(sessionId), key_(key) {
    Touch();
}

void AuthSession::Touch() {
    lastUse_ = static_cast<uint32_t>(plat::WallClockSeconds());
}

WSStatus AuthSession::Encrypt(SmartPtr<ByteBuffer>* message) {
    Touch();
    if (!SessionEncrypts(authType_)) return WS_Success;
    const uint32_t L = lengthFieldSize_;
    if (!message || !*message || (*message)->GetLength() < L || (L != 1 && L != 2 && L != 4))
        return WS_AuthSession_EncryptFailure;
    const uint8_t* body = (*message)->GetData() + L;
    const uint32_t bodyLength = (*message)->GetLength() - L;
    if (bodyLength > kMaxBody) return WS_AuthSession_EncryptFailure;

    SmartPtr<ByteBuffer> cipher;
    if (SessionHasSequence(authType_)) {
        // The number goes inside the encrypted part, low byte first, where Decrypt compares it
        // with its own count.
        ++outSeq_;
        ByteString plain(2 + size_t(bodyLength));
        plain[0] = static_cast<uint8_t>(outSeq_);
        plain[1] = static_cast<uint8_t>(outSeq_ >> 8);
        if (bodyLength) std::memcpy(plain.data() + 2, body, bodyLength);
        cipher = key_.Encrypt(plain.data(), static_cast<uint32_t>(plain.size()));
        std::fill(plain.begin(), plain.end(), 0);
    } else {
        cipher = key_.Encrypt(body, bodyLength);
    }
    if (!cipher) return WS_AuthSession_EncryptFailure;

    const uint64_t total = uint64_t(L) + 1 + (SessionHasSequence(authType_) ? 2 : 0) + cipher->GetLength();
    // The total counts the length field itself and must fit in it: a 1-byte field allows 255. With
    // a 2-byte field, type 1 and 24 cipher bytes it is 2 + 1 + 2 + 24 = 29.
    if (total >= (L == 4 ? 0x100000000ull : 1ull << (8 * L))) return WS_AuthSession_EncryptFailure;
    WriteBuffer out(static_cast<uint8_t>(L), true);
    out.Reserve(static_cast<uint32_t>(total));
    out.AppendByte(kEncryptedHeader);
    if (SessionHasSequence(authType_)) out.AppendShort(sessionId_);
    out.AppendBytes(cipher->GetData(), cipher->GetLength());
    *message = out.ToByteBuffer(true);
    return WS_Success;
}

WSStatus AuthSession::Decrypt(SmartPtr<ByteBuffer>* message) {
    Touch();
    if (!SessionEncrypts(authType_)) return WS_Success;
    if (!message || !*message || (*message)->GetLength() == 0) return WS_AuthSession_DecryptUnpackFailure;
    const uint8_t* in = (*message)->GetData();
    const uint32_t length = (*message)->GetLength();

    // Headers 4, 6 and 8 stand for 3, 5 and 7, which the caller gets back as first byte; 12 and 2
    // add nothing. Any other first byte returns success with the message as it came.
    int restored = -1; // the header byte put back in front, or none
    switch (in[0]) {
    case 12:
    case 2:
        break;
    case 4:
        restored = 3;
        break;
    case 6:
        restored = 5;
        break;
    case 8:
        restored = 7;
        break;
    default:
        return WS_Success;
    }
    uint32_t at = 1;
    if (SessionHasSequence(authType_)) {
        // Type 1 needs the header byte and two id bytes before the cipher.
        if (length < 3) return WS_AuthSession_DecryptUnpackFailure;
        const uint16_t id = static_cast<uint16_t>(in[1] | in[2] << 8);
        if (id != sessionId_) return WS_AuthSession_DecryptSessionIdMismatch;
        at = 3;
    }
    SmartPtr<ByteBuffer> plain = key_.Decrypt(in + at, length - at);
    if (!plain) return WS_AuthSession_DecryptFailure;
    const uint8_t* payload = plain->GetData();
    uint32_t payloadLength = plain->GetLength();
    if (SessionHasSequence(authType_)) {
        if (payloadLength < 2) return WS_AuthSession_DecryptBadLen;
        ++inSeq_;
        const uint16_t sequence = static_cast<uint16_t>(payload[0] | payload[1] << 8);
        if (sequence != inSeq_) return WS_AuthSession_DecryptInvalidSequenceNum;
        payload += 2;
        payloadLength -= 2;
    }
    // The caller's message is replaced only from here on, so the failures above leave it as
    // received.
    WriteBuffer out(0, false);
    out.Reserve(payloadLength + 1);
    if (restored >= 0) out.AppendByte(static_cast<uint8_t>(restored));
    out.AppendBytes(payload, payloadLength);
    *message = out.ToByteBuffer(true);
    return WS_Success;
}

} // namespace QenAPI

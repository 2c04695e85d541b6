/*
 * Runs the client's half of a challenge handshake as a small state machine that works on whole
 * messages and does no I/O. BuildAuthRequest starts a round, HandleReply sorts each answer by
 * type, and the first challenge yields the message to send next. Two secrets are exchanged under
 * public keys: the server's becomes the session key, and the echo of our own completes the proof.
 * A new round must start with BuildAuthRequest, which drops the earlier session and server
 * certificate.
 */
#include "online/services/PeerAuthClient.h"

#include <algorithm>
#include <cstring>

#include "online/core/ReadBuffer.h"
#include "online/core/WriteBuffer.h"
#include "online/services/AuthStatus.h"

namespace QenAPI {

namespace {

// Zeroes decrypted secrets in place before their buffer is let go. A null or empty buffer is left
// as it is.
void Wipe(SmartPtr<ByteBuffer>& plain) {
    if (plain && plain->GetLength() > 0) std::memset(const_cast<uint8_t*>(plain->GetData()), 0, plain->GetLength());
}

} // namespace

SmartPtr<ByteBuffer> PeerAuthClient::BuildAuthRequest(SmartPtr<AuthPeerData> peerData, uint32_t authType,
                                                      uint8_t lengthFieldSize) {
    peerData_ = peerData ? std::move(peerData) : SmartPtr<AuthPeerData>(new AuthPeerData);
    authType_ = authType;
    lengthFieldSize_ = lengthFieldSize;
    session_ = nullptr;
    serverCertificate_ = nullptr;
    // The fallback to the other certificate kind lasts for later rounds too, and it also decides
    // how the server's certificate is parsed.
    if (!peerData_->GetCertificate2()->IsValid()) useAuth2Certificate_ = false;
    state_ = RequestSent;

    WriteBuffer writer(lengthFieldSize_, true);
    writer.AppendLong(kService);
    writer.AppendLong(AuthRequest);
    // The three fields follow the authentication type: type 1 writes 2, 1, 0; type 2 writes 1, 1,
    // 1; type 3 writes 1, 0, 1.
    writer.AppendByte(authType_ == 1 ? 2 : 1);
    writer.AppendByte(authType_ == 1 || authType_ == 2 ? 1 : 0);
    writer.AppendShort(authType_ == 1 ? 0 : 1);
    const AuthBase& mine = useAuth2Certificate_ ? static_cast<const AuthBase&>(*peerData_->GetCertificate2())
                                                : static_cast<const AuthBase&>(*peerData_->GetCertificate());
    writer.AppendBuffer(mine.GetRaw().get(), 2);
    return writer.ToByteBuffer(true);
}

WSStatus PeerAuthClient::HandleReply(const ByteBuffer& message, SmartPtr<ByteBuffer>* next) {
    if (next) *next = nullptr;
    ReadBuffer reader(message.GetData(), message.GetLength());
    // The handlers read without length checks of their own: a message that ends too soon throws
    // from the reader and becomes an unpack failure here.
    try {
        if (reader.ReadLong() != kService) return WS_PeerAuthClient_InvalidServiceType;
        const uint32_t type = reader.ReadLong();
        // A completion is let through in any state, since the server may refuse the request before
        // sending a challenge; HandleCompletion checks the state for the success case. A first
        // challenge counts only once per request.
        if (type == Completion) return HandleCompletion(reader);
        if (type != FirstChallenge) return WS_PeerAuthClient_InvalidMessage;
        if (state_ != RequestSent) return WS_PeerAuthClient_UnexpectedChallenge;
        return HandleFirstChallenge(reader, next);
    } catch (const ReadBufferException&) {
        return WS_PeerAuthClient_MsgUnpackFailure;
    }
}

WSStatus PeerAuthClient::HandleFirstChallenge(ReadBuffer& reader, SmartPtr<ByteBuffer>* next) {
    const uint16_t blockLength = reader.ReadShort();
    const uint8_t* block = reader.ReadBytes(blockLength);
    DLKey privateKey = peerData_->GetPrivateKey();
    SmartPtr<ByteBuffer> plain = privateKey.Decrypt(block, blockLength);
    if (!plain) return WS_PeerAuthClient_Challenge1DecryptFailure;
    // The decrypted block is a little-endian 16-bit length and then the secret: 08 00 means that 8
    // bytes follow. Testing for fewer than 2 bytes first keeps the subtraction from wrapping.
    const uint32_t plainLength = plain->GetLength();
    const uint16_t secretLength =
        plainLength >= 2 ? static_cast<uint16_t>(plain->GetData()[0] | plain->GetData()[1] << 8) : 0;
    if (plainLength < 2 || secretLength > plainLength - 2) {
        Wipe(plain);
        return WS_PeerAuthClient_Challenge1InvalidSecretLen;
    }
    if (!ownSecret_.MakeRandomKey(8)) {
        Wipe(plain);
        return WS_PeerAuthClient_Challenge2EncryptFailure;
    }
    const bool usable = serverSecret_.SetKey(plain->GetData() + 2, secretLength);
    Wipe(plain);
    if (!usable) return WS_PeerAuthClient_Challenge1InvalidSecretKey;

    const uint16_t certLength = reader.ReadShort();
    const uint8_t* certBytes = reader.ReadBytes(certLength);
    if (useAuth2Certificate_)
        serverCertificate_ = new Auth2Certificate(certBytes, certLength);
    else
        serverCertificate_ = new AuthCertificate(certBytes, certLength);
    // An expired certificate, in the servers' own time, is no proof either.
    if (!serverCertificate_->UnpackRaw() || serverCertificate_->IsExpired(peerData_->GetClockOffset()))
        return WS_PeerAuthClient_Challenge1CertificateUnpackFailure;
    // This must come before our secret is encrypted, or the secret would go out under a key that
    // nothing vouches for.
    if (!peerData_->VerifyCertificate(*serverCertificate_))
        return WS_PeerAuthClient_Challenge1CertificateVerifyFailure;

    state_ = SecondChallengeSent;
    const ByteString& server = serverSecret_.GetKeyBytes();
    const ByteString& own = ownSecret_.GetKeyBytes();
    // Layout: the server secret's length in two bytes, low byte first, then that secret, then ours
    // without a length. Two 8-byte secrets make 18 bytes. Reserving the full size avoids
    // reallocations that would leave copies behind, out of reach of the fill below.
    ByteString secrets;
    secrets.reserve(2 + server.size() + own.size());
    secrets.push_back(static_cast<uint8_t>(server.size()));
    secrets.push_back(static_cast<uint8_t>(server.size() >> 8));
    secrets.insert(secrets.end(), server.begin(), server.end());
    secrets.insert(secrets.end(), own.begin(), own.end());
    DLKey serverKey = serverCertificate_->GetPublicKey();
    SmartPtr<ByteBuffer> sealed = serverKey.Encrypt(secrets.data(), static_cast<uint32_t>(secrets.size()));
    std::fill(secrets.begin(), secrets.end(), uint8_t{0});
    if (!sealed) return WS_PeerAuthClient_Challenge2EncryptFailure;

    WriteBuffer writer(lengthFieldSize_, true);
    writer.AppendLong(kService);
    writer.AppendLong(SecondChallenge);
    writer.AppendBuffer(sealed.get(), 2);
    if (next) *next = writer.ToByteBuffer(true);
    return WS_Success;
}

WSStatus PeerAuthClient::HandleCompletion(ReadBuffer& reader) {
    const auto status = static_cast<int16_t>(reader.ReadShort());
    // The status is a signed 16-bit value, so 0xFFFF reads as -1, a refusal. The texts after it
    // are read only to step over them, and a list cut short gives an unpack failure in place of
    // the status.
    if (status < 0) {
        const uint16_t texts = reader.ReadShort();
        for (uint16_t i = 0; i < texts; ++i)
            reader.ReadBytes(reader.ReadShort());
        return status;
    }
    // No secret of ours was sent yet, so nothing could be agreed.
    if (state_ != SecondChallengeSent) return WS_PeerAuthClient_CompleteInvalidSecretKey;
    const uint16_t blockLength = reader.ReadShort();
    const uint8_t* block = reader.ReadBytes(blockLength);
    DLKey privateKey = peerData_->GetPrivateKey();
    SmartPtr<ByteBuffer> plain = privateKey.Decrypt(block, blockLength);
    if (!plain) return WS_PeerAuthClient_CompleteDecryptFailure;
    const uint32_t plainLength = plain->GetLength();
    if (plainLength < 2) {
        Wipe(plain);
        return WS_PeerAuthClient_CompleteInvalidSecretLen;
    }
    const uint16_t secretLength = static_cast<uint16_t>(plain->GetData()[0] | plain->GetData()[1] << 8);
    const ByteString& own = ownSecret_.GetKeyBytes();
    // Both length tests stand before memcmp, so the comparison stays inside the decrypted bytes.
    const bool same = secretLength <= plainLength - 2 && secretLength == own.size() &&
                      std::memcmp(plain->GetData() + 2, own.data(), own.size()) == 0;
    Wipe(plain);
    if (!same) return WS_PeerAuthClient_CompleteInvalidSecretKey;
    // Only type 1 carries a session id in the message; type 2 gets a session with id 0.
    const uint16_t sessionId = authType_ == 1 ? reader.ReadShort() : 0;
    if (authType_ != 3) session_ = new AuthSession(authType_, sessionId, serverSecret_, lengthFieldSize_);
    return WS_Success;
}

} // namespace QenAPI

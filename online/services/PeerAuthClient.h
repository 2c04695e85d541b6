#pragma once
// The client's side of the peer-authentication exchange, without the
// socket: it builds the authentication request and judges the server's
// answers. The server proves it holds a certificate of the servers' key
// block by decrypting our secret; we prove ours by decrypting its secret,
// which becomes the session key.
#include <cstdint>

#include "online/core/ByteBuffer.h"
#include "online/core/SmartPtr.h"
#include "online/core/WSStatus.h"
#include "online/services/AuthCertificate.h"
#include "online/services/AuthPeerData.h"
#include "online/services/AuthSession.h"
#include "online/services/BlowfishKey.h"

namespace QenAPI {

class PeerAuthClient {
public:
    static constexpr uint32_t kService = 203;
    enum : uint32_t { AuthRequest = 50, FirstChallenge, SecondChallenge, Completion };
    enum State : uint32_t { Idle = 0, RequestSent = 1, SecondChallengeSent = 2 };

    explicit PeerAuthClient(bool useAuth2Certificate = true) : useAuth2Certificate_(useAuth2Certificate) {}

    // The framed authentication request; state 1.
    SmartPtr<ByteBuffer> BuildAuthRequest(SmartPtr<AuthPeerData> peerData, uint32_t authType, uint8_t lengthFieldSize);
    // The message comes without its length field. On 0 the next message is
    // the second challenge, or none when the handshake is done.
    WSStatus HandleReply(const ByteBuffer& message, SmartPtr<ByteBuffer>* next);
    void Reset() { state_ = Idle; }

    uint32_t GetState() const { return state_; }
    // After the completion; none for authentication type 3.
    const SmartPtr<AuthSession>& GetSession() const { return session_; }
    const SmartPtr<AuthCertificateBase>& GetServerCertificate() const { return serverCertificate_; }
    bool UsesAuth2Certificate() const { return useAuth2Certificate_; }

private:
    WSStatus HandleFirstChallenge(ReadBuffer& reader, SmartPtr<ByteBuffer>* next);
    WSStatus HandleCompletion(ReadBuffer& reader);

    SmartPtr<AuthPeerData> peerData_;
    uint32_t authType_ = 0;
    BlowfishKey ownSecret_;
    BlowfishKey serverSecret_;
    uint8_t lengthFieldSize_ = 4;
    bool useAuth2Certificate_;
    SmartPtr<AuthCertificateBase> serverCertificate_;
    SmartPtr<AuthSession> session_;
    uint32_t state_ = Idle;
};

} // namespace QenAPI

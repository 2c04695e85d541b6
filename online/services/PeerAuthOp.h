#pragma once
// Opens a connection to a server and, for authentication types other than 0,
// runs the peer-authentication handshake on it (PeerAuthClient). Type 0 only
// connects. When the own certificate is about to expire, or the server says
// it has, the certificate is renewed through the authentication context and
// the request sent once more. On success the session (types 1 and 2) already
// encrypts the socket's messages.
#include <cstdint>
#include <functional>

#include "online/core/IPAddr.h"
#include "online/core/QueueSocket.h"
#include "online/core/SmartPtr.h"
#include "online/services/AuthPeerData.h"
#include "online/services/AuthSession.h"
#include "online/services/LightGetCertOp.h"
#include "online/services/PeerAuthClient.h"
#include "online/services/ServerOp.h"

namespace QenAPI {

class PeerAuthOp : public ServerOp {
public:
    // The certificate-refresh waiter the core's refresh step makes.
    using CertWaiter = LightGetCertOp;
    // Seconds before expiry at which a refresh starts, and at which the
    // handshake waits for it rather than use the old certificate.
    static constexpr int32_t kRefreshAhead = 120;
    static constexpr int32_t kWaitAhead = 30;
    // Tests of the requests above this: replaces the exchange after the
    // connect with a step that sets the session itself. Null puts back the real one.
    using Handshake = std::function<WSStatus(PeerAuthOp& op)>;

    PeerAuthOp(const IPAddr& server, SmartPtr<AuthContext> context, uint32_t authType, SmartPtr<BlockingSocket> socket,
               bool useAuth2Certificate);
    ~PeerAuthOp() override;

    static void SetHandshake(Handshake handshake);

    const IPAddr& GetServerAddress() const { return server_; }
    bool UsesAuth2Certificate() const { return client_.UsesAuth2Certificate(); }
    // The client's session after success; none for types 0 and 3.
    const SmartPtr<AuthSession>& GetSessionResult() const { return session_; }
    void SetSessionResult(SmartPtr<AuthSession> session) { session_ = std::move(session); }
    // After 100051: why renewing the certificate failed.
    WSStatus GetRefreshStatus() const { return refreshStatus_; }
    void SetRefreshStatus(WSStatus status) { refreshStatus_ = status; }
    void SetCertRefreshStatus(WSStatus status) { refreshStatus_ = status; }
    const SmartPtr<AuthPeerData>& GetPeerData() const { return peerData_; }
    const PeerAuthClient& GetClient() const { return client_; }

    // The asynchronous steps.
    void StartAuth();
    void ResendAuthRequest();
    void SendAuthMessage(SmartPtr<ByteBuffer> message);
    void OnAuthenticated();
    void QueueConnect();
    void StartCertRefresh();

    bool OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) override;

protected:
    void RunHook() override;

private:
    WSStatus RunBlocking();
    // One request, its answers and the second challenge, on the caller's thread.
    WSStatus BlockingExchange();
    WSStatus BlockingReceive();
    void HandleAnswer(SmartPtr<ByteBuffer> message);
    bool IsRetryStatus(WSStatus status) const;

    IPAddr server_;
    WSStatus refreshStatus_ = WS_None;
    SmartPtr<AuthPeerData> peerData_;
    PeerAuthClient client_;
    SmartPtr<AuthSession> session_;
};

} // namespace QenAPI

#pragma once
// Opens a connection to a server and, for authentication types other than 0,
// authenticates it. Type 0 only connects. The handshake of the other types is
// reached through one installable step, which runs once the connection is up,
// makes the session and may record a failed certificate refresh.
#include <cstdint>
#include <functional>

#include "online/core/IPAddr.h"
#include "online/core/QueueSocket.h"
#include "online/core/SmartPtr.h"
#include "online/services/AuthSession.h"
#include "online/services/ServerOp.h"

namespace QenAPI {

class PeerAuthOp : public ServerOp {
public:
    // Runs on the connected socket; 0 with the session set on success.
    using Handshake = std::function<WSStatus(PeerAuthOp& op)>;
    // Reported by a type other than 0 while no handshake is installed.
    static constexpr WSStatus kNoHandshake = 100013; // WS_AuthRequired

    PeerAuthOp(const IPAddr& server, SmartPtr<AuthContext> context, uint32_t authType, SmartPtr<BlockingSocket> socket,
               bool useAuth2Certificate);
    ~PeerAuthOp() override;

    // Null puts back the built-in one.
    static void SetHandshake(Handshake handshake);

    const IPAddr& GetServerAddress() const { return server_; }
    bool UsesAuth2Certificate() const { return useAuth2Certificate_; }
    // The client's session after success; none for types 0 and 3.
    const SmartPtr<AuthSession>& GetSessionResult() const { return session_; }
    void SetSessionResult(SmartPtr<AuthSession> session) { session_ = std::move(session); }
    // After 100051: why renewing the certificate failed.
    WSStatus GetRefreshStatus() const { return refreshStatus_; }
    void SetRefreshStatus(WSStatus status) { refreshStatus_ = status; }

protected:
    void RunHook() override;
    bool OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) override;

private:
    // After the connect: the handshake, then the session's transform.
    WSStatus Connected();

    IPAddr server_;
    bool useAuth2Certificate_;
    SmartPtr<AuthSession> session_;
    WSStatus refreshStatus_ = WS_None;
};

} // namespace QenAPI

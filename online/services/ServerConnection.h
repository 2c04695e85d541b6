#pragma once
// A connection that stays open to one server: it connects (and, when asked,
// authenticates), then receives framed messages continuously and hands each
// to OnMsgReceived, and sends a small keep-alive every KeepAliveInterval
// seconds so that the server does not drop an idle client. Derived classes
// carry the protocol and do their own sends.
#include <cstdint>

#include "online/core/ByteBuffer.h"
#include "online/core/Completion.h"
#include "online/core/IPAddr.h"
#include "online/core/QueueSocket.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

class AuthContext;
class PeerAuthOp;

class ServerConnection : public BlockingSocket {
public:
    static constexpr uint32_t kDefaultKeepAliveSeconds = 300;

    ServerConnection();
    ~ServerConnection() override;

    // Used by the next Connect.
    void SetAuth(SmartPtr<AuthContext> context, uint32_t authType);
    // Runs with the finished connect operation: status 0 connected, else why not.
    void SetConnectCompletion(SmartPtr<AsyncOpCompletion> completion);
    // Closes, then connects in the background; the outcome goes to the
    // connect completion. A connect under way ends with WS_Killed.
    void Connect(const IPAddr& address, uint32_t timeoutMs);
    // The step a finished connect reaches; not for derived classes to replace.
    void OnConnectDone(SmartPtr<AsyncOp> op);

    // 0 switches keep-alives off from the next timer on.
    void SetKeepAliveInterval(uint32_t seconds);
    uint32_t GetKeepAliveInterval();
    bool IsConnecting();

    // The keep-alive as framed for a length field of the size given.
    static SmartPtr<ByteBuffer> KeepAliveMessage(uint8_t lengthFieldSize);

protected:
    // Each message received, without its length field, in order.
    virtual void OnMsgReceived(const SmartPtr<ByteBuffer>& message) { (void)message; }

    void KillAllOps() override;
    void ReleaseHandlers() override;

private:
    void StartKeepAliveTimer();
    void OnKeepAliveTimer(SmartPtr<AsyncOp> timer);
    void OnRecv(SmartPtr<AsyncOp> op);

    SmartPtr<AuthContext> authContext_;
    uint32_t authType_ = 0;
    SmartPtr<PeerAuthOp> connectOp_;
    SmartPtr<AsyncOpCompletion> connectCompletion_;
    SmartPtr<AsyncOp> keepAliveTimer_;
    uint32_t keepAliveInterval_ = kDefaultKeepAliveSeconds;
};

} // namespace QenAPI

#pragma once
// An operation that talks to one server over a socket and tracks the child
// operations it starts: the socket, the authentication to use and the three
// step timeouts.
#include <cstdint>

#include "online/core/AsyncOpWithTracker.h"
#include "online/core/QueueSocket.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

class AuthContext;

class ServerOp : public AsyncOpWithTracker {
public:
    static constexpr uint32_t kDefaultStepTimeout = 60000;

    ServerOp();
    ~ServerOp() override;

    void SetTimeouts(uint32_t connectMs, uint32_t sendMs, uint32_t recvMs);
    void CopyTimeouts(ServerOp& other);
    // The configured value; in blocking mode no more than the time left.
    uint32_t GetConnectTimeout();
    uint32_t GetSendTimeout();
    uint32_t GetRecvTimeout();

    void SetAuthContext(SmartPtr<AuthContext> context);
    const SmartPtr<AuthContext>& GetAuthContext() const { return authContext_; }
    void SetAuthType(uint32_t type) { authType_ = type; }
    uint32_t GetAuthType() const { return authType_; }
    void SetLengthFieldSize(uint8_t size) { lengthFieldSize_ = size; }
    uint8_t GetLengthFieldSize() const { return lengthFieldSize_; }
    void SetSocket(SmartPtr<BlockingSocket> socket);
    const SmartPtr<BlockingSocket>& GetSocket() const { return socket_; }

protected:
    uint32_t Bounded(uint32_t configured);

    SmartPtr<BlockingSocket> socket_;
    SmartPtr<AuthContext> authContext_;
    uint32_t authType_ = 0;
    uint8_t lengthFieldSize_ = 4;
    uint32_t connectTimeout_ = kDefaultStepTimeout;
    uint32_t sendTimeout_ = kDefaultStepTimeout;
    uint32_t recvTimeout_ = kDefaultStepTimeout;
};

} // namespace QenAPI

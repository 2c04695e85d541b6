/*
 * Stores the settings of an operation on one server and hands out its step timeouts, each passed
 * through Bounded so that a blocking step is not given more time than the operation has left.
 */
#include "online/services/ServerOp.h"

#include <algorithm>

#include "online/services/AuthContext.h"

namespace QenAPI {

ServerOp::ServerOp() = default;
ServerOp::~ServerOp() = default;

void ServerOp::SetTimeouts(uint32_t connectMs, uint32_t sendMs, uint32_t recvMs) {
    connectTimeout_ = connectMs;
    sendTimeout_ = sendMs;
    recvTimeout_ = recvMs;
}

void ServerOp::CopyTimeouts(ServerOp& other) {
    SetTimeouts(other.connectTimeout_, other.sendTimeout_, other.recvTimeout_);
}

uint32_t ServerOp::Bounded(uint32_t configured) {
    // Async runs, and operations no longer pending, get the configured value unchanged. A pending
    // blocking one with 60000 configured and 5000 left gets 5000.
    if (GetMode() == ModeAsync || GetStatus() != WS_Pending) return configured;
    return std::min(configured, TimeLeft());
}

uint32_t ServerOp::GetConnectTimeout() {
    return Bounded(connectTimeout_);
}
uint32_t ServerOp::GetSendTimeout() {
    return Bounded(sendTimeout_);
}
uint32_t ServerOp::GetRecvTimeout() {
    return Bounded(recvTimeout_);
}

void ServerOp::SetAuthContext(SmartPtr<AuthContext> context) {
    authContext_ = std::move(context);
}

void ServerOp::SetSocket(SmartPtr<BlockingSocket> socket) {
    socket_ = std::move(socket);
}

} // namespace QenAPI

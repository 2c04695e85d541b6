#include "online/core/ConnectOp.h"

namespace QenAPI {

ConnectOp::ConnectOp(SmartPtr<AsyncSocket> socket, const IPAddr& address)
    : SocketOp(std::move(socket), false, true, true), address_(address) {}

WSStatus ConnectOp::Start() {
    const WSStatus status = GetSocket()->Connect(address_);
    // A connect to a near host has mostly ended by the time the call returns;
    // one look without waiting spares a round through the socket thread.
    if (status == WS_TimedOut) return GetSocket()->WaitForConnect(0);
    return status;
}

WSStatus ConnectOp::Continue() {
    return GetSocket()->WaitForConnect(TimeLeft());
}

CloseOp::CloseOp(SmartPtr<AsyncSocket> socket) : SocketOp(std::move(socket), false, false, false) {}

WSStatus CloseOp::Continue() {
    GetSocket()->Close();
    return WS_Success;
}

} // namespace QenAPI

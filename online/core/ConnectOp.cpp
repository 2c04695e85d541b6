#include "online/core/ConnectOp.h"

namespace QenAPI {

ConnectOp::ConnectOp(SmartPtr<AsyncSocket> socket, const IPAddr& address)
    : SocketOp(std::move(socket), false, true, true), address_(address) {}

WSStatus ConnectOp::Start() {
    return GetSocket()->Connect(address_);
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

#pragma once
// Opening and closing a connection.
#include "online/core/IPAddr.h"
#include "online/core/SocketOp.h"

namespace QenAPI {

class ConnectOp : public SocketOp {
public:
    ConnectOp(SmartPtr<AsyncSocket> socket, const IPAddr& address);

    WSStatus Continue() override;
    const IPAddr& GetAddress() const { return address_; }

protected:
    WSStatus Start() override;

private:
    IPAddr address_;
};

// Finishes at once with 0; a queued socket's close notice is one of these.
class CloseOp : public SocketOp {
public:
    explicit CloseOp(SmartPtr<AsyncSocket> socket);

    WSStatus Continue() override;
};

} // namespace QenAPI

#pragma once
// Sending: bytes on a stream, one framed message, one datagram.
#include "online/core/ByteBuffer.h"
#include "online/core/IPAddr.h"
#include "online/core/ReadBuffer.h"
#include "online/core/SocketOp.h"

namespace QenAPI {

class SendBytesOp : public SocketOp {
public:
    SendBytesOp(SmartPtr<AsyncSocket> socket, SmartPtr<ByteBuffer> bytes);

    WSStatus Continue() override;
    // How far the bytes have gone out.
    uint32_t GetSentCount() const { return cursor_.GetOffset(); }

protected:
    WSStatus Start() override;
    void SetBytes(SmartPtr<ByteBuffer> bytes);

private:
    ReadBuffer cursor_;
    SmartPtr<ByteBuffer> bytes_;
};

// The message is sent as it stands, its length prefix already in it, after
// the socket's outgoing transforms.
class SendMsgOp : public SendBytesOp {
public:
    SendMsgOp(SmartPtr<AsyncSocket> socket, SmartPtr<ByteBuffer> message);

protected:
    WSStatus Start() override;

private:
    SmartPtr<ByteBuffer> message_;
};

// One datagram, whole or not at all: to the address on a socket that is not
// connected, else to the connected peer.
class SendBytesToOp : public SocketOp {
public:
    SendBytesToOp(SmartPtr<AsyncSocket> socket, SmartPtr<ByteBuffer> bytes, const IPAddr& to);

    WSStatus Continue() override;

private:
    SmartPtr<ByteBuffer> bytes_;
    IPAddr to_;
};

} // namespace QenAPI

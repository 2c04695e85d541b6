/*
 * Sends bytes from a buffer, with a cursor that marks how much has gone out, so that a step after
 * a time-out goes on with the rest. A message first passes through the socket's outgoing
 * transforms and then takes the same path. A datagram has no cursor, as each step offers it whole.
 */
#include "online/core/SendOps.h"

namespace QenAPI {

SendBytesOp::SendBytesOp(SmartPtr<AsyncSocket> socket, SmartPtr<ByteBuffer> bytes)
    : SocketOp(std::move(socket), false, true, false) {
    SetBytes(std::move(bytes));
}

void SendBytesOp::SetBytes(SmartPtr<ByteBuffer> bytes) {
    bytes_ = std::move(bytes);
    // Without a buffer the cursor is empty, and Continue succeeds before it touches bytes_.
    if (bytes_)
        cursor_.SetData(bytes_->GetData(), bytes_->GetLength());
    else
        cursor_.SetData(nullptr, 0);
}

WSStatus SendBytesOp::Start() {
    cursor_.Rewind();
    return Continue();
}

WSStatus SendBytesOp::Continue() {
    if (cursor_.Remaining() == 0) return WS_Success;
    const SmartPtr<AsyncSocket>& socket = GetSocket();
    for (;;) {
        socket->WaitForWrite(TimeLeft());
        const uint32_t offset = cursor_.GetOffset();
        uint32_t sent = 0;
        const WSStatus status = socket->Send(bytes_->GetData() + offset, cursor_.Remaining(), &sent);
        // The read serves only to move the cursor over the sent bytes. The count is capped at what
        // remains, because ReadBytes throws past the end.
        cursor_.ReadBytes(sent < cursor_.Remaining() ? sent : cursor_.Remaining());
        if (status != WS_TimedOut) return status;
        if (TimeLeft() == 0) return WS_TimedOut;
        if (cursor_.Remaining() == 0) return WS_Success;
    }
}

SendMsgOp::SendMsgOp(SmartPtr<AsyncSocket> socket, SmartPtr<ByteBuffer> message)
    : SendBytesOp(std::move(socket), nullptr), message_(std::move(message)) {}

WSStatus SendMsgOp::Start() {
    SmartPtr<ByteBuffer> bytes = message_;
    if (const WSStatus status = GetSocket()->TransformOutgoing(&bytes)) return status;
    // The transforms run once, in this first step; later steps send the rest of the transformed
    // bytes. message_ still holds the buffer it was given.
    SetBytes(std::move(bytes));
    return Continue();
}

SendBytesToOp::SendBytesToOp(SmartPtr<AsyncSocket> socket, SmartPtr<ByteBuffer> bytes, const IPAddr& to)
    : SocketOp(std::move(socket), false, true, false), bytes_(std::move(bytes)), to_(to) {}

WSStatus SendBytesToOp::Continue() {
    const SmartPtr<AsyncSocket>& socket = GetSocket();
    socket->WaitForWrite(TimeLeft());
    const uint8_t* data = bytes_ ? bytes_->GetData() : nullptr;
    const uint32_t length = bytes_ ? bytes_->GetLength() : 0;
    // Only an unconnected socket uses to_. Without a buffer, a datagram of length 0 is offered.
    if (!socket->IsConnected()) return socket->SendTo(data, length, to_);
    uint32_t sent = 0;
    return socket->Send(data, length, &sent);
}

} // namespace QenAPI

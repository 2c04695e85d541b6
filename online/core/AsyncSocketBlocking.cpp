// The blocking conveniences of AsyncSocket: one operation each, run on the
// calling thread.
#include "online/core/AsyncSocket.h"
#include "online/core/ConnectOp.h"
#include "online/core/RecvBytesFromOp.h"
#include "online/core/RecvCRMsgOp.h"
#include "online/core/RecvMsgOp.h"
#include "online/core/SendOps.h"

namespace QenAPI {

namespace {

// Takes the operation by reference to the caller's SmartPtr, so it is still there afterwards for
// its status and results to be read.
template <class Op> WSStatus RunBlocking(const SmartPtr<Op>& op, uint32_t timeoutMs) {
    op->RunBlock(timeoutMs);
    return op->GetStatus();
}

} // namespace

// Passing this creates a counted reference, so the socket must already be held by a SmartPtr;
// otherwise the operation's release could delete it. The same holds for the methods below.
WSStatus AsyncSocket::ConnectBlock(const IPAddr& address, uint32_t timeoutMs) {
    return RunBlocking(SmartPtr<ConnectOp>(new ConnectOp(this, address)), timeoutMs);
}

WSStatus AsyncSocket::SendBytesBlock(SmartPtr<ByteBuffer> bytes, uint32_t timeoutMs) {
    return RunBlocking(SmartPtr<SendBytesOp>(new SendBytesOp(this, std::move(bytes))), timeoutMs);
}

WSStatus AsyncSocket::SendToBlock(SmartPtr<ByteBuffer> bytes, const IPAddr& to, uint32_t timeoutMs) {
    return RunBlocking(SmartPtr<SendBytesToOp>(new SendBytesToOp(this, std::move(bytes), to)), timeoutMs);
}

// Either output may be null. Both are written only on success, so after a timeout or an error the
// caller's values are unchanged. maxSize limits the request to 65535 bytes.
WSStatus AsyncSocket::RecvFromBlock(SmartPtr<ByteBuffer>* bytes, uint16_t maxSize, IPAddr* sender, uint32_t timeoutMs) {
    SmartPtr<RecvBytesFromOp> op(new RecvBytesFromOp(maxSize, this));
    const WSStatus status = RunBlocking(op, timeoutMs);
    if (status == WS_Success) {
        if (bytes) *bytes = op->GetBytes();
        if (sender) *sender = op->GetSender();
    }
    return status;
}

WSStatus AsyncSocket::SendMsgBlock(SmartPtr<ByteBuffer> message, uint32_t timeoutMs) {
    return RunBlocking(SmartPtr<SendMsgOp>(new SendMsgOp(this, std::move(message))), timeoutMs);
}

// Keeps the operation in a local variable because the message is fetched from it after the run; a
// null message pointer just discards the result.
WSStatus AsyncSocket::RecvMsgBlock(SmartPtr<ByteBuffer>* message, uint32_t timeoutMs) {
    SmartPtr<RecvMsgOp> op(new RecvMsgOp(this));
    const WSStatus status = RunBlocking(op, timeoutMs);
    if (status == WS_Success && message) *message = op->GetMsg();
    return status;
}

// Follows RecvMsgBlock: line is assigned on success only.
WSStatus AsyncSocket::RecvCRMsgBlock(SmartPtr<ByteBuffer>* line, uint32_t timeoutMs) {
    SmartPtr<RecvCRMsgOp> op(new RecvCRMsgOp(this));
    const WSStatus status = RunBlocking(op, timeoutMs);
    if (status == WS_Success && line) *line = op->GetLine();
    return status;
}

} // namespace QenAPI

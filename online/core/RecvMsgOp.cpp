/*
 * Runs the counted receive of the base class twice, first for the length prefix and then for the
 * body it announces. Either part may time out, and state_ tells Continue which one to take up
 * again. The finished body passes through the socket's incoming transforms before GetMsg shows it.
 */
#include "online/core/RecvMsgOp.h"

#include "online/core/ReadBuffer.h"

namespace QenAPI {

RecvMsgOp::RecvMsgOp(SmartPtr<AsyncSocket> socket) : RecvBytesOp(0, std::move(socket)) {}

SmartPtr<SocketOp> RecvMsgOp::Clone() {
    return SmartPtr<SocketOp>(new RecvMsgOp(GetSocket()));
}

WSStatus RecvMsgOp::Start() {
    message_ = nullptr;
    state_ = ReadingPrefix;
    prefixSize_ = GetSocket()->GetLengthFieldSize();
    if (prefixSize_ != 1 && prefixSize_ != 2 && prefixSize_ != 4) return WS_RecvMsg_InvalidLengthFieldSize;
    SetByteCount(prefixSize_);
    if (const WSStatus status = BeginRecv()) return status;
    return CheckLength();
}

WSStatus RecvMsgOp::Continue() {
    if (const WSStatus status = ContinueRecv()) return status;
    return state_ == ReadingPrefix ? CheckLength() : FinishMessage();
}

WSStatus RecvMsgOp::CheckLength() {
    // Changed before the body receive begins, so that a time-out in it leads Continue to
    // FinishMessage and the body is not read as a prefix.
    state_ = ReadingBody;
    const SmartPtr<ByteBuffer> prefix = GetBytes();
    if (!prefix || prefix->GetLength() != prefixSize_) return WS_RecvMsg_InvalidMessageLength;
    ReadBuffer reader(prefix->GetData(), prefix->GetLength());
    // Sizes 1 and 2 are signed, so a negative length is a huge one here.
    const auto length = static_cast<uint32_t>(reader.ReadLength(prefixSize_));
    // A length equal to the prefix size would leave a count of 0, which the base class takes as
    // "until the stream closes". With a 2-byte prefix, a length of 5 leaves 3 body bytes.
    if (length <= prefixSize_ || length >= kMaxMessageLength) return WS_RecvMsg_InvalidMessageLength;
    SetByteCount(length - prefixSize_);
    if (const WSStatus status = BeginRecv()) return status;
    return FinishMessage();
}

WSStatus RecvMsgOp::FinishMessage() {
    SmartPtr<ByteBuffer> message = GetBytes();
    const WSStatus status = GetSocket()->TransformIncoming(&message);
    if (status == WS_Success) message_ = std::move(message);
    return status;
}

} // namespace QenAPI

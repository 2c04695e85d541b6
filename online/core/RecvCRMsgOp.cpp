/*
 * Reads a line one byte at a time, so that nothing behind its CR LF is taken from the stream. The
 * partial line stays in line_ between steps: Start clears it, and Continue goes on where the last
 * time-out left off.
 */
#include "online/core/RecvCRMsgOp.h"

namespace QenAPI {

RecvCRMsgOp::RecvCRMsgOp(SmartPtr<AsyncSocket> socket) : SocketOp(std::move(socket), true, false, false) {}

SmartPtr<SocketOp> RecvCRMsgOp::Clone() {
    return SmartPtr<SocketOp>(new RecvCRMsgOp(GetSocket()));
}

WSStatus RecvCRMsgOp::Start() {
    line_.Reset();
    result_ = nullptr;
    return Continue();
}

WSStatus RecvCRMsgOp::Continue() {
    const SmartPtr<AsyncSocket>& socket = GetSocket();
    for (;;) {
        socket->WaitForRead(TimeLeft());
        uint8_t byte = 0;
        uint32_t received = 0;
        const WSStatus status = socket->Recv(&byte, 1, &received);
        if (status == WS_TimedOut) {
            if (TimeLeft() != 0) continue;
            return WS_TimedOut;
        }
        if (status != WS_Success) return status;
        // The peer decides how long a line is; the cap keeps memory bounded.
        if (line_.GetLength() >= kMaxLineLength) return WS_RecvMsg_InvalidMessageLength;
        line_.AppendByte(byte);
        const uint32_t length = line_.GetLength();
        // A lone CR or LF is kept as text. For "ok" with CR LF the length is 4: the CR at index 2
        // becomes the NUL and the length drops to 3.
        if (byte == '\n' && length >= 2 && line_.GetData()[length - 2] == '\r') {
            line_.GetData()[length - 2] = 0;
            line_.SetLength(length - 1);
            result_ = line_.ToByteBuffer(true);
            return WS_Success;
        }
    }
}

} // namespace QenAPI

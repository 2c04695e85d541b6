/*
 * Receives one datagram into a block that RunHook allocates before the first step. Each step makes
 * a single receive attempt, and a successful one passes the block on to the result.
 */
#include "online/core/RecvBytesFromOp.h"

#include "engine/Memory.h"

namespace QenAPI {

RecvBytesFromOp::RecvBytesFromOp(uint16_t maxSize, SmartPtr<AsyncSocket> socket)
    : SocketOp(std::move(socket), true, false, false), maxSize_(maxSize) {}

RecvBytesFromOp::~RecvBytesFromOp() {
    TrackedDelete(block_);
}

SmartPtr<SocketOp> RecvBytesFromOp::Clone() {
    return SmartPtr<SocketOp>(new RecvBytesFromOp(maxSize_, GetSocket()));
}

void RecvBytesFromOp::RunHook() {
    // A maximum of 0 still gets one byte. A block left from a run that failed is used again.
    if (!block_) block_ = static_cast<uint8_t*>(TrackedNew(maxSize_ ? maxSize_ : 1));
    result_ = nullptr;
    SocketOp::RunHook();
}

WSStatus RecvBytesFromOp::Continue() {
    const SmartPtr<AsyncSocket>& socket = GetSocket();
    socket->WaitForRead(TimeLeft());
    uint32_t received = 0;
    WSStatus status;
    if (socket->IsConnected()) {
        sender_ = socket->GetDestAddr();
        status = socket->Recv(block_, maxSize_, &received);
    } else {
        status = socket->RecvFrom(block_, maxSize_, &sender_, &received);
    }
    if (status != WS_Success) return status;
    result_ = new ByteBuffer(block_, received, true);
    // The result owns the block now; keeping the pointer would make the destructor free it a
    // second time.
    block_ = nullptr;
    return WS_Success;
}

} // namespace QenAPI

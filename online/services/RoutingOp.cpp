#include "online/services/RoutingOp.h"

#include "online/core/SendOps.h"
#include "online/services/RoutingConnection.h"

namespace QenAPI {

RoutingOp::RoutingOp(SmartPtr<RoutingConnection> connection) : connection_(std::move(connection)) {}

RoutingOp::RoutingOp() = default;

RoutingOp::~RoutingOp() = default;

WSStatus RoutingOp::HandleReply(uint8_t, ReadBuffer&) {
    return WS_RoutingOp_DontWantReply;
}

void RoutingOp::RunHook() {
    if (GetMode() == ModeBlock) {
        Finish(WS_BlockMode_NotSupported);
        return;
    }
    SendRequest();
}

void RoutingOp::BeginMessage(uint8_t messageType) {
    request_.Reset();
    request_.AppendByte(kHeaderKind);
    request_.AppendByte(derivedServer_ ? kDerivedService : kRoutingService);
    request_.AppendByte(messageType);
}

WSStatus RoutingOp::SendMessage() {
    if (request_.GetLength() > 0xFFFFu) return WS_InvalidMessage;
    SmartPtr<ByteBuffer> message = request_.ToByteBuffer(true);
    if (connection_) connection_->QueueOp(new SendMsgOp(nullptr, std::move(message)), NoTimeout);
    return WS_Success;
}

void RoutingOp::AwaitReply() {
    if (connection_) connection_->AddPendingOp(this);
}

void RoutingOp::SendAndAwait(bool expectReply) {
    // Awaited before it goes: the reply may come back on the connection's thread before the send returns here,
    // and a reply that finds nobody waiting is lost, leaving the op to time out.
    if (expectReply) AwaitReply();
    if (const WSStatus status = SendMessage()) Finish(status);
}

WSStatus RoutingOp::HandleStatusReply(uint8_t messageType, ReadBuffer& reader) {
    if (messageType != kStatusReply) return WS_RoutingOp_DontWantReply;
    return static_cast<int16_t>(reader.ReadShort());
}

} // namespace QenAPI

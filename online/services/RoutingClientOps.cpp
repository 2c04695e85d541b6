/*
 * Writes the requests about the client itself and judges the messages that come back. A
 * SendRequest lays out its fields in wire order and passes the message on; the connection then
 * offers incoming messages to HandleReply, which declines them, asks for more or gives the final
 * status. Registration and the firewall test can span several messages, so they keep their
 * progress in members that SendRequest sets afresh.
 */
#include "online/services/RoutingClientOps.h"

#include "online/services/RoutingConnection.h"
#include "online/services/RoutingWire.h"

namespace QenAPI {

using namespace routing;

void RoutingRegisterClientOp::SendRequest() {
    received_ = 0;
    // Flags 0x5 contain bit 0x4, so two messages are expected; flags 0x3 do not, so the register
    // reply alone is enough.
    expected_ = (RegisterFlags & kWantClientList) ? 2 : 1;
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    AppendWide(out, ClientName);
    AppendWide(out, Password);
    out.AppendLong(RegisterValue1);
    out.AppendLong(RegisterValue2);
    out.AppendLong(RegisterFlags);
    out.AppendLong(RegisterValue4);
    SendAndAwait(true);
}

WSStatus RoutingRegisterClientOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    WSStatus status;
    if (messageType == kReply) {
        // The status travels as 16 bits and is signed: 0xFFFF must become -1, not 65535.
        status = static_cast<int16_t>(reader.ReadShort());
        if (status == WS_Success) {
            ClientId = reader.ReadShort();
            ClientName = ReadWide(reader);
            RegisterValue1 = reader.ReadLong();
        }
    } else if (messageType == RoutingGetClientListOp::kReply && (RegisterFlags & kWantClientList)) {
        // This op is never sent; it only lends its parser, so the list format is read in one
        // place.
        RoutingGetClientListOp list(GetConnection());
        status = list.HandleReply(messageType, reader);
        for (auto& [id, client] : list.Clients)
            Clients[id] = client;
    } else {
        return WS_RoutingOp_DontWantReply;
    }
    // Counting instead of tracking the order lets the reply and the list arrive either way round.
    // A failure in either skips the count and ends the op.
    ++received_;
    if (status != WS_Success) return status;
    return received_ < expected_ ? WS_RoutingOp_NeedMoreReplies : WS_Success;
}

void RoutingDisconnectClientOp::SendRequest() {
    BeginMessage(kRequest);
    SendAndAwait(false);
}

void RoutingGetClientListOp::SendRequest() {
    Clients.clear();
    BeginMessage(kRequest);
    SendAndAwait(true);
}

WSStatus RoutingGetClientListOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    if (messageType != kReply) return WS_RoutingOp_DontWantReply;
    const WSStatus status = static_cast<int16_t>(reader.ReadShort());
    if (status != WS_Success) return status;
    ReadClientList(reader, GetConnection().get(), Clients);
    return WS_Success;
}

void RoutingSetClientFlagsOp::SendRequest() {
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    // The wire order is 3, 4, 1, 2, and the 16-bit Value1 is widened to four bytes.
    out.AppendLong(Value3);
    out.AppendLong(Value4);
    out.AppendLong(Value1);
    out.AppendLong(Value2);
    SendAndAwait(true);
}

WSStatus RoutingSetClientFlagsOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    return HandleStatusReply(messageType, reader);
}

void RoutingDetectFirewallOp::SendRequest() {
    BeginMessage(kRequest);
    if (ListenFirst) {
        listener_ = new AsyncSocket(AsyncSocket::Stream);
        WSStatus status = listener_->Bind(Port, false);
        if (status == WS_Success) status = listener_->Listen(kBacklog);
        // If the port cannot be opened the op ends here and nothing is sent.
        if (status != WS_Success) {
            Finish(status);
            return;
        }
        // Binding port 0 lets the system choose, so the real number must be read back before it is
        // written below.
        Port = listener_->GetLocalPort();
    }
    awaitingStatus_ = true;
    WriteBuffer& out = GetRequestBuffer();
    out.AppendShort(Port);
    out.AppendLong(WaitTime);
    SendAndAwait(true);
}

WSStatus RoutingDetectFirewallOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    if (messageType == kStatusReply) {
        // Just one status reply is taken per request; later ones are declined so that other
        // waiting ops can claim them.
        if (!awaitingStatus_) return WS_RoutingOp_DontWantReply;
        awaitingStatus_ = false;
        const WSStatus status = static_cast<int16_t>(reader.ReadShort());
        return status == WS_Success ? WS_RoutingOp_NeedMoreReplies : status;
    }
    if (messageType != kResult) return WS_RoutingOp_DontWantReply;
    const WSStatus status = static_cast<int16_t>(reader.ReadShort());
    Port = reader.ReadShort();
    return status;
}

void RoutingDetectFirewallOp::CleanupHook() {
    // Without ListenFirst there is no listener and nothing to close.
    if (SmartPtr<AsyncSocket> listener = std::move(listener_)) listener->Close();
}

} // namespace QenAPI

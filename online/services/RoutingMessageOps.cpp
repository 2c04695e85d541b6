/*
 * Writes the bodies of the chat and data requests: flags, payload, then the recipient ids. Bit 0
 * of the flags goes to the server and also decides whether the op waits for the status reply.
 */
#include "online/services/RoutingMessageOps.h"

#include "online/services/RoutingWire.h"

namespace QenAPI {

using namespace routing;

namespace {

void AppendRecipients(WriteBuffer& out, const std::vector<uint16_t>& recipients) {
    // Capped so that the u16 count and the ids written agree. SendMessage refuses a message over
    // 65535 bytes, which about 32,760 two-byte ids already fill.
    const size_t count = recipients.size() < 0xFFFF ? recipients.size() : 0xFFFF;
    out.AppendShort(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
        out.AppendShort(recipients[i]);
}

} // namespace

void RoutingSendChatOp::SendRequest() {
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    out.AppendShort(ChatFlags);
    AppendWide(out, Text);
    AppendRecipients(out, Recipients);
    SendAndAwait(ChatFlags & kWantStatus);
}

WSStatus RoutingSendChatOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    return HandleStatusReply(messageType, reader);
}

void RoutingSendDataOp::SendRequest() {
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    out.AppendByte(SendFlags);
    AppendBlock(out, Data.get());
    AppendRecipients(out, Recipients);
    SendAndAwait(SendFlags & kWantStatus);
}

WSStatus RoutingSendDataOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    return HandleStatusReply(messageType, reader);
}

} // namespace QenAPI

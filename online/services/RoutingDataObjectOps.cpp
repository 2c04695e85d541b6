/*
 * Carries out the data object requests: create, delete, read or subscribe, and unsubscribe.
 * Create, delete and unsubscribe leave their answer to the shared status handling, while a read
 * collects an object list. That list parser also serves ParseObjects, which works on bytes held in
 * memory.
 */
#include "online/services/RoutingDataObjectOps.h"

#include "online/services/RoutingWire.h"

namespace QenAPI {

using namespace routing;

void RoutingCreateDataObjectOp::SendRequest() {
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    out.AppendByte(ObjectFlags);
    out.AppendShort(LinkId);
    AppendNarrow(out, DataType);
    // The name is written with the same last argument as in the delete request; both must encode
    // it alike to mean the same object.
    AppendWide(out, Name, 1);
    AppendBlock(out, Data.get());
    SendAndAwait(true);
}

WSStatus RoutingCreateDataObjectOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    return HandleStatusReply(messageType, reader);
}

void RoutingDeleteDataObjectOp::SendRequest() {
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    out.AppendShort(LinkId);
    AppendNarrow(out, DataType);
    AppendWide(out, Name, 1);
    SendAndAwait(true);
}

WSStatus RoutingDeleteDataObjectOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    return HandleStatusReply(messageType, reader);
}

void RoutingReadDataObjectOp::SendRequest() {
    Objects.clear();
    BeginMessage(Subscribe ? kSubscribe : kRead);
    WriteBuffer& out = GetRequestBuffer();
    out.AppendShort(LinkId);
    AppendNarrow(out, DataType);
    out.AppendByte(ObjectFlags);
    SendAndAwait(true);
}

WSStatus RoutingReadDataObjectOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    // The reply's link id and type are not compared, so the first waiting read or subscription
    // takes the list.
    if (messageType != kReply) return WS_RoutingOp_DontWantReply;
    const WSStatus status = static_cast<int16_t>(reader.ReadShort());
    if (status != WS_Success) return status;
    ReadObjectList(reader, Objects);
    return WS_Success;
}

bool RoutingReadDataObjectOp::ParseObjects(const uint8_t* bytes, uint32_t length) {
    ReadBuffer reader(bytes, length);
    try {
        // Objects is not cleared here, unlike in SendRequest; a caller reusing the op should empty
        // it first.
        ReadObjectList(reader, Objects);
    } catch (const ReadBufferException&) {
        return false;
    }
    return true;
}

void RoutingUnsubscribeDataObjectOp::SendRequest() {
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    out.AppendShort(LinkId);
    AppendNarrow(out, DataType);
    out.AppendByte(ObjectFlags);
    SendAndAwait(true);
}

WSStatus RoutingUnsubscribeDataObjectOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    return HandleStatusReply(messageType, reader);
}

} // namespace QenAPI

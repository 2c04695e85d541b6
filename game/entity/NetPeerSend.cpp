/*
 * Sends messages, streams and entity updates to a peer as one datagram, one whole stream message
 * or a run of numbered fragments, depending on size and reliability. NetPeer's sending methods
 * return 0 when there is no transport to use. Entity updates go through SendMessageOrFragments,
 * which hands over to SendStreamFragmented when neither a plain datagram nor a single stream
 * message suits the size; SendStream goes straight there. Each message built here draws its own
 * number from TheNetSetup(), while all fragments of one stream share a stream id.
 */
#include "game/entity/GameError.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetPeer.h"
#include "game/entity/NetSetup.h"
#include "game/entity/UpdateStream.h"
#include "game/entity/WireBytes.h"

namespace {

// Room a fragment leaves for the stream's bytes in one datagram.
constexpr uint32_t kFragmentOverhead = 16;
// Part number and part count are cast to 16 bits for the fragment header, so a higher count would
// wrap.
constexpr uint32_t kMaxParts = 65535;
constexpr uint32_t kRecordHeaderSize = 4;

// The payload is the fragment header followed directly by the bytes. A length of 0 is valid and
// gives a part that is header only.
int SendFragment(NetTransport& transport, int32_t target, int32_t sender, const FragmentHeader& header,
                 const uint8_t* bytes, uint32_t length, int mode) {
    uint8_t head[kFragmentHeaderSize];
    WriteFragmentHeader(head, header);
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), target, sender, kMsgFragment, head, sizeof head);
    message.Append(bytes, length);
    return transport.Send(message, mode);
}

} // namespace

int SendStreamFragmented(NetTransport& transport, int32_t target, int32_t sender, uint16_t streamId,
                         const UpdateStream& stream) {
    const uint32_t size = stream.Size();
    // Going whole, as part 1 of 1, takes a size within the message limit plus a reason to use the
    // stream link: reliability or sheer length. A short stream without reliable content is cut
    // into datagrams instead.
    if (size <= transport.MaxMessageSize() && (stream.NeedsReliable() || size >= transport.GetStreamThreshold()))
        return SendFragment(transport, target, sender, {streamId, 1, 1}, stream.Data(), size, kSendStream);

    // With a datagram limit of 1016 the chunk is 1000: 2500 bytes make 3 parts of 1000, 1000 and
    // 500, and 2000 bytes make 3 parts of 1000, 1000 and 0.
    const uint32_t chunk = transport.MaxDatagramSize() - kFragmentOverhead;
    // An exact multiple of the chunk ends with an empty part, as the receivers expect.
    const uint32_t count = size / chunk + 1;
    if (count > kMaxParts) {
        GameError("Stream too large to send to %s (len=%u)", transport.GetName(), size);
        return 0;
    }
    const int mode = stream.NeedsReliable() ? kSendStream : kSendDatagram;
    int result = 1;
    uint32_t offset = 0;
    for (uint32_t part = 1; part <= count; ++part) {
        const uint32_t length = size - offset < chunk ? size - offset : chunk;
        const FragmentHeader header{streamId, static_cast<uint16_t>(part), static_cast<uint16_t>(count)};
        // A failed part turns the result to 0 for good, but the remaining parts are still sent.
        if (!SendFragment(transport, target, sender, header, stream.Data() + offset, length, mode)) result = 0;
        offset += length;
    }
    return result;
}

// When taken is given it is the same object as buffer, and the caller allows its storage to be
// moved into the message. With null the bytes are copied and the buffer stays as it was.
int SendMessageOrFragments(NetTransport& transport, int32_t target, int32_t sender, uint16_t streamId,
                           const EntityUpdateBuffer& buffer, EntityUpdateBuffer* taken) {
    const int32_t type = buffer.MessageType();
    if (buffer.Size() < transport.MaxDatagramSize() - kFrameHeaderSize) {
        NetMessage message;
        message.Set(TheNetSetup().NextMessageSequence(), target, sender, type, buffer.Data(), buffer.Size());
        return transport.Send(message, kSendDatagram);
    }
    // A stream of the one record; when it goes whole, the message is built at
    // once instead of through a stream copy of a long update.
    const uint32_t streamSize = kRecordHeaderSize + buffer.Size();
    if (streamSize <= transport.MaxMessageSize() && streamSize >= transport.GetStreamThreshold()) {
        uint8_t head[kFragmentHeaderSize + kRecordHeaderSize];
        static_assert(sizeof head == EntityUpdateBuffer::kStreamPrefixSize);
        WriteFragmentHeader(head, {streamId, 1, 1});
        // The record header packs the type into the top byte and the length below it: type 5 with
        // 20000 bytes gives 0x05004E20.
        PutU32(head + kFragmentHeaderSize, static_cast<uint32_t>(type) << 24 | buffer.Size());
        NetMessage message;
        message.Set(TheNetSetup().NextMessageSequence(), target, sender, kMsgFragment, nullptr, 0);
        // TakeWithPrefix receives no length for head, which is why the assertion above ties the
        // two sizes together. If it declines, the payload is reserved at its full size and filled
        // by copying.
        if (!taken || !taken->TakeWithPrefix(head, message.payload)) {
            message.payload.Reserve(sizeof head + buffer.Size());
            message.Append(head, sizeof head);
            message.Append(buffer.Data(), buffer.Size());
        }
        return transport.Send(message, kSendStream);
    }
    UpdateStream stream;
    stream.AddRecord(type, buffer.Data(), buffer.Size(), nullptr, 0, 0);
    return SendStreamFragmented(transport, target, sender, streamId, stream);
}

// Chosen afresh for each send, so traffic moves to the direct link once that is open and returns
// to the ordinary one when it closes. The result can be null.
NetTransport* NetPeer::PickSendTransport() const {
    if (directSendTransport_ && directSendTransport_->IsOpen()) return directSendTransport_.get();
    return sendTransport_.get();
}

int NetPeer::Send(const NetMessage& message, int mode) {
    NetTransport* transport = PickSendTransport();
    return transport ? transport->Send(message, mode) : 0;
}

int NetPeer::SendMessage(int32_t target, int32_t sender, int32_t type, const void* data, uint32_t length,
                         const void* second, uint32_t secondLength, int mode) {
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), target, sender, type, data, length);
    // The second block counts only when there is a first one; with null data it is dropped.
    if (data && second) message.Append(second, secondLength);
    return Send(message, mode);
}

int NetPeer::SendStream(int32_t target, int32_t sender, const UpdateStream& stream) {
    const uint16_t streamId = nextStreamId_++;
    NetTransport* transport = PickSendTransport();
    return transport ? SendStreamFragmented(*transport, target, sender, streamId, stream) : 0;
}

int NetPeer::SendEntityUpdate(int32_t target, int32_t sender, const EntityUpdateBuffer& buffer) {
    // The id is used up even if the update then fits a plain datagram or no transport exists.
    const uint16_t streamId = nextStreamId_++;
    NetTransport* transport = PickSendTransport();
    return transport ? SendMessageOrFragments(*transport, target, sender, streamId, buffer) : 0;
}

int NetPeer::SendEntityUpdateOnce(int32_t target, int32_t sender, EntityUpdateBuffer& buffer) {
    const uint16_t streamId = nextStreamId_++;
    NetTransport* transport = PickSendTransport();
    return transport ? SendMessageOrFragments(*transport, target, sender, streamId, buffer, &buffer) : 0;
}

/*
 * Converts messages to and from their wire frame, and fills and copies them. WriteFrame gathers
 * the fields into a FrameHeader, has WriteFrameHeader pack it and puts the payload behind it;
 * ReadFrameHeader undoes the header part alone.
 */
#include "game/entity/NetMessage.h"

#include <cstring>

#include "game/entity/WireBytes.h"

FrameHeader ReadFrameHeader(const uint8_t* p) {
    FrameHeader header;
    header.sequence = GetU16(p);
    // The int16_t cast turns 0xFFFF into -1; without it the id would read as 65535.
    header.target = static_cast<int16_t>(GetU16(p + 2));
    header.sender = static_cast<int16_t>(GetU16(p + 4));
    const uint32_t word = GetU32(p + 6);
    header.type = static_cast<int32_t>(word >> 24);
    header.length = word & kMaxPayloadLength;
    return header;
}

void WriteFrameHeader(uint8_t* p, const FrameHeader& header) {
    PutU16(p, header.sequence);
    PutU16(p + 2, static_cast<uint16_t>(header.target));
    PutU16(p + 4, static_cast<uint16_t>(header.sender));
    // Type 9 with 300 payload bytes packs to 0x0900012C. The mask keeps a longer length from
    // spilling into the type bits.
    PutU32(p + 6, static_cast<uint32_t>(header.type) << 24 | (header.length & kMaxPayloadLength));
}

void NetMessage::Set(uint16_t newSequence, int32_t newTarget, int32_t newSender, int32_t newType, const void* data,
                     uint32_t length) {
    sequence = newSequence;
    target = newTarget;
    sender = newSender;
    type = newType;
    // Adds to what the payload already holds, so a message being reused needs payload.Free()
    // first.
    payload.Append(data, length);
    originAddress = kLocalOriginAddress;
    originPort = 0;
    viaStream = 0;
}

// The caller owns the copy.
NetMessage* NetMessage::Clone() const {
    auto* copy = new NetMessage;
    copy->Set(sequence, target, sender, type, payload.Data(), payload.Size());
    return copy;
}

void NetMessage::WriteFrame(uint8_t* out) const {
    FrameHeader header;
    header.sequence = sequence;
    header.target = target;
    header.sender = sender;
    header.type = type;
    header.length = payload.Size();
    WriteFrameHeader(out, header);
    if (payload.Size() > 0) std::memcpy(out + kFrameHeaderSize, payload.Data(), payload.Size());
}

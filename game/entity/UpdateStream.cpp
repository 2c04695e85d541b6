/*
 * Builds packed entity state in growing buffers. A record starts as a type word with length 0;
 * each append adds bytes and then rewrites that word, so the stream is readable between calls. An
 * update message gets its header when constructed and its body after that, and can finally give
 * its whole block away as a stream fragment.
 */
#include "game/entity/UpdateStream.h"

#include <cstring>
#include <utility>

#include "game/entity/GameError.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/WireBytes.h"

// Bits above 24 are dropped: 0x01000002 is written as 02 00 00.
void PutU24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

uint32_t GetU24(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

void UpdateStream::AddRecord(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                             int mode) {
    // An offset, not a pointer, because growth may move the bytes.
    currentRecord_ = buffer_.Size();
    hasRecord_ = true;
    PutU32(buffer_.Extend(4), static_cast<uint32_t>(type) << 24);
    if (data && length) AppendToRecord(data, length);
    if (second && secondLength) AppendToRecord(second, secondLength);
    if (mode == 1) needsReliable_ = 1;
}

void UpdateStream::AppendToRecord(const void* data, uint32_t length) {
    if (!hasRecord_ || !data || length == 0) return;
    const uint32_t word = GetU32(buffer_.Data() + currentRecord_);
    const uint32_t recordLength = word & kMaxPayloadLength;
    // The length field has 24 bits; a longer record could not be read back.
    if (length > kMaxPayloadLength - recordLength) {
        // The record keeps what it had; nothing of the new part is added.
        GameError("Update stream record too large (%u bytes)", recordLength + length);
        return;
    }
    buffer_.Append(data, length);
    // Type 5 with 10 bytes, then 6 more: 0x0500000A becomes 0x05000010.
    PutU32(buffer_.Data() + currentRecord_, (word & 0xFF000000u) | (recordLength + length));
}

EntityUpdateBuffer::EntityUpdateBuffer(uint32_t sequence, uint32_t lastReceived, uint32_t receivedBefore,
                                       bool clientForm, bool streamPrefix)
    : clientForm_(clientForm ? 1 : 0), prefix_(streamPrefix ? kStreamPrefixSize : 0) {
    if (prefix_) buffer_.Extend(prefix_);
    uint8_t* head = buffer_.Extend(clientForm ? kClientHeaderSize : kServerHeaderSize);
    PutU24(head, sequence);
    PutU24(head + 3, lastReceived);
    if (clientForm) PutU24(head + 6, receivedBefore);
}

void EntityUpdateBuffer::AppendU16(uint16_t value) {
    PutU16(buffer_.Extend(2), value);
}

bool EntityUpdateBuffer::TakeWithPrefix(const uint8_t (&prefix)[kStreamPrefixSize], NetBuffer& out) {
    if (prefix_ != kStreamPrefixSize) return false;
    std::memcpy(buffer_.Data(), prefix, kStreamPrefixSize);
    out = std::move(buffer_);
    // With the old value Size() would take 10 from an empty buffer and wrap; 0 also makes a second
    // call return false.
    prefix_ = 0;
    return true;
}

int32_t EntityUpdateBuffer::MessageType() const {
    return clientForm_ ? kMsgClientEntityUpdate : kMsgEntityUpdate;
}

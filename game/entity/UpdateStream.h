#pragma once
// The containers that carry packed entity state: a record stream (each record
// a u32 type << 24 | length, then its bytes) for the initial update and large
// payloads, and the payload of the per-tick entity-update messages 49 and 50.
#include <cstdint>

#include "engine/Memory.h"
#include "game/entity/NetBuffer.h"

// A u24 is the low three bytes of a value, low byte first.
void PutU24(uint8_t* p, uint32_t v);
uint32_t GetU24(const uint8_t* p);

class UpdateStream : public TrackedObject {
public:
    static constexpr uint32_t kGrowStep = 2048;

    UpdateStream() = default;
    UpdateStream(const UpdateStream&) = delete;
    UpdateStream& operator=(const UpdateStream&) = delete;

    // A new record of that type with the bytes of both parts (either may be null);
    // mode 1 makes the stream need reliable delivery.
    void AddRecord(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                   int mode);
    // More bytes for the record added last; its type stays.
    void AppendToRecord(const void* data, uint32_t length);

    const uint8_t* Data() const { return buffer_.Data(); }
    uint32_t Size() const { return buffer_.Size(); }
    bool NeedsReliable() const { return needsReliable_ != 0; }

private:
    NetBuffer buffer_{kGrowStep};
    int32_t needsReliable_ = 0;
    uint32_t currentRecord_ = 0;
    bool hasRecord_ = false;
};

class EntityUpdateBuffer : public TrackedObject {
public:
    static constexpr uint32_t kGrowStep = 32;
    static constexpr uint32_t kServerHeaderSize = 6;
    static constexpr uint32_t kClientHeaderSize = 9;

    // Room before the bytes for the heads of a one-record stream fragment.
    static constexpr uint32_t kStreamPrefixSize = 10;

    // The header: u24 sequence, u24 last received and, in the client form, u24
    // received before. With streamPrefix the buffer keeps room in front, so
    // that a long update can become a stream message without a copy.
    EntityUpdateBuffer(uint32_t sequence, uint32_t lastReceived, uint32_t receivedBefore, bool clientForm,
                       bool streamPrefix = false);
    EntityUpdateBuffer(const EntityUpdateBuffer&) = delete;
    EntityUpdateBuffer& operator=(const EntityUpdateBuffer&) = delete;

    void Append(const void* data, uint32_t length) { buffer_.Append(data, length); }
    // Room for length more bytes at the end; returns where they go.
    uint8_t* Extend(uint32_t length) { return buffer_.Extend(length); }
    void AppendU16(uint16_t value);
    // Room for that many bytes more, so that a long update grows once.
    void Reserve(uint32_t more) { buffer_.Reserve(buffer_.Size() + more); }

    bool IsClientForm() const { return clientForm_ != 0; }
    // 49 for the server form, 50 for the client form.
    int32_t MessageType() const;
    const uint8_t* Data() const { return buffer_.Data() + prefix_; }
    uint32_t Size() const { return buffer_.Size() - prefix_; }
    // With the room in front: the prefix bytes written there and the whole
    // block moved out, the buffer left empty; false (nothing moved) without it.
    bool TakeWithPrefix(const uint8_t (&prefix)[kStreamPrefixSize], NetBuffer& out);

private:
    int32_t clientForm_;
    uint32_t prefix_ = 0;
    NetBuffer buffer_{kGrowStep};
};

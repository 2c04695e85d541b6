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

    // The header: u24 sequence, u24 last received and, in the client form, u24 received before.
    EntityUpdateBuffer(uint32_t sequence, uint32_t lastReceived, uint32_t receivedBefore, bool clientForm);
    EntityUpdateBuffer(const EntityUpdateBuffer&) = delete;
    EntityUpdateBuffer& operator=(const EntityUpdateBuffer&) = delete;

    void Append(const void* data, uint32_t length) { buffer_.Append(data, length); }
    void AppendU16(uint16_t value);
    // Room for that many bytes more, so that a long update grows once.
    void Reserve(uint32_t more) { buffer_.Reserve(buffer_.Size() + more); }

    bool IsClientForm() const { return clientForm_ != 0; }
    // 49 for the server form, 50 for the client form.
    int32_t MessageType() const;
    const uint8_t* Data() const { return buffer_.Data(); }
    uint32_t Size() const { return buffer_.Size(); }

private:
    int32_t clientForm_;
    NetBuffer buffer_{kGrowStep};
};

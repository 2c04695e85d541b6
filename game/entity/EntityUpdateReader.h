#pragma once
// A cursor over a received entity-update payload (messages 49 and 50): the
// header, then one entity entry after another. The receiver applies each
// entry's variables and says how many bytes that took; the cursor never
// moves past the payload, and an entry the receiver cannot place ends the walk
// (the length of its variables is unknown, so nothing after it can be trusted).
#include <cstdint>

struct EntityUpdateHeader {
    uint32_t sequence = 0;
    uint32_t lastReceived = 0;
    uint32_t receivedBefore = 0; // client form only
};

struct EntityEntryHead {
    uint16_t listIndex = 0;
    uint16_t serial = 0;
    uint16_t classId = 0;
};

class EntityUpdateReader {
public:
    static constexpr uint32_t kEntryHeadSize = 6;

    EntityUpdateReader(const uint8_t* data, uint32_t length, bool clientForm);

    // False when the payload is shorter than its header; nothing is read then.
    bool HasHeader() const { return hasHeader_; }
    const EntityUpdateHeader& Header() const { return header_; }

    // The next entry's head; false once fewer than its 6 bytes remain or the walk was stopped.
    bool NextEntry(EntityEntryHead& head);
    // The current entry's packed variables up to the end of the payload.
    const uint8_t* Variables() const { return data_ + position_; }
    uint32_t Remaining() const { return length_ - position_; }
    // The entry's variables are only its end marker: the entity was deleted.
    bool IsDeletionEntry() const;
    // The bytes the receiver read of the current entry (more than remain counts as all).
    void Consume(uint32_t bytes);
    void Stop() { stopped_ = true; }

private:
    const uint8_t* data_;
    uint32_t length_;
    uint32_t position_ = 0;
    bool hasHeader_ = false;
    bool stopped_ = false;
    EntityUpdateHeader header_;
};

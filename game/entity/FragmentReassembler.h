#pragma once
// Collects the parts of a record stream that arrive as type-0 messages and
// hands each record of a completed stream to the owner as a message of the
// record's type. A stream whose parts do not follow one another stays
// incomplete until a new part 1 starts another.
#include <cstdint>

#include "engine/Memory.h"
#include "game/data/UIElement.h"
#include "game/entity/NetBuffer.h"

inline constexpr uint32_t kFragmentHeaderSize = 6;
// A sender cuts at most 65535 parts of 496 bytes; a stream that collects
// more than this is not one of ours and is thrown away.
inline constexpr uint32_t kMaxReassembledBytes = 32u << 20;

struct FragmentHeader {
    uint16_t streamId = 0;
    uint16_t part = 0;
    uint16_t count = 0;
};

FragmentHeader ReadFragmentHeader(const uint8_t* p);
void WriteFragmentHeader(uint8_t* p, const FragmentHeader& header);

// Where a walk's records go: the origin of the message that completed the stream.
struct RecordOrigin {
    int32_t target = 0;
    int32_t sender = 0;
    uint32_t address = 0;
    uint16_t port = 0;
};

// Delivers each record (u32 type << 24 | length, then the bytes) of data to the
// owner with the unsequenced marker; stops at a record that claims more than remains.
// Returns the number of records delivered.
uint32_t WalkRecords(MessageTarget& owner, const uint8_t* data, uint32_t size, const RecordOrigin& origin);

class FragmentReassembler : public TrackedObject {
public:
    static constexpr uint32_t kGrowStep = 2048;

    explicit FragmentReassembler(MessageTarget& owner) : owner_(owner) {}
    FragmentReassembler(const FragmentReassembler&) = delete;
    FragmentReassembler& operator=(const FragmentReassembler&) = delete;

    // Stream id, counts and buffer cleared.
    void Reset();
    // One type-0 message: its 6-byte fragment header and the part's bytes behind it.
    void AddPart(uint16_t sequence, int32_t target, int32_t sender, int32_t type, const uint8_t* fragmentHeader,
                 const uint8_t* part, uint32_t partLength, uint32_t originAddress, uint16_t originPort);

    uint16_t StreamId() const { return streamId_; }
    uint16_t PartCount() const { return partCount_; }
    uint16_t PartsReceived() const { return partsReceived_; }
    uint32_t BufferedBytes() const { return buffer_.Size(); }

private:
    MessageTarget& owner_;
    uint16_t streamId_ = 0;
    uint16_t partCount_ = 0;
    uint16_t partsReceived_ = 0;
    NetBuffer buffer_{kGrowStep};
};

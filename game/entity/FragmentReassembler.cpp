#include "game/entity/FragmentReassembler.h"

#include <utility>

#include "game/entity/NetMessage.h"
#include "game/entity/WireBytes.h"

FragmentHeader ReadFragmentHeader(const uint8_t* p) {
    FragmentHeader header;
    header.streamId = GetU16(p);
    header.part = GetU16(p + 2);
    header.count = GetU16(p + 4);
    return header;
}

void WriteFragmentHeader(uint8_t* p, const FragmentHeader& header) {
    PutU16(p, header.streamId);
    PutU16(p + 2, header.part);
    PutU16(p + 4, header.count);
}

namespace {

// A record may itself be a fragment whose records are walked in turn; data
// that nests them deeper than any sender does is not walked further.
constexpr int kMaxWalkDepth = 4;
thread_local int tWalkDepth = 0;

struct DepthScope {
    DepthScope() { ++tWalkDepth; }
    ~DepthScope() { --tWalkDepth; }
};

} // namespace

uint32_t WalkRecords(MessageTarget& owner, const uint8_t* data, uint32_t size, const RecordOrigin& origin) {
    if (tWalkDepth >= kMaxWalkDepth) return 0;
    DepthScope depth;
    uint32_t delivered = 0;
    uint32_t position = 0;
    while (size - position >= 4) {
        const uint32_t word = GetU32(data + position);
        const uint32_t length = word & kMaxPayloadLength;
        position += 4;
        if (length > size - position) break; // a record longer than what is left is not delivered
        owner.OnNetMessage(kUnsequenced, static_cast<uint32_t>(origin.target), static_cast<uint32_t>(origin.sender),
                           word >> 24, data + position, length, origin.address, origin.port);
        ++delivered;
        position += length;
    }
    return delivered;
}

void FragmentReassembler::Reset() {
    streamId_ = 0;
    partCount_ = 0;
    partsReceived_ = 0;
    buffer_.Free();
}

void FragmentReassembler::AddPart(uint16_t, int32_t target, int32_t sender, int32_t, const uint8_t* fragmentHeader,
                                  const uint8_t* part, uint32_t partLength, uint32_t originAddress,
                                  uint16_t originPort) {
    const FragmentHeader h = ReadFragmentHeader(fragmentHeader);
    const RecordOrigin origin{target, sender, originAddress, originPort};
    // The owner may reconnect while it handles a record, which resets this
    // object: a walk never reads from the members, and nothing touches them after it.
    MessageTarget& owner = owner_;
    if (h.part == 1) {
        Reset();
        if (h.count == 1) {
            WalkRecords(owner, part, partLength, origin);
            return;
        }
    } else if (h.streamId != streamId_ || h.part != partsReceived_ + 1) {
        return;
    }
    if (partLength > kMaxReassembledBytes - buffer_.Size()) {
        Reset();
        return;
    }
    buffer_.Append(part, partLength);
    ++partsReceived_;
    if (partsReceived_ != h.count) {
        streamId_ = h.streamId;
        partCount_ = h.count;
        return;
    }
    NetBuffer stream = std::move(buffer_);
    buffer_ = NetBuffer(kGrowStep);
    Reset();
    WalkRecords(owner, stream.Data(), stream.Size(), origin);
}

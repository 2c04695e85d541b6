#pragma once
// One typed message between the games, and its 10-byte frame header:
// u16 sequence, u16 target, u16 sender, u32 type << 24 | payload length,
// all little-endian, then the payload.
#include <cstdint>

#include "engine/Memory.h"
#include "game/entity/NetBuffer.h"

inline constexpr int32_t kServerPeerId = 10;
inline constexpr int32_t kNoPeerId = -1;
inline constexpr uint16_t kUnsequenced = 65535;
// Types 0 to 94 exist; the frame carries the type in 8 bits.
inline constexpr int32_t kMaxMessageType = 94;
inline constexpr uint32_t kFrameHeaderSize = 10;
inline constexpr uint32_t kMaxPayloadLength = 0x00FFFFFF;
// Largest frame of the stream link and of the datagram link.
inline constexpr uint32_t kMaxStreamFrame = 256000;
inline constexpr uint32_t kMaxDatagramFrame = 512;
// Origin of a message that no receiving transport has stamped: made in this process.
inline constexpr uint32_t kLocalOriginAddress = 0xFFFFFFFF;

inline constexpr uint32_t kMessageGrowStep = 128;

struct FrameHeader {
    uint16_t sequence = 0;
    int32_t target = 0;
    int32_t sender = 0;
    int32_t type = 0;
    uint32_t length = 0;
};

// The header at p, which holds at least kFrameHeaderSize bytes; peer ids widened with their sign.
FrameHeader ReadFrameHeader(const uint8_t* p);
void WriteFrameHeader(uint8_t* p, const FrameHeader& header);

class NetMessage : public TrackedObject {
public:
    NetMessage() = default;
    NetMessage(const NetMessage&) = delete;
    NetMessage& operator=(const NetMessage&) = delete;

    // Stores the header values, appends a copy of the data (none when null) and
    // forgets any origin.
    void Set(uint16_t sequence, int32_t target, int32_t sender, int32_t type, const void* data, uint32_t length);
    void Append(const void* data, uint32_t length) { payload.Append(data, length); }
    // The same header and payload, no origin.
    NetMessage* Clone() const;

    uint32_t FrameSize() const { return kFrameHeaderSize + payload.Size(); }
    // Header and payload into out, which holds FrameSize() bytes.
    void WriteFrame(uint8_t* out) const;
    bool IsFromThisProcess() const { return originAddress == kLocalOriginAddress; }

    int32_t target = 0;
    int32_t sender = 0;
    int32_t type = 0;
    uint16_t sequence = kUnsequenced;
    NetBuffer payload{kMessageGrowStep};
    uint32_t originAddress = kLocalOriginAddress; // network byte order
    uint16_t originPort = 0;                      // host byte order
    // Set by the stream receivers: the message came over a stream connection, not as a datagram.
    uint8_t viaStream = 0;
};

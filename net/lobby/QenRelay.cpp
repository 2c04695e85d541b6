// The game room's relayed frames: a game message goes out as the game's
// frame header and payload in one routing data message, and comes back with
// the routing sender's id, which the service fills in from the connection.
#include <memory>

#include "engine/Memory.h"
#include "game/entity/NetMessage.h"
#include "net/lobby/QenRoom.h"
#include "online/core/ByteBuffer.h"
#include "online/services/RoutingConnection.h"

namespace lobby {

namespace {

constexpr uint32_t kSenderIdSize = 2;

// Types only this machine's rooms and links make; from a member they would fake a loss or a departure.
bool IsLocalOnlyType(int32_t type) {
    switch (type) {
    case 56:
    case 57:
    case 60:
    case 79:
        return true;
    default:
        return false;
    }
}

// The host's game tells a removed player its link is gone (54) and the others who left (55); from anyone
// else these would remove players.
bool IsHostOnlyType(int32_t type) {
    return type == 54 || type == 55;
}

} // namespace

int QenRoom::SendGameMessage(uint16_t clientId, const NetMessage& message, int) {
    if (!IsConnected()) return 0;
    const uint32_t size = message.FrameSize();
    auto* frame = static_cast<uint8_t*>(TrackedNew(size));
    message.WriteFrame(frame);
    connection_->SendDataTo(new QenAPI::ByteBuffer(frame, size, true), 0, clientId != 0 ? clientId : groupId_,
                            nullptr);
    return 1;
}

void QenRoom::OnRelayedFrame(const uint8_t* payload, uint32_t length) {
    if (length < kSenderIdSize + kFrameHeaderSize) return;
    const uint16_t routingSender = static_cast<uint16_t>(payload[0] | payload[1] << 8);
    const FrameHeader header = ReadFrameHeader(payload + kSenderIdSize);
    if (header.length + kFrameHeaderSize > length - kSenderIdSize) return;
    if (IsLocalOnlyType(header.type)) return;
    if (IsHostOnlyType(header.type) && (hostClientId_ == 0 || routingSender != hostClientId_)) return;
    auto message = std::make_unique<NetMessage>();
    message->Set(header.sequence, header.target, header.sender, header.type,
                 header.length ? payload + kSenderIdSize + kFrameHeaderSize : nullptr, header.length);
    // The session and the server game bind each member to this id, so nobody can pose as another.
    message->originAddress = routingSender;
    message->originPort = 0;
    // The relay is the reliable path.
    message->viaStream = 1;
    received_.push_back(std::move(message));
    KeepReceivedBounded();
}

} // namespace lobby

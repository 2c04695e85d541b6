#pragma once
// A lobby event: the small message that a finished online operation becomes,
// for the game thread. Its type is the event number; target and sender are
// 0xFFFF. An event about an operation holds a counted reference to it in its
// own field, never its address in the payload.
#include <cstdint>
#include <memory>

#include "engine/Memory.h"
#include "game/entity/NetMessage.h"
#include "online/core/AsyncOp.h"
#include "online/core/SmartPtr.h"

enum LobbyEventType : int32_t {
    kLobbyDirectoryRead = 62,
    kLobbyFirewallTested = 64,
    kLobbyRoomDirectoryRead = 65,
    kLobbyConnected = 67,
    kLobbyRegistered = 68,
    kLobbyJoined = 69,
    kLobbyMemberList = 70,
    kLobbyClientJoined = 71,
    kLobbyClientLeft = 73,
    kLobbyObjectCreated = 74,
    kLobbyObjectDeleted = 75,
    kLobbyObjectModified = 76,
    kLobbyPeerData = 77,
    kLobbyChat = 78,
    kLobbyConnectionClosed = 79,
    kLobbyGroupCreated = 80,
    kLobbyRoomInfoPublished = 81,
    kLobbyGameInfoPublished = 82,
    kLobbySubscribed = 83,
    kLobbyServersPinged = 84,
    kLobbyPatchDownloaded = 85,
    kLobbyPatchProgress = 86,
    kLobbyServerPinged = 87,
};

inline constexpr int32_t kLobbyNoPeer = 0xFFFF;
// Event 71's name field: at most 64 characters and the NUL.
inline constexpr uint32_t kLobbyClientNameField = 65;

struct LobbyEvent : TrackedObject {
    LobbyEvent() = default;
    // Type and payload; the sequence number comes from the program's message counter.
    LobbyEvent(int32_t type, const void* data, uint32_t length);

    int32_t Type() const { return message->type; }
    const uint8_t* Data() const { return message->payload.Data(); }
    uint32_t Length() const { return message->payload.Size(); }

    std::unique_ptr<NetMessage> message;
    QenAPI::SmartPtr<QenAPI::AsyncOp> operation;
    // The first connection loss since the queue was made: the top-most screen hears of it too.
    bool alsoToTopScreen = false;
};

// Events a full queue never drops: relayed game data, the connection's loss and
// the ends of operations that screens wait for.
bool IsKeptLobbyEvent(int32_t type);

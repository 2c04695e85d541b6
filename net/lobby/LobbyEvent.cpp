/*
 * Builds an event around a newly numbered message, and sorts event types into those a full queue
 * may drop and those it keeps.
 */
#include "net/lobby/LobbyEvent.h"

#include "game/entity/NetSetup.h"

LobbyEvent::LobbyEvent(int32_t type, const void* data, uint32_t length) : message(std::make_unique<NetMessage>()) {
    message->Set(TheNetSetup().NextMessageSequence(), kLobbyNoPeer, kLobbyNoPeer, type, data, length);
}

bool IsKeptLobbyEvent(int32_t type) {
    switch (type) {
    case kLobbyClientJoined:
    case kLobbyClientLeft:
    case kLobbyObjectCreated:
    case kLobbyObjectDeleted:
    case kLobbyObjectModified:
    case kLobbyChat:
    case kLobbyPatchProgress:
        return false;
    // An unlisted type is kept, so a new droppable one must be added above.
    default:
        return true;
    }
}

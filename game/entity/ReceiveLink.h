#pragma once
// Where received entity data came from, and the rules for data from another
// machine: a fault in it never ends the process, and a client's entity
// commands run only when the host allows them.
#include <cstdint>

// The link a block of received data arrived on; the network layer implements it.
class ReceiveLink {
public:
    virtual ~ReceiveLink() = default;
    // True when the peer is another machine (not an in-process link).
    virtual bool IsRemote() const = 0;
    // Ends the link to that peer. The reason is already on the console.
    virtual void Drop(const char* reason) = 0;
};

// A fault in received data: from another machine the text goes to the console
// and the link is dropped; from this process (or no link) it is the fatal game error.
void ReportReceiveFault(ReceiveLink* from, const char* text);

class GameEntity;

// Entity commands (set, get, dump, delete, trigger) sent by a client run only
// when cheats are on and the client is the host's own player.
bool MayRunClientEntityCommand(int32_t clientId);
// The entity runs a command text a client sent; refused (0) without that consent.
int RunClientEntityCommand(GameEntity& entity, const char* text, int32_t clientId);

// What a client asked of an entity and the server refused: one line naming the
// client, the entity (its list index and name) and the code, on the console and
// in the debug notes. Nothing else happens.
void RefuseClientRequest(int32_t clientId, int32_t entityIndex, const char* entityName, uint32_t code,
                         const char* why);


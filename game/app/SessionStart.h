#pragma once
// The records that start a pre-game session and a network game, carried by
// application events 21 and 17 as owned objects: the event message holds the
// record and its transport references until it is delivered, and deletes it
// afterwards (or at once when the queue is full), so an undelivered record
// releases what it holds. The pre-game session itself lives above this layer
// and installs itself behind SessionService.
#include <cstdint>
#include <memory>

#include "game/entity/NetTransport.h"

// The base of a record that an application event carries by ownership.
class AppEventRecord {
public:
    virtual ~AppEventRecord() = default;
};

// The size word of an event that carries a record: no copied block can be this large.
inline constexpr uint32_t kOwnedRecordFlag = 0x80000000u;

// The event's record when it carries one of that type; null for plain data.
template <class T> T* EventRecord(const void* data, uint32_t size) {
    if (!data || size != (kOwnedRecordFlag | static_cast<uint32_t>(sizeof(T)))) return nullptr;
    return dynamic_cast<T*>(static_cast<AppEventRecord*>(const_cast<void*>(data)));
}

inline constexpr uint32_t kSessionGameNameSize = 64;
inline constexpr uint32_t kSessionMapNameSize = 32;
inline constexpr uint32_t kSessionPasswordSize = 32;

// Event 21: what a pre-game session starts from.
struct SessionStartParams : AppEventRecord {
    uint32_t host = 0;
    uint32_t lan = 0;
    uint32_t singlePlayer = 0;
    uint32_t returning = 0;
    TransportRef<NetTransport> firstLink; // the host serves and advertises on it; a joined machine listens on it
    TransportRef<NetTransport> secondLink;
    TransportRef<NetTransport> hostLink; // a joined machine's link to its host
    char gameName[kSessionGameNameSize] = {};
    char mapName[kSessionMapNameSize] = {};
    char password[kSessionPasswordSize] = {};
    uint32_t gameType = 0;
    uint32_t maxPlayers = 0;
};

// The three network objects a previous network game left pending move into
// the record (and are cleared where they were kept).
void TakePendingTransports(SessionStartParams& record);
// The LAN lobby parks its transports here for a screen that starts the session later.
void ParkPendingTransports(TransportRef<NetTransport> first, TransportRef<NetTransport> second,
                           TransportRef<NetTransport> third);
bool HasPendingTransports();
// The application's end: what nobody took goes.
void ReleasePendingTransports();

// Event 17: the host starts the game on the session's transports.
struct GameStartRecord : AppEventRecord {
    int32_t lan = 0;
    TransportRef<NetTransport> transports[2];
};

// What the application asks of the pre-game session.
class SessionService {
public:
    virtual ~SessionService() = default;
    // Event 21: keeps a copy of the record (with references of its own), then builds the set-up screen.
    virtual void SetSessionStartParams(const SessionStartParams* params) = 0;
    virtual void RunOpsScreenScript() = 0;
    // The application's end: the kept copy's references go.
    virtual void ReleasePendingSessionParams() = 0;
    // The scripted two-machine start of the command line: host the map, or join the machine of the setting.
    virtual void StartHostCommand(const char* mapName) = 0;
    virtual void StartJoinCommand(const char* peer) = 0;
    // The address (network order) under which the online game's room knows the member of that routing id;
    // 0 when it knows none.
    virtual uint32_t MemberAddress(uint32_t) { return 0; }
};

// Null until the session installs itself.
SessionService* TheSessionService();
void SetSessionService(SessionService* service);

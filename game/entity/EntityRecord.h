#pragma once
// The network record of one entity on one side: its identity (side, serial,
// list index, name), the entity itself and the lists of its variables. Shared
// by reference count; the last release deletes the record and its entity.
#include <cstdint>
#include <vector>

#include "engine/Memory.h"
#include "game/entity/NetVarList.h"

class EntityParams;
class GameEntity;
class GRenderable;
class ReceiveLink;

inline constexpr uint32_t kMsgVariableBlock = 65000;
inline constexpr uint32_t kMsgCommandText = 65001;
inline constexpr uint32_t kMsgEntityMessage = 65002;
inline constexpr uint32_t kMsgClientIgnored = 65003;

inline constexpr uint16_t kNoListIndex = 0xFFFF;

// Head of an entity's state record in an update stream.
struct StateHeader {
    uint16_t listIndex = 0;
    uint16_t serial = 0;
    uint16_t code = 0;
    uint16_t classId = 0;
};

class EntityRecord : public TrackedObject {
public:
    static constexpr int kNameSize = 32;
    static constexpr int32_t kServerSide = 1;
    static constexpr int32_t kClientSide = 0;

    EntityRecord() = default;
    EntityRecord(const EntityRecord&) = delete;
    EntityRecord& operator=(const EntityRecord&) = delete;

    void AddRef() { ++references; }
    // The last release deletes the record.
    void Release();

    bool IsServerSide() const { return side == kServerSide; }
    // At most 31 characters are kept.
    void SetName(const char* text);

    // Server spawn: the name from "TargetName", then the entity's own keys.
    void ParseSpawnKeys(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params);
    void InitEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params);
    void PostSpawn();
    void ClientPostSpawn();
    void PostNetUpdate();
    void StoreLastPosition();
    void Update(float elapsed);
    void ClientUpdate(float elapsed);
    void ClientStart();

    void CheckChanged() { changed.CheckAllChanged(); }
    // Appends to the changed list; the first entry queues the record with the game of its side.
    void QueueChanged(NetVar& var) {
        if (changed.Add(&var) == 0) QueueWithGame();
    }
    void PackForClient(uint32_t sequence, int clientSlot, VariableUpdateSink& sink);
    void PackForServer(uint32_t sequence, VariableUpdateSink& sink);
    // Queued bits cleared and the changed list emptied, unless the record is deleted.
    void ClearChangedList();

    // Server side: 65000 applies a block, other codes go to the entity.
    int32_t HandleMessage(uint32_t code, const void* data, uint32_t length, ReceiveLink* from = nullptr);
    int32_t ApplyUpdate(const void* data, uint32_t length, ReceiveLink* from = nullptr);
    // Client side: 65000 applies a block (the first one starts the entity), 65003 is ignored.
    int32_t ClientHandleMessage(uint32_t code, const void* data, uint32_t length, ReceiveLink* from = nullptr);
    int32_t ClientApplyUpdate(const void* data, uint32_t length, ReceiveLink* from = nullptr);
    // A message that a client sent to the server's copy. A client's side never
    // sends an event index, a delayed-message record or a timer's code: only
    // blocks (taken by the link, for entities the client controls) and, with the
    // host's consent, command texts. Anything else is refused (0) and reaches no entity.
    static bool IsClientMessage(uint32_t code, int32_t clientId);
    int32_t HandleClientMessage(uint32_t code, const void* data, uint32_t length, ReceiveLink* from, int32_t clientId);

    int32_t GetRenderObjects(GRenderable** out, int32_t room);
    void MakeStateHeader(StateHeader& header, uint16_t code) const;

    int32_t side = kClientSide;
    uint16_t serial = 0;
    int32_t references = 1;
    uint16_t listIndex = kNoListIndex;
    char name[kNameSize] = {};
    GameEntity* entity = nullptr; // owned: deleted with the record
    // Client side: time of the last block applied.
    uint32_t lastUpdate = 0;
    // Client side: the first state has arrived. Kept apart from the time stamp,
    // which can legitimately read 0.
    bool started = false;
    NetVarList variables;
    NetVarList changed;
    NetVarList perFrame;
    int32_t deleted = 0;

private:
    ~EntityRecord();
    void QueueWithGame();
    void FillPerFrameList();
    // Every per-frame variable's Update in list order, skipping the idle ones.
    void RunPerFrame(float elapsed, bool serverSide);
    // Entries from up to n, each tested; the busy list is remade only when starting at 0.
    void WalkPerFrame(float elapsed, bool serverSide, int32_t from, int32_t n);

    // The indices in perFrame of the variables that were not idle when the list
    // was last walked whole, valid while no variable has woken since.
    std::vector<int32_t> busy_;
    uint64_t busyWakes_ = 0;
    int32_t busyCount_ = -1;
    bool busyServerSide_ = false;
    bool busyValid_ = false;
};

// The same header from a handle and a given code and class id.
void MakeStateHeader(StateHeader& header, uint16_t listIndex, uint16_t serial, uint16_t code, uint16_t classId);

/*
 * Ties an entity to its networked variables and forwards the stages of its life to it, skipping
 * that step for a record without one. Incoming blocks are unpacked into the variables, other
 * accepted message codes go to the entity, and outgoing changes are packed from the changed list.
 * In a frame the per-frame variables are updated before the entity; a cached list of the busy ones
 * spares testing the rest until something wakes.
 */
#include "game/entity/EntityRecord.h"

#include "engine/EngineUtils.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameEntity.h"
#include "game/entity/ReceiveLink.h"
#include "platform/clock.h"

EntityRecord::~EntityRecord() {
    // Deleted here in the body, while the variable lists still exist, since members are destroyed
    // only after it.
    delete entity;
    entity = nullptr;
}

void EntityRecord::Release() {
    // A record starts with one reference, so a single release without any AddRef already deletes
    // it; the caller must not touch the record after its last release.
    if (--references <= 0) delete this;
}

void EntityRecord::SetName(const char* text) {
    SafeStrCopy(name, text, sizeof name);
}

void EntityRecord::ParseSpawnKeys(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) {
    SetName(params.GetString("TargetName"));
    if (entity) entity->ParseSpawnKeys(sceneEntity, lightIndex, params);
}

void EntityRecord::InitEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) {
    // Runs before the list is filled, so variables added or set up by Init are seen by the
    // NeedsUpdate test.
    if (entity) entity->Init(sceneEntity, lightIndex, params);
    FillPerFrameList();
}

void EntityRecord::FillPerFrameList() {
    // Refilled rather than appended, so a second start cannot run a variable twice a frame.
    perFrame.Reset(false);
    // The busy list holds indices into perFrame, which mean nothing once that is refilled.
    busyValid_ = false;
    const int32_t n = variables.Count();
    for (int32_t i = 0; i < n; ++i)
        if (variables.At(i)->NeedsUpdate()) perFrame.Add(variables.At(i));
}

void EntityRecord::PostSpawn() {
    if (entity) entity->PostSpawn();
}

void EntityRecord::ClientPostSpawn() {
    if (entity) entity->ClientPostSpawn();
}

void EntityRecord::PostNetUpdate() {
    if (entity) entity->PostNetUpdate();
}

void EntityRecord::StoreLastPosition() {
    if (entity) entity->StoreLastPosition();
}

void EntityRecord::RunPerFrame(float elapsed, bool serverSide) {
    const uint64_t wakes = NetVar::FrameWakeCount();
    const int32_t n = perFrame.Count();
    // Any one of these makes the cached indices unusable, including a call for the other side,
    // because idleness is asked per side.
    if (!busyValid_ || busyWakes_ != wakes || busyServerSide_ != serverSide || busyCount_ != n) {
        WalkPerFrame(elapsed, serverSide, 0, n);
        return;
    }
    // No variable has woken since the list was made: the others are still idle.
    for (size_t k = 0; k < busy_.size(); ++k) {
        const int32_t i = busy_[k];
        NetVar* v = perFrame.At(i);
        // Tested again because a variable may have gone idle since the list was made; its index
        // stays listed until the next whole walk.
        if (v->IsFrameIdle(serverSide)) continue;
        v->Update(elapsed, serverSide);
        if (NetVar::FrameWakeCount() != wakes || !busyValid_) {
            // One that woke may come later in the list and must run this frame.
            busyValid_ = false;
            // With busy indices 2 and 5 of 8, a wake during the update of 2 walks 3 to 7 directly,
            // so a newly woken 4 is not missed. Starting at 1 or more, this walk does not rebuild
            // the busy list; the next frame does.
            WalkPerFrame(elapsed, serverSide, i + 1, n);
            return;
        }
    }
}

void EntityRecord::WalkPerFrame(float elapsed, bool serverSide, int32_t from, int32_t n) {
    const uint64_t wakes = NetVar::FrameWakeCount();
    const bool remake = from == 0;
    if (remake) {
        busy_.clear();
        busyValid_ = true;
    }
    for (int32_t i = from; i < n; ++i) {
        NetVar* v = perFrame.At(i);
        if (v->IsFrameIdle(serverSide)) continue;
        // Listed before its update, which may leave it idle; RunPerFrame tests it again anyway.
        if (remake) busy_.push_back(i);
        v->Update(elapsed, serverSide);
    }
    if (!remake) return;
    // The count from before the walk: one that woke during it may sit before its
    // waker, outside the list, and the next pass walks all again. A refill during
    // the walk has already marked the list stale.
    busyWakes_ = wakes;
    busyCount_ = n;
    busyServerSide_ = serverSide;
}

void EntityRecord::Update(float elapsed) {
    RunPerFrame(elapsed, true);
    if (entity) entity->Update(elapsed);
}

void EntityRecord::ClientUpdate(float elapsed) {
    RunPerFrame(elapsed, false);
    if (entity) entity->UpdateRenderObject(elapsed);
}

void EntityRecord::ClientStart() {
    if (entity) entity->ClientStart();
    lastUpdate = plat::timeGetTime();
    started = true;
    FillPerFrameList();
}

void EntityRecord::QueueWithGame() {
    if (IsServerSide()) {
        if (EntityServerGame* server = TheServerGame()) server->QueueChangedEntity(*this);
    } else if (EntityClientGame* client = TheClientGame()) {
        client->QueueChangedEntity(*this);
    }
}

void EntityRecord::PackForClient(uint32_t sequence, int clientSlot, VariableUpdateSink& sink) {
    if (deleted) {
        // A deleted record sends an entry with no variable data, whatever is still in its changed
        // list.
        sink.AddVariableUpdate(sequence, *this, 0, nullptr, 0);
        return;
    }
    changed.PackDirty(sequence, clientSlot, sink, kModeServerToClient);
}

void EntityRecord::PackForServer(uint32_t sequence, VariableUpdateSink& sink) {
    changed.PackDirty(sequence, kServerDestination, sink, kModeClientToServer);
}

void EntityRecord::ClearChangedList() {
    if (deleted || changed.Count() == 0) return;
    // Must come before the reset: an emptied list no longer reaches the variables whose queued
    // bits need clearing.
    changed.ClearQueued();
    changed.Reset(false);
}

int32_t EntityRecord::HandleMessage(uint32_t code, const void* data, uint32_t length, ReceiveLink* from) {
    if (code == kMsgVariableBlock) return ApplyUpdate(data, length, from);
    return entity ? entity->HandleMessage(code, data, length) : 0;
}

int32_t EntityRecord::ApplyUpdate(const void* data, uint32_t length, ReceiveLink* from) {
    // A null block counts as empty, whatever length came with it.
    if (!data) length = 0;
    return static_cast<int32_t>(variables.Unpack(static_cast<const uint8_t*>(data), length, from).bytesRead);
}

int32_t EntityRecord::ClientHandleMessage(uint32_t code, const void* data, uint32_t length, ReceiveLink* from) {
    if (code == kMsgVariableBlock) return ClientApplyUpdate(data, length, from);
    if (code == kMsgClientIgnored) return 0;
    return entity ? entity->ClientHandleMessage(code, data, length) : 0;
}

int32_t EntityRecord::ClientApplyUpdate(const void* data, uint32_t length, ReceiveLink* from) {
    if (!data) length = 0;
    const UnpackResult result = variables.Unpack(static_cast<const uint8_t*>(data), length, from);
    // A block that broke the link does not start the entity.
    if (result.outOfSync) return static_cast<int32_t>(result.bytesRead);
    // The variables are already unpacked here, so the entity starts with its first state in place.
    if (!started) ClientStart();
    lastUpdate = plat::timeGetTime();
    return static_cast<int32_t>(result.bytesRead);
}

bool EntityRecord::IsClientMessage(uint32_t code, int32_t clientId) {
    // The host's consent is asked only for command texts, as a variable block settles the test
    // first.
    return code == kMsgVariableBlock || (code == kMsgCommandText && MayRunClientEntityCommand(clientId));
}

int32_t EntityRecord::HandleClientMessage(uint32_t code, const void* data, uint32_t length, ReceiveLink* from,
                                          int32_t clientId) {
    if (!IsClientMessage(code, clientId)) return 0;
    if (code == kMsgVariableBlock) return ApplyUpdate(data, length, from);
    return entity ? entity->HandleMessage(code, data, length) : 0;
}

int32_t EntityRecord::GetRenderObjects(GRenderable** out, int32_t room) {
    return entity ? entity->GetRenderObjects(out, room) : 0;
}

// The class id is 0 without an entity. The leading :: in the call is needed because this member
// hides the free function of the same name.
void EntityRecord::MakeStateHeader(StateHeader& header, uint16_t code) const {
    ::MakeStateHeader(header, listIndex, serial, code, static_cast<uint16_t>(entity ? entity->GetClassId() : 0));
}

void MakeStateHeader(StateHeader& header, uint16_t listIndex, uint16_t serial, uint16_t code, uint16_t classId) {
    header.listIndex = listIndex;
    header.serial = serial;
    header.code = code;
    header.classId = classId;
}

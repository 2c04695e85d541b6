/*
 * Ties a slot and serial pair to a live entity, moves that pair through streams and packets, and
 * walks lists with the slot as a cursor. Resolving takes the game's main list, reads the record in
 * the slot, compares serials and then takes the record's entity; a missing game travels down as a
 * null list and ends as a null entity. Setters change only the current pair, and TestAndCommit
 * compares it with the last pair to tell whether it changed. The list lookups at the end prefer
 * the server game when both games exist.
 */
#include "game/entity/EntityHandle.h"

#include <cstdio>

#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"
#include "game/entity/StreamIO.h"
#include "game/entity/VarText.h"
#include "game/entity/WireBytes.h"

namespace {

EntityList* ServerMain() {
    EntityServerGame* server = TheServerGame();
    return server ? &server->MainList() : nullptr;
}

EntityList* ClientMain() {
    EntityClientGame* client = TheClientGame();
    return client ? &client->MainList() : nullptr;
}

GameEntity* EntityOf(EntityRecord* record) {
    return record ? record->entity : nullptr;
}

// Digits of an unsigned decimal number; false when none.
bool ReadNumber(const char*& p, uint32_t& out) {
    // Refusing here leaves both p and out as they were.
    if (*p < '0' || *p > '9') return false;
    uint32_t value = 0;
    // Stops on the first character that is no digit, which is where ParseShortText looks for the
    // colon. A number past 32 bits wraps.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    out = value;
    return true;
}

} // namespace

bool EntityHandle::Load(GStream& stream) {
    uint16_t s = static_cast<uint16_t>(slot);
    ReadU16(stream, s);
    slot = static_cast<int16_t>(s);
    return ReadU16(stream, magic);
}

bool EntityHandle::Save(GStream& stream) {
    WriteU16(stream, static_cast<uint16_t>(slot));
    return WriteU16(stream, magic);
}

// Writes six bytes: two left to PackIndex, then slot and magic. Unpack reads from the slot on, so
// its data must start past the first two bytes.
uint32_t EntityHandle::Pack(uint8_t* buffer, uint32_t capacity) {
    if (capacity < 6) return 0;
    PackIndex(buffer, capacity);
    PutU16(buffer + 2, static_cast<uint16_t>(slot));
    PutU16(buffer + 4, magic);
    return 6;
}

uint32_t EntityHandle::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 4) return 0;
    // The last pair is set as well, so TestAndCommit does not report a received value as a local
    // change.
    slot = lastSlot = static_cast<int16_t>(GetU16(data));
    magic = lastMagic = GetU16(data + 2);
    return 4;
}

int EntityHandle::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "index=%u, magic=%u", static_cast<unsigned>(slot), static_cast<unsigned>(magic));
}

void EntityHandle::Commit() {
    lastSlot = slot;
    lastMagic = magic;
}

bool EntityHandle::TestAndCommit() {
    if (slot == lastSlot && magic == lastMagic) return false;
    Commit();
    return true;
}

void EntityHandle::Set(int16_t newSlot, uint16_t newMagic) {
    slot = newSlot;
    magic = newMagic;
}

void EntityHandle::SetFromRecord(const EntityRecord* record) {
    if (record)
        Set(static_cast<int16_t>(record->listIndex), record->serial);
    else
        Clear();
}

void EntityHandle::SetFromEntity(const GameEntity* entity) {
    SetFromRecord(entity ? entity->Record() : nullptr);
}

EntityRecord* EntityHandle::ResolveRecord(const EntityList* list) const {
    // A cleared handle is slot 0 with magic 0; refusing magic 0 keeps it from ever naming the
    // occupant of slot 0.
    if (!list || magic == 0) return nullptr;
    EntityRecord* record = list->At(slot);
    return record && record->serial == magic ? record : nullptr;
}

GameEntity* EntityHandle::GetServerEntity() const {
    return EntityOf(ResolveRecord(ServerMain()));
}

GameEntity* EntityHandle::GetClientEntity() const {
    return EntityOf(ResolveRecord(ClientMain()));
}

// A hit in slot 5 leaves slot at 6 and magic untouched, so a cursor does not resolve to the entity
// it just returned.
GameEntity* EntityHandle::Step(const EntityList* list) {
    return StepUntil(list, [](GameEntity&) { return true; });
}

GameEntity* EntityHandle::NextServerEntity() {
    return Step(ServerMain());
}

GameEntity* EntityHandle::NextServerActor() {
    EntityServerGame* server = TheServerGame();
    return Step(server ? &server->ActorList() : nullptr);
}

GameEntity* EntityHandle::NextClientEntity() {
    return Step(ClientMain());
}

GameEntity* EntityHandle::NextClientActor() {
    EntityClientGame* client = TheClientGame();
    return Step(client ? &client->ActorList() : nullptr);
}

void EntityHandle::SendMessage(bool serverSide, uint32_t code, const void* data, uint32_t length) const {
    GameEntity* target = serverSide ? GetServerEntity() : GetClientEntity();
    if (!target) {
        EntityDebugPrint("Attempt to send message to unknown entity, msg=%d, index=%d, magic=%u",
                         static_cast<int>(code), static_cast<int>(slot), static_cast<unsigned>(magic));
        return;
    }
    if (serverSide)
        target->HandleMessage(code, data, length);
    else
        target->ClientHandleMessage(code, data, length);
}

void EntityHandle::ParseShortText(const char* text) {
    const char* p = text ? text : "";
    while (*p == ' ' || *p == '\t')
        ++p;
    uint32_t s = 0, m = 0;
    // "12:7" gives slot 12 and magic 7, while "12:" fails at the second number and clears both.
    // Text after the second number is not looked at.
    if (ReadNumber(p, s) && *p == ':' && (++p, ReadNumber(p, m)))
        Set(static_cast<int16_t>(static_cast<uint16_t>(s)), static_cast<uint16_t>(m));
    else
        Clear();
}

const char* EntityHandle::ToShortText() const {
    static char buffer[32];
    // Slot -1 prints as 4294967295, which ParseShortText narrows back to -1. The longest text,
    // 4294967295:65535, has 16 characters and fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%u:%u", static_cast<unsigned>(slot), static_cast<unsigned>(magic));
    return buffer;
}

EntityList* LookupMainList() {
    if (EntityServerGame* server = TheServerGame()) return &server->MainList();
    if (EntityClientGame* client = TheClientGame()) return &client->MainList();
    return nullptr;
}

EntityList* LookupActorList() {
    if (EntityServerGame* server = TheServerGame()) return &server->ActorList();
    if (EntityClientGame* client = TheClientGame()) return &client->ActorList();
    return nullptr;
}

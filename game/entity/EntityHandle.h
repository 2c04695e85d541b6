#pragma once
// A reference to an entity by its slot in the game's main list and the serial
// (magic) of its record, so that a reused slot does not resolve to the new
// occupant. A handle is a replicated variable: it names the same entity on
// every machine. A local handle also serves as a cursor over a list.
#include <cstdint>

#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetVar.h"

class GameEntity;

class EntityHandle : public NetVar {
public:
    // Mode 0 and flag 0 make a local reference or cursor that is never sent.
    explicit EntityHandle(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarHandle; }
    // "index=%u, magic=%u"
    int ToText(char* buffer, size_t size) override;
    void Commit() override;
    bool TestAndCommit() override;

    void Set(int16_t newSlot, uint16_t newMagic);
    void SetFromRecord(const EntityRecord* record);
    void SetFromEntity(const GameEntity* entity);
    void CopyFrom(const EntityHandle& other) { Set(other.slot, other.magic); }
    void Clear() { Set(0, 0); }

    // The record in the slot when its serial is the magic; null otherwise (also for magic 0).
    EntityRecord* ResolveRecord(const EntityList* list) const;
    GameEntity* GetServerEntity() const;
    GameEntity* GetClientEntity() const;

    // Cursor steps: the entity of the next used slot from the cursor on; the
    // cursor ends one past it. The magic is not used.
    GameEntity* NextServerEntity();
    GameEntity* NextServerActor();
    GameEntity* NextClientEntity();
    GameEntity* NextClientActor();
    // The same with filters, over the server's lists when a server game exists, else the client's.
    GameEntity* NextActor();
    GameEntity* NextEntityOfClass(const char* className);
    GameEntity* NextActorOfClass(const char* className);
    GameEntity* NextActorOfClassId(int32_t classId);
    GameEntity* NextEntityNamed(const char* name);
    GameEntity* NextActorNamed(const char* name);
    GameEntity* NextEntityOfClassNamed(const char* className, const char* name);
    GameEntity* NextActorOfClassNamed(const char* className, const char* name);
    // Always the client's lists.
    GameEntity* NextClientActorAny();
    GameEntity* NextClientEntityOfClass(const char* className);
    GameEntity* NextClientActorOfClass(const char* className);
    GameEntity* NextClientActorOfClassId(int32_t classId);

    // Delivers to the entity's HandleMessage (server side) or ClientHandleMessage.
    void SendMessage(bool serverSide, uint32_t code, const void* data, uint32_t length) const;

    // "slot:magic"; anything else clears both.
    void ParseShortText(const char* text);
    // In one static buffer that the next call overwrites.
    const char* ToShortText() const;

    int16_t slot = 0;
    uint16_t magic = 0;
    int16_t lastSlot = 0;
    uint16_t lastMagic = 0;

    // The cursor step over a list: the next entity from the cursor that passes the test.
    template <class Test> GameEntity* StepUntil(const EntityList* list, Test test);

private:
    GameEntity* Step(const EntityList* list);
};

// The server's main list, else the client's; null without either game.
EntityList* LookupMainList();
EntityList* LookupActorList();

template <class Test> GameEntity* EntityHandle::StepUntil(const EntityList* list, Test test) {
    if (!list || slot < 0) return nullptr;
    while (slot < list->Count()) {
        EntityRecord* record = list->At(slot);
        ++slot;
        if (record && record->entity && test(*record->entity)) return record->entity;
    }
    return nullptr;
}

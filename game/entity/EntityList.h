#pragma once
// A fixed array of 4096 record slots. The game's main list owns its records
// (one reference each); its other lists only refer to records of the main list.
#include <cstdint>

#include "engine/Memory.h"

class EntityRecord;
class GameEntity;
class GRenderable;
class VariableUpdateSink;

class EntityList : public TrackedObject {
public:
    static constexpr int32_t kSlots = 4096;

    explicit EntityList(bool ownsRecords);
    // An owning list releases every record it holds.
    ~EntityList();
    EntityList(const EntityList&) = delete;
    EntityList& operator=(const EntityList&) = delete;

    // An owning list releases every record and the slots are cleared, so a
    // later destruction cannot release them twice.
    void ReleaseAll();
    // The lowest free slot below the count, else the count (which grows). Adopts
    // the caller's reference. A full list is the fatal "Entity list is full" (-1).
    int32_t Add(EntityRecord* record);
    // An owning list releases the old occupant first. A slot outside 0..4095 is refused (false).
    bool SetAt(int32_t slot, EntityRecord* record);
    // Releases the record and clears the slot, owning or not.
    void RemoveAt(int32_t slot);
    // Clears the first slot holding the record without releasing it; the count when absent.
    int32_t RemoveRecord(EntityRecord* record);
    // Clears the slot without releasing its record (lists that own nothing).
    void ClearAt(int32_t slot);
    int32_t IndexOf(const EntityRecord* record) const;
    // From the cursor slot (0 without one); the cursor ends one past the hit.
    GameEntity* FindByClassName(const char* className, int32_t* cursor) const;

    void PostSpawnAll();
    void ClientPostSpawnAll();
    // Every record's update, the collision pass, then every StoreLastPosition.
    void UpdateAll(float elapsed);
    void CheckAllChanged();
    void PostNetUpdateAll();
    void ClientUpdateAll(float elapsed);
    void PackForClient(uint32_t sequence, int clientSlot, VariableUpdateSink& sink);
    void PackForServer(uint32_t sequence, VariableUpdateSink& sink);
    void ClearChangedLists();
    // Each entity gets the room that is left; the total added.
    int32_t CollectRenderObjects(GRenderable** out, int32_t room);

    // Null for a free slot or one outside 0..count-1.
    EntityRecord* At(int32_t slot) const { return slot >= 0 && slot < count_ ? slots_[slot] : nullptr; }
    // Which list this is, never the same for two lists, and a count that
    // moves whenever a slot changes: together they tell a reader that kept
    // what the slots held whether it still holds.
    uint64_t Identity() const { return identity_; }
    uint64_t Changes() const { return changes_; }
    int32_t Count() const { return count_; }
    // No record in any slot, however high the count once went.
    bool Empty() const { return live_ == 0; }
    bool OwnsRecords() const { return owns_; }

private:
    template <class Visit> void ForEach(Visit visit);

    void NoteFree(int32_t slot) {
        if (slot < firstFree_) firstFree_ = slot;
    }

    EntityRecord* slots_[kSlots] = {};
    int32_t count_ = 0;
    int32_t live_ = 0; // slots that hold a record
    // Every slot below it is taken, so Add need not search them (a changed
    // list refills thousands of slots a tick).
    int32_t firstFree_ = 0;
    bool owns_;
    uint64_t identity_;
    uint64_t changes_ = 0;
};

/*
 * Keeps records in numbered slots and runs each stage of a game turn over them in slot order.
 * Slots are reused but records never move, so a slot number stays valid for as long as its record
 * is listed. Each method that writes a slot also moves the change count, the live count and the
 * lowest possible free slot, which must stay in step with the array. Stages that run entity code
 * go through ForEach, which holds a reference across the call; the packing and change checking
 * loops call the record directly.
 */
#include "game/entity/EntityList.h"

#include <atomic>

#include "engine/EngineUtils.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"

namespace {

// Starts at 1, so a reader can use 0 for "no list seen yet". Relaxed order is enough because only
// the uniqueness of the number matters.
std::atomic<uint64_t> gNextListIdentity{1};

} // namespace

EntityList::EntityList(bool ownsRecords)
    : owns_(ownsRecords), identity_(gNextListIdentity.fetch_add(1, std::memory_order_relaxed)) {}

EntityList::~EntityList() {
    ReleaseAll();
}

void EntityList::ReleaseAll() {
    // A list that owns nothing returns with its slots and counts unchanged.
    if (!owns_) return;
    ++changes_;
    for (int32_t i = 0; i < count_; ++i) {
        if (EntityRecord* record = slots_[i]) {
            // Cleared before the release, so code that runs during Release finds the slot empty.
            slots_[i] = nullptr;
            record->Release();
        }
    }
    count_ = 0;
    live_ = 0;
    firstFree_ = 0;
}

int32_t EntityList::Add(EntityRecord* record) {
    ++changes_;
    // With five slots in use and slot 2 free, the record goes into 2 and the next search starts at
    // 3. If 3 and 4 are taken, the next record is appended at 5.
    for (int32_t i = firstFree_; i < count_; ++i) {
        if (!slots_[i]) {
            slots_[i] = record;
            live_ += record != nullptr;
            firstFree_ = i + 1;
            return i;
        }
    }
    if (count_ >= kSlots) {
        GameError("Entity list is full");
        return -1;
    }
    slots_[count_] = record;
    live_ += record != nullptr;
    firstFree_ = count_ + 1;
    return count_++;
}

bool EntityList::SetAt(int32_t slot, EntityRecord* record) {
    if (slot < 0 || slot >= kSlots) return false;
    ++changes_;
    // Storing the same record again must not release it, since the slot goes on using that
    // reference.
    if (owns_ && slot < count_ && slots_[slot] && slots_[slot] != record) slots_[slot]->Release();
    // Has to run before the slot is overwritten. A record into an empty slot adds 1, a record over
    // a record adds 0, and null over a record takes 1 away.
    live_ += (record != nullptr) - (slot < count_ && slots_[slot] != nullptr);
    slots_[slot] = record;
    if (!record) NoteFree(slot);
    // Slots skipped by the growth stay null and can still be found: with three full slots,
    // SetAt(10) makes the count 11, and the next Add returns 3.
    if (slot >= count_) count_ = slot + 1;
    return true;
}

void EntityList::RemoveAt(int32_t slot) {
    if (slot < 0 || slot >= count_ || !slots_[slot]) return;
    ++changes_;
    EntityRecord* record = slots_[slot];
    slots_[slot] = nullptr;
    --live_;
    NoteFree(slot);
    // Comes last, so the slot and the counts already agree if the release leads back into this
    // list.
    record->Release();
}

void EntityList::ClearAt(int32_t slot) {
    if (slot < 0 || slot >= count_) return;
    ++changes_;
    live_ -= slots_[slot] != nullptr;
    slots_[slot] = nullptr;
    NoteFree(slot);
}

int32_t EntityList::RemoveRecord(EntityRecord* record) {
    const int32_t slot = IndexOf(record);
    // Absence is reported as the count, unlike IndexOf, which answers -1.
    if (slot < 0) return count_;
    ++changes_;
    slots_[slot] = nullptr;
    --live_;
    NoteFree(slot);
    return slot;
}

int32_t EntityList::IndexOf(const EntityRecord* record) const {
    if (!record) return -1;
    for (int32_t i = 0; i < count_; ++i)
        if (slots_[i] == record) return i;
    return -1;
}

// Compares the entity's own class name without regard to case. A miss leaves the cursor at the
// count, so repeating the call ends at once unless the list has grown.
GameEntity* EntityList::FindByClassName(const char* className, int32_t* cursor) const {
    int32_t i = cursor && *cursor > 0 ? *cursor : 0;
    for (; i < count_; ++i) {
        const EntityRecord* record = slots_[i];
        if (record && record->entity && StrEqualNoCase(record->entity->GetClassName(), className)) {
            if (cursor) *cursor = i + 1;
            return record->entity;
        }
    }
    if (cursor) *cursor = count_;
    return nullptr;
}

template <class Visit> void EntityList::ForEach(Visit visit) {
    // The count is read again on every turn, so a record appended by a visit is visited in the
    // same pass.
    for (int32_t i = 0; i < count_; ++i) {
        EntityRecord* record = slots_[i];
        if (!record) continue;
        // Held across the call: an entity may take itself out of its game meanwhile.
        record->AddRef();
        visit(*record);
        record->Release();
    }
}

void EntityList::PostSpawnAll() {
    ForEach([](EntityRecord& r) { r.PostSpawn(); });
}

void EntityList::ClientPostSpawnAll() {
    ForEach([](EntityRecord& r) { r.ClientPostSpawn(); });
}

void EntityList::UpdateAll(float elapsed) {
    ForEach([elapsed](EntityRecord& r) { r.Update(elapsed); });
    if (EntityPhysics* physics = TheEntityPhysics()) physics->ServerCollisionPass(*this);
    // A separate pass, so no record stores its position until all updates and the collision pass
    // are done.
    ForEach([](EntityRecord& r) { r.StoreLastPosition(); });
}

void EntityList::CheckAllChanged() {
    for (int32_t i = 0; i < count_; ++i)
        if (slots_[i]) slots_[i]->CheckChanged();
}

void EntityList::PostNetUpdateAll() {
    ForEach([](EntityRecord& r) { r.PostNetUpdate(); });
}

void EntityList::ClientUpdateAll(float elapsed) {
    ForEach([elapsed](EntityRecord& r) { r.ClientUpdate(elapsed); });
}

void EntityList::PackForClient(uint32_t sequence, int clientSlot, VariableUpdateSink& sink) {
    for (int32_t i = 0; i < count_; ++i)
        if (slots_[i]) slots_[i]->PackForClient(sequence, clientSlot, sink);
}

void EntityList::PackForServer(uint32_t sequence, VariableUpdateSink& sink) {
    for (int32_t i = 0; i < count_; ++i)
        if (slots_[i]) slots_[i]->PackForServer(sequence, sink);
}

void EntityList::ClearChangedLists() {
    for (int32_t i = 0; i < count_; ++i)
        if (slots_[i]) slots_[i]->ClearChangedList();
}

int32_t EntityList::CollectRenderObjects(GRenderable** out, int32_t room) {
    int32_t total = 0;
    for (int32_t i = 0; i < count_ && total < room; ++i) {
        if (!slots_[i]) continue;
        // With room for 10, an entity that adds 4 leaves the next one out + 4 and a room of 6.
        int32_t added = slots_[i]->GetRenderObjects(out + total, room - total);
        // An entity that claims more than its room cannot push the total past it.
        if (added < 0) added = 0;
        if (added > room - total) added = room - total;
        total += added;
    }
    return total;
}

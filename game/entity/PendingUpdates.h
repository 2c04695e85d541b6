#pragma once
// The pending entity updates of one destination: which packed variables went
// out in which update, kept until the other side acknowledges them and sent
// again when an acknowledgement shows they were lost.
#include <cstdint>
#include <vector>

#include "engine/Memory.h"
#include "engine/PtrArray.h"
#include "game/entity/NetVarList.h"

class EntityList;
class EntityRecord;
class EntityUpdateBuffer;
class SharedTickPack;
class UpdateStream;

// One packed variable (its u16 index and value) and the update that carries it.
struct VariableBlock {
    VariableBlock() = default;
    ~VariableBlock();
    // Moving keeps the stored bytes, whether in the room or allocated.
    VariableBlock(VariableBlock&& other) noexcept;
    VariableBlock& operator=(VariableBlock&& other) noexcept;
    VariableBlock(const VariableBlock&) = delete;
    VariableBlock& operator=(const VariableBlock&) = delete;

    const uint8_t* Bytes() const { return capacity <= sizeof room ? room : heap; }

    uint32_t sequence = 0;
    uint32_t index = 0;
    uint32_t length = 0;
    uint32_t capacity = 0; // the longest value stored; beyond the room's size it is allocated
    // Most packed variables are a few bytes; they need no storage of their
    // own, and a tick's packing touches every block, so blocks stay small.
    union {
        uint8_t room[16];
        uint8_t* heap;
    };

private:
    void TakeFrom(VariableBlock& other);
};

class EntityUpdate : public TrackedObject {
public:
    EntityUpdate(uint16_t listIndex, uint16_t serial) : listIndex_(listIndex), serial_(serial) {}
    // The entry of another entity, empty; the blocks' storage is kept for reuse.
    void Reset(uint16_t listIndex, uint16_t serial);

    // The variable's block takes the sequence and the bytes; a newer change replaces an older one.
    void AddBlock(uint32_t sequence, uint32_t index, const uint8_t* data, uint32_t length);
    // A state record of every block, whatever its sequence; class id 0 and no blocks once the entity is gone.
    void WriteStateRecord(uint32_t sequence, UpdateStream& stream, const EntityList& list);
    // The entry of the blocks stamped with the sequence; a deletion entry once the entity is gone.
    void WriteChanges(uint32_t sequence, EntityUpdateBuffer& buffer, const EntityList& list);
    // True when the entry can go: its deletion or all its blocks have been seen.
    bool Acknowledge(uint32_t acknowledged, uint32_t next);
    // Drops the blocks of variables without the reliable flag; true when none is left.
    bool DropUnreliable();

    uint16_t ListIndex() const { return listIndex_; }
    uint16_t Serial() const { return serial_; }
    uint32_t DeletedIn() const { return deletedIn_; }
    void SetDeletedIn(uint32_t sequence) { deletedIn_ = sequence; }
    int32_t BlockCount() const { return count_; }
    const VariableBlock* BlockAt(int32_t i) const { return &blocks_[static_cast<size_t>(i)]; }
    // Starts fetching the kept blocks' memory ahead of their reuse.
    void PrefetchBlocks() const;

private:
    EntityRecord* Resolve(const EntityList* list) const;
    VariableBlock* FindBlock(uint32_t index);
    void MarkDeleted(uint32_t sequence) {
        if (deletedIn_ == 0) deletedIn_ = sequence;
    }
    // The blocks the test picks leave the entry, the others keep their order;
    // a block that left waits, with its storage, for the next AddBlock.
    template <class Drop> void DropBlocks(Drop drop);

    uint16_t listIndex_;
    uint16_t serial_;
    uint32_t deletedIn_ = 0;
    // The first count_ blocks are the entry's, in order; those after them left
    // and keep their storage, so each tick of a busy level reuses them. One
    // array, because the packing walks an entity's blocks once per variable.
    std::vector<VariableBlock, TrackedAllocator<VariableBlock>> blocks_;
    int32_t count_ = 0;
    // True while the entry's blocks stand in rising index order, as the
    // packing adds them: a block is then found without walking the entry.
    bool sorted_ = true;
};

class EntityUpdateList : public VariableUpdateSink, public TrackedObject {
public:
    EntityUpdateList();
    ~EntityUpdateList() override;

    // With data a block of the entity's entry; without, the entity's deletion in that update.
    void AddVariableUpdate(uint32_t sequence, EntityRecord& record, uint16_t index, const uint8_t* data,
                           uint32_t length) override;
    // The record's entry is found or made once for the run.
    void AddVariableUpdates(uint32_t sequence, EntityRecord& record, const uint8_t* bytes, uint32_t length,
                            const PackedVarSpan* vars, uint32_t count) override;
    void WriteAll(uint32_t sequence, UpdateStream& stream, const EntityList& list);
    void WriteChanges(uint32_t sequence, EntityUpdateBuffer& buffer, const EntityList& list);
    // The destination's share of a tick's shared pack, as its own packing would have added it.
    void TakeShared(const SharedTickPack& pack, int destination, uint32_t sequence);
    // TakeShared and then WriteChanges, in one pass that keeps only what must
    // wait: entities without pending entries are written from the shared
    // bytes, and a link that keeps nothing (reliable) adds nothing for them;
    // one that does keeps what DropUnreliable would leave.
    void WriteShared(const SharedTickPack& pack, int destination, uint32_t sequence, EntityUpdateBuffer& buffer,
                     const EntityList& list, bool reliableLink);
    // Updates up to acknowledged were seen; older blocks go out again in next.
    void Acknowledge(uint32_t acknowledged, uint32_t next);
    void DropUnreliable();
    void Clear();

    int32_t Count() const { return entries_.Count(); }
    EntityUpdate* At(int32_t i) const { return entries_.At(i); }
    EntityUpdate* Find(uint16_t listIndex, uint16_t serial) const;

private:
    // Deletes the entries the test picks, keeping the others in their order.
    template <class Drop> void DeleteEntries(Drop drop);

    EntityUpdate* NewEntry(uint16_t listIndex, uint16_t serial);
    // One shared entry's blocks for the destination, as its packing adds them.
    void TakeSharedEntry(const SharedTickPack& pack, int32_t at, uint16_t bit, uint32_t sequence);

    ObjectPtrArray<EntityUpdate> entries_{20};
    // Entries that left, kept for reuse with their blocks.
    ObjectPtrArray<EntityUpdate> spare_{20};
    void Index(EntityUpdate* entry);
    void Unindex(EntityUpdate* entry);

    // The entries by list index, so that a tick's packing does not search the
    // list once per variable; the list keeps the order they are written in.
    // A slot holds the newest entry of its index; an older one of a reused
    // index (a deletion still pending) is found by searching, and unindexed_
    // counts them, so that a miss needs no search while there are none.
    std::vector<EntityUpdate*, TrackedAllocator<EntityUpdate*>> byIndex_;
    int32_t unindexed_ = 0;
    mutable EntityUpdate* last_ = nullptr;
};

/*
 * Stores packed variable bytes per entity, each block stamped with the sequence of the update that
 * carries it. Packing fills the entries by single variables, by runs or from a shared tick pack;
 * WriteChanges then sends only the blocks stamped with the sequence it is given. Acknowledge
 * drops, restamps or leaves the blocks, and must run before the WriteChanges of its next sequence
 * for lost blocks to go out in that update. Entities are resolved again at writing time, so one
 * that has gone meanwhile is written as a deletion. Blocks and entries that leave are kept for
 * reuse with their storage.
 */
#include "game/entity/PendingUpdates.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "game/entity/EntityHandle.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/FewBytes.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/SharedTickPack.h"
#include "game/entity/UpdateStream.h"
#include "game/entity/WireBytes.h"

VariableBlock::~VariableBlock() {
    if (capacity > sizeof room) TrackedDelete(heap);
}

void VariableBlock::TakeFrom(VariableBlock& other) {
    sequence = other.sequence;
    index = other.index;
    length = other.length;
    capacity = other.capacity;
    std::memcpy(room, other.room, sizeof room); // the room or the pointer to the storage
    other.length = 0;
    // With capacity 0 the source counts as using its room, so its destructor does not free the
    // storage that now belongs here.
    other.capacity = 0;
}

VariableBlock::VariableBlock(VariableBlock&& other) noexcept {
    TakeFrom(other);
}

VariableBlock& VariableBlock::operator=(VariableBlock&& other) noexcept {
    // The block's own storage has to go before TakeFrom overwrites the pointer. On self-assignment
    // that would free the very bytes about to be taken, hence the test.
    if (this != &other) {
        if (capacity > sizeof room) TrackedDelete(heap);
        TakeFrom(other);
    }
    return *this;
}

VariableBlock* EntityUpdate::FindBlock(uint32_t index) {
    VariableBlock* const begin = blocks_.data();
    VariableBlock* const end = begin + count_;
    if (sorted_) {
        // Packing mostly asks for an index above the last one, which ends here without a search.
        // With blocks 2, 5 and 9, index 12 returns at once, while 7 lands on 9 below and is
        // reported missing. The count test must come first, as end[-1] needs a block.
        if (count_ == 0 || end[-1].index < index) return nullptr;
        VariableBlock* at =
            std::lower_bound(begin, end, index, [](const VariableBlock& block, uint32_t i) { return block.index < i; });
        return at != end && at->index == index ? at : nullptr;
    }
    for (VariableBlock* block = begin; block != end; ++block)
        if (block->index == index) return block;
    return nullptr;
}

// A block found is overwritten in place, sequence included, so an entry holds at most one block
// per index and an older unacknowledged value is never sent again.
void EntityUpdate::AddBlock(uint32_t sequence, uint32_t index, const uint8_t* data, uint32_t length) {
    VariableBlock* block = FindBlock(index);
    if (!block) {
        // While sorted_ holds, the last block has the highest index, so one comparison is enough.
        // Adding 4 after 2 and 7 clears it, and lookups walk the blocks until the entry is next
        // empty.
        if (count_ > 0 && blocks_[static_cast<size_t>(count_ - 1)].index > index) sorted_ = false;
        // Blocks from count_ on have left the entry and are reused first. Growing the vector may
        // move every block, so a block pointer must not be kept across this call.
        if (static_cast<size_t>(count_) == blocks_.size()) blocks_.emplace_back();
        block = &blocks_[static_cast<size_t>(count_++)];
        block->index = index;
    }
    block->sequence = sequence;
    // Capacity only grows. A first value of 10 bytes sets it to 10 within the room; one of 20
    // allocates; a later one of 12 stays in those 20 bytes. The old contents need no copying, as
    // the new value replaces them whole.
    if (length > block->capacity) {
        if (length > sizeof block->room) {
            uint8_t* storage = static_cast<uint8_t*>(TrackedNew(length));
            if (block->capacity > sizeof block->room) TrackedDelete(block->heap);
            block->heap = storage;
        }
        block->capacity = length;
    }
    // Bytes() chooses between room and heap by capacity, so capacity must be raised before this
    // copy.
    CopyFewBytes(const_cast<uint8_t*>(block->Bytes()), data, length);
    block->length = length;
}

void EntityUpdate::Reset(uint16_t listIndex, uint16_t serial) {
    // Dropping every block also sets sorted_ again, while the vector keeps its size and the blocks
    // their storage.
    DropBlocks([](VariableBlock&) { return true; });
    listIndex_ = listIndex;
    serial_ = serial;
    deletedIn_ = 0;
}

EntityRecord* EntityUpdate::Resolve(const EntityList* list) const {
    // As a handle resolves: the record in the slot, when its serial matches; serial 0 never does.
    // A record marked deleted counts as gone already, so the update of the
    // frame that deleted it carries the deletion, also on links that keep nothing.
    if (!list || serial_ == 0) return nullptr;
    EntityRecord* record = list->At(listIndex_);
    return record && record->serial == serial_ && !record->deleted ? record : nullptr;
}

namespace {

void PutStateHead(uint8_t* p, const StateHeader& header) {
    PutU16(p, header.listIndex);
    PutU16(p + 2, header.serial);
    PutU16(p + 4, header.code);
    PutU16(p + 6, header.classId);
}

} // namespace

void EntityUpdate::WriteStateRecord(uint32_t sequence, UpdateStream& stream, const EntityList& list) {
    uint8_t head[kStateRecordHeadSize];
    StateHeader header;
    EntityRecord* record = Resolve(&list);
    if (!record) {
        MakeStateHeader(header, listIndex_, serial_, static_cast<uint16_t>(kMsgVariableBlock), 0);
        PutStateHead(head, header);
        stream.AddRecord(kMsgEntityState, head, sizeof head, nullptr, 0, 1);
        // MarkDeleted keeps the first sequence it gets, so writing the deletion again later does
        // not postpone the acknowledgement that releases the entry.
        MarkDeleted(sequence);
        return;
    }
    record->MakeStateHeader(header, static_cast<uint16_t>(kMsgVariableBlock));
    PutStateHead(head, header);
    stream.AddRecord(kMsgEntityState, head, sizeof head, nullptr, 0, 1);
    // Each block already begins with its variable's index, so the blocks are appended as they are,
    // and the end mark closes them even when there are none.
    for (int32_t i = 0; i < count_; ++i)
        stream.AppendToRecord(blocks_[static_cast<size_t>(i)].Bytes(), blocks_[static_cast<size_t>(i)].length);
    uint8_t end[2];
    PutU16(end, kBlockEnd);
    stream.AppendToRecord(end, sizeof end);
}

void EntityUpdate::WriteChanges(uint32_t sequence, EntityUpdateBuffer& buffer, const EntityList& list) {
    uint8_t head[6];
    PutU16(head, listIndex_);
    PutU16(head + 2, serial_);
    EntityRecord* record = Resolve(&list);
    // This comes before the sequence test: a deletion is written on every call, whatever the
    // sequence, until the entry is released.
    if (!record) {
        PutU16(head + 4, 0);
        buffer.Append(head, sizeof head);
        buffer.AppendU16(kBlockEnd);
        MarkDeleted(sequence);
        return;
    }
    bool any = false;
    // Looks for a matching block first, so that an entry with nothing for this update does not
    // leave a bare head and end mark in the buffer.
    for (int32_t i = 0; i < count_ && !any; ++i)
        any = blocks_[static_cast<size_t>(i)].sequence == sequence;
    if (!any) return;
    StateHeader header;
    record->MakeStateHeader(header, static_cast<uint16_t>(kMsgVariableBlock));
    PutU16(head + 4, header.classId);
    buffer.Append(head, sizeof head);
    for (int32_t i = 0; i < count_; ++i) {
        const VariableBlock& block = blocks_[static_cast<size_t>(i)];
        if (block.sequence == sequence) buffer.Append(block.Bytes(), block.length);
    }
    buffer.AppendU16(kBlockEnd);
}

// The test runs once per block, in order, and may change the blocks it keeps, as Acknowledge does.
// Swapping instead of overwriting saves the storage of those that leave: dropping B from A B C D
// gives A C D B with a count of 3.
template <class Drop> void EntityUpdate::DropBlocks(Drop drop) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count_; ++i) {
        if (drop(blocks_[static_cast<size_t>(i)])) continue;
        if (kept != i) std::swap(blocks_[static_cast<size_t>(kept)], blocks_[static_cast<size_t>(i)]);
        ++kept;
    }
    count_ = kept;
    if (count_ == 0) sorted_ = true;
}

// With acknowledged 7 and next 9, a block stamped 5 is restamped 9 and stays, one stamped 7
// leaves, and one stamped 8 waits for a later acknowledgement. A deletion is not restamped; any
// acknowledgement at or past its sequence releases the entry.
bool EntityUpdate::Acknowledge(uint32_t acknowledged, uint32_t next) {
    if (deletedIn_ != 0) return acknowledged >= deletedIn_;
    DropBlocks([acknowledged, next](VariableBlock& block) {
        if (block.sequence < acknowledged) {
            block.sequence = next; // taken as lost: it goes out again
            return false;
        }
        return block.sequence == acknowledged;
    });
    return count_ == 0;
}

bool EntityUpdate::DropUnreliable() {
    EntityRecord* record = Resolve(LookupMainList());
    if (!record || count_ == 0) return false; // deletion entries stay until acknowledged
    const NetVarList& vars = record->variables;
    // A block whose index lies past the record's variable list, or whose slot is empty, is dropped
    // like an unreliable one.
    DropBlocks([&vars](VariableBlock& block) {
        const NetVar* var =
            block.index < static_cast<uint32_t>(vars.Count()) ? vars.At(static_cast<int32_t>(block.index)) : nullptr;
        return !var || !var->IsReliable();
    });
    return count_ == 0;
}

EntityUpdateList::EntityUpdateList() {
    takesRuns_ = true;
    entries_.SetOwnsElements(true);
    spare_.SetOwnsElements(true);
}

EntityUpdateList::~EntityUpdateList() = default;

// Tries the last entry found, then the slot of the list index, and walks the entries only while
// some are outside their slot. If serial 4 took over slot 12 from a pending serial 3, asking for
// 12 and 3 needs the walk. A miss leaves last_ as it was.
EntityUpdate* EntityUpdateList::Find(uint16_t listIndex, uint16_t serial) const {
    // An entity's variables are packed one after another: the same entry again.
    if (last_ && last_->ListIndex() == listIndex && last_->Serial() == serial) return last_;
    EntityUpdate* slot = listIndex < byIndex_.size() ? byIndex_[listIndex] : nullptr;
    if (slot && slot->Serial() == serial) return last_ = slot;
    if (unindexed_ == 0) return nullptr;
    for (int32_t i = 0; i < entries_.Count(); ++i) {
        EntityUpdate* entry = entries_.At(i);
        if (entry->ListIndex() == listIndex && entry->Serial() == serial) return last_ = entry;
    }
    return nullptr;
}

void EntityUpdateList::Index(EntityUpdate* entry) {
    const uint16_t listIndex = entry->ListIndex();
    if (listIndex >= byIndex_.size()) byIndex_.resize(size_t{listIndex} + 1, nullptr);
    // The entry displaced here stays in entries_ and is from now on counted instead of indexed.
    // Each entry is therefore either in its slot or in unindexed_, and Unindex relies on that.
    if (byIndex_[listIndex]) ++unindexed_;
    byIndex_[listIndex] = entry;
}

void EntityUpdateList::Unindex(EntityUpdate* entry) {
    const uint16_t listIndex = entry->ListIndex();
    // When the newest entry leaves, its slot becomes empty even if an older one of the same index
    // remains; that one is still counted and found by the walk.
    if (listIndex < byIndex_.size() && byIndex_[listIndex] == entry)
        byIndex_[listIndex] = nullptr;
    else
        --unindexed_;
}

void EntityUpdateList::Clear() {
    for (int32_t i = 0; i < entries_.Count(); ++i)
        spare_.Add(entries_.At(i));
    // The same entries now stand in spare_ for reuse, so they must outlive this reset.
    entries_.Reset(false);
    std::fill(byIndex_.begin(), byIndex_.end(), nullptr);
    unindexed_ = 0;
    last_ = nullptr;
}

void EntityUpdate::PrefetchBlocks() const {
    const auto* bytes = reinterpret_cast<const char*>(blocks_.data());
    const size_t size = blocks_.size() * sizeof(VariableBlock);
    // At most eight fetches of 64 bytes, for writing. The size is that of the whole vector, not
    // count_, since the blocks that left are the ones to be reused.
    for (size_t at = 0; at < size && at < 512; at += 64)
        __builtin_prefetch(bytes + at, 1);
}

// The entry comes back in neither list: the caller must add it to entries_ and index it, or Find
// will miss it.
EntityUpdate* EntityUpdateList::NewEntry(uint16_t listIndex, uint16_t serial) {
    if (spare_.Count() == 0) return new EntityUpdate(listIndex, serial);
    EntityUpdate* entry = spare_.At(spare_.Count() - 1);
    spare_.RemoveAt(spare_.Count() - 1);
    // A tick's packing takes the spare entries one after another: the next
    // one's blocks arrive while this entity's variables are packed.
    if (spare_.Count() > 0) spare_.At(spare_.Count() - 1)->PrefetchBlocks();
    entry->Reset(listIndex, serial);
    return entry;
}

template <class Drop> void EntityUpdateList::DeleteEntries(Drop drop) {
    // The cached entry may be among those that leave, and Find would go on returning it.
    last_ = nullptr;
    int32_t kept = 0;
    for (int32_t i = 0; i < entries_.Count(); ++i) {
        EntityUpdate* entry = entries_.At(i);
        if (drop(*entry)) {
            // Unindex reads the entry's list index, so it must run before a reuse resets the
            // entry.
            Unindex(entry);
            spare_.Add(entry);
            continue;
        }
        entries_.SetAt(kept++, entry);
    }
    // The cut tail holds only pointers that were moved further down or handed to spare_.
    entries_.SetSize(kept);
}

void EntityUpdateList::AddVariableUpdate(uint32_t sequence, EntityRecord& record, uint16_t index, const uint8_t* data,
                                         uint32_t length) {
    EntityUpdate* entry = Find(record.listIndex, record.serial);
    if (!entry) {
        entry = NewEntry(record.listIndex, record.serial);
        entries_.Add(entry);
        Index(entry);
    }
    // A null pointer marks the deletion, not a length of 0. SetDeletedIn replaces any earlier
    // sequence, unlike MarkDeleted.
    if (data)
        entry->AddBlock(sequence, index, data, length);
    else
        entry->SetDeletedIn(sequence);
}

void EntityUpdateList::AddVariableUpdates(uint32_t sequence, EntityRecord& record, const uint8_t* bytes, uint32_t,
                                          const PackedVarSpan* vars, uint32_t count) {
    // Without this an empty run would leave an entry with no blocks in the list.
    if (count == 0) return;
    EntityUpdate* entry = Find(record.listIndex, record.serial);
    if (!entry) {
        entry = NewEntry(record.listIndex, record.serial);
        entries_.Add(entry);
        Index(entry);
    }
    // The values lie back to back in the order of the spans: with lengths 3 and 6 the second
    // starts at byte 3.
    for (uint32_t i = 0; i < count; ++i) {
        entry->AddBlock(sequence, vars[i].index, bytes, vars[i].length);
        bytes += vars[i].length;
    }
}

void EntityUpdateList::WriteAll(uint32_t sequence, UpdateStream& stream, const EntityList& list) {
    for (int32_t i = 0; i < entries_.Count(); ++i)
        entries_.At(i)->WriteStateRecord(sequence, stream, list);
}

void EntityUpdateList::WriteChanges(uint32_t sequence, EntityUpdateBuffer& buffer, const EntityList& list) {
    for (int32_t i = 0; i < entries_.Count(); ++i)
        entries_.At(i)->WriteChanges(sequence, buffer, list);
}

void EntityUpdateList::Acknowledge(uint32_t acknowledged, uint32_t next) {
    DeleteEntries([acknowledged, next](EntityUpdate& entry) { return entry.Acknowledge(acknowledged, next); });
}

void EntityUpdateList::DropUnreliable() {
    // Serial 0 never resolves, so such an entry would stay anyway; testing it first spares the
    // lookup.
    DeleteEntries([](EntityUpdate& entry) { return entry.Serial() != 0 && entry.DropUnreliable(); });
}

void EntityUpdateList::TakeSharedEntry(const SharedTickPack& pack, int32_t at, uint16_t bit, uint32_t sequence) {
    const SharedTickPack::Entry& entry = pack.At(at);
    // A deletion goes to every destination, so it is handled before the dirty bits are looked at.
    if (entry.deleted) {
        AddVariableUpdate(sequence, *entry.record, 0, nullptr, 0);
        return;
    }
    if (!(entry.anyDirty & bit)) return;
    for (uint32_t v = entry.firstVar; v < entry.firstVar + entry.varCount; ++v) {
        const SharedTickPack::Var& var = pack.VarAt(v);
        if ((var.dirty & bit) && var.length > 0)
            AddVariableUpdate(sequence, *entry.record, var.index, pack.Bytes() + var.offset, var.length);
    }
}

void EntityUpdateList::TakeShared(const SharedTickPack& pack, int destination, uint32_t sequence) {
    // One bit per destination, 3 giving 0x0008; the 16-bit masks have room for destinations 0 to
    // 15.
    const auto bit = static_cast<uint16_t>(1u << destination);
    for (int32_t i = 0; i < pack.Count(); ++i)
        TakeSharedEntry(pack, i, bit, sequence);
}

void EntityUpdateList::WriteShared(const SharedTickPack& pack, int destination, uint32_t sequence,
                                   EntityUpdateBuffer& buffer, const EntityList& list, bool reliableLink) {
    const auto bit = static_cast<uint16_t>(1u << destination);
    // Entities with pending entries take their blocks there: those entries
    // are written first, in their order, as packing into them would.
    if (Count() > 0) {
        for (int32_t i = 0; i < pack.Count(); ++i) {
            const SharedTickPack::Entry& entry = pack.At(i);
            if (Find(entry.listIndex, entry.serial)) TakeSharedEntry(pack, i, bit, sequence);
        }
        WriteChanges(sequence, buffer, list);
    }
    // The others follow in the changed list's order, where packing would have
    // made their entries. Whole entries lie one after another in the pack, so
    // a run of them goes in one copy.
    const EntityList* lookup = LookupMainList();
    const uint8_t* bytes = pack.Bytes();
    uint32_t runStart = 0, runEnd = 0;
    // Has to run before anything else is put in the buffer, or the waiting run would land behind
    // entries that follow it. It leaves the run empty, so a second call does nothing.
    const auto flush = [&] {
        if (runEnd > runStart) std::memcpy(buffer.Extend(runEnd - runStart), bytes + runStart, runEnd - runStart);
        runStart = runEnd = 0;
    };
    for (int32_t i = 0; i < pack.Count(); ++i) {
        const SharedTickPack::Entry& entry = pack.At(i);
        EntityRecord& record = *entry.record;
        // These took their blocks in the first pass and are already written.
        if (Count() > 0 && Find(entry.listIndex, entry.serial)) continue;
        const bool resolves = !entry.deleted && entry.serial != 0 && list.At(entry.listIndex) == &record;
        if (!resolves) {
            // A deletion or a handle that does not resolve: through an entry of its own.
            flush();
            TakeSharedEntry(pack, i, bit, sequence);
            // Nothing is found when the entity has no dirty variable for this destination, as
            // TakeSharedEntry then makes no entry.
            if (EntityUpdate* made = Find(entry.listIndex, entry.serial)) made->WriteChanges(sequence, buffer, list);
            continue;
        }
        if (!(entry.anyDirty & bit)) continue;
        // Every variable is due, so the stretch from head to end goes out unchanged. Entries at 0
        // to 40 and 40 to 90 become one copy of 90 bytes; one starting at 120 would flush them and
        // open a new run.
        if (entry.allDirty & bit) {
            if (runEnd != entry.head || runEnd == runStart) {
                flush();
                runStart = entry.head;
            }
            runEnd = entry.end;
        } else {
            flush();
            // Only some variables are due: the shared six-byte head is reused, and the blocks are
            // picked one by one and closed with their own end mark.
            buffer.Append(bytes + entry.head, 6);
            for (uint32_t v = entry.firstVar; v < entry.firstVar + entry.varCount; ++v) {
                const SharedTickPack::Var& var = pack.VarAt(v);
                if ((var.dirty & bit) && var.length > 0) buffer.Append(bytes + var.offset, var.length);
            }
            buffer.AppendU16(kBlockEnd);
        }
        if (reliableLink) continue;
        // What DropUnreliable would leave of the entry: the reliable blocks,
        // or every block of an entity the main list does not resolve.
        const bool keepAll = !lookup || lookup->At(entry.listIndex) != &record;
        if (!keepAll && !(entry.reliableDirty & bit)) continue;
        // Already written above, these blocks are stored only so that Acknowledge can restamp them
        // if the update is lost.
        for (uint32_t v = entry.firstVar; v < entry.firstVar + entry.varCount; ++v) {
            const SharedTickPack::Var& var = pack.VarAt(v);
            if ((var.dirty & bit) && var.length > 0 && (keepAll || var.reliable))
                AddVariableUpdate(sequence, record, var.index, bytes + var.offset, var.length);
        }
    }
    // A run that reaches the last entry is still waiting here.
    flush();
}

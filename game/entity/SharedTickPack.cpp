/*
 * Lays out the changed server-to-client variables of one tick in a single byte buffer, entity by
 * entity, with tables of offsets and destination masks beside it. Build starts from a clean state,
 * packs each value once and works out which clients can copy an entity's bytes whole. The tables
 * hold offsets, not pointers, because the buffer may move as it grows.
 */
#include "game/entity/SharedTickPack.h"

#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetVarList.h"
#include "game/entity/PlainVars.h"
#include "game/entity/WireBytes.h"

namespace {

constexpr uint32_t kHeadSize = 6;
constexpr uint32_t kEndSize = 2;

} // namespace

// Takes twice the space needed, so growth is rare: 100 bytes used and 20 asked gives 240. Pointers
// from an earlier Room call are stale afterwards.
void SharedTickPack::Grow(uint32_t length) {
    bytes_.resize(2 * (size_ + length));
}

void SharedTickPack::Clear() {
    built_ = false;
    destinations_ = 0;
    entries_.clear();
    vars_.clear();
    size_ = 0;
}

void SharedTickPack::Build(const EntityList& changed, uint16_t destinations) {
    Clear();
    built_ = true;
    destinations_ = destinations;
    for (int32_t i = 0; i < changed.Count(); ++i) {
        EntityRecord* record = changed.At(i);
        if (!record) continue;
        // Head and end start equal, so a deleted record keeps an empty byte range.
        Entry entry{record, record->listIndex, record->serial, record->deleted != 0, size_, size_,
                    static_cast<uint32_t>(vars_.size()), 0, 0, 0, 0};
        if (entry.deleted) {
            entries_.push_back(entry);
            continue;
        }
        StateHeader header;
        record->MakeStateHeader(header, static_cast<uint16_t>(kMsgVariableBlock));
        uint8_t* head = Room(kHeadSize);
        PutU16(head, header.listIndex);
        PutU16(head + 2, header.serial);
        PutU16(head + 4, header.classId);
        size_ += kHeadSize;
        uint16_t all = destinations, any = 0, reliable = 0;
        const NetVarList& vars = record->changed;
        for (int32_t v = 0; v < vars.Count(); ++v) {
            NetVar* var = vars.At(v);
            const uint16_t dirty = var->DirtyBits() & destinations;
            if (!dirty || var->Mode() != kModeServerToClient) continue;
            // Room for the largest value, so that the type packs in place.
            uint8_t* at = Room(kMaxPackedVar);
            const uint32_t length = var->Owner() ? PackVar(*var, at, kMaxPackedVar) : 0;
            vars_.push_back({size_, length, var->Index(), dirty, var->IsReliable()});
            var->ClearDirtyBits(dirty);
            if (length == 0) continue; // no wire form: nothing to send, as an empty block would read as a deletion
            size_ += length;
            // With clients 0 and 1, one variable dirty for both and another for client 0 only, all
            // ends as 01 and any as 11: client 1 must walk the variables.
            all &= dirty;
            any |= dirty;
            if (var->IsReliable()) reliable |= dirty;
        }
        entry.varCount = static_cast<uint32_t>(vars_.size()) - entry.firstVar;
        PutU16(Room(kEndSize), kBlockEnd);
        size_ += kEndSize;
        entry.end = size_;
        // With nothing packed, all would still name every destination, so it is zeroed.
        entry.allDirty = any ? all : 0;
        entry.anyDirty = any;
        entry.reliableDirty = reliable;
        entries_.push_back(entry);
    }
}

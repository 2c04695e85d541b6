#pragma once
// The server's changed variables of one tick, each packed once for all the
// links. Every link would pack the same value into bytes of its own; here the
// bytes of an entity are laid out as its entry of an entity update (head,
// packed variables, end marker), so a link that takes every variable of the
// entity copies the entry whole, and only a link that takes some of them
// (a value for one client, an older block still pending) walks them.
#include <cstdint>
#include <vector>

#include "engine/Memory.h"

class EntityList;
class EntityRecord;

class SharedTickPack {
public:
    struct Var {
        uint32_t offset; // of the packed bytes (u16 index and value)
        uint32_t length; // 0 for a type without a wire form
        uint16_t index;
        uint16_t dirty; // the destinations it was dirty for
        bool reliable;
    };
    struct Entry {
        EntityRecord* record;
        uint16_t listIndex; // the record's handle, so that the links need not read the record
        uint16_t serial;
        bool deleted;
        uint32_t head;  // offset of the 6-byte entry head
        uint32_t end;   // offset past the end marker
        uint32_t firstVar;
        uint32_t varCount;
        uint16_t allDirty; // destinations that take every variable with bytes
        uint16_t anyDirty; // destinations that take one at least
        uint16_t reliableDirty; // destinations that take a reliable one
    };

    // Packs the client-bound variables of the changed list's records that are
    // dirty for any of the destinations (bit n for client slot n) and clears
    // those destinations' dirty bits, as each destination's own packing would.
    void Build(const EntityList& changed, uint16_t destinations);
    // Forgets the tick: a link given no pack packs for itself.
    void Clear();

    bool Built() const { return built_; }
    uint16_t Destinations() const { return destinations_; }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    const Entry& At(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
    const Var& VarAt(uint32_t i) const { return vars_[i]; }
    const uint8_t* Bytes() const { return bytes_.data(); }
    // Every entry's bytes: room enough for one link's update of the tick.
    uint32_t Size() const { return size_; }

private:
    uint8_t* Room(uint32_t length) {
        if (bytes_.size() < size_ + length) Grow(length);
        return bytes_.data() + size_;
    }
    void Grow(uint32_t length);

    bool built_ = false;
    uint16_t destinations_ = 0;
    std::vector<Entry, TrackedAllocator<Entry>> entries_;
    std::vector<Var, TrackedAllocator<Var>> vars_;
    // Grown, never shrunk; only the first size_ bytes are the tick's.
    std::vector<uint8_t, TrackedAllocator<uint8_t>> bytes_;
    uint32_t size_ = 0;
};
